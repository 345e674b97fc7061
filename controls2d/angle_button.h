// The angle button: a round dial whose value, an angle in degrees, follows the mouse dragged round
// its centre. Its template turns the "tick" part by the angle and may show the value as text.
#pragma once

#include <string>

#include "engine2d/control.h"
#include "engine2d/shapes.h"

class TpxAngleButton : public TpxControl {
  DECLARE_PUBLISHED(TpxAngleButton, TpxControl)
 public:
  explicit TpxAngleButton(TComponent* AOwner);

  float Value() const { return FValue; }
  // Snaps to Frequency when set; any value is kept, without a range or normalisation.
  void SetValue(float X);
  // The snapping step in degrees, 0 for none; a change does not snap the current value.
  float Frequency() const { return FFrequency; }
  void SetFrequency(float Value) { FFrequency = Value; }
  // On: OnChange also fires at every changed step of a drag.
  bool Tracking() const { return FTracking; }
  void SetTracking(bool Value) { FTracking = Value; }
  bool ShowValue() const { return FShowValue; }
  void SetShowValue(bool Value);

  // Turns the "tick" part to the angle; nil when the template has none.
  TpxVisualObject* UpdateTick();
  void UpdateText();
  // The rounded value with the degree sign.
  std::u16string ValueText() const;

  TVariant GetData() override { return TVariant(FValue); }
  void SetData(const TVariant& Value) override { SetValue(static_cast<float>(Value.AsFloat())); }
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;

  TNotifyEvent OnChange;

 protected:
  void ApplyStyleParts() override;

 private:
  TpxObject* StylePart(const char* Name) const;

  bool FPressing = false;
  TpxPoint FLastPoint;
  float FStartValue = 0;
  float FValue = 0;
  float FFrequency = 0;
  bool FTracking = true;
  bool FShowValue = false;
};

class TpxHudAngleButton : public TpxAngleButton {
  DECLARE_CLASS(TpxHudAngleButton, TpxAngleButton)
 public:
  using TpxAngleButton::TpxAngleButton;
};
