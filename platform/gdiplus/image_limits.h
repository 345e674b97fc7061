// The largest picture the system keeps, in one place for every layer that holds or decodes one.
#pragma once

#include <cstdint>

// A bitmap of the 2D or the 3D library, and so any image decoded for one: at most 16384 pixels a side
// (what the drawing layer's surfaces and the render targets take) and 2^26 pixels (256 MB) in all, so
// that no size read from a file can overflow the size arithmetic or ask for an absurd allocation. An
// image file is measured against it from its header, before anything is decoded.
inline constexpr int32_t MaxBitmapSide = 16384;
inline constexpr int64_t MaxBitmapPixels = int64_t(1) << 26;

// True when a bitmap of Width x Height (both at least 1) stays within the limits.
constexpr bool BitmapSizeWithinLimits(int64_t Width, int64_t Height) {
  return Width >= 1 && Height >= 1 && Width <= MaxBitmapSide && Height <= MaxBitmapSide &&
         Width * Height <= MaxBitmapPixels;
}

// The most bytes of an image file that are read: the largest bitmap uncompressed, and a megabyte for its
// headers and palette. A picture that reaches further is refused; whatever follows a picture in its
// file is not read at all.
inline constexpr int64_t MaxImageFileBytes = MaxBitmapPixels * 4 + (int64_t(1) << 20);

// The drawing layer's own working surfaces may hold twice as many pixels as a bitmap: a bitmap brush that
// mirrors its picture along one axis tiles with the picture and its mirror image side by side.
inline constexpr int64_t GpMaxSurfacePixels = 2 * MaxBitmapPixels;
