// The toggles and frames: check box, radio button (one checked per group among its parent's children),
// group box, size grip and the splitter that resizes the sibling it is aligned against.
#pragma once

#include <string>

#include "controls2d/text_control.h"
#include "engine2d/scene_intf.h"

// The press and state shared by the check box and the radio button; keys do not toggle.
class TpxToggle : public TpxTextControl {
  DECLARE_CLASS(TpxToggle, TpxTextControl)
 public:
  explicit TpxToggle(TComponent* AOwner);

  bool IsPressed() const { return FIsPressed; }
  bool IsChecked() const { return FIsChecked; }
  // Nothing when equal; else stores, shows and announces the state.
  virtual void SetIsChecked(bool Value);

  TVariant GetData() override { return TVariant(FIsChecked); }
  void SetData(const TVariant& Value) override { SetIsChecked(Value.AsBool()); }
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;

  TNotifyEvent OnChange;

 protected:
  void ApplyStyleParts() override;

  bool FPressing = false;
  bool FIsPressed = false;
  bool FIsChecked = false;
};

class TpxCheckBox : public TpxToggle {
  DECLARE_PUBLISHED(TpxCheckBox, TpxToggle)
 public:
  using TpxToggle::TpxToggle;
};

class TpxRadioButton : public TpxToggle {
  DECLARE_PUBLISHED(TpxRadioButton, TpxToggle)
 public:
  using TpxToggle::TpxToggle;
  // Checking unchecks the rest of the group; unchecking is refused unless another member is checked.
  void SetIsChecked(bool Value) override;
  const std::string& GroupName() const { return FGroupName; }
  void SetGroupName(const std::string& Value) { FGroupName = Value; }

 private:
  std::string FGroupName;
};

class TpxGroupBox : public TpxTextControl {
  DECLARE_PUBLISHED(TpxGroupBox, TpxTextControl)
 public:
  explicit TpxGroupBox(TComponent* AOwner);
};

class TpxSizeGrip : public TpxControl, public IpnSizeGrip {
  DECLARE_PUBLISHED(TpxSizeGrip, TpxControl)
 public:
  using TpxControl::TpxControl;
};

class TpxSplitter : public TpxControl {
  DECLARE_PUBLISHED(TpxSplitter, TpxControl)
 public:
  explicit TpxSplitter(TComponent* AOwner);

  float MinSize() const { return FMinSize; }
  void SetMinSize(float Value) { FMinSize = Value; }

  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;

 private:
  bool Horizontal() const;
  TpxVisualObject* FindTarget();
  float NewSizeAt(float X, float Y) const;

  bool FPressed = false;
  TWeak<TpxVisualObject> FTarget;  // the sibling a drag resizes; nil once it goes
  float FDownX = 0;
  float FDownY = 0;
  float FMinSize = 30;
  float FMaxSize = 0;
  float FNewSize = 0;
  float FOldSize = 0;
};

class TpxHudCheckBox : public TpxCheckBox {
  DECLARE_CLASS(TpxHudCheckBox, TpxCheckBox)
 public:
  using TpxCheckBox::TpxCheckBox;
};

class TpxHudRadioButton : public TpxRadioButton {
  DECLARE_CLASS(TpxHudRadioButton, TpxRadioButton)
 public:
  using TpxRadioButton::TpxRadioButton;
};

class TpxHudGroupBox : public TpxGroupBox {
  DECLARE_CLASS(TpxHudGroupBox, TpxGroupBox)
 public:
  using TpxGroupBox::TpxGroupBox;
};

class TpxHudSizeGrip : public TpxSizeGrip {
  DECLARE_CLASS(TpxHudSizeGrip, TpxSizeGrip)
 public:
  using TpxSizeGrip::TpxSizeGrip;
};
