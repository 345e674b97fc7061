// The 3D library's image filter: every image goes through the 2D library's bitmap and default image
// filter, and pixels are copied between the 2D and the 3D bitmap (both BGRA, rows from the top).
#pragma once

#include "scene3d/bitmap3d.h"

class TolFilterGdiPlus : public TolFilter {
  DECLARE_CLASS(TolFilterGdiPlus, TolFilter)
 public:
  std::string GetFileTypes() override;
  TolPoint GetImageSize(const std::string& FileName) override;
  // The loads return false, leaving the bitmap as it was, when the 2D filter read no image.
  bool LoadFromFile(const std::string& FileName, TolBitmap* Bitmap, float RotateAngle) override;
  bool LoadThumbnailFromFile(const std::string& FileName, bool UseEmbedded, TolBitmap* Bitmap, float FitWidth,
                             float FitHeight) override;
  void LoadTextureFromFile(const std::string& FileName, TolBitmap* Bitmap, int32_t MaxSide, int64_t MaxBytes) override;
  void SaveToFile(const std::string& FileName, TolBitmap* Bitmap, const std::string& Params) override;
  bool LoadFromStream(TStream& Stream, TolBitmap* Bitmap) override;
  void SaveToStream(TStream& Stream, TolBitmap* Bitmap, const std::string& Format,
                    const std::string& Params) override;
};
