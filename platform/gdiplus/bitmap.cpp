/*
 * Implements the bitmap's size checks, its owned or wrapped pixel storage, moves, whole-image
 * queries and the copies derived from it. Both ways of making a bitmap check the size through
 * GpCheckSurfaceSize first. Wrap leaves FOwned empty, so destroying or moving a wrapped bitmap
 * never frees the caller's memory. Clone, Rotated and Thumbnail each return a new owned bitmap and
 * address pixels row by row through ScanLine.
 */
#include "platform/gdiplus/bitmap.h"

#include <algorithm>
#include <cstring>

#include "platform/gdiplus/graphics.h"
#include "platform/gdiplus/internal.h"

bool GpSurfaceSizeAllowed(int64_t Width, int64_t Height) {
  // && stops early, so the product is computed only after both sides have passed their own limit.
  return Width >= 1 && Height >= 1 && Width <= GpMaxSurfaceSide && Height <= GpMaxSurfaceSide &&
         Width * Height <= GpMaxSurfacePixels;
}

void GpCheckSurfaceSize(int64_t Width, int64_t Height) {
  if (!GpSurfaceSizeAllowed(Width, Height))
    throw EGpError("Bitmap size " + IntToStr(Width) + " x " + IntToStr(Height) + " is not supported");
}

TGpBitmap::TGpBitmap(int32_t Width, int32_t Height) {
  GpCheckSurfaceSize(Width, Height);
  FWidth = Width;
  FHeight = Height;
  // The trailing () zero-fills the buffer, so every pixel starts as 0, fully transparent.
  FOwned.reset(new uint8_t[ByteSize()]());
  FBits = FOwned.get();
}

TGpBitmap TGpBitmap::Wrap(void* Bits, int32_t Width, int32_t Height) {
  GpCheckSurfaceSize(Width, Height);
  // ScanLine reads the memory as uint32_t values, which is why 4-byte alignment is required.
  if (!Bits || reinterpret_cast<uintptr_t>(Bits) % 4 != 0) throw EGpError("Bitmap memory must be 4-byte aligned");
  TGpBitmap R;
  R.FWidth = Width;
  R.FHeight = Height;
  R.FBits = static_cast<uint8_t*>(Bits);
  return R;
}

TGpBitmap::TGpBitmap(TGpBitmap&& Other) noexcept
    : FWidth(Other.FWidth), FHeight(Other.FHeight), FBits(Other.FBits), FOwned(std::move(Other.FOwned)) {
  // Zeroing leaves the source as 0 x 0, so Clear and HasTransparency loop over no rows on it.
  Other.FWidth = Other.FHeight = 0;
  Other.FBits = nullptr;
}

TGpBitmap& TGpBitmap::operator=(TGpBitmap&& Other) noexcept {
  if (this != &Other) {
    // Moving FOwned first releases any pixels this bitmap owned before it takes the other's.
    FOwned = std::move(Other.FOwned);
    FWidth = Other.FWidth;
    FHeight = Other.FHeight;
    FBits = Other.FBits;
    Other.FWidth = Other.FHeight = 0;
    Other.FBits = nullptr;
  }
  return *this;
}

TGpBitmap::~TGpBitmap() = default;

void TGpBitmap::Clear(uint32_t Premultiplied) {
  for (int32_t Y = 0; Y < FHeight; ++Y) std::fill_n(ScanLine(Y), FWidth, Premultiplied);
}

bool TGpBitmap::HasTransparency() const {
  for (int32_t Y = 0; Y < FHeight; ++Y) {
    const uint32_t* Row = ScanLine(Y);
    for (int32_t X = 0; X < FWidth; ++X)
      if (Row[X] < 0xFF000000u) return true;
  }
  return false;
}

TGpBitmap TGpBitmap::Clone() const {
  TGpBitmap R(FWidth, FHeight);
  if (ByteSize()) std::memcpy(R.FBits, FBits, ByteSize());
  return R;
}

TGpBitmap TGpBitmap::Rotated(TGpRotateFlip Rotation) const {
  if (Rotation == TGpRotateFlip::None) return Clone();
  bool Quarter = Rotation != TGpRotateFlip::Rotate180;
  // A quarter turn swaps the sides: a 4 x 2 image gives a 2 x 4 result.
  TGpBitmap R(Quarter ? FHeight : FWidth, Quarter ? FWidth : FHeight);
  for (int32_t Y = 0; Y < FHeight; ++Y) {
    const uint32_t* Row = ScanLine(Y);
    for (int32_t X = 0; X < FWidth; ++X) {
      switch (Rotation) {
        // Pixel (X, Y) moves to (H-1-Y, X): in a 4 x 2 image, (0, 0) lands at (1, 0), the top
        // right.
        case TGpRotateFlip::Rotate90: R.SetPixel(FHeight - 1 - Y, X, Row[X]); break;
        case TGpRotateFlip::Rotate180: R.SetPixel(FWidth - 1 - X, FHeight - 1 - Y, Row[X]); break;
        default: R.SetPixel(Y, FWidth - 1 - X, Row[X]); break;
      }
    }
  }
  return R;
}

TGpBitmap TGpBitmap::Thumbnail(int32_t Width, int32_t Height) const {
  TGpBitmap R(Width, Height);
  // Area averaging is used only when neither side grows. Any enlargement goes through the graphics
  // drawing path instead.
  if (Width <= FWidth && Height <= FHeight) {
    gpi::AreaReduce(*this, 0, 0, FWidth, FHeight, R);
    return R;
  }
  TGpGraphics G(R);
  G.SetInterpolationMode(TGpInterpolationMode::HighQuality);
  G.DrawImage(*this, TGpRectF{0, 0, float(Width), float(Height)});
  return R;
}
