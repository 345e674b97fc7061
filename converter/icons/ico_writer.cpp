/*
 * Writes Windows icon files and 256-pixel PNG files, both through TIconImage. TIconImage hands
 * back a source bitmap's own pixels when the size already matches, and otherwise a scaled copy
 * that it owns. SaveIco first settles which sizes are present and how large each image will be.
 * With that total known, TLEWriter writes the header, the 16-byte directory entries and the data
 * into one zeroed buffer. The 256-pixel slot holds PNG data, and every other slot holds a 32-bit
 * DIB written by WriteDib.
 */
#include "converter/icons/ico_writer.h"

#include <cstring>
#include <memory>
#include <vector>

#include "engine2d/bitmap.h"
#include "engine2d/canvas.h"
#include "engine2d/conversions.h"
#include "host/file_writer.h"
#include "host/streams.h"
#include "host/sysutils.h"

// ---------------------------------------------------------------------------------------------
// Shared pieces.

TIconImage::TIconImage(TpxBitmap* Source, int32_t Size) : FSource(Source), FSize(Size) {
  if (!Source) throw EInvalidOperation("No bitmap for the " + IntToStr(Size) + "-pixel icon image");
  if (Source->Width() == Size && Source->Height() == Size) {
    // Drawing an image at its own size onto transparent pixels copies it: skip the canvas.
    FBits = Source->Bits();
    return;
  }
  FWork.reset(Create<TpxBitmap>(Size, Size));
  FWork->GetCanvas()->DrawBitmap(Source, TpxRect{0, 0, float(Source->Width()), float(Source->Height())},
                                 TpxRect{0, 0, float(Size), float(Size)}, 1, false);
  FBits = FWork->Bits();
}

// Here, where the scaled copy's class is complete.
TIconImage::~TIconImage() = default;

// ---------------------------------------------------------------------------------------------
// The icon file.

namespace {

// Entry and data order of the icon file; the 16-pixel image comes last.
constexpr int32_t IcoSizes[6] = {32, 48, 64, 128, 256, 16};

// A mask row holds 1 bit per pixel, padded to whole 32-bit words. For example, 48 pixels take 2
// words, which is 8 bytes.
constexpr uint32_t MaskRowBytes(int32_t N) { return uint32_t((N + 31) / 32) * 4; }
// Example: 48 gives 48 x 48 x 4 = 9216 colour bytes plus 48 x 8 = 384 mask bytes, 9600 in all.
// DibBytes adds the 40-byte header, giving 9640.
constexpr uint32_t DibImageBytes(int32_t N) { return uint32_t(N * N * 4) + uint32_t(N) * MaskRowBytes(N); }
constexpr uint32_t DibBytes(int32_t N) { return 40 + DibImageBytes(N); }

// Little-endian output into a buffer of known size.
class TLEWriter {
 public:
  explicit TLEWriter(size_t Size) : FData(Size) {}
  // Nothing checks FPos, so the size given to the constructor must cover every byte written.
  void U8(uint8_t V) { FData[FPos++] = V; }
  void U16(uint16_t V) {
    U8(uint8_t(V));
    U8(uint8_t(V >> 8));
  }
  void U32(uint32_t V) {
    U16(uint16_t(V));
    U16(uint16_t(V >> 16));
  }
  void Bytes(const void* P, size_t N) {
    if (N) std::memcpy(FData.data() + FPos, P, N);
    FPos += N;
  }
  void Zeros(size_t N) { FPos += N; }  // the buffer starts zeroed
  const std::vector<uint8_t>& Data() const { return FData; }

 private:
  std::vector<uint8_t> FData;
  size_t FPos = 0;
};

std::vector<uint8_t> EncodePng(TpxBitmap* Bitmap) {
  TOwned<TpxFilter> Filter = CreateDefaultFilter();
  TIconImage Image(Bitmap, 256);
  TMemoryStream Png;
  Filter->SaveToStream(Png, Image.Bitmap(), "png", "");
  return std::move(Png.Bytes());
}

void WriteDib(TLEWriter& W, TpxBitmap* Bitmap, int32_t N) {
  W.U32(40);
  W.U32(uint32_t(N));
  W.U32(uint32_t(2 * N));  // colour rows and mask rows
  W.U16(1);
  W.U16(32);
  // No compression is set, then the image size. The 16 zero bytes are the resolution fields and
  // the two colour counts.
  W.U32(0);
  W.U32(DibImageBytes(N));
  W.Zeros(16);
  TIconImage Image(Bitmap, N);
  // Rows go bottom-up. Each pixel, written as a little-endian 32-bit value, lands as the bytes B,
  // G, R, A.
  for (int32_t Y = N - 1; Y >= 0; --Y) {
    const uint32_t* Row = Image.Bits() + size_t(Y) * size_t(N);
    for (int32_t X = 0; X < N; ++X) W.U32(StraightColor(Row[X]));
  }
  // The AND mask: all zero, the alpha channel decides.
  W.Zeros(size_t(N) * MaskRowBytes(N));
}

}  // namespace

void SaveIco(TpxBitmap* Bitmap16, TpxBitmap* Bitmap32, TpxBitmap* Bitmap48, TpxBitmap* Bitmap64,
             TpxBitmap* Bitmap128, TpxBitmap* Bitmap256, const std::string& FileName) {
  TpxBitmap* const Bitmaps[6] = {Bitmap32, Bitmap48, Bitmap64, Bitmap128, Bitmap256, Bitmap16};
  std::vector<uint8_t> Png;
  if (Bitmap256) Png = EncodePng(Bitmap256);

  uint16_t Count = 0;
  uint32_t Sizes[6] = {};
  for (int I = 0; I < 6; ++I) {
    if (!Bitmaps[I]) continue;
    ++Count;
    Sizes[I] = IcoSizes[I] == 256 ? uint32_t(Png.size()) : DibBytes(IcoSizes[I]);
  }
  // The 6-byte header plus one 16-byte entry per present size. Example with only 16 and 32
  // present: the offset starts at 38, the 32-pixel DIB (4264 bytes) sits at 38, and the 16-pixel
  // DIB (1128 bytes) sits at 4302, for 5430 bytes in all. With no bitmaps, only the 6-byte header
  // is written.
  uint32_t Offset = 6 + 16u * Count;
  size_t Total = Offset;
  for (uint32_t S : Sizes) Total += S;

  TLEWriter W(Total);
  W.U16(0);
  W.U16(1);
  W.U16(Count);
  for (int I = 0; I < 6; ++I) {
    if (!Bitmaps[I]) continue;
    const int32_t N = IcoSizes[I];
    // Width and height get one byte each, so 256 is written as 0.
    W.U8(N == 256 ? 0 : uint8_t(N));
    W.U8(N == 256 ? 0 : uint8_t(N));
    W.U8(0);
    W.U8(0);
    W.U16(1);
    W.U16(32);
    W.U32(Sizes[I]);
    W.U32(Offset);
    Offset += Sizes[I];
  }
  // The data follows in the same order as the entries, which is what the offsets written above
  // assume.
  for (int I = 0; I < 6; ++I) {
    if (!Bitmaps[I]) continue;
    if (IcoSizes[I] == 256)
      W.Bytes(Png.data(), Png.size());
    else
      WriteDib(W, Bitmaps[I], IcoSizes[I]);
  }
  WriteFileAtomically(FileName, W.Data());
}

void SaveIconPng(TpxBitmap* Bitmap, const std::string& FileName) {
  WriteFileAtomically(FileName, EncodePng(Bitmap));
}
