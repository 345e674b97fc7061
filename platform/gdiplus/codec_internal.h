// Per-format decoders and encoders behind codec.h.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/gdiplus/bitmap.h"
#include "platform/gdiplus/codec.h"

namespace gpc {

using TBytes = std::span<const uint8_t>;

std::optional<TGpBitmap> DecodePng(TBytes In);
std::optional<TGpBitmap> DecodeJpeg(TBytes In);
std::optional<TGpBitmap> DecodeTiff(TBytes In);
std::optional<TGpBitmap> DecodeGif(TBytes In);
std::optional<TGpBitmap> DecodeBmp(TBytes In);
std::optional<TGpBitmap> DecodeIco(TBytes In);

std::vector<uint8_t> EncodePng(const TGpBitmap& B);
std::vector<uint8_t> EncodeJpeg(const TGpBitmap& B, int Quality);
std::vector<uint8_t> EncodeTiff(const TGpBitmap& B);
std::vector<uint8_t> EncodeGif(const TGpBitmap& B);
std::vector<uint8_t> EncodeBmp(const TGpBitmap& B);

// Little-endian reads that are 0 beyond the data.
inline uint32_t U16(TBytes B, size_t At) {
  return At + 2 <= B.size() && At + 2 > At ? uint32_t(B[At]) | (uint32_t(B[At + 1]) << 8) : 0;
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
