// TpxImage shows a bitmap at its own size, fitted, stretched, tiled or as a nine-slice picture;
// TpxPath fills and strokes path data with the same four placements. Both draw a dashed frame at
// design time so that an empty or transparent object can still be found.
#pragma once

#include "engine2d/bitmap.h"
#include "engine2d/path_data.h"
#include "engine2d/shapes.h"
#include "engine2d/value_types.h"
#include "host/scoped.h"

PICTAVO_ENUM(TpxImageWrapMode, pnImageOriginal, pnImageFit, pnImageStretch, pnImageTile)
PICTAVO_ENUM(TpxPathWrapMode, pnPathOriginal, pnPathFit, pnPathStretch, pnPathTile)

class TpxImage : public TpxVisualObject {
  DECLARE_PUBLISHED(TpxImage, TpxVisualObject)
 public:
  explicit TpxImage(TComponent* AOwner);

  TpxBitmap* Bitmap() const { return FBitmap.get(); }
  void SetBitmap(TpxBitmap* Value);
  // Border widths in bitmap pixels; all zero means no nine-slice drawing.
  TpxBounds* BitmapMargins() const { return FBitmapMargins.get(); }
  void SetBitmapMargins(TpxBounds* Value) { FBitmapMargins->Assign(Value); }
  TpxImageWrapMode WrapMode() const { return FWrapMode; }
  void SetWrapMode(TpxImageWrapMode Value);
  bool DisableInterpolation() const { return FDisableInterpolation; }
  void SetDisableInterpolation(bool Value);

  // The value is empty; setting it loads the bitmap from the file it names.
  TVariant GetData() override;
  void SetData(const TVariant& Value) override;
  void Paint() override;

  TEvent<TObject*> OnBitmapLoaded;

 private:
  void BitmapChanged(TObject* Sender);
  void BitmapLoaded(TObject* Sender);

  TOwned<TpxBitmap> FBitmap;
  TOwned<TpxBounds> FBitmapMargins;
  TpxImageWrapMode FWrapMode = pnImageFit;
  bool FDisableInterpolation = false;
};

class TpxPath : public TpxShape {
  DECLARE_PUBLISHED(TpxPath, TpxShape)
 public:
  explicit TpxPath(TComponent* AOwner);

  TpxPathData* Data() const { return FData.get(); }
  using TpxShape::SetData;
  void SetData(TpxPathData* Value) { FData->Assign(Value); }
  TpxPathWrapMode WrapMode() const { return FWrapMode; }
  void SetWrapMode(TpxPathWrapMode Value);

  // Tests the path stretched over the shape rectangle, whatever the wrap mode.
  bool PointInObject(float X, float Y) override;
  void Paint() override;

 private:
  void DataChanged(TObject* Sender);

  TOwned<TpxPathData> FData;
  TpxPathWrapMode FWrapMode = pnPathStretch;
};

// The dashed grey frame that lets an empty or transparent object be found in the designer; drawn only
// at design time, for an unlocked object that is not being painted into another canvas.
void DrawDesignFrame(TpxVisualObject* O);
