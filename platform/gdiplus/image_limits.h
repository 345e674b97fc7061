// The size limits of pixel stores, in one place for every layer. There are two, for two different
// things: a picture decoded from a file, whose size is outside input, and a surface the system makes for
// itself (a bitmap, a canvas buffer, a control's cache or effect image, a brush's tile), whose size the
// program decides.
#pragma once

#include <cstdint>

// A picture decoded from a file (an image file, a model's texture, a picture held in component text): at
// most 16384 pixels a side and 2^26 pixels (256 MB) in all, so that no size read from a file can ask for
// an absurd allocation. An image file is measured against it from its header, before anything is decoded.
inline constexpr int32_t MaxImageSide = 16384;
inline constexpr int64_t MaxImagePixels = int64_t(1) << 26;

// True when a picture of Width x Height (both at least 1) stays within the limits.
constexpr bool ImageSizeWithinLimits(int64_t Width, int64_t Height) {
  return Width >= 1 && Height >= 1 && Width <= MaxImageSide && Height <= MaxImageSide &&
         Width * Height <= MaxImagePixels;
}

// The most bytes of an image file that are read: the largest picture uncompressed, and a megabyte for its
// headers and palette. A picture that reaches further is refused; whatever follows a picture in its
// file is not read at all.
inline constexpr int64_t MaxImageFileBytes = MaxImagePixels * 4 + (int64_t(1) << 20);

// A surface: as many pixels a side as the drawing layer's image surfaces take (their coordinates are
// 16.16 fixed point), and twice a picture's pixels in all, so that a bitmap brush that mirrors a picture
// along one axis can tile with the picture and its mirror image side by side. Every decoded picture fits.
// An object larger than this makes its cache and effect images of the part of it that a canvas shows.
inline constexpr int32_t GpMaxSurfaceSide = 32767;
inline constexpr int64_t GpMaxSurfacePixels = 2 * MaxImagePixels;
static_assert(MaxImageSide <= GpMaxSurfaceSide && MaxImagePixels <= GpMaxSurfacePixels);
