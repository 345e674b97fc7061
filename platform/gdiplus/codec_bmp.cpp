// BMP and ICO, read and (BMP) written by hand. Uncompressed device-independent bitmaps of 1, 4, 8, 16, 24
// and 32 bits with palettes or bit-field masks; icons hold such bitmaps (colour part over an AND mask) or
// PNG files. Run-length compressed bitmaps are not read.
#include <algorithm>
#include <cstring>

#include "platform/gdiplus/codec_internal.h"

namespace gpc {
namespace {

constexpr uint32_t BiRgb = 0, BiBitfields = 3, BiAlphaBitfields = 6;

// One channel described by a bit mask.
struct TChannel {
  uint32_t Mask = 0;
  int Shift = 0;
  uint32_t Max = 0;

  explicit TChannel(uint32_t M = 0) : Mask(M) {
    if (!M) return;
    while (!((M >> Shift) & 1)) ++Shift;
    Max = M >> Shift;
  }
  uint8_t Get(uint32_t V) const {
    if (!Mask) return 0;
    return uint8_t(((uint64_t((V & Mask) >> Shift) * 255) + Max / 2) / Max);
  }
};

// Decodes a bitmap whose info header starts at Info.
// PixelsAt: where the pixel rows start within Info (0: right after header, masks and palette).
// Icon: the height counts colour part and AND mask, and 32-bit alpha is used.
std::optional<TGpBitmap> DecodeDib(TBytes Info, size_t PixelsAt, bool Icon) {
  uint32_t HeaderSize = U32(Info, 0);
  if (HeaderSize < 12 || HeaderSize > Info.size()) return std::nullopt;
  int64_t W, H;
  uint32_t Bpp, Compression = BiRgb, Used = 0;
  size_t PaletteEntry = 4;
  if (HeaderSize == 12) {
    W = U16(Info, 4);
    H = U16(Info, 6);
    Bpp = U16(Info, 10);
    PaletteEntry = 3;
  } else {
    if (HeaderSize < 16) return std::nullopt;
    W = int32_t(U32(Info, 4));
    H = int32_t(U32(Info, 8));
    Bpp = U16(Info, 14);
    if (HeaderSize >= 20) Compression = U32(Info, 16);
    if (HeaderSize >= 36) Used = U32(Info, 32);
  }
  bool TopDown = H < 0;
  if (TopDown) H = -H;
  if (Icon) H /= 2;
  if (TooLargeForBitmap(W, H)) throw EGpImageTooLarge(W, H);
  if (!BitmapSizeWithinLimits(W, H)) return std::nullopt;
  if (Bpp != 1 && Bpp != 4 && Bpp != 8 && Bpp != 16 && Bpp != 24 && Bpp != 32) return std::nullopt;

  size_t At = HeaderSize;
  TChannel R, G, B, A;
  bool Masks = Compression == BiBitfields || Compression == BiAlphaBitfields;
  if (Masks) {
    if (Bpp != 16 && Bpp != 32) return std::nullopt;
    if (HeaderSize >= 52) {
      R = TChannel(U32(Info, 40)), G = TChannel(U32(Info, 44)), B = TChannel(U32(Info, 48));
      if (HeaderSize >= 56) A = TChannel(U32(Info, 52));
    } else {
      size_t Count = Compression == BiAlphaBitfields ? 4 : 3;
      if (At + Count * 4 > Info.size()) return std::nullopt;
      R = TChannel(U32(Info, At)), G = TChannel(U32(Info, At + 4)), B = TChannel(U32(Info, At + 8));
      if (Count == 4) A = TChannel(U32(Info, At + 12));
      At += Count * 4;
    }
  } else if (Compression != BiRgb) {
    return std::nullopt;
  } else if (Bpp == 16) {
    R = TChannel(0x7C00), G = TChannel(0x03E0), B = TChannel(0x001F);
  } else if (Bpp == 32) {
    R = TChannel(0x00FF0000), G = TChannel(0x0000FF00), B = TChannel(0x000000FF);
    if (Icon) A = TChannel(0xFF000000);
  }

  std::vector<uint32_t> Palette;
  if (Bpp <= 8) {
    size_t Count = Used && Used < (1u << Bpp) ? Used : (1u << Bpp);
    size_t Available = At < Info.size() ? (Info.size() - At) / PaletteEntry : 0;
    Count = std::min(Count, Available);
    for (size_t I = 0; I < Count; ++I, At += PaletteEntry)
      Palette.push_back(GpArgb(255, Info[At + 2], Info[At + 1], Info[At]));
  }
  if (!PixelsAt) PixelsAt = At;
  uint64_t Stride = (uint64_t(W) * Bpp + 31) / 32 * 4;
  if (PixelsAt > Info.size() || Stride * uint64_t(H) > Info.size() - PixelsAt) return std::nullopt;

  TGpBitmap Out{int32_t(W), int32_t(H)};
  bool AnyAlpha = false;
  for (int64_t Y = 0; Y < H; ++Y) {
    const uint8_t* Row = Info.data() + PixelsAt + Stride * Y;
    uint32_t* Dst = Out.ScanLine(int32_t(TopDown ? Y : H - 1 - Y));
    for (int64_t X = 0; X < W; ++X) {
      uint32_t C;
      if (Bpp <= 8) {
        size_t Bit = size_t(X) * Bpp;
        uint32_t I = (Row[Bit / 8] >> (8 - Bpp - Bit % 8)) & ((1u << Bpp) - 1);
        C = I < Palette.size() ? Palette[I] : 0xFF000000u;
      } else if (Bpp == 24) {
        const uint8_t* P = Row + X * 3;
        C = GpArgb(255, P[2], P[1], P[0]);
      } else {
        const uint8_t* P = Row + X * (Bpp / 8);
        uint32_t V = Bpp == 16 ? uint32_t(P[0]) | (uint32_t(P[1]) << 8)
                               : uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
        uint8_t Alpha = A.Mask ? A.Get(V) : 255;
        AnyAlpha |= A.Mask && Alpha != 0;
        C = GpArgb(Alpha, R.Get(V), G.Get(V), B.Get(V));
      }
      Dst[X] = C;
    }
  }
  // An alpha channel that is 0 everywhere was never filled in: the pixels are opaque.
  if (A.Mask && !AnyAlpha)
    for (int32_t Y = 0; Y < Out.Height(); ++Y)
      for (int32_t X = 0; X < Out.Width(); ++X) Out.ScanLine(Y)[X] |= 0xFF000000u;
  if (Icon && !(A.Mask && AnyAlpha)) {
    // The AND mask marks transparent pixels; an icon without one is opaque.
    uint64_t MaskStride = (uint64_t(W) + 31) / 32 * 4;
    size_t MaskAt = PixelsAt + Stride * H;
    if (MaskAt <= Info.size() && MaskStride * uint64_t(H) <= Info.size() - MaskAt) {
      for (int64_t Y = 0; Y < H; ++Y) {
        const uint8_t* Row = Info.data() + MaskAt + MaskStride * Y;
        uint32_t* Dst = Out.ScanLine(int32_t(TopDown ? Y : H - 1 - Y));
        for (int64_t X = 0; X < W; ++X)
          if ((Row[X / 8] >> (7 - X % 8)) & 1) Dst[X] = 0;
      }
    }
  }
  PremultiplyRows(Out);
  return Out;
}

}  // namespace

std::optional<TGpBitmap> DecodeBmp(TBytes In) {
  if (In.size() < 14 + 12 || In[0] != 'B' || In[1] != 'M') return std::nullopt;
  uint32_t Offset = U32(In, 10);
  TBytes Info = In.subspan(14);
  if (Offset < 14 || Offset - 14 > Info.size()) return std::nullopt;
  // An offset pointing into the header is a writer's mistake: the rows then follow the palette.
  size_t PixelsAt = Offset - 14;
  if (PixelsAt < U32(Info, 0)) PixelsAt = 0;
  return DecodeDib(Info, PixelsAt, false);
}

std::optional<TGpBitmap> DecodeIco(TBytes In) {
  uint32_t Type = U16(In, 2), Count = U16(In, 4);
  if (In.size() < 6 || U16(In, 0) != 0 || (Type != 1 && Type != 2) || Count == 0) return std::nullopt;
  if (6 + size_t(Count) * 16 > In.size()) return std::nullopt;
  struct TEntry {
    uint32_t Area, Bpp, Size, Offset;
  };
  std::vector<TEntry> Entries;
  for (uint32_t I = 0; I < Count; ++I) {
    size_t E = 6 + size_t(I) * 16;
    uint32_t W = In[E] ? In[E] : 256, H = In[E + 1] ? In[E + 1] : 256;
    uint32_t Size = U32(In, E + 8), Offset = U32(In, E + 12);
    if (Offset >= In.size() || Size == 0) continue;
    Size = uint32_t(std::min<size_t>(Size, In.size() - Offset));
    Entries.push_back({W * H, Type == 1 ? U16(In, E + 6) : 0, Size, Offset});
  }
  // Largest first, then deepest colour; a broken entry gives way to the next.
  std::stable_sort(Entries.begin(), Entries.end(), [](const TEntry& A, const TEntry& B) {
    return A.Area != B.Area ? A.Area > B.Area : A.Bpp > B.Bpp;
  });
  // An image too large to use gives way as well; it is reported when no other one decodes.
  std::optional<EGpImageTooLarge> TooLarge;
  for (const TEntry& E : Entries) {
    TBytes Data = In.subspan(E.Offset, E.Size);
    try {
      std::optional<TGpBitmap> B = Data.size() >= 8 && Data[0] == 0x89 && Data[1] == 'P' && Data[2] == 'N' &&
                                           Data[3] == 'G'
                                       ? DecodePng(Data)
                                       : DecodeDib(Data, 0, true);
      if (B) return B;
    } catch (const EGpImageTooLarge& Error) {
      if (!TooLarge) TooLarge = Error;
    }
  }
  if (TooLarge) throw *TooLarge;
  return std::nullopt;
}

std::vector<uint8_t> EncodeBmp(const TGpBitmap& B) {
  // Opaque images as 24-bit RGB; others as 32-bit with an alpha mask (straight alpha), rows from the bottom.
  bool Alpha = B.HasTransparency();
  uint32_t HeaderSize = Alpha ? 108 : 40, Bpp = Alpha ? 32 : 24;
  uint64_t Stride = (uint64_t(B.Width()) * Bpp + 31) / 32 * 4, Image = Stride * B.Height();
  uint64_t FileSize = 14 + HeaderSize + Image;
  if (FileSize > 0xFFFFFFFFu) throw EGpImageError("Image too large for BMP");
  std::vector<uint8_t> Out;
  Out.reserve(size_t(FileSize));
  Out.push_back('B');
  Out.push_back('M');
  PutU32(Out, uint32_t(FileSize));
  PutU32(Out, 0);
  PutU32(Out, 14 + HeaderSize);
  PutU32(Out, HeaderSize);
  PutU32(Out, uint32_t(B.Width()));
  PutU32(Out, uint32_t(B.Height()));
  PutU16(Out, 1);
  PutU16(Out, Bpp);
  PutU32(Out, Alpha ? BiBitfields : BiRgb);
  PutU32(Out, uint32_t(Image));
  PutU32(Out, 3780);  // 96 dots per inch
  PutU32(Out, 3780);
  PutU32(Out, 0);
  PutU32(Out, 0);
  if (Alpha) {
    PutU32(Out, 0x00FF0000);
    PutU32(Out, 0x0000FF00);
    PutU32(Out, 0x000000FF);
    PutU32(Out, 0xFF000000);
    PutU32(Out, 0x73524742);  // colour space 'sRGB'
    Out.resize(Out.size() + 36 + 12, 0);  // end points and gamma, unused with sRGB
  }
  for (int32_t Y = B.Height() - 1; Y >= 0; --Y) {
    const uint32_t* Row = B.ScanLine(Y);
    size_t Start = Out.size();
    for (int32_t X = 0; X < B.Width(); ++X) {
      uint32_t C = Alpha ? GpUnpremultiply(Row[X]) : Row[X];
      Out.push_back(GpBlue(C));
      Out.push_back(GpGreen(C));
      Out.push_back(GpRed(C));
      if (Alpha) Out.push_back(GpAlpha(C));
    }
    Out.resize(Start + size_t(Stride), 0);
  }
  return Out;
}

}  // namespace gpc
