#include "controls2d/colour_controls.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine2d/canvas.h"
#include "host/delivery.h"

namespace {

constexpr TpxColor CheckerGrey = 0xFFD3D3D3;
constexpr float CheckerSide = 10;
// The gradient edit's bar leaves this much on the left and right and this much below for the markers.
constexpr float BarInset = 10;
constexpr float MarkerSide = 10;
// How far the marker reaches past the point it marks: half its box, and half its outer ring's stroke
// rounded up to a whole pixel, so that a repaint leaves nothing of it behind.
constexpr float MarkerReach = MarkerSide / 2 + 1;
// The picker's strip shows each hue at this saturation and lightness.
constexpr float StripSat = 0.9f, StripLum = 0.5f;

float Clamp01(float V) {
  if (!(V >= 0)) return 0;  // NaN too
  return V > 1 ? 1 : V;
}

TpxColor WithAlpha(TpxColor Rgb, float Alpha) {
  return (Rgb & 0x00FFFFFFu) | (static_cast<TpxColor>(Round(255.0 * Alpha)) & 0xFF) << 24;
}

void SetSolid(TpxBrush* B, TpxColor Color) {
  B->SetStyle(pnBrushSolid);
  B->SetSolidColor(Color);
}

// Light grey squares on the odd cells of a grid counted from the object's origin, over W x H: those the
// canvas shows, so that a control far wider than the view paints no more cells than show.
void FillChecker(TpxCanvas* C, float W, float H, float Opacity) {
  SetSolid(C->Fill(), CheckerGrey);
  const int Cols = Trunc(W / CheckerSide) + 2, Rows = Trunc(H / CheckerSide) + 2;
  const TpxRect Grid{0, 0, CheckerSide * static_cast<float>(Cols), CheckerSide * static_cast<float>(Rows)};
  const TRect Shown = C->VisiblePart(Grid, Cols, Rows, TPoint{0, 0});
  for (int I = Shown.Left; I < Shown.Right; ++I)
    for (int J = Shown.Top; J < Shown.Bottom; ++J)
      if ((I + J) % 2 == 1) {
        const float X = CheckerSide * static_cast<float>(I), Y = CheckerSide * static_cast<float>(J);
        C->FillRect(TpxRect{X, Y, X + CheckerSide, Y + CheckerSide}, 0, 0, AllCorners, Opacity, pnCornerRound);
      }
}

// White under the checkerboard, clipped to R: what shows through a translucent colour.
void PaintTransparencyBackdrop(TpxCanvas* C, const TpxRect& R, float W, float H, float Opacity) {
  const TpxSavedCanvas Saved(C);
  C->IntersectClipRect(R);
  C->Stroke()->SetStyle(pnBrushNone);
  SetSolid(C->Fill(), 0xFFFFFFFF);
  C->FillRect(R, 0, 0, AllCorners, Opacity, pnCornerRound);
  FillChecker(C, W, H, Opacity);
}

// The selection mark of the quad and the picker: black and white rings round the colour.
void PaintMarker(TpxCanvas* C, const TpxPoint& Centre, TpxColor Color, float Opacity) {
  C->SetStrokeThickness(1);
  C->Stroke()->SetStyle(pnBrushSolid);
  TpxRect R{Centre.X - MarkerSide / 2, Centre.Y - MarkerSide / 2, Centre.X + MarkerSide / 2,
            Centre.Y + MarkerSide / 2};
  C->Stroke()->SetSolidColor(0xFF000000);
  C->DrawEllipse(R, Opacity);
  RectInflate(R, -1, -1);
  C->Stroke()->SetSolidColor(0xFFFFFFFF);
  C->DrawEllipse(R, Opacity);
  RectInflate(R, -1, -1);
  SetSolid(C->Fill(), Color);
  C->FillEllipse(R, Opacity);
}

// A control's picture of W x H whole pixels (at least 1 x 1), drawn onto Dest, as far as its cache holds
// it: the whole; or, for a picture larger than any surface, the part the canvas shows, grown by two pixels
// so that the smoothing at the part's edges comes out as in the whole. That part changes with the view:
// it is drawn anew at every paint.
struct TPicture {
  TpxBitmap* Bitmap = nullptr;  // nil when nothing of it shows or no surface can hold what does
  int32_t Width = 1, Height = 1;  // the whole picture
  TRect Part;                     // the whole picture's pixels that Bitmap holds
  TpxRect Dest;                   // where they are drawn
  bool Fresh = false;             // Bitmap's pixels must be drawn
  // How far a pixel of the whole lies across it and down it, from 0 to under 1.
  float Across(int32_t X) const { return static_cast<float>(X) / static_cast<float>(Width); }
  float Down(int32_t Y) const { return static_cast<float>(Y) / static_cast<float>(Height); }
};

TPicture SizedCache(TpxCanvas* C, TOwned<TpxBitmap>& Cache, float W, float H, const TpxRect& Dest) {
  TPicture P;
  P.Width = std::max(1, Trunc(W));
  P.Height = std::max(1, Trunc(H));
  P.Part = TRect{0, 0, P.Width, P.Height};
  P.Dest = Dest;
  if (!BitmapSizeAllowed(P.Width, P.Height)) {
    P.Part = C->VisiblePart(Dest, P.Width, P.Height, TPoint{2, 2});
    if (P.Part.Width() <= 0 || P.Part.Height() <= 0 || !BitmapSizeAllowed(P.Part.Width(), P.Part.Height())) return P;
    P.Dest = TpxCanvas::PartRect(Dest, P.Width, P.Height, P.Part);
    P.Fresh = true;
  }
  if (!Cache) {
    Cache.reset(Create<TpxBitmap>(P.Part.Width(), P.Part.Height()));
    P.Fresh = true;
  } else if (Cache->Width() != P.Part.Width() || Cache->Height() != P.Part.Height()) {
    Cache->SetSize(P.Part.Width(), P.Part.Height());
    P.Fresh = true;
  }
  P.Bitmap = Cache.get();
  return P;
}

// Fills the picture's pixels from Color(x, y), which takes a pixel of the whole picture and gives a
// straight (not premultiplied) colour.
template <class F>
void FillPixels(const TPicture& P, F&& Color) {
  uint32_t* Px = P.Bitmap->Bits();
  for (int32_t Y = P.Part.Top; Y < P.Part.Bottom; ++Y)
    for (int32_t X = P.Part.Left; X < P.Part.Right; ++X) *Px++ = PremultiplyColor(Color(X, Y));
  P.Bitmap->SetNeedUpdate(true);
}

void DrawPicture(TpxCanvas* C, const TPicture& P, float Opacity) {
  const TpxRect Src{0, 0, static_cast<float>(P.Bitmap->Width()), static_cast<float>(P.Bitmap->Height())};
  C->DrawBitmap(P.Bitmap, Src, P.Dest, Opacity, false);
}

// The quad and the picker: their picture inside the stroke, cached and drawn anew by Fill(picture) when
// made or resized, and the marker over it.
template <class F>
void PaintPickArea(TpxShape* S, TOwned<TpxBitmap>& Cache, F&& Fill, const TpxPoint& Marker, TpxColor MarkerColor) {
  TpxCanvas* C = S->GetCanvas();
  if (!C) return;
  const float St = S->StrokeThickness(), O = S->GetAbsoluteOpacity();
  const TPicture P = SizedCache(C, Cache, S->Width() - 2 * St, S->Height() - 2 * St,
                                TpxRect{St, St, S->Width() - St, S->Height() - St});
  if (P.Bitmap) {
    if (P.Fresh) Fill(P);
    DrawPicture(C, P, O);
  }
  PaintMarker(C, Marker, MarkerColor, O);
}

// O's area grown by DX and DY of its own units on every side, in the scene's coordinates: the marker
// reaches past the edges by its own measure, which scales and turns with the control.
TpxRect GrownAbsoluteRect(TpxVisualObject* O, float DX, float DY) {
  const float L = -DX, T = -DY, R = O->Width() + DX, B = O->Height() + DY;
  const TpxPoint Corners[4] = {O->LocalToAbsolute({L, T}), O->LocalToAbsolute({R, T}), O->LocalToAbsolute({R, B}),
                               O->LocalToAbsolute({L, B})};
  return PolygonBounds(Corners);
}

// A gradient of one stop is that colour everywhere.
TpxColor GradientColorAt(const TpxGradient* G, float Offset) {
  const TpxGradientPoints* P = G->Points();
  return P->Count() == 1 ? P->GetPoint(0)->IntColor() : G->InterpolateColor(Offset);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TpxColorBox

TpxColorBox::TpxColorBox(TComponent* AOwner) : TpxRectangle(AOwner) { FAutoCapture = true; }

void TpxColorBox::SetColor(TpxColor Value) {
  Fill()->SetStyle(pnBrushSolid);
  Fill()->SetSolidColor(Value);
}

void TpxColorBox::Paint() {
  TpxCanvas* C = GetCanvas();
  if (!C) return;
  PaintTransparencyBackdrop(C, GetShapeRect(), Width(), Height(), GetAbsoluteOpacity());
  BeforePaint();
  inherited::Paint();
}

// ---------------------------------------------------------------------------------------------
// TpxColorQuad

void TpxColorQuad::Publish(TPublisher<TpxColorQuad>& c) {
  c.Float("Hue", &TpxColorQuad::Hue, &TpxColorQuad::SetHue).NoDefault();
  c.Float("Lum", &TpxColorQuad::Lum, &TpxColorQuad::SetLum).NoDefault();
  c.Float("Sat", &TpxColorQuad::Sat, &TpxColorQuad::SetSat).NoDefault();
  c.Float("Alpha", &TpxColorQuad::Alpha, &TpxColorQuad::SetAlpha).NoDefault();
  c.Component("ColorBox", &TpxColorQuad::ColorBox, &TpxColorQuad::SetColorBox);
  c.Event("OnChange", &TpxColorQuad::OnChange);
}

TpxColorQuad::TpxColorQuad(TComponent* AOwner) : TpxShape(AOwner) {
  FAutoCapture = true;
  SetStrokeThickness(0);
}

void TpxColorQuad::SetColorBox(TpxColorBox* Value) { FColorBox = Value; }

TpxColor TpxColorQuad::Color() const { return WithAlpha(HSLToRGB(FHue, FSat, FLum), FAlpha); }

// Compared once clamped, so that a value beyond the range that clamps to the stored one changes nothing.
void TpxColorQuad::StoreValue(float& Field, float Value, bool Repaint) {
  Value = Clamp01(Value);
  if (Field == Value) return;
  Field = Value;
  if (FColorBox) FColorBox->SetColor(Color());
  // The square shows the value whatever the handler raises.
  const TFinishFirst Finish;
  OnChange(this);
  if (Repaint) RepaintObject(this);
}

void TpxColorQuad::SetHue(float Value) {
  if (Clamp01(Value) == FHue) return;
  FSquare.reset();
  StoreValue(FHue, Value, true);
}

void TpxColorQuad::SetSat(float Value) { StoreValue(FSat, Value, true); }
void TpxColorQuad::SetLum(float Value) { StoreValue(FLum, Value, true); }
// The square does not show alpha.
void TpxColorQuad::SetAlpha(float Value) { StoreValue(FAlpha, Value, false); }

TpxRect TpxColorQuad::GetAbsoluteRect() { return GrownAbsoluteRect(this, MarkerReach, MarkerReach); }

void TpxColorQuad::Paint() {
  auto Square = [this](const TPicture& P) {
    // One row of saturations, then each row at its lightness.
    std::vector<float> Sat(static_cast<size_t>(P.Part.Width()));
    for (size_t I = 0; I < Sat.size(); ++I) Sat[I] = P.Across(P.Part.Left + static_cast<int32_t>(I));
    FillPixels(P, [&](int32_t X, int32_t Y) {
      return HSLToRGB(FHue, Sat[static_cast<size_t>(X - P.Part.Left)], 1 - P.Down(Y));
    });
  };
  const float St = StrokeThickness(), W = Width() - 2 * St, H = Height() - 2 * St;
  PaintPickArea(this, FSquare, Square, TpxPoint{St + W * FSat, St + (1 - FLum) * H}, HSLToRGB(FHue, FSat, FLum));
}

void TpxColorQuad::TrackMouse(float X, float Y) {
  const float St = StrokeThickness();
  if (Height() != 0) SetLum(1 - (Y - St) / (Height() - 2 * St));
  if (Width() != 0) SetSat((X - St) / (Width() - 2 * St));
}

void TpxColorQuad::MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) {
  inherited::MouseMove(Shift, X, Y, MoveX, MoveY);
  if (Shift.Contains(ssLeft)) TrackMouse(X, Y);
}

// A click sets the value too; a press that the scene lost does not.
void TpxColorQuad::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  if (!PressLost()) TrackMouse(X, Y);
}

// ---------------------------------------------------------------------------------------------
// TpxColorPicker

void TpxColorPicker::Publish(TPublisher<TpxColorPicker>& c) {
  c.Float("Hue", &TpxColorPicker::Hue, &TpxColorPicker::SetHue).NoDefault();
  c.Component("ColorQuad", &TpxColorPicker::ColorQuad, &TpxColorPicker::SetColorQuad);
}

TpxColorPicker::TpxColorPicker(TComponent* AOwner) : TpxShape(AOwner) {
  FAutoCapture = true;
  SetStrokeThickness(0);
}

void TpxColorPicker::SetColorQuad(TpxColorQuad* Value) { FColorQuad = Value; }

void TpxColorPicker::SetHue(float Value) {
  Value = Clamp01(Value);
  if (Value == FHue) return;
  FHue = Value;
  if (FColorQuad) FColorQuad->SetHue(FHue);
  RepaintObject(this);
}

TpxColor TpxColorPicker::GetColor() const {
  return FColorQuad ? FColorQuad->Color() : HSLToRGB(FHue, StripSat, StripLum);
}

void TpxColorPicker::SetColor(TpxColor Value) {
  float H, S, L;
  RGBToHSL(Value, H, S, L);
  SetHue(H);
  if (!FColorQuad) return;
  FColorQuad->SetAlpha(static_cast<float>(Value >> 24) / 255);
  FColorQuad->SetHue(H);
  FColorQuad->SetSat(S);
  FColorQuad->SetLum(L);
}

TpxRect TpxColorPicker::GetAbsoluteRect() { return GrownAbsoluteRect(this, 0, MarkerReach); }

void TpxColorPicker::Paint() {
  auto Strip = [](const TPicture& P) {
    FillPixels(P, [&](int32_t, int32_t Y) { return HSLToRGB(P.Down(Y), StripSat, StripLum); });
  };
  const float St = StrokeThickness();
  PaintPickArea(this, FStrip, Strip, TpxPoint{Width() / 2 + St - 1, (Height() - 2 * St) * FHue + St},
                HSLToRGB(FHue, StripSat, StripLum));
}

void TpxColorPicker::TrackMouse(float Y) {
  const float St = StrokeThickness();
  if (Height() != 0) SetHue((Y - St) / (Height() - 2 * St));
}

void TpxColorPicker::MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) {
  inherited::MouseMove(Shift, X, Y, MoveX, MoveY);
  if (Shift.Contains(ssLeft)) TrackMouse(Y);
}

void TpxColorPicker::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  if (!PressLost()) TrackMouse(Y);
}

// ---------------------------------------------------------------------------------------------
// TpxGradientEdit

void TpxGradientEdit::Publish(TPublisher<TpxGradientEdit>& c) {
  c.Event("OnChange", &TpxGradientEdit::OnChange);
  c.Event("OnSelectPoint", &TpxGradientEdit::OnSelectPoint);
  c.Component("ColorPicker", &TpxGradientEdit::ColorPicker, &TpxGradientEdit::SetColorPicker);
}

TpxGradientEdit::TpxGradientEdit(TComponent* AOwner) : TpxVisualObject(AOwner) {
  FAutoCapture = true;
  FGradient.reset(Create<TpxGradient>());
  FGradient->OnChanged = [this](TObject*) { DoChanged(); };
  SetWidth(200);
  SetHeight(20);
}

bool TpxGradientEdit::HasPoint(int Index) const { return Index >= 0 && Index < FGradient->Points()->Count(); }

TpxGradientPoint* TpxGradientEdit::Point(int Index) const { return FGradient->Points()->GetPoint(Index); }

float TpxGradientEdit::OffsetAt(float X) const { return Clamp01((X - BarInset) / (Width() - 2 * BarInset)); }

TpxRect TpxGradientEdit::GetPointRect(int Index) {
  if (!HasPoint(Index)) return TpxRect{};
  const float X = BarInset + (Width() - 2 * BarInset) * Point(Index)->Offset();
  return TpxRect{X - MarkerSide / 2, Height() - BarInset, X + MarkerSide / 2, Height()};
}

void TpxGradientEdit::SetCurrentPoint(int Value) {
  if (Value == FCurrentPoint) return;
  FCurrentPoint = Value;
  // The picker shows the point's colour whatever the handler raises.
  const TFinishFirst Finish;
  OnSelectPoint(this);
  UpdateColorPicker();
}

void TpxGradientEdit::SetColorPicker(TpxColorPicker* Value) {
  FColorPicker = Value;
  UpdateColorPicker();
}

void TpxGradientEdit::DoChanged() {
  const TFinishFirst Finish;
  OnChange(this);
  UpdateColorPicker();
}

// The selection may point past a gradient that was replaced by a shorter one.
void TpxGradientEdit::UpdateColorPicker() {
  if (FColorPicker && HasPoint(FCurrentPoint)) FColorPicker->SetColor(Point(FCurrentPoint)->IntColor());
}

void TpxGradientEdit::Paint() {
  TpxCanvas* C = GetCanvas();
  if (!C) return;
  const float W = Width(), H = Height(), O = GetAbsoluteOpacity();
  const TpxRect Bar{BarInset, 0, W - BarInset, H - BarInset};
  PaintTransparencyBackdrop(C, Bar, W, H, O);
  C->Stroke()->SetStyle(pnBrushSolid);
  C->SetStrokeThickness(0);
  // The points change without telling the gradient: the bar is drawn anew at every paint, a colour
  // per column.
  if (const TPicture P = SizedCache(C, FBar, W, H - BarInset, Bar); P.Bitmap) {
    std::vector<TpxColor> Column(static_cast<size_t>(P.Part.Width()));
    for (size_t I = 0; I < Column.size(); ++I)
      Column[I] = GradientColorAt(FGradient.get(), P.Across(P.Part.Left + static_cast<int32_t>(I)));
    FillPixels(P, [&](int32_t X, int32_t) { return Column[static_cast<size_t>(X - P.Part.Left)]; });
    DrawPicture(C, P, O);
  }

  C->SetStrokeThickness(1);
  for (int I = 0; I < FGradient->Points()->Count(); ++I) {
    if (I == FCurrentPoint && FRemovePending) continue;
    TpxRect R = GetPointRect(I);
    RectInflate(R, -1, -1);
    SetSolid(C->Fill(), Point(I)->IntColor());
    C->FillRect(R, 0, 0, AllCorners, O, pnCornerRound);
    C->Stroke()->SetSolidColor(0xFF000000);
    C->DrawRect(R, 0, 0, AllCorners, O, pnCornerRound);
    if (I == FCurrentPoint) {
      RectInflate(R, 1, 1);
      C->Stroke()->SetSolidColor(0xFFFFFFFF);
      C->DrawRect(R, 0, 0, AllCorners, O, pnCornerRound);
    }
  }
}

void TpxGradientEdit::SortPoints() {
  TpxGradientPoints* P = FGradient->Points();
  const int N = P->Count();
  TpxGradientPoint* Current = HasPoint(FCurrentPoint) ? Point(FCurrentPoint) : nullptr;
  // Insertion sort through the items' indexes: stable, and a gradient has few points.
  for (int I = 1; I < N; ++I) {
    TpxGradientPoint* Q = Point(I);
    int J = I;
    while (J > 0 && Point(J - 1)->Offset() > Q->Offset()) --J;
    if (J != I) Q->SetIndex(J);
  }
  if (Current) FCurrentPoint = Current->Index();
}

// A new point takes the colour the gradient has there, and its place among the points by offset. Past
// the last of two or more points the bar shows that point's colour: nothing is added there.
void TpxGradientEdit::AddPointAt(float X) {
  const float O = OffsetAt(X);
  TpxGradientPoints* P = FGradient->Points();
  if (P->Count() >= 2 && O >= Point(P->Count() - 1)->Offset()) return;
  const TpxColor Color = GradientColorAt(FGradient.get(), O);
  int Index = 0;
  while (Index < P->Count() && Point(Index)->Offset() <= O) ++Index;
  auto* New = static_cast<TpxGradientPoint*>(P->Add());
  New->SetIntColor(Color);
  New->SetOffset(O);
  New->SetIndex(Index);
  // A new point at the selected index is a new selection all the same.
  if (Index == FCurrentPoint)
    OnSelectPoint(this);
  else
    SetCurrentPoint(Index);
  RepaintObject(this);
  DoChanged();
}

// A fast drag may pass several neighbours in one step: the point moves past all of them.
void TpxGradientEdit::MoveCurrentInOrder() {
  const int N = FGradient->Points()->Count();
  TpxGradientPoint* Current = Point(FCurrentPoint);
  int I = FCurrentPoint;
  while (I + 1 < N && Point(I + 1)->Offset() < Current->Offset()) ++I;
  while (I > 0 && Point(I - 1)->Offset() > Current->Offset()) --I;
  if (I == FCurrentPoint) return;
  Current->SetIndex(I);
  FCurrentPoint = I;
}

void TpxGradientEdit::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  FPointPressed = false;
  SortPoints();
  for (int I = 0; I < FGradient->Points()->Count(); ++I) {
    if (!PointInRect(TpxPoint{X, Y}, GetPointRect(I))) continue;
    SetCurrentPoint(I);
    OnSelectPoint(this);
    FPointPressed = true;
    RepaintObject(this);
    return;
  }
  if (Y > 0 && Y < Height() - BarInset) AddPointAt(X);
}

void TpxGradientEdit::MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) {
  inherited::MouseMove(Shift, X, Y, MoveX, MoveY);
  if (!Shift.Contains(ssLeft) || !FPointPressed || !HasPoint(FCurrentPoint)) return;
  const int N = FGradient->Points()->Count();
  FRemovePending = (Y < -BarInset || Y > Height() + BarInset) && N >= 2 && FCurrentPoint > 0 &&
                   FCurrentPoint < N - 1;
  Point(FCurrentPoint)->SetOffset(OffsetAt(X));
  MoveCurrentInOrder();
  RepaintObject(this);
  DoChanged();
}

// Only a release below the bar deletes; the first and last points can go this way too.
void TpxGradientEdit::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  FRemovePending = false;
  if (FPointPressed && Y > Height() + BarInset && FGradient->Points()->Count() >= 2 && HasPoint(FCurrentPoint)) {
    FGradient->Points()->Delete(FCurrentPoint);
    SetCurrentPoint(std::max(0, FCurrentPoint - 1));
    RepaintObject(this);
    DoChanged();
  }
  FPointPressed = false;
}
