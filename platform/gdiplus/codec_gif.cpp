// GIF through giflib: the first frame on the logical screen when reading; one frame with a palette of at
// most 256 colours (median cut when the image has more) and 1-bit transparency when writing.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "host/dynamic_library.h"
#include "platform/gdiplus/codec_internal.h"

namespace gpc {
namespace {

// giflib is bound on first use, not linked (host/dynamic_library.h): the program's start does not load
// it and what it needs.
constexpr const char* GifLibrary = "libgif.so.7";
// Each giflib entry point is named once here and expanded twice, into declarations at the next use
// and into the bind list in GifBound, so the functions declared and the functions bound always
// stay the same set.
#define GIF_CALLS(X) \
  X(DGifCloseFile) X(DGifGetExtension) X(DGifGetExtensionNext) X(DGifGetImageDesc) X(DGifGetLine) \
  X(DGifGetRecordType) X(DGifOpen) X(EGifCloseFile) X(EGifGCBToExtension) X(EGifOpen) X(EGifPutExtension) \
  X(EGifPutImageDesc) X(EGifPutLine) X(EGifPutScreenDesc) X(EGifSetGifVersion) X(GifFreeMapObject) \
  X(GifMakeMapObject)
GIF_CALLS(PICTAVO_ENTRY_POINT)

bool GifBound() {
  // A function-local static is set up once, on the first call. Binding is tried once, and its
  // result, failure included, is returned to every later caller without another attempt.
  static const bool Bound = BindLibrary(GifLibrary, PICTAVO_BIND_ALL(GIF_CALLS));
  return Bound;
}

// Reaches ReadGif through G->UserData. Pos is how many bytes have been handed to giflib so far.
struct TReader {
  TGpImageSource* Source;
  size_t Pos;
  bool Short;  // the data stopped before the picture did
};

// The file is read as far as the decoder asks: its first frame.
int ReadGif(GifFileType* G, GifByteType* Buf, int N) {
  auto* R = static_cast<TReader*>(G->UserData);
  if (N <= 0) return 0;
  // Upto may return fewer bytes than asked when the source ends. Count is what lies past Pos,
  // capped at N. For example, Pos 100, N 10 and 105 bytes give Count 5 and set Short.
  const std::span<const uint8_t> Have = R->Source->Upto(uint64_t(R->Pos) + size_t(N));
  size_t Count = Have.size() > R->Pos ? std::min(size_t(N), Have.size() - R->Pos) : 0;
  // DecodeGif uses this flag to report EndsEarly rather than Damaged when giflib gives up.
  if (Count < size_t(N)) R->Short = true;
  std::memcpy(Buf, Have.data() + R->Pos, Count);
  R->Pos += Count;
  return int(Count);
}

// Exceptions must not unwind through giflib's C frames, so a failed append becomes a 0 return.
// giflib reads that short count as a write failure.
int WriteGif(GifFileType* G, const GifByteType* Buf, int N) {
  auto* Out = static_cast<std::vector<uint8_t>*>(G->UserData);
  if (N < 0) return 0;
  try {
    Out->insert(Out->end(), Buf, Buf + N);
  } catch (...) {
    return 0;
  }
  return N;
}

// Colours reduced to a palette: median cut over a 5-bit-per-channel histogram.
struct TQuantized {
  std::vector<GifColorType> Palette;
  std::vector<uint8_t> Index;  // per pixel
};

// BinOf keeps the top 5 bits of each channel, with red highest. Red 0xFF, green 0x80 and blue 0x08
// give (31 << 10) | (16 << 5) | 1 = 32257.
constexpr int Bins = 32 * 32 * 32;
int BinOf(uint32_t C) { return ((GpRed(C) >> 3) << 10) | ((GpGreen(C) >> 3) << 5) | (GpBlue(C) >> 3); }

struct TBox {
  int Lo[3], Hi[3];  // inclusive 5-bit ranges: red, green, blue
  uint64_t Count;
};

// Tightens the box to the bins that hold pixels and recounts them. A box with no pixels keeps its
// bounds and gets Count 0.
void Shrink(TBox& B, const std::vector<uint32_t>& Hist) {
  int Lo[3] = {31, 31, 31}, Hi[3] = {0, 0, 0};
  B.Count = 0;
  for (int R = B.Lo[0]; R <= B.Hi[0]; ++R)
    for (int G = B.Lo[1]; G <= B.Hi[1]; ++G)
      for (int Bl = B.Lo[2]; Bl <= B.Hi[2]; ++Bl) {
        uint32_t N = Hist[(R << 10) | (G << 5) | Bl];
        if (!N) continue;
        B.Count += N;
        int V[3] = {R, G, Bl};
        for (int K = 0; K < 3; ++K) Lo[K] = std::min(Lo[K], V[K]), Hi[K] = std::max(Hi[K], V[K]);
      }
  if (B.Count)
    for (int K = 0; K < 3; ++K) B.Lo[K] = Lo[K], B.Hi[K] = Hi[K];
}

// Histograms only the opaque pixels, keeping true colour sums per bin. It then splits the most
// populated box along its widest axis until there are MaxColors boxes or no box can be split.
TQuantized MedianCut(const std::vector<uint32_t>& Colors, const std::vector<bool>& Opaque, int MaxColors) {
  std::vector<uint32_t> Hist(Bins, 0);
  std::vector<std::array<uint64_t, 3>> Sum(Bins, {0, 0, 0});
  for (size_t I = 0; I < Colors.size(); ++I) {
    if (!Opaque[I]) continue;
    int Bin = BinOf(Colors[I]);
    ++Hist[Bin];
    Sum[Bin][0] += GpRed(Colors[I]);
    Sum[Bin][1] += GpGreen(Colors[I]);
    Sum[Bin][2] += GpBlue(Colors[I]);
  }
  std::vector<TBox> Boxes{{{0, 0, 0}, {31, 31, 31}, 0}};
  Shrink(Boxes[0], Hist);
  while (int(Boxes.size()) < MaxColors) {
    int Pick = -1, Axis = 0;
    uint64_t Best = 0;
    for (int I = 0; I < int(Boxes.size()); ++I) {
      const TBox& B = Boxes[I];
      int A = 0;
      for (int K = 1; K < 3; ++K)
        if (B.Hi[K] - B.Lo[K] > B.Hi[A] - B.Lo[A]) A = K;
      // A box whose widest axis is a single value cannot be split. Because the test is Count <=
      // Best with Best starting at 0, empty boxes are never picked, and among equal counts the
      // first box wins.
      if (B.Hi[A] == B.Lo[A] || B.Count <= Best) continue;
      Best = B.Count, Pick = I, Axis = A;
    }
    if (Pick < 0) break;
    TBox& B = Boxes[Pick];
    // The cut where half of the box's pixels lie below.
    std::vector<uint64_t> Slice(32, 0);
    for (int R = B.Lo[0]; R <= B.Hi[0]; ++R)
      for (int G = B.Lo[1]; G <= B.Hi[1]; ++G)
        for (int Bl = B.Lo[2]; Bl <= B.Hi[2]; ++Bl) {
          int V[3] = {R, G, Bl};
          Slice[V[Axis]] += Hist[(R << 10) | (G << 5) | Bl];
        }
    uint64_t Acc = 0;
    int Cut = B.Lo[Axis];
    // V stops before Hi, so Cut < Hi and both halves keep at least one slice. With Lo 3, Hi 5,
    // slices 10, 0, 10 and Count 20, Cut is 3: the lower box is [3, 3] and the upper box [4, 5]
    // shrinks to [5, 5].
    for (int V = B.Lo[Axis]; V < B.Hi[Axis]; ++V) {
      Acc += Slice[V];
      Cut = V;
      if (Acc * 2 >= B.Count) break;
    }
    TBox Upper = B;
    B.Hi[Axis] = Cut;
    Upper.Lo[Axis] = Cut + 1;
    Shrink(B, Hist);
    Shrink(Upper, Hist);
    Boxes.push_back(Upper);
  }
  TQuantized Q;
  for (const TBox& B : Boxes) {
    uint64_t S[3] = {0, 0, 0}, N = 0;
    for (int R = B.Lo[0]; R <= B.Hi[0]; ++R)
      for (int G = B.Lo[1]; G <= B.Hi[1]; ++G)
        for (int Bl = B.Lo[2]; Bl <= B.Hi[2]; ++Bl) {
          int Bin = (R << 10) | (G << 5) | Bl;
          N += Hist[Bin];
          for (int K = 0; K < 3; ++K) S[K] += Sum[Bin][K];
        }
    // Boxes without pixels add no entry, so the palette can be shorter than Boxes. Each entry is
    // the rounded mean of the real colours in its box, not a bin centre.
    if (!N) continue;
    Q.Palette.push_back({GifByteType((S[0] + N / 2) / N), GifByteType((S[1] + N / 2) / N), GifByteType((S[2] + N / 2) / N)});
  }
  // Caches one palette index per bin, found for the first pixel seen in that bin, so every pixel
  // in the bin shares it. The distance is squared RGB distance, and ties go to the lower index.
  std::vector<int16_t> Nearest(Bins, -1);
  Q.Index.resize(Colors.size());
  for (size_t I = 0; I < Colors.size(); ++I) {
    if (!Opaque[I]) continue;
    int Bin = BinOf(Colors[I]);
    if (Nearest[Bin] < 0) {
      int Best = 0;
      long BestD = -1;
      for (int P = 0; P < int(Q.Palette.size()); ++P) {
        long DR = long(GpRed(Colors[I])) - Q.Palette[P].Red, DG = long(GpGreen(Colors[I])) - Q.Palette[P].Green,
             DB = long(GpBlue(Colors[I])) - Q.Palette[P].Blue;
        long D = DR * DR + DG * DG + DB * DB;
        if (BestD < 0 || D < BestD) BestD = D, Best = P;
      }
      Nearest[Bin] = int16_t(Best);
    }
    Q.Index[I] = uint8_t(Nearest[Bin]);
  }
  return Q;
}

// Pixels are unpremultiplied first. Alpha of 128 or more counts as opaque, and everything else
// becomes the single transparent index.
TQuantized Quantize(const TGpBitmap& B, bool& Transparent) {
  size_t N = size_t(B.Width()) * B.Height();
  std::vector<uint32_t> Colors(N);
  std::vector<bool> Opaque(N);
  Transparent = false;
  for (int32_t Y = 0; Y < B.Height(); ++Y)
    for (int32_t X = 0; X < B.Width(); ++X) {
      size_t I = size_t(Y) * B.Width() + X;
      uint32_t C = GpUnpremultiply(B.Pixel(X, Y));
      Colors[I] = C & 0xFFFFFF;
      Opaque[I] = GpAlpha(C) >= 128;
      Transparent |= !Opaque[I];
    }
  // When any pixel is transparent, one palette slot is kept for it.
  int MaxColors = Transparent ? 255 : 256;
  // Exact palette when the colours fit.
  std::unordered_map<uint32_t, uint8_t> Exact;
  TQuantized Q;
  Q.Index.resize(N);
  bool Fits = true;
  for (size_t I = 0; I < N && Fits; ++I) {
    if (!Opaque[I]) continue;
    // A colour seen for the first time takes the next index. The first colour beyond MaxColors
    // stops the loop, and median cut then rebuilds both the palette and the indices.
    auto [It, New] = Exact.try_emplace(Colors[I], uint8_t(Exact.size()));
    if (New) {
      if (int(Exact.size()) > MaxColors) Fits = false;
      else Q.Palette.push_back({GpRed(Colors[I]), GpGreen(Colors[I]), GpBlue(Colors[I])});
    }
    Q.Index[I] = It->second;
  }
  if (!Fits) Q = MedianCut(Colors, Opaque, MaxColors);
  // With every pixel transparent, black is added so the transparent entry comes second.
  if (Q.Palette.empty()) Q.Palette.push_back({0, 0, 0});
  if (Transparent) {
    // The transparent entry is always last; EncodeGif relies on this when it writes the graphics
    // control block.
    uint8_t T = uint8_t(Q.Palette.size());
    Q.Palette.push_back({0, 0, 0});
    for (size_t I = 0; I < N; ++I)
      if (!Opaque[I]) Q.Index[I] = T;
  }
  return Q;
}

}  // namespace

std::optional<TGpBitmap> DecodeGif(TDecode& D) {
  if (!GifBound()) return D.FailForLibrary(GifLibrary);
  TReader Reader{&D.Source, 0, false};
  int Error = 0;
  GifFileType* G = DGifOpen(&Reader, ReadGif, &Error);
  if (!G) return D.Fail(Reader.Short ? TGpImageFault::EndsEarly : TGpImageFault::Damaged);
  std::optional<TGpBitmap> Result;
  // Taken from the latest graphics control extension before the image, or -1 when none sets the
  // flag.
  int Transparent = -1;
  // Only a logical screen beyond the bitmap limits is refused here; otherwise size is weighed once
  // the frame's canvas is known.
  bool Done = TooLargeForBitmap(G->SWidth, G->SHeight) && !D.Accept(G->SWidth, G->SHeight);
  while (!Done) {
    GifRecordType Type;
    if (DGifGetRecordType(G, &Type) == GIF_ERROR) break;
    if (Type == EXTENSION_RECORD_TYPE) {
      int Code = 0;
      GifByteType* Ext = nullptr;
      if (DGifGetExtension(G, &Code, &Ext) == GIF_ERROR) break;
      // Ext[0] is the block length, bit 0 of Ext[1] flags transparency and Ext[4] is the index.
      if (Code == GRAPHICS_EXT_FUNC_CODE && Ext && Ext[0] >= 4) Transparent = (Ext[1] & 1) ? Ext[4] : -1;
      bool Bad = false;
      while (Ext && !Bad) Bad = DGifGetExtensionNext(G, &Ext) == GIF_ERROR;
      if (Bad) break;
    } else if (Type == IMAGE_DESC_RECORD_TYPE) {
      // Set before anything can fail, so only the first image is ever read.
      Done = true;
      if (DGifGetImageDesc(G) == GIF_ERROR) break;
      int64_t FW = G->Image.Width, FH = G->Image.Height, FL = G->Image.Left, FT = G->Image.Top;
      // The canvas grows to hold a frame that reaches past the screen: a screen 100 wide with a
      // frame at left 90, width 20, gives CW 110.
      int64_t CW = std::max<int64_t>(G->SWidth, FL + FW), CH = std::max<int64_t>(G->SHeight, FT + FH);
      if (FW < 1 || FH < 1 || FL < 0 || FT < 0) break;
      if (!D.Accept(CW, CH)) break;
      ++D.Report.ImagesDecoded;
      const ColorMapObject* Map = G->Image.ColorMap ? G->Image.ColorMap : G->SColorMap;
      TGpBitmap B{int32_t(CW), int32_t(CH)};
      std::vector<GifByteType> Line(static_cast<size_t>(FW));
      // Interlaced rows arrive in four passes: rows 0, 8, ...; then 4, 12, ...; then 2, 6, ...;
      // then 1, 3, .... First and Inc map each line giflib returns to its target row.
      static const int Start[] = {0, 4, 2, 1}, Step[] = {8, 8, 4, 2};
      bool Ok = true;
      for (int Pass = 0; Ok && Pass < (G->Image.Interlace ? 4 : 1); ++Pass) {
        int First = G->Image.Interlace ? Start[Pass] : 0, Inc = G->Image.Interlace ? Step[Pass] : 1;
        for (int64_t Y = First; Ok && Y < FH; Y += Inc) {
          Ok = DGifGetLine(G, Line.data(), int(FW)) != GIF_ERROR;
          uint32_t* Row = B.ScanLine(int32_t(FT + Y));
          for (int64_t X = 0; Ok && X < FW; ++X) {
            int I = Line[X];
            // Copies the index into all three channels. An index outside the colour map becomes
            // opaque black, and the transparent index becomes 0.
            uint32_t C = 0xFF000000u | (uint32_t(I) * 0x010101u);  // no palette: grey levels
            if (I == Transparent)
              C = 0;
            else if (Map && Map->Colors)
              C = I < Map->ColorCount ? GpArgb(255, Map->Colors[I].Red, Map->Colors[I].Green, Map->Colors[I].Blue)
                                      : 0xFF000000u;
            Row[FL + X] = C;
          }
        }
      }
      // A frame cut off partway gives no result at all, not a partial picture.
      if (Ok) Result = std::move(B);
    } else if (Type == TERMINATE_RECORD_TYPE) {
      break;
    }
  }
  // The handle is closed before the fault is recorded. Fail keeps the first fault, so one already
  // set by Accept stands.
  DGifCloseFile(G, &Error);
  if (!Result) D.Fail(Reader.Short ? TGpImageFault::EndsEarly : TGpImageFault::Damaged);
  return Halve(D, std::move(Result));
}

std::vector<uint8_t> EncodeGif(const TGpBitmap& B) {
  if (!GifBound()) throw EGpImageError(std::string("GIF encoding needs ") + GifLibrary + ", which cannot be loaded");
  bool Transparent = false;
  TQuantized Q = Quantize(B, Transparent);
  // The map is padded to 256 entries to match the 8-bit colour resolution given to
  // EGifPutScreenDesc.
  std::vector<GifColorType> Colors(256, GifColorType{0, 0, 0});
  std::copy(Q.Palette.begin(), Q.Palette.end(), Colors.begin());
  std::vector<uint8_t> Out;
  int Error = 0;
  GifFileType* G = EGifOpen(&Out, WriteGif, &Error);
  if (!G) throw EGpImageError("GIF encoding failed");
  ColorMapObject* Map = GifMakeMapObject(256, Colors.data());
  bool Ok = Map != nullptr;
  // The graphics control extension needs the GIF89 version.
  EGifSetGifVersion(G, true);
  Ok = Ok && EGifPutScreenDesc(G, B.Width(), B.Height(), 8, 0, Map) != GIF_ERROR;
  if (Ok && Transparent) {
    GraphicsControlBlock Gcb{DISPOSAL_UNSPECIFIED, false, 0, int(Q.Palette.size()) - 1};
    GifByteType Ext[4];
    size_t Len = EGifGCBToExtension(&Gcb, Ext);
    Ok = EGifPutExtension(G, GRAPHICS_EXT_FUNC_CODE, int(Len), Ext) != GIF_ERROR;
  }
  Ok = Ok && EGifPutImageDesc(G, 0, 0, B.Width(), B.Height(), false, nullptr) != GIF_ERROR;
  for (int32_t Y = 0; Ok && Y < B.Height(); ++Y)
    Ok = EGifPutLine(G, Q.Index.data() + size_t(Y) * B.Width(), B.Width()) != GIF_ERROR;
  // Closing runs even after a failure because it also frees G. The colour map is freed separately
  // afterwards.
  if (EGifCloseFile(G, &Error) == GIF_ERROR) Ok = false;
  if (Map) GifFreeMapObject(Map);
  if (!Ok || Out.empty()) throw EGpImageError("GIF encoding failed");
  return Out;
}

}  // namespace gpc
