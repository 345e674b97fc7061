/*
 * The angle button's behaviour: a left-button drag turns the value to the mouse's angle about the
 * centre, snapped by Frequency, and the style's "tick" and text parts follow each change.
 * MouseDown marks the drag and keeps the start value, MouseMove feeds each position through
 * SetValue, and MouseUp ends the drag and fires OnChange once if the value then differs from the
 * start.
 */
#include "controls2d/angle_button.h"

#include <cmath>

#include "controls2d/control_helpers.h"

void TpxAngleButton::Publish(TPublisher<TpxAngleButton>& c) {
  c.Float("Frequency", &TpxAngleButton::Frequency, &TpxAngleButton::SetFrequency).NoDefault();
  c.Bool("Tracking", &TpxAngleButton::Tracking, &TpxAngleButton::SetTracking).Default(true);
  c.Bool("ShowValue", &TpxAngleButton::ShowValue, &TpxAngleButton::SetShowValue).Default(false);
  c.Float("Value", &TpxAngleButton::Value, &TpxAngleButton::SetValue).NoDefault();
  c.Event("OnChange", &TpxAngleButton::OnChange);
}

TpxAngleButton::TpxAngleButton(TComponent* AOwner) : TpxControl(AOwner) {
  SetWidth(30);
  SetHeight(30);
  FAutoCapture = true;
  SetCanFocused(true);
}

void TpxAngleButton::SetValue(float X) {
  // Halves go to even, and in double so that a large quotient is not cut to 32 bits.
  if (FFrequency != 0) X = FFrequency * static_cast<float>(std::nearbyint(static_cast<double>(X) / FFrequency));
  if (X == FValue) return;
  FValue = X;
  // Repaints only when the style has no tick part to turn.
  if (!UpdateTick()) RepaintObject(this);
  UpdateText();
  // Outside a drag every change fires OnChange; during one, only with Tracking on.
  if (!FPressing || FTracking) OnChange(this);
}

void TpxAngleButton::SetShowValue(bool Value) {
  if (FShowValue == Value) return;
  FShowValue = Value;
  UpdateText();
  RepaintObject(this);
}

// Only the style's own parts: a labelled control placed on the button has a "text" part of its own.
TpxObject* TpxAngleButton::StylePart(const char* Name) const {
  return StyleObject() ? StyleObject()->FindResource(Name) : nullptr;
}

TpxVisualObject* TpxAngleButton::UpdateTick() {
  TpxVisualObject* Tick = VisualPart(StylePart("tick"));
  if (Tick) Tick->SetRotateAngle(-FValue);
  return Tick;
}

std::u16string TpxAngleButton::ValueText() const {
  const std::string N = std::to_string(Round(FValue));
  return std::u16string(N.begin(), N.end()) + u"\u00B0";
}

void TpxAngleButton::UpdateText() {
  const std::u16string Text = ValueText();
  // The "tracktext" part is kept hidden but its text is kept current.
  if (TpxText* T = As<TpxText>(StylePart("tracktext"))) {
    T->SetVisible(false);
    T->SetText(Text);
  }
  if (TpxText* T = As<TpxText>(StylePart("text"))) {
    T->SetVisible(FShowValue);
    T->SetText(Text);
    T->SetOpacity(FShowValue ? 1 : 0);
  }
}

void TpxAngleButton::ApplyStyleParts() {
  inherited::ApplyStyleParts();
  UpdateTick();
  UpdateText();
}

void TpxAngleButton::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  FPressing = true;
  FLastPoint = TpxPoint{X, Y};
  FStartValue = FValue;
  UpdateText();
}

// The angle of the mouse round the centre: 0 to the right, positive above, -180 straight left.
void TpxAngleButton::MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) {
  inherited::MouseMove(Shift, X, Y, MoveX, MoveY);
  // Ignores moves unless the left button is held and the press began on this button.
  if (!Shift.Contains(ssLeft) || !FPressing) return;
  SetValue(VectorAngle(MakeVector(1, 0), MakeVector(X - Width() / 2, Y - Height() / 2)));
  FLastPoint = TpxPoint{X, Y};
  UpdateText();
}

void TpxAngleButton::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  if (!FPressing) return;
  FPressing = false;
  UpdateText();
  // A drag that ends at its starting value fires nothing here.
  if (FValue != FStartValue) OnChange(this);
}
