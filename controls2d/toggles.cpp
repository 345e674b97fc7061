/*
 * Toggles turn a left press followed by a release inside the control into a change of IsChecked,
 * with the pressed look following the pointer in and out while the button is held. Check boxes and
 * radio buttons publish that state, and radio buttons with the same parent and group name uncheck
 * each other. On a left press, the splitter finds the visible sibling just beyond its docked edge
 * and computes that sibling's largest size from the parent's room; each move then resizes the
 * sibling by the drag distance, clamped, until release.
 */
#include "controls2d/toggles.h"

#include "host/delivery.h"

// ---------------------------------------------------------------------------------------------
// TpxToggle

TpxToggle::TpxToggle(TComponent* AOwner) : TpxTextControl(AOwner) {
  // The toggle takes focus, sets FAutoCapture, and aligns its text to the near side, at a default
  // size of 120 by 19.
  FAutoCapture = true;
  SetCanFocused(true);
  SetTextAlign(pnTextAlignNear);
  SetWidth(120);
  SetHeight(19);
}

void TpxToggle::SetIsChecked(bool Value) {
  // Setting the same state again starts no animation and raises no OnChange.
  if (FIsChecked == Value) return;
  FIsChecked = Value;
  StartTriggerAnimation(this, "IsChecked");
  OnChange(this);
}

void TpxToggle::ApplyStyleParts() {
  inherited::ApplyStyleParts();
  // A new style shows the state as it stands: its animations into that state end at once, so a box
  // checked before it was first painted shows checked in its first picture, not the fade into it.
  StartTriggerAnimation(this, "IsChecked");
  StopTriggerAnimation(this);
}

void TpxToggle::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  // Only the left button presses: FPressing marks a press that began here, and FIsPressed whether
  // the control currently shows pressed.
  if (Button != mbLeft) return;
  FPressing = true;
  FIsPressed = true;
  StartTriggerAnimation(this, "IsPressed");
}

void TpxToggle::MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) {
  inherited::MouseMove(Shift, X, Y, MoveX, MoveY);
  // Moves count only while the left button is down and the press began on this control.
  if (!Shift.Contains(ssLeft) || !FPressing) return;
  const bool Inside = PointInRect(TpxPoint{X, Y}, GetLocalRect());
  // The pressed look and its animation change only when the pointer crosses the control's edge.
  if (Inside == FIsPressed) return;
  FIsPressed = Inside;
  StartTriggerAnimation(this, "IsPressed");
}

void TpxToggle::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  // OnClick comes first, before the state changes and OnChange fires.
  inherited::MouseUp(Button, Shift, X, Y);
  // A release without a left press begun here, such as a right-button release, changes nothing.
  if (!FPressing) return;
  FPressing = false;
  FIsPressed = false;
  // The state flips only when the press was not lost and the pointer is released inside the local
  // rectangle.
  if (!PressLost() && PointInRect(TpxPoint{X, Y}, GetLocalRect())) SetIsChecked(!FIsChecked);
}

// ---------------------------------------------------------------------------------------------
// TpxCheckBox

void TpxCheckBox::Publish(TPublisher<TpxCheckBox>& c) {
  // IsPressed is published with a getter only, so it can be read but not set through the
  // publisher.
  c.Bool("IsPressed", &TpxCheckBox::IsPressed);
  c.Bool("IsChecked", &TpxCheckBox::IsChecked, &TpxCheckBox::SetIsChecked).NoDefault();
  c.Object("Font", &TpxCheckBox::Font, &TpxCheckBox::SetFont);
  c.Enum("TextAlign", &TpxCheckBox::TextAlign, &TpxCheckBox::SetTextAlign);
  c.WString("Text", &TpxCheckBox::GetText, &TpxCheckBox::SetText);
  c.Event("OnChange", static_cast<TNotifyEvent TpxCheckBox::*>(&TpxCheckBox::OnChange));
}

// ---------------------------------------------------------------------------------------------
// TpxRadioButton

void TpxRadioButton::Publish(TPublisher<TpxRadioButton>& c) {
  c.Bool("IsPressed", &TpxRadioButton::IsPressed);
  c.Bool("IsChecked", &TpxRadioButton::IsChecked, &TpxRadioButton::SetIsChecked).NoDefault();
  c.Object("Font", &TpxRadioButton::Font, &TpxRadioButton::SetFont);
  c.Enum("TextAlign", &TpxRadioButton::TextAlign, &TpxRadioButton::SetTextAlign);
  c.WString("Text", &TpxRadioButton::GetText, &TpxRadioButton::SetText);
  c.String("GroupName", &TpxRadioButton::GroupName, &TpxRadioButton::SetGroupName);
  c.Event("OnChange", static_cast<TNotifyEvent TpxRadioButton::*>(&TpxRadioButton::OnChange));
}

void TpxRadioButton::SetIsChecked(bool Value) {
  if (Value == FIsChecked) return;
  // Every member comes to its state, this one showing it, whatever their handlers raise.
  const TFinishFirst Finish;
  // Stored first, so that the members unchecked below see this one checked and allow it.
  if (Value) FIsChecked = true;
  int Members = 0;
  int Checked = 0;
  if (Parent()) {
    for (TpxRadioButton* R : Parent()->ChildrenOf<TpxRadioButton>()) {
      // Members are the siblings under the same parent with the same group name, the empty name
      // included; this button itself is left out.
      if (R == this || R->FGroupName != FGroupName) continue;
      ++Members;
      if (R->FIsChecked) ++Checked;
      // Checking unchecks each member through its own SetIsChecked. In that call this button
      // already counts as checked, so the member's uncheck is allowed.
      if (Value) R->SetIsChecked(false);
    }
  }
  // Unchecking is refused when the button has no fellow members or none of them is checked.
  // Example: with A checked and B unchecked in one group, A.SetIsChecked(false) finds Members 1
  // and Checked 0 and returns, so A stays checked. B.SetIsChecked(true) instead unchecks A and
  // then checks B, each raising OnChange.
  if (!Value && (Members == 0 || Checked == 0)) return;
  FIsChecked = Value;
  StartTriggerAnimation(this, "IsChecked");
  OnChange(this);
}

// ---------------------------------------------------------------------------------------------
// TpxGroupBox

void TpxGroupBox::Publish(TPublisher<TpxGroupBox>& c) {
  c.Object("Font", &TpxGroupBox::Font, &TpxGroupBox::SetFont);
  c.Enum("TextAlign", &TpxGroupBox::TextAlign, &TpxGroupBox::SetTextAlign);
  c.WString("Text", &TpxGroupBox::GetText, &TpxGroupBox::SetText);
}

// A group box never takes focus.
TpxGroupBox::TpxGroupBox(TComponent* AOwner) : TpxTextControl(AOwner) { SetCanFocused(false); }

// ---------------------------------------------------------------------------------------------
// TpxSizeGrip

void TpxSizeGrip::Publish(TPublisher<TpxSizeGrip>&) {}

// ---------------------------------------------------------------------------------------------
// TpxSplitter

void TpxSplitter::Publish(TPublisher<TpxSplitter>& c) {
  c.Float("MinSize", &TpxSplitter::MinSize, &TpxSplitter::SetMinSize);
}

TpxSplitter::TpxSplitter(TComponent* AOwner) : TpxControl(AOwner) {
  // Defaults: a bar 5 wide, docked left, with a minimum size of 30 for the sibling it resizes.
  FMinSize = 30;
  FAutoCapture = true;
  SetWidth(5);
  SetAlign(vaLeft);
}

bool TpxSplitter::Horizontal() const {
  const TpxAlign A = Align();
  // Docked left or right, the bar drags along X; with any other docking it drags along Y.
  return A == vaLeft || A == vaRight || A == vaMostLeft || A == vaMostRight;
}

TpxVisualObject* TpxSplitter::FindTarget() {
  const TpxAlign A = Align();
  const float X = Position()->X(), Y = Position()->Y();
  TpxPoint Probe;
  // The probe lies one unit outside the splitter on the side it is docked against, measured from
  // its top-left position: above it for top, to its left for left, right of its right edge for
  // right, below its bottom for bottom. Other alignments have no target.
  switch (A) {
    case vaTop: Probe = {X, Y - 1}; break;
    case vaLeft:
    case vaMostLeft: Probe = {X - 1, Y}; break;
    case vaRight:
    case vaMostRight: Probe = {X + Width() + 1, Y}; break;
    case vaBottom: Probe = {X, Y + Height() + 1}; break;
    default: return nullptr;
  }
  // Only a visual parent lays its children out side by side.
  if (!Parent() || !Parent()->IsVisual()) return nullptr;
  const bool WidenLeft = A == vaTop || A == vaLeft || A == vaMostLeft;
  for (TpxVisualObject* C : Parent()->VisualChildren()) {
    if (!C->Visible()) continue;
    TpxRect R = C->GetLocalRect();
    RectOffset(R, C->Position()->X(), C->Position()->Y());
    // A collapsed sibling still catches the probe on the splitter's side.
    if (R.Right - R.Left == 0) {
      if (WidenLeft) R.Left -= 1; else R.Right += 1;
    }
    if (R.Bottom - R.Top == 0) {
      if (WidenLeft) R.Top -= 1; else R.Bottom += 1;
    }
    // The first visible sibling whose rectangle holds the probe is the target; the splitter itself
    // cannot be hit, since the probe lies outside it.
    if (PointInRect(Probe, R)) return C;
  }
  return nullptr;
}

float TpxSplitter::NewSizeAt(float X, float Y) const {
  // D is the drag distance along the splitter's axis since the press. A target on the top or left
  // grows with it; one on the right or bottom shrinks.
  const float D = Horizontal() ? X - FDownX : Y - FDownY;
  float S;
  switch (Align()) {
    case vaTop: S = FTarget->Height() + D; break;
    case vaLeft:
    case vaMostLeft: S = FTarget->Width() + D; break;
    case vaRight:
    case vaMostRight: S = FTarget->Width() - D; break;
    default: S = FTarget->Height() - D; break;
  }
  // The size is kept within FMinSize .. FMaxSize, the minimum winning when the maximum is lower.
  // Example: docked left, target 100 wide, pressed at X 2 and moved to X -80: D is -82, and the
  // resulting 18 is raised to 30.
  if (S < FMinSize)
    S = FMinSize;
  else if (S > FMaxSize)
    S = FMaxSize;
  if (S <= FMinSize) S = FMinSize;
  return S;
}

void TpxSplitter::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  FPressed = true;
  FDownX = X;
  FDownY = Y;
  FTarget = FindTarget();
  // Without a target the press is kept, but moves do nothing.
  if (!FTarget) return;
  TpxVisualObject* P = Parent()->AsVisualObject();
  const bool H = Horizontal();
  // The room is the parent's inner extent less one minimum size, less each child docked along the
  // same axis with its padding, the target and the splitter among them. Adding the target's own
  // size back gives its largest size. Example: parent 400 wide, no margins or padding, target 100,
  // splitter 5: 400 - 30 - 105 + 100 = 365.
  float Max = H ? P->Width() - FMinSize - P->Margins()->Left() - P->Margins()->Right()
                : P->Height() - FMinSize - P->Margins()->Top() - P->Margins()->Bottom();
  for (TpxVisualObject* C : P->VisualChildren()) {
    const TpxAlign A = C->Align();
    if (H && (A == vaLeft || A == vaRight || A == vaMostLeft || A == vaMostRight))
      Max -= C->Width() + C->Padding()->Left() + C->Padding()->Right();
    else if (!H && (A == vaTop || A == vaBottom))
      Max -= C->Height() + C->Padding()->Top() + C->Padding()->Bottom();
  }
  FMaxSize = Max + (H ? FTarget->Width() : FTarget->Height());
  FNewSize = NewSizeAt(X, Y);
}

void TpxSplitter::MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) {
  inherited::MouseMove(Shift, X, Y, MoveX, MoveY);
  if (!FPressed || !FTarget) return;
  FNewSize = NewSizeAt(X, Y);
  // FOldSize is the last size applied, so a move that yields the same size sets nothing.
  if (FNewSize == FOldSize) return;
  switch (Align()) {
    case vaTop: FTarget->SetHeight(FNewSize); break;
    case vaLeft:
    case vaMostLeft: FTarget->SetWidth(FNewSize); break;
    case vaRight:
    case vaMostRight:
      // The position moves first, using the old width, so the edge away from the splitter stays
      // put: X 300, width 100 and new size 120 give X 280, keeping the right edge at 400.
      FTarget->Position()->SetX(FTarget->Width() - FNewSize + FTarget->Position()->X());
      FTarget->SetWidth(FNewSize);
      break;
    default:
      FTarget->Position()->SetY(FTarget->Height() - FNewSize + FTarget->Position()->Y());
      FTarget->SetHeight(FNewSize);
      break;
  }
  FOldSize = FNewSize;
}

void TpxSplitter::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  // Release ends the drag; the next press looks for the target again.
  FPressed = false;
  FTarget = nullptr;
}
