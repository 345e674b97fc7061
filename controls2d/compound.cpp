/*
 * Builds labelled editor rows. Each row is 200 wide, with a caption label on the left, a
 * client-aligned middle container holding one editor, and for the track bar and the angle dial a
 * value label on the right. Every part is created through AddPart: owned by the row, not streamed
 * and locked, and reached through the row's published object properties. The editor's change event
 * goes to EditorChanged. The track and angle rows rewrite their value label when the value is
 * tracked, changed by the dial or set.
 */
#include "controls2d/compound.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "host/delivery.h"
#include "host/utf.h"

// ---------------------------------------------------------------------------------------------
// TpxCompoundControl

TpxCompoundControl::TpxCompoundControl(TComponent* AOwner, float Height) : TpxControl(AOwner) {
  // The caption is 70 wide on the left, with 5 of right padding, no wrapping and far alignment;
  // the middle container fills the rest.
  SetWidth(200);
  SetHeight(Height);
  FTextLabel = AddPart<TpxLabel>(this, vaLeft, "TextLabel");
  FTextLabel->SetText(u"Caption");
  FTextLabel->SetWidth(70);
  FTextLabel->Padding()->SetRight(5);
  FTextLabel->SetWordWrap(false);
  FTextLabel->SetTextAlign(pnTextAlignFar);
  FMiddle = AddPart<TpxControl>(this, vaClient);
}

template <class T>
T* TpxCompoundControl::AddPart(TpxObject* Parent, TpxAlign Align, const char* Name) {
  // A part is owned by the row whatever parent it sits in. It is not streamed separately and is
  // locked so a designer cannot move it. The name is optional, so the middle container and the
  // value label's holder stay unnamed.
  T* P = Create<T>(this);
  P->SetParent(Parent);
  P->SetAlign(Align);
  if (Name) P->SetName(Name);
  P->SetStored(false);
  P->SetLocked(true);
  return P;
}

TpxValueLabel* TpxCompoundControl::AddValueLabel() {
  // The value label sits vertically centred in an unnamed right-aligned holder, with 5 of padding
  // between it and the editor.
  auto* Right = AddPart<TpxControl>(this, vaRight);
  auto* L = AddPart<TpxValueLabel>(Right, vaVertCenter, "ValueLabel");
  L->SetText(u"0");
  L->Padding()->SetLeft(5);
  return L;
}

// ---------------------------------------------------------------------------------------------
// TpxCompoundTrackBar

void TpxCompoundTrackBar::Publish(TPublisher<TpxCompoundTrackBar>& c) {
  // DecimalDigits defaults to 2; Value is not stored on its own.
  c.Int("DecimalDigits", &TpxCompoundTrackBar::DecimalDigits, &TpxCompoundTrackBar::SetDecimalDigits).Default(2);
  c.Object("TextLabel", &TpxCompoundTrackBar::TextLabel);
  c.Object("TrackBar", &TpxCompoundTrackBar::TrackBar);
  c.Object("ValueLabel", &TpxCompoundTrackBar::ValueLabel);
  c.WString("Suffix", &TpxCompoundTrackBar::Suffix, &TpxCompoundTrackBar::SetSuffix);
  c.Float("Value", &TpxCompoundTrackBar::Value, &TpxCompoundTrackBar::SetValue).Stored(false);
  // The cast gives the member pointer the type this class's publisher takes.
  c.Event("OnChange", static_cast<TNotifyEvent TpxCompoundTrackBar::*>(&TpxCompoundTrackBar::OnChange));
}

TpxCompoundTrackBar::TpxCompoundTrackBar(TComponent* AOwner) : TpxCompoundControl(AOwner, 20) {
  FTrackBar = AddPart<TpxTrackBar>(FMiddle, vaVertCenter, "TrackBar");
  FTrackBar->OnChange.Bind(this, &TpxCompoundTrackBar::EditorChanged);
  // Tracking updates the label while dragging, without going through EditorChanged.
  FTrackBar->OnTracking = [this](TObject*) { UpdateValueLabel(); };
  FValueLabel = AddValueLabel();
}

void TpxCompoundTrackBar::SetValue(float Value) {
  FTrackBar->SetValue(Value);
  UpdateValueLabel();
}

void TpxCompoundTrackBar::SetDecimalDigits(int Value) {
  if (FDecimalDigits == Value) return;
  FDecimalDigits = Value;
  UpdateValueLabel();
}

void TpxCompoundTrackBar::SetSuffix(const std::u16string& Value) {
  if (FSuffix == Value) return;
  FSuffix = Value;
  UpdateValueLabel();
}

void TpxCompoundTrackBar::UpdateValueLabel() {
  const float F = FTrackBar->Frequency();
  const float V = FTrackBar->Value();
  // Written as every number of both libraries is, with "." whatever the locale.
  char Buf[64];
  std::to_chars_result R;
  // A whole-number step writes the value as an integer; otherwise it is fixed-point with
  // DecimalDigits clamped to 0..18, and a frequency of 0 counts as not whole. Frequency 0.5, value
  // 2.25 and 2 digits give "2.25"; frequency 1 and value 3 give "3".
  if (F == 0 || F != std::trunc(F))
    R = std::to_chars(Buf, Buf + sizeof Buf, static_cast<double>(V), std::chars_format::fixed,
                      FDecimalDigits < 0 ? 0 : (FDecimalDigits > 18 ? 18 : FDecimalDigits));
  else
    R = std::to_chars(Buf, Buf + sizeof Buf, Trunc(V));
  // If formatting fails, the number is left out and only the suffix shows.
  FValueLabel->SetText(Utf8ToUtf16(std::string_view(Buf, R.ec == std::errc() ? size_t(R.ptr - Buf) : 0)) + FSuffix);
}

// ---------------------------------------------------------------------------------------------
// TpxCompoundAngleBar

void TpxCompoundAngleBar::Publish(TPublisher<TpxCompoundAngleBar>& c) {
  c.Object("TextLabel", &TpxCompoundAngleBar::TextLabel);
  c.Object("AngleButton", &TpxCompoundAngleBar::AngleButton);
  c.Object("ValueLabel", &TpxCompoundAngleBar::ValueLabel);
  c.Float("Value", &TpxCompoundAngleBar::Value, &TpxCompoundAngleBar::SetValue).Stored(false);
  c.Event("OnChange", static_cast<TNotifyEvent TpxCompoundAngleBar::*>(&TpxCompoundAngleBar::OnChange));
}

TpxCompoundAngleBar::TpxCompoundAngleBar(TComponent* AOwner) : TpxCompoundControl(AOwner, 20) {
  // The dial's container is given a width that the client alignment then overrides.
  FMiddle->SetWidth(40);
  // The component is named "AngleBar", although its property is AngleButton.
  FAngleButton = AddPart<TpxAngleButton>(FMiddle, vaFit, "AngleBar");
  // A dial change is both forwarded and written into the label.
  FAngleButton->OnChange.Bind(this, &TpxCompoundAngleBar::AngleChanged);
  FValueLabel = AddValueLabel();
}

void TpxCompoundAngleBar::AngleChanged(TObject* Sender) {
  EditorChanged(Sender);
  UpdateValueLabel();
}

void TpxCompoundAngleBar::SetValue(float Value) {
  // The label shows the value whatever the handlers raise.
  const TFinishFirst Finish;
  FAngleButton->SetValue(Value);
  UpdateValueLabel();
}

void TpxCompoundAngleBar::UpdateValueLabel() {
  // The dial value goes through Trunc, is written with std::to_string and gets a degree sign
  // appended.
  FValueLabel->SetText(Utf8ToUtf16(std::to_string(Trunc(FAngleButton->Value()))) + u"\u00B0");
}

// ---------------------------------------------------------------------------------------------
// TpxCompoundTextBox

void TpxCompoundTextBox::Publish(TPublisher<TpxCompoundTextBox>& c) {
  c.Object("TextLabel", &TpxCompoundTextBox::TextLabel);
  c.Object("TextBox", &TpxCompoundTextBox::TextBox);
  c.WString("Value", &TpxCompoundTextBox::Value, &TpxCompoundTextBox::SetValue).Stored(false);
  c.Event("OnChange", static_cast<TNotifyEvent TpxCompoundTextBox::*>(&TpxCompoundTextBox::OnChange));
}

TpxCompoundTextBox::TpxCompoundTextBox(TComponent* AOwner) : TpxCompoundControl(AOwner, 21) {
  FTextBox = AddPart<TpxTextBox>(FMiddle, vaVertCenter, "TextBox");
  FTextBox->OnChange.Bind(this, &TpxCompoundTextBox::EditorChanged);
}

// ---------------------------------------------------------------------------------------------
// TpxCompoundNumberBox

void TpxCompoundNumberBox::Publish(TPublisher<TpxCompoundNumberBox>& c) {
  c.Object("TextLabel", &TpxCompoundNumberBox::TextLabel);
  c.Object("NumberBox", &TpxCompoundNumberBox::NumberBox);
  c.Float("Value", &TpxCompoundNumberBox::Value, &TpxCompoundNumberBox::SetValue).Stored(false);
  c.Event("OnChange", static_cast<TNotifyEvent TpxCompoundNumberBox::*>(&TpxCompoundNumberBox::OnChange));
}

TpxCompoundNumberBox::TpxCompoundNumberBox(TComponent* AOwner) : TpxCompoundControl(AOwner, 21) {
  FNumberBox = AddPart<TpxNumberBox>(FMiddle, vaVertCenter, "NumberBox");
  FNumberBox->OnChange.Bind(this, &TpxCompoundNumberBox::EditorChanged);
}

// ---------------------------------------------------------------------------------------------
// TpxCompoundPopupBox

void TpxCompoundPopupBox::Publish(TPublisher<TpxCompoundPopupBox>& c) {
  c.Object("TextLabel", &TpxCompoundPopupBox::TextLabel);
  c.Object("PopupBox", &TpxCompoundPopupBox::PopupBox);
  // Unlike the other rows' values, this Value is an int and is stored.
  c.Int("Value", &TpxCompoundPopupBox::Value, &TpxCompoundPopupBox::SetValue);
  c.Event("OnChange", static_cast<TNotifyEvent TpxCompoundPopupBox::*>(&TpxCompoundPopupBox::OnChange));
}

TpxCompoundPopupBox::TpxCompoundPopupBox(TComponent* AOwner) : TpxCompoundControl(AOwner, 21) {
  FPopupBox = AddPart<TpxPopupBox>(FMiddle, vaVertCenter, "PopupBox");
  FPopupBox->OnChange.Bind(this, &TpxCompoundPopupBox::EditorChanged);
}
