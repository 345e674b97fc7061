// Per-format decoders and encoders behind codec.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "platform/gdiplus/bitmap.h"
#include "platform/gdiplus/codec.h"

namespace gpc {

using TBytes = std::span<const uint8_t>;

// One decode under way.
struct TDecode {
  TGpImageSource& Source;
  const TGpDecodeOptions& Options;
  TGpDecodeReport& Report;

  // Records the fault (the first one stands) and gives nothing.
  std::nullopt_t Fail(TGpImageFault Fault);
  // Fails for the format's library, which cannot be loaded.
  std::nullopt_t FailForLibrary(const char* Library);
  // Weighs the size a header claims: false, with the fault recorded, beyond the bitmap limits or the
  // budget. Records the size and the halvings it takes.
  bool Accept(int64_t Width, int64_t Height);
  int Halvings = 0;
};

// A picture's pixels as a decoder produces them, row by row in any order, kept whole or halved
// (TGpDecodeOptions::MaxSide): halving keeps only the sums of each block, never the whole picture.
class TPixelSink {
 public:
  TPixelSink(int32_t Width, int32_t Height, int Halvings, TGpDecodeReport& Report);
  // Row Y of the whole picture to decode into, when it is kept whole; nil when halving.
  uint32_t* DirectRow(int32_t Y) { return FFull ? FFull->ScanLine(Y) : nullptr; }
  // Premultiplied pixels for X0, X0 + Step, ... of row Y.
  void Put(int32_t Y, int32_t X0, int32_t Step, const uint32_t* Pixels, int32_t Count);
  // Every row of a whole picture of the sink's size (premultiplied).
  void PutAll(const TGpBitmap& Whole);
  TGpBitmap Take();

 private:
  int32_t FWidth, FHeight;
  int FHalvings;
  int32_t FOutWidth, FOutHeight;
  std::optional<TGpBitmap> FFull;
  // B, G, R, A a halved pixel, in the narrowest width that a block's sums cannot overflow.
  std::variant<std::vector<uint32_t>, std::vector<uint64_t>> FSums;
  TGpDecodeReport& FReport;
};

// A picture decoded whole by a decoder that cannot halve as it goes, halved when the options ask.
std::optional<TGpBitmap> Halve(TDecode& D, std::optional<TGpBitmap> Whole);

std::optional<TGpBitmap> DecodePng(TDecode& D);
std::optional<TGpBitmap> DecodeJpeg(TDecode& D);
std::optional<TGpBitmap> DecodeTiff(TDecode& D);
std::optional<TGpBitmap> DecodeGif(TDecode& D);
std::optional<TGpBitmap> DecodeBmp(TDecode& D);
std::optional<TGpBitmap> DecodeIco(TDecode& D);

// Width and height from a PNG's IHDR chunk, when the bytes start with one.
std::optional<std::pair<int64_t, int64_t>> PngHeaderSize(TBytes In);

std::vector<uint8_t> EncodePng(const TGpBitmap& B);
std::vector<uint8_t> EncodeJpeg(const TGpBitmap& B, int Quality);
std::vector<uint8_t> EncodeTiff(const TGpBitmap& B);
std::vector<uint8_t> EncodeGif(const TGpBitmap& B);
std::vector<uint8_t> EncodeBmp(const TGpBitmap& B);

// Little-endian reads that are 0 beyond the data.
inline uint32_t U16(TBytes B, size_t At) {
  return At + 2 <= B.size() && At + 2 > At ? uint32_t(B[At]) | (uint32_t(B[At + 1]) << 8) : 0;
}
inline uint32_t BE32(TBytes B, size_t At) {
  return At + 4 <= B.size() && At + 4 > At
             ? (uint32_t(B[At]) << 24) | (uint32_t(B[At + 1]) << 16) | (uint32_t(B[At + 2]) << 8) | uint32_t(B[At + 3])
             : 0;
}
inline uint32_t U32(TBytes B, size_t At) {
  return At + 4 <= B.size() && At + 4 > At
             ? uint32_t(B[At]) | (uint32_t(B[At + 1]) << 8) | (uint32_t(B[At + 2]) << 16) | (uint32_t(B[At + 3]) << 24)
             : 0;
}

inline void PutU16(std::vector<uint8_t>& Out, uint32_t V) {
  Out.push_back(uint8_t(V));
  Out.push_back(uint8_t(V >> 8));
}
inline void PutU32(std::vector<uint8_t>& Out, uint32_t V) {
  PutU16(Out, V & 0xFFFF);
  PutU16(Out, V >> 16);
}

// True for a size (both sides at least 1) beyond the bitmap limits: the decoders then raise
// EGpImageTooLarge once they have let go of their library's state.
bool TooLargeForBitmap(int64_t Width, int64_t Height);

// Straight BGRA pixels to premultiplied, in place.
void PremultiplyRows(TGpBitmap& B);

}  // namespace gpc
