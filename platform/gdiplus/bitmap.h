// A 32-bit image: premultiplied pixels, bytes B, G, R, A, rows from the top, stride = width x 4.
// It either owns its pixels or wraps memory that somebody else owns (a canvas buffer, an engine bitmap).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gdiplus/image_limits.h"
#include "platform/gdiplus/types.h"

class TGpBitmap {
 public:
  // Owned pixels, all transparent. Raises EGpError when a side is below 1 or the size is beyond the limits.
  TGpBitmap(int32_t Width, int32_t Height);
  // Wraps Bits (Width x Height pixels, 4-byte aligned) without owning them; they must outlive the bitmap
  // and every graphics drawing into it.
  static TGpBitmap Wrap(void* Bits, int32_t Width, int32_t Height);

  TGpBitmap(TGpBitmap&& Other) noexcept;
  TGpBitmap& operator=(TGpBitmap&& Other) noexcept;
  TGpBitmap(const TGpBitmap&) = delete;
  TGpBitmap& operator=(const TGpBitmap&) = delete;
  ~TGpBitmap();

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  int32_t Stride() const { return FWidth * 4; }
  size_t ByteSize() const { return size_t(FWidth) * size_t(FHeight) * 4; }
  uint8_t* Bits() { return FBits; }
  const uint8_t* Bits() const { return FBits; }
  bool OwnsBits() const { return FOwned != nullptr; }
  uint32_t* ScanLine(int32_t Y) { return reinterpret_cast<uint32_t*>(FBits + size_t(Y) * Stride()); }
  const uint32_t* ScanLine(int32_t Y) const {
    return reinterpret_cast<const uint32_t*>(FBits + size_t(Y) * Stride());
  }

  // Premultiplied ARGB value of a pixel; coordinates must lie inside.
  uint32_t Pixel(int32_t X, int32_t Y) const { return ScanLine(Y)[X]; }
  void SetPixel(int32_t X, int32_t Y, uint32_t Premultiplied) { ScanLine(Y)[X] = Premultiplied; }
  // Every pixel := the premultiplied value.
  void Clear(uint32_t Premultiplied);
  // True when some pixel is not fully opaque.
  bool HasTransparency() const;

  // An owned copy.
  TGpBitmap Clone() const;
  // An owned copy turned clockwise by a quarter, half or three quarter turn.
  TGpBitmap Rotated(TGpRotateFlip Rotation) const;
  // An owned copy scaled to Width x Height with the high-quality filter (area averaging when reducing).
  TGpBitmap Thumbnail(int32_t Width, int32_t Height) const;

 private:
  TGpBitmap() = default;
  int32_t FWidth = 0, FHeight = 0;
  uint8_t* FBits = nullptr;
  std::unique_ptr<uint8_t[]> FOwned;
};

// Sizes the layer accepts for any of its bitmaps: sides of 1 to GpMaxSurfaceSide, GpMaxSurfacePixels in all
// (image_limits.h). GpCheckSurfaceSize raises EGpError for any other.
void GpCheckSurfaceSize(int64_t Width, int64_t Height);
bool GpSurfaceSizeAllowed(int64_t Width, int64_t Height);
