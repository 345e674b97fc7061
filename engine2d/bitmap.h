// TpxBitmap: the 32-bit premultiplied image of the 2D engine, and TpxFilter, the abstract image codec
// that bitmaps load and save through.
#pragma once

#include <memory>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine2d/conversions.h"
#include "host/component.h"
#include "host/scoped.h"
#include "host/streams.h"
#include "platform/gdiplus/image_limits.h"

class TpxCanvas;
class TpxBitmap;

// True when a bitmap or canvas buffer of this size (after 0 or less became 1) is a surface the drawing
// layer takes (GpMaxSurfaceSide and GpMaxSurfacePixels, platform/gdiplus/image_limits.h), as the 3D
// bitmap's and canvas's are. A picture read from a file meets the tighter limit of its decoder first.
bool BitmapSizeAllowed(int32_t AWidth, int32_t AHeight);

// Releases a bitmap's back-end object. A plain function: the canvas that set it may be gone by the
// time the bitmap calls it.
using TpxHandleRelease = void (*)(TpxBitmap* ABitmap);

// Frees the pixels a bitmap owns, not another object's.
struct TpxBitsRelease {
  TpxBitsRelease() = default;
  explicit TpxBitsRelease(bool AOwned) : Owned(AOwned) {}
  TpxBitsRelease(std::default_delete<uint32_t[]>) {}  // NOLINT: new pixels are owned
  void operator()(uint32_t* P) const {
    if (Owned) delete[] P;
  }
  bool Owned = true;
};

class TpxBitmap : public TPersistent {
  DECLARE_CLASS(TpxBitmap, TPersistent)
 public:
  // A size of 0 or less becomes 1; raises EOutOfResources for a size beyond the bounds.
  TpxBitmap(int32_t AWidth, int32_t AHeight);
  // A 1 x 1 bitmap that then loads the image at the stream's position.
  explicit TpxBitmap(TStream& Stream);
  // A bitmap over pixels another object keeps: Bits holds Width x Height of them (both at least 1), laid
  // out as Bits() describes, and outlives the bitmap or its next change of size, which gives it pixels of
  // its own. Raises EOutOfResources for a size beyond the bounds, EInvalidOperation for nil Bits or a
  // size below 1.
  TpxBitmap(int32_t AWidth, int32_t AHeight, uint32_t* ForeignBits);
  ~TpxBitmap() override;

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  // Width x Height pixels, rows from the top, premultiplied ARGB (bytes B, G, R, A).
  uint32_t* Bits() const { return FBits.get(); }
  // Nothing when both are unchanged; otherwise new, cleared pixels. Raises EOutOfResources, leaving
  // the bitmap as it was, for a size beyond the bounds.
  void SetSize(int32_t AWidth, int32_t AHeight);
  // Every pixel := the premultiplied Color. OnChange is not called.
  void Clear(TpxColor Color);
  void Assign(TPersistent* Source) override;

  // Made on first use from DefaultCanvasClass and owned; raises EInvalidOperation when none is set.
  TpxCanvas* GetCanvas();
  TpxCanvas* Canvas() const { return FCanvas.get(); }
  // Row Y; nil outside 0 .. Height - 1.
  uint32_t* GetScanLine(int32_t Y) const;

  // Through a new instance of DefaultFilterClass (EInvalidOperation when none is set). A load that
  // fails leaves the bitmap as it was and does not call OnChange.
  void LoadFromFile(const std::string& FileName, float RotateAngle = 0);
  void LoadThumbnailFromFile(const std::string& FileName, float FitWidth, float FitHeight, bool UseEmbedded);
  void SaveToFile(const std::string& FileName, const std::string& Params = std::string());
  void LoadFromStream(TStream& Stream);
  // PNG when any pixel is not opaque, otherwise JPEG at quality 100.
  void SaveToStream(TStream& Stream);
  void DefineProperties(TFiler* Filer) override;

  // Image operations on all pixels, in place.
  void FlipVertical();
  void InvertAlpha();
  void FillKeepAlpha(TpxColor Color);
  std::vector<uint8_t> AlphaMask() const;
  // Mask holds one byte per pixel (row by row, Width per row) and is read at (x - DX, y - DY).
  void ApplyMask(std::span<const uint8_t> Mask, int32_t DX, int32_t DY);

  // The back-end object over the pixels, kept for the canvas that made it.
  void* Handle() const { return FHandle; }
  void SetHandle(void* Value) { FHandle = Value; }
  TpxHandleRelease OnDestroyHandle = nullptr;
  bool NeedUpdate() const { return FNeedUpdate; }
  void SetNeedUpdate(bool Value) { FNeedUpdate = Value; }

  TEvent<TObject*> OnChange;
  TEvent<TObject*> OnLoaded;  // for the owner; the bitmap itself never calls it
  TEvent<TObject*> OnResize;
  TEvent<TObject*> OnBeforeResize;

 private:
  // New, cleared pixels of the given size (0 or less becomes 1).
  void Recreate(int32_t AWidth, int32_t AHeight);
  bool Transparent() const;
  // The pixels within a copy made in the process (CloneTree): those the stored form reads back as.
  void WriteCopy(TStream& Stream);
  void ReadCopy(TStream& Stream);
  void Changed() { OnChange(this); }
  void ReleasePixels();

  std::unique_ptr<uint32_t[], TpxBitsRelease> FBits;
  TOwned<TpxCanvas> FCanvas;
  void* FHandle = nullptr;
  int32_t FHeight = 0;
  int32_t FWidth = 0;
  bool FNeedUpdate = false;
};

// The image codec interface; the back end's filter implements it. A new instance serves each call.
class TpxFilter : public TPersistent {
  DECLARE_CLASS(TpxFilter, TPersistent)
 public:
  // The open-dialog mask of the readable types.
  virtual std::string GetFileTypes() { return std::string(); }
  virtual TpxPoint GetImageSize(const std::string& FileName) {
    (void)FileName;
    return TpxPoint{};
  }
  // The loads return true when an image of non-zero size was read into Bitmap (resizing it).
  virtual bool LoadFromFile(const std::string& FileName, TpxBitmap* Bitmap, float RotateAngle) = 0;
  virtual bool LoadThumbnailFromFile(const std::string& FileName, bool UseEmbedded, TpxBitmap* Bitmap,
                                     float MaxWidth, float MaxHeight) = 0;
  // A picture a model draws on its meshes: halved as it is decoded until neither side passes MaxSide,
  // and refused from its header when, so halved, it would take more than MaxBytes (0: any). Raises for
  // a picture it does not load, leaving Bitmap as it was: EGpImageFault with the reason, EFOpenError
  // for a file it cannot open. The base loads the picture whole through LoadFromFile.
  virtual void LoadTextureFromFile(const std::string& FileName, TpxBitmap* Bitmap, int32_t MaxSide,
                                   int64_t MaxBytes);
  // The type is chosen by the file extension.
  virtual void SaveToFile(const std::string& FileName, TpxBitmap* Bitmap, const std::string& Params) = 0;
  virtual bool LoadFromStream(TStream& Stream, TpxBitmap* Bitmap) = 0;
  // Params: space-separated name=value pairs ("quality=100").
  virtual void SaveToStream(TStream& Stream, TpxBitmap* Bitmap, const std::string& Format,
                            const std::string& Params) = 0;
  // Where the filter can tell them without encoding: the pixels that Bitmap saved to a stream as "png"
  // and loaded back from it would have, into Pixels (Width x Height of them); false where it cannot.
  virtual bool PngRoundTrip(const TpxBitmap& Bitmap, uint32_t* Pixels) {
    (void)Bitmap;
    (void)Pixels;
    return false;
  }
};

// A new instance of DefaultFilterClass for one call; EInvalidOperation when none is set or the class
// set is no TpxFilter.
TOwned<TpxFilter> CreateDefaultFilter();
