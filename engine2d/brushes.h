// Value objects that say how things are filled, stroked and lettered: gradients with their points,
// brushes and their bitmap and resource parts, fonts, and the named brush object of style resources.
// Each reports its changes through one OnChanged callback that its owner assigns after construction.
#pragma once

#include <string>

#include "engine2d/conversions.h"
#include "engine2d/object.h"
#include "host/collection.h"
#include "host/component.h"
#include "host/scoped.h"

class TpxBitmap;
class TpxPosition;
class TpxTransform;
class TpxVisual;
class TpxBrush;

PICTAVO_ENUM(TpxGradientStyle, pnLinearGradient, pnRadialGradient)
PICTAVO_ENUM(TpxBrushStyle, pnBrushNone, pnBrushSolid, pnBrushGradient, pnBrushBitmap, pnBrushResource, pnBrushVisual)
PICTAVO_ENUM(TpxWrapMode, pnWrapTile, pnWrapTileOriginal, pnWrapTileStretch)
PICTAVO_ENUM(TpxFontStyle, pnFontRegular, pnFontBold, pnFontItalic, pnFontBoldItalic, pnFontUnderline,
             pnFontStrikeout)

// ---------------------------------------------------------------------------------------------
// Gradients

// One stop. Changes are not reported to the gradient.
class TpxGradientPoint : public TCollectionItem {
  DECLARE_PUBLISHED(TpxGradientPoint, TCollectionItem)
 public:
  TpxGradientPoint() = default;
  void Assign(TPersistent* Source) override;

  TpxColor IntColor() const { return FColor; }
  void SetIntColor(TpxColor Value) { FColor = Value; }
  // The text form "#AARRGGBB"; text that does not parse leaves the colour as it was.
  std::string Color() const;
  void SetColor(const std::string& Value);
  float Offset() const { return FOffset; }
  void SetOffset(float Value) { FOffset = Value; }

 private:
  TpxColor FColor = 0;
  float FOffset = 0;
};

class TpxGradientPoints : public TOwnedCollection {
  DECLARE_CLASS(TpxGradientPoints, TOwnedCollection)
 public:
  explicit TpxGradientPoints(TPersistent* AOwner);
  TpxGradientPoint* GetPoint(int Index) const { return static_cast<TpxGradientPoint*>(Items(Index)); }
};

class TpxGradient : public TPersistent {
  DECLARE_PUBLISHED(TpxGradient, TPersistent)
 public:
  // Linear from (0,0) to (0,1), opaque black at 0 to opaque white at 1.
  TpxGradient();
  ~TpxGradient() override;
  void Assign(TPersistent* Source) override;

  TpxGradientPoints* Points() const { return FPoints.get(); }
  void SetPoints(TpxGradientPoints* Value) { FPoints->Assign(Value); }
  TpxPosition* StartPosition() const { return FStartPosition.get(); }
  void SetStartPosition(TpxPosition* Value);
  TpxPosition* StopPosition() const { return FStopPosition.get(); }
  void SetStopPosition(TpxPosition* Value);
  TpxTransform* RadialTransform() const { return FRadialTransform.get(); }
  void SetRadialTransform(TpxTransform* Value);
  TpxGradientStyle Style() const { return FStyle; }
  void SetStyle(TpxGradientStyle Value);

  // The first point's colour, without a callback.
  void SetColor(const std::string& Text);
  // The colour at Offset (clamped to 0..1) between the points, in their given order.
  TpxColor InterpolateColor(float Offset) const;

  TEvent<TObject*> OnChanged;

 private:
  bool IsLinear() const { return FStyle == pnLinearGradient; }
  bool IsRadial() const { return FStyle == pnRadialGradient; }
  void PartChanged(TObject* Sender);

  TOwned<TpxGradientPoints> FPoints;
  TOwned<TpxPosition> FStartPosition;
  TOwned<TpxPosition> FStopPosition;
  TpxGradientStyle FStyle = pnLinearGradient;
  TOwned<TpxTransform> FRadialTransform;
};

// ---------------------------------------------------------------------------------------------
// Brush parts

// A named brush of the style resources; brushes of style pnBrushResource refer to it.
class TpxBrushObject : public TpxObject {
  DECLARE_PUBLISHED(TpxBrushObject, TpxObject)
 public:
  explicit TpxBrushObject(TComponent* AOwner);
  ~TpxBrushObject() override;
  TpxBrush* Brush() const { return FBrush.get(); }
  void SetBrush(TpxBrush* Value);
  // An empty ResourceName follows the first name given.
  void SetName(const std::string& NewName) override;

 private:
  TOwned<TpxBrush> FBrush;
};

// The reference of a resource brush: a link that reads nil once the object's free begins, without a
// callback.
class TpxBrushResource : public TPersistent {
  DECLARE_PUBLISHED(TpxBrushResource, TPersistent)
 public:
  TpxBrushResource() = default;
  void Assign(TPersistent* Source) override;

  TpxBrushObject* Resource() const { return FResource; }
  void SetResource(TpxBrushObject* Value);
  // The resource object's brush; nil without a resource.
  TpxBrush* GetBrush() const;

  TEvent<TObject*> OnChanged;

 private:
  TWeak<TpxBrushObject> FResource;
};

// The bitmap of a bitmap brush. Changes of the bitmap's pixels are not reported.
class TpxBrushBitmap : public TPersistent {
  DECLARE_PUBLISHED(TpxBrushBitmap, TPersistent)
 public:
  TpxBrushBitmap();
  ~TpxBrushBitmap() override;
  void Assign(TPersistent* Source) override;

  TpxBitmap* Bitmap() const { return FBitmap.get(); }
  void SetBitmap(TpxBitmap* Value);
  TpxWrapMode WrapMode() const { return FWrapMode; }
  void SetWrapMode(TpxWrapMode Value);

  TEvent<TObject*> OnChanged;

 private:
  TOwned<TpxBitmap> FBitmap;
  TpxWrapMode FWrapMode = pnWrapTile;
};

// ---------------------------------------------------------------------------------------------
// Brushes

class TpxBrush : public TPersistent {
  DECLARE_PUBLISHED(TpxBrush, TPersistent)
 public:
  // The defaults decide which values are streamed.
  TpxBrush(TpxBrushStyle ADefaultStyle, TpxColor ADefaultColor);
  ~TpxBrush() override;
  // Copies defaults, the (resolved) colour, the style and the part the style uses; OnChanged once.
  void Assign(TPersistent* Source) override;

  TpxBrushStyle Style() const { return FStyle; }
  void SetStyle(TpxBrushStyle Value);
  // The colour to paint with: a resource brush's followed to its resource's brush.
  TpxColor GetSolidColor() const;
  void SetSolidColor(TpxColor Value);
  // The brush's own colour as text; setting it also colours a gradient's first point.
  std::string GetColor() const;
  void SetColor(const std::string& Text);

  // The part of each style, made the first time it is asked for: most brushes stay solid and never
  // hold the others.
  TpxGradient* Gradient() const;
  void SetGradient(TpxGradient* Value);
  TpxBrushBitmap* Bitmap() const;
  void SetBitmap(TpxBrushBitmap* Value);
  TpxBrushResource* Resource() const;
  void SetResource(TpxBrushResource* Value);
  TpxVisual* Visual() const;
  void SetVisual(TpxVisual* Value);

  TpxBrushStyle DefaultStyle() const { return FDefaultStyle; }
  TpxColor DefaultColor() const { return FDefaultColor; }

  TEvent<TObject*> OnChanged;

 private:
  bool ColorStored() const { return FStyle == pnBrushSolid && FColor != FDefaultColor; }
  bool StyleStored() const { return FStyle != FDefaultStyle; }
  bool GradientStored() const { return FStyle == pnBrushGradient; }
  bool BitmapStored() const { return FStyle == pnBrushBitmap; }
  bool ResourceStored() const { return FStyle == pnBrushResource; }
  bool VisualStored() const { return FStyle == pnBrushVisual; }
  void PartChanged(TObject* Sender);

  TpxColor FColor;
  TpxBrushStyle FStyle;
  TpxBrushStyle FDefaultStyle;
  TpxColor FDefaultColor;
  mutable TOwned<TpxGradient> FGradient;
  mutable TOwned<TpxVisual> FVisual;
  mutable TOwned<TpxBrushResource> FResource;
  mutable TOwned<TpxBrushBitmap> FBitmap;
};

// ---------------------------------------------------------------------------------------------
// Fonts

class TpxFont : public TPersistent {
  DECLARE_PUBLISHED(TpxFont, TPersistent)
 public:
  TpxFont() = default;
  // Copies family, size and style; OnChanged once, changed or not.
  void Assign(TPersistent* Source) override;

  // In pixels.
  float Size() const { return FSize; }
  void SetSize(float Value);
  const std::string& Family() const { return FFamily; }
  // Compared with regard to case.
  void SetFamily(const std::string& Value);
  TpxFontStyle Style() const { return FStyle; }
  void SetStyle(TpxFontStyle Value);

  TEvent<TObject*> OnChanged;

 private:
  float FSize = 11;
  std::string FFamily = "Tahoma";
  TpxFontStyle FStyle = pnFontRegular;
};
