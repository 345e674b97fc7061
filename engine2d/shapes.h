// Shapes: the visual objects that style templates are built from. TpxShape owns the fill and stroke
// brushes and the stroke settings; the subclasses draw rectangles, round-ended rectangles, ellipses,
// lines, text and blurred rectangles (soft shadows and glows).
#pragma once

#include <string>

#include "engine2d/brushes.h"
#include "engine2d/canvas.h"
#include "engine2d/visual_object.h"
#include "host/scoped.h"

PICTAVO_ENUM(TpxLineType, pnLineNormal, pnLineHorizontal, pnLineVertical)

class TpxShape : public TpxVisualObject {
  DECLARE_CLASS(TpxShape, TpxVisualObject)
 public:
  explicit TpxShape(TComponent* AOwner);

  TpxBrush* Fill() const { return FFill.get(); }
  void SetFill(TpxBrush* Value) { FFill->Assign(Value); }
  TpxBrush* Stroke() const { return FStroke.get(); }
  void SetStroke(TpxBrush* Value) { FStroke->Assign(Value); }
  float StrokeThickness() const { return FStrokeThickness; }
  void SetStrokeThickness(float Value);
  TpxStrokeCap StrokeCap() const { return FStrokeCap; }
  void SetStrokeCap(TpxStrokeCap Value);
  TpxStrokeJoin StrokeJoin() const { return FStrokeJoin; }
  void SetStrokeJoin(TpxStrokeJoin Value);
  TpxStrokeDash StrokeDash() const { return FStrokeDash; }
  void SetStrokeDash(TpxStrokeDash Value);

  // The local rectangle shrunk by half the stroke, so that the stroke stays inside the bounds.
  TpxRect GetShapeRect();
  void BeforePaint() override;
  void AfterPaint() override;

 protected:
  virtual void FillChanged(TObject* Sender);
  virtual void StrokeChanged(TObject* Sender);
  // Marks the effect images of the shape and of what holds it, and repaints.
  void Changed();
  // Replaces an owned brush by one with other reference values (the streamed defaults).
  void ResetFill(TpxBrushStyle Style, TpxColor Color);
  void ResetStroke(TpxBrushStyle Style, TpxColor Color);

  TOwned<TpxBrush> FFill;
  float FStrokeThickness = 1;
  TOwned<TpxBrush> FStroke;
  TpxStrokeCap FStrokeCap = pnCapFlat;
  TpxStrokeJoin FStrokeJoin = pnJoinMiter;
  TpxStrokeDash FStrokeDash = pnDashSolid;
};

class TpxLine : public TpxShape {
  DECLARE_PUBLISHED(TpxLine, TpxShape)
 public:
  explicit TpxLine(TComponent* AOwner) : TpxShape(AOwner) {}
  TpxLineType LineType() const { return FLineType; }
  void SetLineType(TpxLineType Value);
  void Paint() override;

 private:
  TpxLineType FLineType = pnLineNormal;
};

class TpxEllipse : public TpxShape {
  DECLARE_PUBLISHED(TpxEllipse, TpxShape)
 public:
  explicit TpxEllipse(TComponent* AOwner) : TpxShape(AOwner) {}
  void Paint() override;
  bool PointInObject(float X, float Y) override;
};

class TpxRectangle : public TpxShape {
  DECLARE_PUBLISHED(TpxRectangle, TpxShape)
 public:
  explicit TpxRectangle(TComponent* AOwner) : TpxShape(AOwner) {}
  float xRadius() const { return FxRadius; }
  virtual void SetxRadius(float Value);
  float yRadius() const { return FyRadius; }
  virtual void SetyRadius(float Value);
  TpxCorners Corners() const { return FCorners; }
  virtual void SetCorners(TpxCorners Value);
  TpxCornerType CornerType() const { return FCornerType; }
  virtual void SetCornerType(TpxCornerType Value);
  void Paint() override;

 protected:
  // Fills and strokes the shape in R.
  void FillAndStroke(TpxCanvas* C, const TpxRect& R, float Opacity) const;

  float FyRadius = 0;
  float FxRadius = 0;
  TpxCorners FCorners = AllCorners;
  TpxCornerType FCornerType = pnCornerRound;
};

// A rectangle whose short sides are half circles.
class TpxRoundRect : public TpxShape {
  DECLARE_PUBLISHED(TpxRoundRect, TpxShape)
 public:
  explicit TpxRoundRect(TComponent* AOwner) : TpxShape(AOwner) {}
  TpxCorners Corners() const { return FCorners; }
  virtual void SetCorners(TpxCorners Value);
  void Paint() override;

 protected:
  // Fills and strokes the shape in R.
  void FillAndStroke(TpxCanvas* C, const TpxRect& R, float Opacity) const;

  TpxCorners FCorners = AllCorners;
};

// A soft shape draws once into a cache bitmap, inset by its blur radius, blurs it, and draws the
// cache on every paint; a change of the fill, the stroke, the softness or the corners makes the cache
// stale. New ones have no stroke. Shape (TpxRectangle, TpxRoundRect) draws itself through
// FillAndStroke; each class names this base BlurredShape_ in its class declaration and publishes
// PublishSoftness.
template <class Shape>
class TpxBlurredShape : public Shape {
 public:
  using BlurredShape_ = TpxBlurredShape;

  explicit TpxBlurredShape(TComponent* AOwner);
  ~TpxBlurredShape() override;
  void SetCorners(TpxCorners Value) override;
  float Softness() const { return FSoftness; }
  void SetSoftness(float Value);
  void Paint() override;
  TpxBitmap* Cache() const { return FCache.get(); }

 protected:
  void FillChanged(TObject* Sender) override;
  void StrokeChanged(TObject* Sender) override;
  template <class C>
  static void PublishSoftness(TPublisher<C>& c) {
    c.Float("Softness", &TpxBlurredShape::Softness, &TpxBlurredShape::SetSoftness).Default(0.3f);
  }

  bool FCacheStale = true;

 private:
  TOwned<TpxBitmap> FCache;
  float FSoftness = 0.3f;
};

extern template class TpxBlurredShape<TpxRectangle>;
extern template class TpxBlurredShape<TpxRoundRect>;

class TpxBlurRectangle : public TpxBlurredShape<TpxRectangle> {
  DECLARE_PUBLISHED(TpxBlurRectangle, BlurredShape_)
 public:
  using BlurredShape_::BlurredShape_;
  void SetxRadius(float Value) override;
  void SetyRadius(float Value) override;
  void SetCornerType(TpxCornerType Value) override;
};

class TpxBlurRoundRect : public TpxBlurredShape<TpxRoundRect> {
  DECLARE_PUBLISHED(TpxBlurRoundRect, BlurredShape_)
 public:
  using BlurredShape_::BlurredShape_;
};

class TpxText : public TpxShape {
  DECLARE_PUBLISHED(TpxText, TpxShape)
 public:
  explicit TpxText(TComponent* AOwner);

  const std::u16string& Text() const { return FText; }
  void SetText(const std::u16string& Value);
  TpxFont* Font() const { return FFont.get(); }
  void SetFont(TpxFont* Value);
  TpxTextAlign VertTextAlign() const { return FVertTextAlign; }
  void SetVertTextAlign(TpxTextAlign Value);
  TpxTextAlign HorzTextAlign() const { return FHorzTextAlign; }
  void SetHorzTextAlign(TpxTextAlign Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool Stretch() const { return FStretch; }
  void SetStretch(bool Value);

  TVariant GetData() override;
  void SetData(const TVariant& Value) override;
  void Realign() override;
  void Paint() override;
  // Sizes the object to its text when AutoSize is on.
  void FitSize();

 protected:
  virtual void FontChanged(TObject* Sender);

 private:
  std::u16string FText;
  TOwned<TpxFont> FFont;
  TpxTextAlign FVertTextAlign = pnTextAlignCenter;
  TpxTextAlign FHorzTextAlign = pnTextAlignCenter;
  bool FWordWrap = true;
  bool FAutoSize = false;
  bool FStretch = false;
  bool FFitting = false;
};
