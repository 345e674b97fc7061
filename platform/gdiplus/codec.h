// Image codecs. Reading: BMP, JPEG, PNG, TIFF, GIF (first frame) and ICO (its largest image), the format
// told by the data. Writing: BMP, JPEG, PNG, TIFF and GIF. Image data is outside input: whatever it holds,
// decoding fails cleanly instead of crashing, and a size beyond the bitmap limits (image_limits.h) is
// refused from the header, before any pixel is decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/gdiplus/bitmap.h"

enum class TGpImageFormat { Unknown, Bmp, Jpeg, Png, Tiff, Gif, Ico };

// The format the data's signature announces.
TGpImageFormat GpDetectImageFormat(std::span<const uint8_t> Bytes);

// Raised when an image's header announces a size beyond the bitmap limits. The message reads on after
// "Cannot load NAME: ".
class EGpImageTooLarge : public EGpImageError {
 public:
  EGpImageTooLarge(int64_t AWidth, int64_t AHeight);
  int64_t Width() const { return FWidth; }
  int64_t Height() const { return FHeight; }

 private:
  int64_t FWidth, FHeight;
};

// Decodes an image into an owned bitmap of premultiplied pixels; nothing when the data is not an image
// of a supported format or is corrupt or truncated. Raises EGpImageTooLarge, having decoded nothing, when
// its header announces a size beyond the bitmap limits (for an icon: when every image it holds does).
std::optional<TGpBitmap> GpLoadImage(std::span<const uint8_t> Bytes);

// Encodes the bitmap. Quality (0 .. 100, -1 for the default 75) applies to JPEG. PNG keeps straight
// (unpremultiplied) alpha; JPEG has no alpha (the colours are those over black); GIF reduces the colours
// to a palette of at most 256 and keeps alpha as transparent (below 128) or opaque. Raises EGpImageError
// when the format has no encoder (Unknown, Ico) or encoding fails.
std::vector<uint8_t> GpSaveImage(const TGpBitmap& Bitmap, TGpImageFormat Format, int Quality = -1);
