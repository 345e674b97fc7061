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

// How a bitmap's pixels lie, from its info header.
struct TDibLayout {
  int64_t W = 0, H = 0;
  bool TopDown = false;
  uint32_t Bpp = 0;
  TChannel R, G, B, A;
  std::vector<uint32_t> Palette;
  size_t PixelsAt = 0;
  uint64_t Stride = 0;
  uint64_t End() const { return PixelsAt + Stride * uint64_t(H); }
};

// Reads the info header at the start of Info (header, masks and palette must be there; the pixel rows
// need not be). PixelsAt: where the rows start within Info (0: right after header, masks and palette).
// Icon: the height counts colour part and AND mask, and 32-bit alpha is used. Nothing, with the fault in
// D, when the header breaks the format or its size is refused.
std::optional<TDibLayout> ReadDib(TDecode& D, TBytes Info, size_t PixelsAt, bool Icon) {
  TDibLayout L;
  uint32_t HeaderSize = U32(Info, 0);
  if (HeaderSize < 12 || HeaderSize > Info.size()) return D.Fail(TGpImageFault::Damaged);
  uint32_t Compression = BiRgb, Used = 0;
  size_t PaletteEntry = 4;
  if (HeaderSize == 12) {
    L.W = U16(Info, 4);
    L.H = U16(Info, 6);
    L.Bpp = U16(Info, 10);
    PaletteEntry = 3;
  } else {
    if (HeaderSize < 16) return D.Fail(TGpImageFault::Damaged);
    L.W = int32_t(U32(Info, 4));
    L.H = int32_t(U32(Info, 8));
    L.Bpp = U16(Info, 14);
    if (HeaderSize >= 20) Compression = U32(Info, 16);
    if (HeaderSize >= 36) Used = U32(Info, 32);
  }
  L.TopDown = L.H < 0;
  if (L.TopDown) L.H = -L.H;
  if (Icon) L.H /= 2;
  if (!D.Accept(L.W, L.H)) return std::nullopt;
  const uint32_t Bpp = L.Bpp;
  if (Bpp != 1 && Bpp != 4 && Bpp != 8 && Bpp != 16 && Bpp != 24 && Bpp != 32) return D.Fail(TGpImageFault::Damaged);

  size_t At = HeaderSize;
  bool Masks = Compression == BiBitfields || Compression == BiAlphaBitfields;
  if (Masks) {
    if (Bpp != 16 && Bpp != 32) return D.Fail(TGpImageFault::Damaged);
    if (HeaderSize >= 52) {
      L.R = TChannel(U32(Info, 40)), L.G = TChannel(U32(Info, 44)), L.B = TChannel(U32(Info, 48));
      if (HeaderSize >= 56) L.A = TChannel(U32(Info, 52));
    } else {
      size_t Count = Compression == BiAlphaBitfields ? 4 : 3;
      if (At + Count * 4 > Info.size()) return D.Fail(TGpImageFault::EndsEarly);
      L.R = TChannel(U32(Info, At)), L.G = TChannel(U32(Info, At + 4)), L.B = TChannel(U32(Info, At + 8));
      if (Count == 4) L.A = TChannel(U32(Info, At + 12));
      At += Count * 4;
    }
  } else if (Compression != BiRgb) {
    return D.Fail(TGpImageFault::Damaged);
  } else if (Bpp == 16) {
    L.R = TChannel(0x7C00), L.G = TChannel(0x03E0), L.B = TChannel(0x001F);
  } else if (Bpp == 32) {
    L.R = TChannel(0x00FF0000), L.G = TChannel(0x0000FF00), L.B = TChannel(0x000000FF);
    if (Icon) L.A = TChannel(0xFF000000);
  }

  if (Bpp <= 8) {
    size_t Count = Used && Used < (1u << Bpp) ? Used : (1u << Bpp);
    size_t Available = At < Info.size() ? (Info.size() - At) / PaletteEntry : 0;
    Count = std::min(Count, Available);
    for (size_t I = 0; I < Count; ++I, At += PaletteEntry)
      L.Palette.push_back(GpArgb(255, Info[At + 2], Info[At + 1], Info[At]));
  }
  L.PixelsAt = PixelsAt ? PixelsAt : At;
  L.Stride = (uint64_t(L.W) * Bpp + 31) / 32 * 4;
  return L;
}

// Decodes the pixels of a bitmap laid out as L in Info, whole.
std::optional<TGpBitmap> DecodeDib(TDecode& D, TBytes Info, const TDibLayout& L, bool Icon) {
  const int64_t W = L.W, H = L.H;
  const uint32_t Bpp = L.Bpp;
  const TChannel &R = L.R, &G = L.G, &B = L.B, &A = L.A;
  const size_t PixelsAt = L.PixelsAt;
  const uint64_t Stride = L.Stride;
  if (PixelsAt > Info.size() || Stride * uint64_t(H) > Info.size() - PixelsAt) return D.Fail(TGpImageFault::EndsEarly);
  ++D.Report.ImagesDecoded;
  const bool TopDown = L.TopDown;
  const std::vector<uint32_t>& Palette = L.Palette;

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

std::optional<TGpBitmap> DecodeBmp(TDecode& D) {
  // The header, masks and palette first; the rows up to where they end then.
  const uint32_t Offset = U32(D.Source.Upto(14), 10);
  TBytes In = D.Source.Upto(std::max<uint64_t>(Offset, 4096));
  if (In.size() < 14 + 12) return D.Fail(TGpImageFault::EndsEarly);
  if (Offset < 14) return D.Fail(TGpImageFault::Damaged);
  if (Offset > In.size()) return D.Fail(TGpImageFault::EndsEarly);
  // An offset pointing into the header is a writer's mistake: the rows then follow the palette.
  size_t PixelsAt = Offset - 14;
  if (PixelsAt < U32(In.subspan(14), 0)) PixelsAt = 0;
  const std::optional<TDibLayout> L = ReadDib(D, In.subspan(14), PixelsAt, false);
  if (!L) return std::nullopt;
  In = D.Source.Upto(14 + L->End());
  return Halve(D, DecodeDib(D, In.subspan(14), *L, false));
}

std::optional<TGpBitmap> DecodeIco(TDecode& D) {
  TBytes In = D.Source.Upto(6);
  const uint32_t Type = U16(In, 2), Count = U16(In, 4);
  if (In.size() < 6 || U16(In, 0) != 0 || (Type != 1 && Type != 2) || Count == 0) return D.Fail(TGpImageFault::Damaged);
  In = D.Source.Upto(6 + uint64_t(Count) * 16);
  if (6 + size_t(Count) * 16 > In.size()) return D.Fail(TGpImageFault::EndsEarly);
  struct TEntry {
    uint32_t Area, Bpp, Size, Offset;
  };
  std::vector<TEntry> Entries;
  for (uint32_t I = 0; I < Count; ++I) {
    size_t E = 6 + size_t(I) * 16;
    uint32_t W = In[E] ? In[E] : 256, H = In[E + 1] ? In[E + 1] : 256;
    uint32_t Size = U32(In, E + 8), Offset = U32(In, E + 12);
    if (Size == 0) continue;
    Entries.push_back({W * H, Type == 1 ? U16(In, E + 6) : 0, Size, Offset});
  }
  // Largest first, then deepest colour. Only one image is decoded: the first whose header is sound and
  // whose data is there; a broken or too large one gives way to the next on its header alone.
  std::stable_sort(Entries.begin(), Entries.end(), [](const TEntry& A, const TEntry& B) {
    return A.Area != B.Area ? A.Area > B.Area : A.Bpp > B.Bpp;
  });
  std::optional<TGpDecodeReport> Refused;  // the first image refused for its size
  for (const TEntry& E : Entries) {
    const TBytes All = D.Source.Upto(uint64_t(E.Offset) + E.Size);
    if (E.Offset >= All.size()) continue;
    const TBytes Data = All.subspan(E.Offset);
    TGpDecodeReport Probe;
    TDecode P{D.Source, D.Options, Probe};
    bool Sound = false;
    if (const auto Size = PngHeaderSize(Data)) {
      Sound = P.Accept(Size->first, Size->second);
    } else if (const std::optional<TDibLayout> L = ReadDib(P, Data, 0, true)) {
      Sound = L->End() <= Data.size();
    }
    if ((Probe.Fault == TGpImageFault::TooLarge || Probe.Fault == TGpImageFault::OverBudget) && !Refused)
      Refused = Probe;
    if (!Sound) continue;
    TGpImageSource Image(Data);
    TDecode Chosen{Image, D.Options, D.Report};
    if (PngHeaderSize(Data)) return DecodePng(Chosen);
    const std::optional<TDibLayout> L = ReadDib(Chosen, Data, 0, true);
    return L ? Halve(Chosen, DecodeDib(Chosen, Data, *L, true)) : std::nullopt;
  }
  if (Refused) {
    D.Report.Width = Refused->Width, D.Report.Height = Refused->Height;
    return D.Fail(Refused->Fault);
  }
  return D.Fail(TGpImageFault::Damaged);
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
