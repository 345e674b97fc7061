// TpxFilterGdiPlus: the image codec of the 2D engine on the platform layer's decoders and encoders.
// Streams are read to their end and written in one piece. A file is read only as far as its picture
// reaches (up to MaxImageFileBytes), and only a regular file: one that is not (a folder, a FIFO, a
// device) raises EFOpenError at once, without waiting for data that may never come.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine2d/bitmap.h"

class TpxFilterGdiPlus : public TpxFilter {
  DECLARE_CLASS(TpxFilterGdiPlus, TpxFilter)
 public:
  TpxFilterGdiPlus() = default;

  std::string GetFileTypes() override;
  // (0, 0) for data that is no image; raises EFOpenError when the file cannot be opened. An image too
  // large to load still gives its size.
  TpxPoint GetImageSize(const std::string& FileName) override;
  // The loads raise EOutOfResources ("Cannot load NAME: the image is W x H pixels, too large to use ...")
  // from the image's header, leaving Bitmap as it was, for a size beyond the bitmap limits.
  // RotateAngle in degrees; quarter turns (negative ones too) turn the pixels exactly, other angles
  // draw the image into the bounds of the turned rectangle. Every pixel of Bitmap is replaced.
  bool LoadFromFile(const std::string& FileName, TpxBitmap* Bitmap, float RotateAngle) override;
  // Never enlarges. The layer has no embedded thumbnails: UseEmbedded scales the image as well.
  bool LoadThumbnailFromFile(const std::string& FileName, bool UseEmbedded, TpxBitmap* Bitmap, float MaxWidth,
                             float MaxHeight) override;
  // Halves as it decodes (codec.h): a PNG or a JPEG is never held whole.
  void LoadTextureFromFile(const std::string& FileName, TpxBitmap* Bitmap, int32_t MaxSide,
                           int64_t MaxBytes) override;
  // The type by the extension (".png", ".jpg", ".jpeg", ".bmp", ".tif", ".tiff", ".gif", any case).
  // Raises EGpImageError for any other extension or when encoding fails, EConvertError for a "quality"
  // that is not an integer, and the errors of WriteFileAtomically, which writes the file once the image
  // is encoded and leaves the old one whole on any failure, but for a file that its folder lets only be
  // written over in place.
  void SaveToFile(const std::string& FileName, TpxBitmap* Bitmap, const std::string& Params) override;
  // False, leaving Bitmap as it was, for data that is not an image the layer decodes.
  bool LoadFromStream(TStream& Stream, TpxBitmap* Bitmap) override;
  // Format "png", "jpeg"/"jpg", "bmp", "tif"/"tiff", "gif" (any case); anything else writes PNG.
  void SaveToStream(TStream& Stream, TpxBitmap* Bitmap, const std::string& Format,
                    const std::string& Params) override;
  // PNG holds straight colours losslessly: only the change to straight alpha and back is left.
  bool PngRoundTrip(const TpxBitmap& Bitmap, uint32_t* Pixels) override;

  // The bytes from the stream's position to its end.
  static std::vector<uint8_t> ReadAll(TStream& Stream);
};
