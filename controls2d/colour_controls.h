// The colour controls: a swatch over a checkerboard, the hue strip, the saturation and lightness
// square of one hue (with an alpha value), and a gradient bar whose stops are dragged by mouse.
// They link into a chain, gradient edit -> picker -> quad -> box; every link is a reference that
// free notification clears. Colours travel in HSL with every component in 0 .. 1.
#pragma once

#include "engine2d/bitmap.h"
#include "engine2d/brushes.h"
#include "engine2d/shapes.h"
#include "host/scoped.h"

class TpxColorBox : public TpxRectangle {
  DECLARE_CLASS(TpxColorBox, TpxRectangle)
 public:
  explicit TpxColorBox(TComponent* AOwner);

  TpxColor GetColor() const { return Fill()->GetSolidColor(); }
  // Makes the fill solid in that colour.
  void SetColor(TpxColor Value);

  void Paint() override;
};

class TpxColorQuad : public TpxShape {
  DECLARE_PUBLISHED(TpxColorQuad, TpxShape)
 public:
  explicit TpxColorQuad(TComponent* AOwner);

  TpxColorBox* ColorBox() const { return FColorBox; }
  void SetColorBox(TpxColorBox* Value);
  // The setters clamp to 0 .. 1 (a value that is not a number becomes 0) and tell the colour box.
  float Hue() const { return FHue; }
  void SetHue(float Value);
  float Sat() const { return FSat; }
  void SetSat(float Value);
  float Lum() const { return FLum; }
  void SetLum(float Value);
  float Alpha() const { return FAlpha; }
  void SetAlpha(float Value);
  // The colour shown, with the alpha byte of Alpha.
  TpxColor Color() const;

  TpxRect GetAbsoluteRect() override;
  void Paint() override;
  void MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;

  TNotifyEvent OnChange;

 private:
  void StoreValue(float& Field, float Value, bool Repaint);
  void TrackMouse(float X, float Y);

  TWeak<TpxColorBox> FColorBox;
  TOwned<TpxBitmap> FSquare;
  float FHue = 0;
  float FSat = 0;
  float FLum = 0;
  float FAlpha = 0;
};

class TpxColorPicker : public TpxShape {
  DECLARE_PUBLISHED(TpxColorPicker, TpxShape)
 public:
  explicit TpxColorPicker(TComponent* AOwner);

  float Hue() const { return FHue; }
  // Clamps to 0 .. 1 and hands the hue to the quad.
  void SetHue(float Value);
  TpxColorQuad* ColorQuad() const { return FColorQuad; }
  void SetColorQuad(TpxColorQuad* Value);
  // What the quad shows; without a quad, the strip's colour at the hue, opaque.
  TpxColor GetColor() const;
  // Moves the strip to the colour's hue and gives the quad the colour's alpha, hue, saturation and
  // lightness.
  void SetColor(TpxColor Value);

  TpxRect GetAbsoluteRect() override;
  void Paint() override;
  void MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;

 private:
  void TrackMouse(float Y);

  TOwned<TpxBitmap> FStrip;
  float FHue = 0;
  TWeak<TpxColorQuad> FColorQuad;
};

class TpxGradientEdit : public TpxVisualObject {
  DECLARE_PUBLISHED(TpxGradientEdit, TpxVisualObject)
 public:
  explicit TpxGradientEdit(TComponent* AOwner);

  // The edited gradient, owned; the editors copy into and out of it.
  TpxGradient* Gradient() const { return FGradient.get(); }
  int CurrentPoint() const { return FCurrentPoint; }
  void SetCurrentPoint(int Value);
  bool RemovePending() const { return FRemovePending; }
  TpxColorPicker* ColorPicker() const { return FColorPicker; }
  void SetColorPicker(TpxColorPicker* Value);

  // The marker box of point Index; (0, 0, 0, 0) for an index outside the points.
  TpxRect GetPointRect(int Index);
  // Fires OnChange, then pushes the selected point's colour into the picker.
  void DoChanged();
  void UpdateColorPicker();

  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;

  TNotifyEvent OnChange;
  TNotifyEvent OnSelectPoint;

 private:
  float OffsetAt(float X) const;
  bool HasPoint(int Index) const;
  TpxGradientPoint* Point(int Index) const;
  // A gradient given out of order is put in order, the selection following its point.
  void SortPoints();
  void AddPointAt(float X);
  void MoveCurrentInOrder();

  TOwned<TpxBitmap> FBar;
  TOwned<TpxGradient> FGradient;
  int FCurrentPoint = 0;
  bool FRemovePending = false;
  bool FPointPressed = false;
  TWeak<TpxColorPicker> FColorPicker;
};
