// Compound controls: a caption on the left, an editor in the middle and, for the sliders, the value as
// text on the right; each forwards its editor's change and exposes the editor's value.
#pragma once

#include "controls2d/angle_button.h"
#include "controls2d/expanders.h"
#include "controls2d/range_controls.h"
#include "controls2d/text_box.h"
#include "controls2d/text_control.h"

// The caption label and the editor's container, which every compound control starts with.
class TpxCompoundControl : public TpxControl {
  DECLARE_CLASS(TpxCompoundControl, TpxControl)
 public:
  TpxCompoundControl(TComponent* AOwner, float Height);

  TpxLabel* TextLabel() const { return FTextLabel; }

  TNotifyEvent OnChange;

 protected:
  // A part: owned, not stored as an object, locked.
  template <class T>
  T* AddPart(TpxObject* Parent, TpxAlign Align, const char* Name = nullptr);
  // The right container with the value label of the sliders.
  TpxValueLabel* AddValueLabel();
  // The editor's change, reported with the editor as the sender.
  void EditorChanged(TObject* Sender) { OnChange(Sender); }

  TWeak<TpxLabel> FTextLabel;
  TWeak<TpxControl> FMiddle;
};

class TpxCompoundTrackBar : public TpxCompoundControl {
  DECLARE_PUBLISHED(TpxCompoundTrackBar, TpxCompoundControl)
 public:
  explicit TpxCompoundTrackBar(TComponent* AOwner);

  TpxTrackBar* TrackBar() const { return FTrackBar; }
  TpxValueLabel* ValueLabel() const { return FValueLabel; }
  int DecimalDigits() const { return FDecimalDigits; }
  void SetDecimalDigits(int Value);
  const std::u16string& Suffix() const { return FSuffix; }
  void SetSuffix(const std::u16string& Value);
  float Value() const { return FTrackBar->Value(); }
  void SetValue(float Value);
  void UpdateValueLabel();

 private:
  TWeak<TpxValueLabel> FValueLabel;
  TWeak<TpxTrackBar> FTrackBar;
  int FDecimalDigits = 2;
  std::u16string FSuffix;
};

class TpxCompoundAngleBar : public TpxCompoundControl {
  DECLARE_PUBLISHED(TpxCompoundAngleBar, TpxCompoundControl)
 public:
  explicit TpxCompoundAngleBar(TComponent* AOwner);

  TpxAngleButton* AngleButton() const { return FAngleButton; }
  TpxValueLabel* ValueLabel() const { return FValueLabel; }
  float Value() const { return FAngleButton->Value(); }
  void SetValue(float Value);
  // The whole degrees, truncated, with the degree sign.
  void UpdateValueLabel();

 private:
  void AngleChanged(TObject* Sender);

  TWeak<TpxValueLabel> FValueLabel;
  TWeak<TpxAngleButton> FAngleButton;
};

class TpxCompoundTextBox : public TpxCompoundControl {
  DECLARE_PUBLISHED(TpxCompoundTextBox, TpxCompoundControl)
 public:
  explicit TpxCompoundTextBox(TComponent* AOwner);

  TpxTextBox* TextBox() const { return FTextBox; }
  const std::u16string& Value() const { return FTextBox->GetText(); }
  void SetValue(const std::u16string& Value) { FTextBox->SetText(Value); }

 private:
  TWeak<TpxTextBox> FTextBox;
};

class TpxCompoundNumberBox : public TpxCompoundControl {
  DECLARE_PUBLISHED(TpxCompoundNumberBox, TpxCompoundControl)
 public:
  explicit TpxCompoundNumberBox(TComponent* AOwner);

  TpxNumberBox* NumberBox() const { return FNumberBox; }
  float Value() const { return FNumberBox->Value(); }
  void SetValue(float Value) { FNumberBox->SetValue(Value); }

 private:
  TWeak<TpxNumberBox> FNumberBox;
};

class TpxCompoundPopupBox : public TpxCompoundControl {
  DECLARE_PUBLISHED(TpxCompoundPopupBox, TpxCompoundControl)
 public:
  explicit TpxCompoundPopupBox(TComponent* AOwner);

  TpxPopupBox* PopupBox() const { return FPopupBox; }
  int Value() const { return FPopupBox->ItemIndex(); }
  void SetValue(int Value) { FPopupBox->SetItemIndex(Value); }

 private:
  TWeak<TpxPopupBox> FPopupBox;
};
