/*
 * Defines the basic 2D shapes (line, ellipse, rectangle, pill-shaped round rect), their blurred
 * variants and a text object. TpxShape keeps the fill and stroke brushes and the stroke settings.
 * Each setter returns early on an equal value, otherwise calls Changed, which marks the look
 * changed and repaints. BeforePaint loads the canvas with the shape's brushes and stroke settings,
 * each subclass's Paint draws inside GetShapeRect, and AfterPaint puts dash and thickness back.
 * Blurred shapes draw their shape into a cached bitmap, blur it, and redraw the cache only after a
 * change marks it stale.
 */
#include "engine2d/shapes.h"

#include <algorithm>
#include <functional>

#include "engine2d/bitmap.h"
#include "engine2d/stack_blur.h"

namespace {

// Registers the four stroke enums and the thickness with their streaming defaults; TpxLine
// publishes only these, as it has no fill.
template <class C>
void PublishStroke(TPublisher<C>& c) {
  c.Object("Stroke", &TpxShape::Stroke, &TpxShape::SetStroke);
  c.Enum("StrokeCap", &TpxShape::StrokeCap, &TpxShape::SetStrokeCap).Default(pnCapFlat);
  c.Enum("StrokeDash", &TpxShape::StrokeDash, &TpxShape::SetStrokeDash).Default(pnDashSolid);
  c.Enum("StrokeJoin", &TpxShape::StrokeJoin, &TpxShape::SetStrokeJoin).Default(pnJoinMiter);
  c.Float("StrokeThickness", &TpxShape::StrokeThickness, &TpxShape::SetStrokeThickness).Default(1.0f);
}

// Used by the shapes that also fill: ellipse, rectangle and round rect.
template <class C>
void PublishFillAndStroke(TPublisher<C>& c) {
  c.Object("Fill", &TpxShape::Fill, &TpxShape::SetFill);
  PublishStroke(c);
}

// A cache side in whole pixels, never below 1, so a zero-sized shape still gets a valid bitmap.
int32_t CacheSide(float Size) { return std::max(1, Round(Size)); }

// Draws the blurred picture of a rectangle through a cache that is redrawn only when stale.
// DrawShape fills and strokes the rectangle it is given on the cache's canvas.
void PaintBlurred(TpxShape* Shape, TOwned<TpxBitmap>& Cache, bool& Stale, float Softness,
                  const std::function<void(TpxCanvas*, const TpxRect&, float)>& DrawShape) {
  TpxCanvas* Canvas = Shape->GetCanvas();
  if (!Canvas) return;
  // The blur radius grows with softness by 15 pixels per unit, truncated: Softness 0.3 gives
  // 15*0.3 = 4.5, so 4.
  const int32_t Radius = Trunc(15 * Softness);
  const int32_t W = CacheSide(Shape->Width()), H = CacheSide(Shape->Height());
  const TpxRect L = Shape->GetLocalRect();
  // A shape larger than any surface caches the part the canvas shows, grown by the blur's radius so that
  // the part's edges blur as the whole's would; that part changes with the view, so it is drawn anew at
  // every paint.
  const bool Whole = BitmapSizeAllowed(W, H);
  // Part is in shape-local pixels; its Left and Top become the translation of the cache canvas
  // below.
  TRect Part{0, 0, W, H};
  if (!Whole) {
    Part = Canvas->VisiblePart(TpxRect{0, 0, static_cast<float>(W), static_cast<float>(H)}, W, H,
                               TPoint{std::max(Radius, 0), std::max(Radius, 0)});
    // Nothing of the shape shows, or even the visible part is too large for a bitmap: nothing is
    // painted.
    if (Part.Width() <= 0 || Part.Height() <= 0 || !BitmapSizeAllowed(Part.Width(), Part.Height())) return;
    Stale = true;
  }
  // The cache is made, or resized, to the part's size; either way its old picture no longer fits,
  // so it is redrawn.
  if (!Cache) {
    Cache.reset(Create<TpxBitmap>(Part.Width(), Part.Height()));
    Stale = true;
  } else if (Cache->Width() != Part.Width() || Cache->Height() != Part.Height()) {
    Cache->SetSize(Part.Width(), Part.Height());
    Stale = true;
  }
  // The cache is cleared to transparent, then translated so that the part's top-left corner lands
  // at the cache's origin.
  if (Stale) {
    const float R = static_cast<float>(Radius);
    Cache->Clear(0);
    TpxCanvas* C = Cache->GetCanvas();
    TpxMatrix M = IdentityMatrix;
    M.m20 = static_cast<float>(-Part.Left);
    M.m21 = static_cast<float>(-Part.Top);
    C->SetMatrix(M);
    C->Fill()->Assign(Shape->Fill());
    C->Stroke()->Assign(Shape->Stroke());
    // Opaque in the cache: the opacity applies when the cache is drawn, so that an opacity change
    // (a fade-in from 0) shows without redrawing the cache.
    DrawShape(C, TpxRect{R, R, Shape->Width() - R, Shape->Height() - R}, 1);
    StackBlur(Cache.get(), Radius);
    // A whole-shape cache stays valid until a change marks it stale; a partial one is redrawn at
    // the next paint anyway.
    Stale = !Whole;
  }
  // A whole cache covers the local rectangle; a partial one is drawn back at the place of the part
  // it holds.
  if (Whole) {
    Canvas->DrawBitmap(Cache.get(), L, L, Shape->GetAbsoluteOpacity(), true);
  } else {
    const TpxRect Src{0, 0, static_cast<float>(Part.Width()), static_cast<float>(Part.Height())};
    const TpxRect Dest{static_cast<float>(Part.Left), static_cast<float>(Part.Top), static_cast<float>(Part.Right),
                       static_cast<float>(Part.Bottom)};
    Canvas->DrawBitmap(Cache.get(), Src, Dest, Shape->GetAbsoluteOpacity(), true);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TpxShape

TpxShape::TpxShape(TComponent* AOwner) : TpxVisualObject(AOwner) {
  // Both brushes are solid to start with; the text object replaces them with its own.
  ResetFill(pnBrushSolid, 0xFFE0E0E0);
  ResetStroke(pnBrushSolid, 0xFF000000);
}

// Replacing the brush also reconnects its change callback, so any later edit of the brush's own
// properties reaches FillChanged.
void TpxShape::ResetFill(TpxBrushStyle Style, TpxColor Color) {
  FFill.reset(Create<TpxBrush>(Style, Color));
  FFill->OnChanged = [this](TObject* Sender) { FillChanged(Sender); };
}

void TpxShape::ResetStroke(TpxBrushStyle Style, TpxColor Color) {
  FStroke.reset(Create<TpxBrush>(Style, Color));
  FStroke->OnChanged = [this](TObject* Sender) { StrokeChanged(Sender); };
}

// The common end of every shape setter: the look is marked changed before the object is repainted.
void TpxShape::Changed() {
  LookChanged();
  RepaintObject(this);
}

void TpxShape::FillChanged(TObject*) { Changed(); }
void TpxShape::StrokeChanged(TObject*) { Changed(); }

void TpxShape::SetStrokeThickness(float Value) {
  if (FStrokeThickness == Value) return;
  FStrokeThickness = Value;
  Changed();
}

void TpxShape::SetStrokeCap(TpxStrokeCap Value) {
  if (FStrokeCap == Value) return;
  FStrokeCap = Value;
  Changed();
}

void TpxShape::SetStrokeJoin(TpxStrokeJoin Value) {
  if (FStrokeJoin == Value) return;
  FStrokeJoin = Value;
  Changed();
}

void TpxShape::SetStrokeDash(TpxStrokeDash Value) {
  if (FStrokeDash == Value) return;
  FStrokeDash = Value;
  Changed();
}

// With a stroke drawn, the rectangle shrinks by half the thickness on each side, so a stroke
// centred on its edge stays inside the bounds: 100×50 at thickness 4 gives 2,2 to 98,48.
TpxRect TpxShape::GetShapeRect() {
  TpxRect R = GetLocalRect();
  if (FStroke->Style() != pnBrushNone) RectInflate(R, -FStrokeThickness / 2, -FStrokeThickness / 2);
  return R;
}

// Paint relies on this step: it finds the brushes and stroke settings already on the canvas.
void TpxShape::BeforePaint() {
  inherited::BeforePaint();
  TpxCanvas* C = GetCanvas();
  if (!C) return;
  C->Fill()->Assign(FFill.get());
  C->Stroke()->Assign(FStroke.get());
  C->SetStrokeThickness(FStrokeThickness);
  C->SetStrokeCap(FStrokeCap);
  C->SetStrokeJoin(FStrokeJoin);
  C->SetStrokeDash(FStrokeDash);
}

// Only dash and thickness are reset; cap and join stay as the last shape left them.
void TpxShape::AfterPaint() {
  inherited::AfterPaint();
  TpxCanvas* C = GetCanvas();
  if (!C) return;
  C->SetStrokeDash(pnDashSolid);
  C->SetStrokeThickness(1.0f);
}

// ---------------------------------------------------------------------------------------------
// TpxLine

void TpxLine::Publish(TPublisher<TpxLine>& c) {
  PublishStroke(c);
  c.Enum("LineType", &TpxLine::LineType, &TpxLine::SetLineType).Default(pnLineNormal);
}

void TpxLine::SetLineType(TpxLineType Value) {
  if (FLineType == Value) return;
  FLineType = Value;
  Changed();
}

// Runs from the top-left to the bottom-right corner by default. A horizontal line keeps the top
// edge, a vertical one keeps the left edge.
void TpxLine::Paint() {
  TpxCanvas* C = GetCanvas();
  if (!C) return;
  const TpxRect S = GetShapeRect();
  TpxPoint To{S.Right, S.Bottom};
  if (FLineType == pnLineHorizontal) To = TpxPoint{S.Right, S.Top};
  if (FLineType == pnLineVertical) To = TpxPoint{S.Left, S.Bottom};
  C->DrawLine(TpxPoint{S.Left, S.Top}, To, GetAbsoluteOpacity());
}

// ---------------------------------------------------------------------------------------------
// TpxEllipse

void TpxEllipse::Publish(TPublisher<TpxEllipse>& c) { PublishFillAndStroke(c); }

void TpxEllipse::Paint() {
  TpxCanvas* C = GetCanvas();
  if (!C) return;
  const TpxRect S = GetShapeRect();
  const float O = GetAbsoluteOpacity();
  C->FillEllipse(S, O);
  C->DrawEllipse(S, O);
}

// Normalizes the local point to -1..1 on each axis and tests the unit circle. For 100×50 at
// (75,25): U = 0.5 and V = 0, so 0.25 ≤ 1 and the point is inside. A zero area returns false,
// which avoids the division.
bool TpxEllipse::PointInObject(float X, float Y) {
  const TpxPoint P = AbsoluteToLocal(TpxPoint{X, Y});
  if (Width() * Height() == 0) return false;
  const float U = (2 * P.X - Width()) / Width();
  const float V = (2 * P.Y - Height()) / Height();
  return U * U + V * V <= 1;
}

// ---------------------------------------------------------------------------------------------
// TpxRectangle

void TpxRectangle::Publish(TPublisher<TpxRectangle>& c) {
  PublishFillAndStroke(c);
  c.Float("xRadius", &TpxRectangle::xRadius, &TpxRectangle::SetxRadius).Default(0.0f);
  c.Float("yRadius", &TpxRectangle::yRadius, &TpxRectangle::SetyRadius).Default(0.0f);
  c.Set("Corners", &TpxRectangle::Corners, &TpxRectangle::SetCorners).Default(AllCorners);
  c.Enum("CornerType", &TpxRectangle::CornerType, &TpxRectangle::SetCornerType).Default(pnCornerRound);
}

void TpxRectangle::SetxRadius(float Value) {
  if (FxRadius == Value) return;
  FxRadius = Value;
  Changed();
}

void TpxRectangle::SetyRadius(float Value) {
  if (FyRadius == Value) return;
  FyRadius = Value;
  Changed();
}

void TpxRectangle::SetCorners(TpxCorners Value) {
  if (FCorners == Value) return;
  FCorners = Value;
  Changed();
}

void TpxRectangle::SetCornerType(TpxCornerType Value) {
  if (FCornerType == Value) return;
  FCornerType = Value;
  Changed();
}

// Shared by Paint and by the blurred variant, which calls it on its cache canvas with opacity 1.
void TpxRectangle::FillAndStroke(TpxCanvas* C, const TpxRect& R, float Opacity) const {
  C->FillRect(R, FxRadius, FyRadius, FCorners, Opacity, FCornerType);
  C->DrawRect(R, FxRadius, FyRadius, FCorners, Opacity, FCornerType);
}

void TpxRectangle::Paint() {
  if (TpxCanvas* C = GetCanvas()) FillAndStroke(C, GetShapeRect(), GetAbsoluteOpacity());
}

// ---------------------------------------------------------------------------------------------
// TpxRoundRect

void TpxRoundRect::Publish(TPublisher<TpxRoundRect>& c) {
  PublishFillAndStroke(c);
  c.Set("Corners", &TpxRoundRect::Corners, &TpxRoundRect::SetCorners).Default(AllCorners);
}

void TpxRoundRect::SetCorners(TpxCorners Value) {
  if (FCorners == Value) return;
  FCorners = Value;
  Changed();
}

// The radius is half the height, so the rounded ends are semicircles: a height of 30 gives a
// radius of 15.
void TpxRoundRect::FillAndStroke(TpxCanvas* C, const TpxRect& R, float Opacity) const {
  const float Radius = RectHeight(R) / 2;
  C->FillRect(R, Radius, Radius, FCorners, Opacity, pnCornerRound);
  C->DrawRect(R, Radius, Radius, FCorners, Opacity, pnCornerRound);
}

void TpxRoundRect::Paint() {
  if (TpxCanvas* C = GetCanvas()) FillAndStroke(C, GetShapeRect(), GetAbsoluteOpacity());
}

// ---------------------------------------------------------------------------------------------
// The blurred shapes

template <class Shape>
TpxBlurredShape<Shape>::TpxBlurredShape(TComponent* AOwner) : Shape(AOwner) {
  // A blurred shape starts without a stroke, so only the fill is blurred.
  this->FStroke->SetStyle(pnBrushNone);
}

template <class Shape>
TpxBlurredShape<Shape>::~TpxBlurredShape() = default;

// Every change that alters the cached picture marks the cache stale on top of the plain shape's
// repaint.
template <class Shape>
void TpxBlurredShape<Shape>::SetCorners(TpxCorners Value) {
  Shape::SetCorners(Value);
  FCacheStale = true;
}

template <class Shape>
void TpxBlurredShape<Shape>::FillChanged(TObject* Sender) {
  Shape::FillChanged(Sender);
  FCacheStale = true;
}

template <class Shape>
void TpxBlurredShape<Shape>::StrokeChanged(TObject* Sender) {
  Shape::StrokeChanged(Sender);
  FCacheStale = true;
}

// Softness sets the blur radius, so a change redraws the cache as well as repainting.
template <class Shape>
void TpxBlurredShape<Shape>::SetSoftness(float Value) {
  if (FSoftness == Value) return;
  FSoftness = Value;
  FCacheStale = true;
  this->Changed();
}

template <class Shape>
void TpxBlurredShape<Shape>::Paint() {
  // The underlying shape's FillAndStroke is the picture that is cached and blurred.
  PaintBlurred(this, FCache, FCacheStale, FSoftness,
               [this](TpxCanvas* C, const TpxRect& R, float O) { this->FillAndStroke(C, R, O); });
}

// The two shape kinds the blurred template is built for in this file.
template class TpxBlurredShape<TpxRectangle>;
template class TpxBlurredShape<TpxRoundRect>;

void TpxBlurRectangle::Publish(TPublisher<TpxBlurRectangle>& c) { PublishSoftness(c); }

// Radii and corner type change the rectangle's outline, so the cache must be redrawn.
void TpxBlurRectangle::SetxRadius(float Value) {
  inherited::SetxRadius(Value);
  FCacheStale = true;
}

void TpxBlurRectangle::SetyRadius(float Value) {
  inherited::SetyRadius(Value);
  FCacheStale = true;
}

void TpxBlurRectangle::SetCornerType(TpxCornerType Value) {
  inherited::SetCornerType(Value);
  FCacheStale = true;
}

void TpxBlurRoundRect::Publish(TPublisher<TpxBlurRoundRect>& c) { PublishSoftness(c); }

// ---------------------------------------------------------------------------------------------
// TpxText

void TpxText::Publish(TPublisher<TpxText>& c) {
  c.Bool("AutoSize", &TpxText::AutoSize, &TpxText::SetAutoSize).Default(false);
  c.Object("Fill", &TpxShape::Fill, &TpxShape::SetFill);
  c.Object("Font", &TpxText::Font, &TpxText::SetFont);
  c.Enum("HorzTextAlign", &TpxText::HorzTextAlign, &TpxText::SetHorzTextAlign).Default(pnTextAlignCenter);
  c.Enum("VertTextAlign", &TpxText::VertTextAlign, &TpxText::SetVertTextAlign).Default(pnTextAlignCenter);
  c.WString("Text", &TpxText::Text, &TpxText::SetText);
  c.Bool("Stretch", &TpxText::Stretch, &TpxText::SetStretch).Default(false);
  c.Bool("WordWrap", &TpxText::WordWrap, &TpxText::SetWordWrap).Default(true);
}

// The glyphs are drawn with the fill; the stroke is off.
TpxText::TpxText(TComponent* AOwner) : TpxShape(AOwner) {
  // The text's own brushes are also the reference values for streaming.
  ResetFill(pnBrushSolid, 0xFF000000);
  ResetStroke(pnBrushNone, 0xFF000000);
  FText = u"text";
  FFont.reset(Create<TpxFont>());
  FFont->OnChanged = [this](TObject* Sender) { FontChanged(Sender); };
}

// With AutoSize on, the new text is measured and fitted before the repaint.
void TpxText::SetText(const std::u16string& Value) {
  if (FText == Value) return;
  FText = Value;
  LookChanged();
  if (FAutoSize) FitSize();
  RepaintObject(this);
}

void TpxText::SetFont(TpxFont* Value) {
  // The font's change callback refits and repaints.
  FFont->Assign(Value);
}

void TpxText::FontChanged(TObject*) {
  LookChanged();
  if (FAutoSize) FitSize();
  RepaintObject(this);
}

void TpxText::SetVertTextAlign(TpxTextAlign Value) {
  if (FVertTextAlign == Value) return;
  FVertTextAlign = Value;
  Changed();
}

void TpxText::SetHorzTextAlign(TpxTextAlign Value) {
  if (FHorzTextAlign == Value) return;
  FHorzTextAlign = Value;
  Changed();
}

void TpxText::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  Changed();
}

// Turning AutoSize off makes FitSize do nothing, so the current size stays.
void TpxText::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  FitSize();
}

// Stretch and AutoSize exclude each other: turning Stretch on turns AutoSize off.
void TpxText::SetStretch(bool Value) {
  if (FStretch == Value) return;
  LookChanged();
  FStretch = Value;
  if (FStretch) SetAutoSize(false);
  RepaintObject(this);
}

TVariant TpxText::GetData() { return TVariant(FText); }

void TpxText::SetData(const TVariant& Value) { SetText(Value.AsWString()); }

void TpxText::Realign() {
  inherited::Realign();
  if (FAutoSize) FitSize();
}

// FFitting stops re-entry while the width and height set here are being applied.
void TpxText::FitSize() {
  if (FFitting) return;
  FFitting = true;
  TpxCanvas* C = GetCanvas();
  // Fitting needs a canvas with a buffer to measure on, and text to measure; otherwise the size is
  // left alone.
  const bool Fits = FAutoSize && C && C->BufferBits() && !FText.empty();
  if (Fits) {
    C->Font()->Assign(FFont.get());
    // Wrapped text is measured within the current width, single-line text within a 1000×1000 box.
    TpxRect T = FWordWrap ? TpxRect{0, 0, Width(), 1000} : TpxRect{0, 0, 1000, 1000};
    C->MeasureText(T, T, FText, FWordWrap, pnTextAlignNear, pnTextAlignNear);
    const TpxRect L = GetLocalRect(), S = GetShapeRect();
    // The size is the measured text plus the stroke margin plus 4: single-line text measured at
    // 60×14 with no stroke gives 64×18. Only the height changes when wrapping.
    if (!FWordWrap) SetWidth(RectWidth(T) + (RectWidth(L) - RectWidth(S)) + 4);
    SetHeight(RectHeight(T) + (RectHeight(L) - RectHeight(S)) + 4);
  }
  FFitting = false;
  // The parent realigns only after the flag is cleared and the size has actually been fitted.
  if (Fits && Parent())
    if (TpxVisualObject* P = Parent()->AsVisualObject()) P->Realign();
}

void TpxText::Paint() {
  TpxCanvas* C = GetCanvas();
  if (!C) return;
  C->Font()->Assign(FFont.get());
  const float O = GetAbsoluteOpacity();
  const TpxRect L = GetLocalRect();
  if (!FStretch) {
    C->FillText(L, L, FText, FWordWrap, O, FHorzTextAlign, FVertTextAlign);
    return;
  }
  // A stretched text is measured on one line, moved to the origin, and scaled so its box fills the
  // local rectangle: L 200×40 and T 100×20 give a scale of 2 on both axes. An empty measure keeps
  // the identity.
  TpxRect T{0, 0, 1000, 1000};
  C->MeasureText(T, T, FText, false, FHorzTextAlign, FVertTextAlign);
  RectOffset(T, -T.Left, -T.Top);
  TpxMatrix M = IdentityMatrix;
  if (!RectIsEmpty(T)) {
    M.m00 = RectWidth(L) / RectWidth(T);
    M.m11 = RectHeight(L) / RectHeight(T);
  }
  C->MultiplyMatrix(M);
  // The drawing rectangle grows by a third of the font size on each side, so size 12 adds 4
  // pixels.
  const float Grow = FFont->Size() / 3;
  RectInflate(T, Grow, Grow);
  C->FillText(T, T, FText, false, O, FHorzTextAlign, FVertTextAlign);
}
