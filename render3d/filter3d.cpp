/*
 * Carries out every load and save of the 3D image filter through the 2D library's default filter.
 * A load reads into a temporary 2D bitmap and then copies its size and pixels into the 3D bitmap.
 * A save first copies the 3D bitmap into a fresh 2D bitmap, which the 2D filter then writes. Each
 * call makes its own default filter and holds no state between calls.
 */
#include "render3d/filter3d.h"

#include <cstring>
#include <functional>
#include <memory>

#include "engine2d/bitmap.h"
#include "engine2d/canvas.h"
#include "host/scoped.h"

namespace {

// Runs Load into a fresh 1 x 1 2D bitmap and, when it read an image, gives Bitmap its size and pixels.
bool LoadThrough2D(TolBitmap* Bitmap, const std::function<bool(TpxFilter&, TpxBitmap*)>& Load) {
  // The 1 x 1 size is only a start; the 2D filter gives the bitmap the size of the image it reads.
  TOwned<TpxBitmap> B2(Create<TpxBitmap>(1, 1));
  {
    // The filter lives only in this block, so it is released before the pixels are copied.
    TOwned<TpxFilter> Filter = CreateDefaultFilter();
    // When Load reads nothing, this returns before Bitmap is resized or written.
    if (!Load(*Filter, B2.get())) return false;
  }
  Bitmap->SetSize(B2->Width(), B2->Height());
  uint32_t* Pixels = nullptr;
  if (!Bitmap->Map(Pixels, true)) return false;
  // Four bytes per pixel with rows packed back to back, so 640 x 480 copies 1,228,800 bytes.
  std::memcpy(Pixels, B2->Bits(), static_cast<size_t>(B2->Width()) * static_cast<size_t>(B2->Height()) * 4);
  Bitmap->Unmap();
  return true;
}

// A 2D copy of Bitmap's pixels (left cleared when the bitmap has none) for the 2D filter to write.
TOwned<TpxBitmap> CopyTo2D(TolBitmap* Bitmap) {
  TOwned<TpxBitmap> B2(Create<TpxBitmap>(Bitmap->Width(), Bitmap->Height()));
  uint32_t* Pixels = nullptr;
  if (Bitmap->Map(Pixels, false)) {
    // Pixels are copied only when the 2D bitmap really took the 3D bitmap's size; otherwise it
    // stays as it was created.
    if (B2->Width() == Bitmap->Width() && B2->Height() == Bitmap->Height())
      std::memcpy(B2->Bits(), Pixels, static_cast<size_t>(B2->Width()) * static_cast<size_t>(B2->Height()) * 4);
    Bitmap->Unmap();
  }
  return B2;
}

}  // namespace

std::string TolFilterGdiPlus::GetFileTypes() { return "*.bmp;*.jpg;*.jpeg;*.png;*.tif;*.tiff;*.gif"; }

TolPoint TolFilterGdiPlus::GetImageSize(const std::string& FileName) {
  TpxPoint P = CreateDefaultFilter()->GetImageSize(FileName);
  // The 2D point has no depth, so Z is 0.
  return TolPoint{P.X, P.Y, 0};
}

bool TolFilterGdiPlus::LoadFromFile(const std::string& FileName, TolBitmap* Bitmap, float RotateAngle) {
  return LoadThrough2D(Bitmap, [&](TpxFilter& F, TpxBitmap* B2) { return F.LoadFromFile(FileName, B2, RotateAngle); });
}

bool TolFilterGdiPlus::LoadThumbnailFromFile(const std::string& FileName, bool UseEmbedded, TolBitmap* Bitmap,
                                             float FitWidth, float FitHeight) {
  return LoadThrough2D(Bitmap, [&](TpxFilter& F, TpxBitmap* B2) {
    return F.LoadThumbnailFromFile(FileName, UseEmbedded, B2, FitWidth, FitHeight);
  });
}

void TolFilterGdiPlus::LoadTextureFromFile(const std::string& FileName, TolBitmap* Bitmap, int32_t MaxSide,
                                           int64_t MaxBytes) {
  LoadThrough2D(Bitmap, [&](TpxFilter& F, TpxBitmap* B2) {
    // The 2D texture load returns nothing, so the lambda always answers true and the pixels are
    // always copied.
    F.LoadTextureFromFile(FileName, B2, MaxSide, MaxBytes);
    return true;
  });
}

bool TolFilterGdiPlus::LoadFromStream(TStream& Stream, TolBitmap* Bitmap) {
  return LoadThrough2D(Bitmap, [&](TpxFilter& F, TpxBitmap* B2) { return F.LoadFromStream(Stream, B2); });
}

void TolFilterGdiPlus::SaveToFile(const std::string& FileName, TolBitmap* Bitmap, const std::string& Params) {
  TOwned<TpxBitmap> B2 = CopyTo2D(Bitmap);
  CreateDefaultFilter()->SaveToFile(FileName, B2.get(), Params);
}

void TolFilterGdiPlus::SaveToStream(TStream& Stream, TolBitmap* Bitmap, const std::string& Format,
                                    const std::string& Params) {
  TOwned<TpxBitmap> B2 = CopyTo2D(Bitmap);
  CreateDefaultFilter()->SaveToStream(Stream, B2.get(), Format, Params);
}
