/*
 * Keeps a progress bar, a track with its thumb, and a scroll bar in step with their numeric
 * ranges, and lays out the style parts they find by resource name. Range setters accept only
 * finite values. The track and the scroll bar clamp each new value, raise their change events,
 * then realign. Realign sizes parts from the value's share of the range: the progress bar's
 * indicator, the track's thumb, and the scroll bar's inner track and buttons. A thumb drag writes
 * back through its track's SetValue, and the scroll bar routes its inner track's OnChange into its
 * own SetValue, so changes from either side end in the same setter.
 */
#include "controls2d/range_controls.h"

#include <algorithm>
#include <cmath>

#include "controls2d/control_helpers.h"
#include "host/delivery.h"
#include "host/sysutils.h"

namespace {

// NaN and both infinities fail here; every setter in this file checks with it, so such a value
// never reaches a field.
bool Finite(float V) { return std::isfinite(V); }

// The range setters shared by the tracks and the scroll bar; each answers whether anything changed.
bool StoreFinite(float& Field, float Value) {
  // A false answer lets callers skip Realign. NaN never compares equal, but Finite rejects it
  // anyway.
  if (Field == Value || !Finite(Value)) return false;
  Field = Value;
  return true;
}

// The maximum stays above the minimum, and the viewport inside the range.
void KeepRange(float Min, float& Max, float& Viewport) {
  // Max is moved, not Min: with Min 10 and Max 5, Max becomes 10.001, and a viewport of 3 is then
  // cut to 0.001.
  if (Max < Min) Max = Min + 0.001f;
  if (Viewport > Max - Min) Viewport = Max - Min;
}

// Shared by the Max setters of the track and scroll bar; the range rule runs only after a real
// change.
bool StoreMax(float& Max, float& Viewport, float Min, float Value) {
  if (!StoreFinite(Max, Value)) return false;
  KeepRange(Min, Max, Viewport);
  return true;
}

// Example: Min 0, Max 1, Value 2 stores a viewport of 1.
bool StoreViewport(float& Viewport, float Min, float Max, float Value) {
  if (!StoreFinite(Viewport, Value)) return false;
  if (Viewport > Max - Min) Viewport = Max - Min;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TpxProgressBar

void TpxProgressBar::Publish(TPublisher<TpxProgressBar>& c) {
  c.Float("Min", &TpxProgressBar::Min, &TpxProgressBar::SetMin);
  c.Float("Max", &TpxProgressBar::Max, &TpxProgressBar::SetMax);
  c.Enum("Orientation", &TpxProgressBar::Orientation, &TpxProgressBar::SetOrientation).NoDefault();
  c.Float("Value", &TpxProgressBar::Value, &TpxProgressBar::SetValue);
}

// The range starts at 0..100.
TpxProgressBar::TpxProgressBar(TComponent* AOwner) : TpxRangeData(AOwner) {
  SetCanFocused(false);
  FMax = 100;
  SetWidth(100);
  SetHeight(20);
}

// Min and Max only store; the indicator moves at the next Realign, which SetValue and
// ApplyStyleParts call.
void TpxProgressBar::SetMin(float Value) {
  if (Finite(Value)) FMin = Value;
}

void TpxProgressBar::SetMax(float Value) {
  if (Finite(Value)) FMax = Value;
}

void TpxProgressBar::SetOrientation(TpxOrientation Value) { FOrientation = Value; }

// The indicator is resized through Realign only when the value actually changes.
void TpxProgressBar::SetValue(float Value) {
  if (FValue == Value || !Finite(Value)) return;
  FValue = Value;
  Realign();
}

void TpxProgressBar::ApplyStyleParts() {
  inherited::ApplyStyleParts();
  // The indicator for the current orientation restarts its "IsVisible" trigger animation each time
  // style parts are applied.
  if (TpxVisualObject* I = VisualPart(FindResource(FOrientation == pnVertical ? "vindicator" : "hindicator")))
    I->StartTriggerAnimation(this, "IsVisible");
  Realign();
}

void TpxProgressBar::Realign() {
  // A Realign nested inside this block, for instance from resizing a part, skips the layout and
  // only runs the inherited Realign.
  if (!FRealigning) {
    TFlagGuard Guard(FRealigning);
    TpxVisualObject* Track = VisualPart(FindResource("Track"));
    TpxVisualObject* H = VisualPart(FindResource("hindicator"));
    TpxVisualObject* V = VisualPart(FindResource("vindicator"));
    // Min < Max keeps the fraction's divisor above zero. Example: Min 0, Max 100, Value 25, track
    // width 200, no margins or padding gives F 0.25 and an indicator 50 wide. An indicator of 2 or
    // less is hidden.
    if (Track && FMin < FMax) {
      const float F = (FValue - FMin) / (FMax - FMin);
      TpxBounds* M = Track->Margins();
      if (FOrientation == pnHorizontal) {
        if (H) {
          const float W = (Track->Width() - M->Left() - M->Right() - H->Padding()->Left() - H->Padding()->Right()) * F;
          H->SetWidth(W);
          H->SetVisible(W > 2);
        }
        if (V) V->SetVisible(false);
      } else {
        // Vertically the indicator's height takes the fraction, and the horizontal indicator is
        // hidden.
        if (V) {
          const float Ht = (Track->Height() - M->Top() - M->Bottom() - V->Padding()->Top() - V->Padding()->Bottom()) * F;
          V->SetHeight(Ht);
          V->SetVisible(Ht > 2);
        }
        if (H) H->SetVisible(false);
      }
    }
  }
  inherited::Realign();
}

// ---------------------------------------------------------------------------------------------
// TpxThumb

TpxThumb::TpxThumb(TComponent* AOwner) : TpxControl(AOwner) {
  SetCanFocused(false);
  FAutoCapture = true;
}

void TpxThumb::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  // Only a left press on an enabled thumb starts a drag. The press point is kept in thumb
  // coordinates, and focus goes to the track so keys then act on it.
  if (Button != mbLeft || !GetAbsoluteEnabled()) return;
  FPressed = true;
  FDownX = X;
  FDownY = Y;
  if (FTrack) FTrack->SetFocus();
}

void TpxThumb::MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) {
  inherited::MouseMove(Shift, X, Y, MoveX, MoveY);
  if (!FPressed || !FTrack || !GetAbsoluteEnabled()) return;
  TpxCustomTrack* T = FTrack;
  // The range includes the viewport because GetThumbRect scales positions by the same Max - Min +
  // Viewport. X + Position - FDownX is the thumb's new left edge in track coordinates. Example:
  // Min 0, Max 1, viewport 0.1, width 110, left edge at 55 gives 55 / 110 * 1.1 = 0.55.
  const float Range = T->FMax - T->FMin + T->FViewportSize;
  if (T->FOrientation == pnHorizontal) {
    if (T->Width() != 0) T->SetValue(T->FMin + (X + Position()->X() - FDownX) / T->Width() * Range);
  } else if (T->Height() != 0) {
    T->SetValue(T->FMin + (Y + Position()->Y() - FDownY) / T->Height() * Range);
  }
}

void TpxThumb::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  if (!FPressed) return;
  // With Tracking off, SetValue raised no OnChange during the drag, so the release raises it once.
  if (FTrack && !FTrack->FTracking) FTrack->OnChange(this);
  FPressed = false;
}

// ---------------------------------------------------------------------------------------------
// TpxCustomTrack

TpxCustomTrack::TpxCustomTrack(TComponent* AOwner) : TpxRangeData(AOwner) {
  SetCanFocused(true);
  // Defaults: range 0..1, viewport 0.1, tracking on.
  FMax = 1;
  FViewportSize = 0.1f;
  FTracking = true;
  SetWidth(100);
  SetHeight(15);
}

TpxCustomTrack::~TpxCustomTrack() = default;

void TpxCustomTrack::SetValue(float Value) {
  if (!Finite(Value)) return;
  // Snaps to the nearest multiple of Frequency: Frequency 0.25 and Value 0.6 give Round(2.4) = 2,
  // so 0.5.
  if (FFrequency != 0) Value = FFrequency * static_cast<float>(Round(Value / FFrequency));
  // Compared before clamping: a value beyond the end the track sits at is still announced.
  if (Value == FValue) return;
  FValue = Value;
  if (FValue < FMin) FValue = FMin;
  if (FValue > FMax) FValue = FMax;
  // The thumb comes to the value whatever the handlers raise.
  const TFinishFirst Finish;
  // OnTracking fires on every change; OnChange fires here only while Tracking is on.
  OnTracking(this);
  if (FTracking) OnChange(this);
  Realign();
}

void TpxCustomTrack::SetMax(float Value) {
  if (StoreMax(FMax, FViewportSize, FMin, Value)) Realign();
}

void TpxCustomTrack::SetMin(float Value) {
  if (StoreFinite(FMin, Value)) Realign();
}

void TpxCustomTrack::SetOrientation(TpxOrientation Value) {
  if (FOrientation == Value) return;
  FOrientation = Value;
  Realign();
}

void TpxCustomTrack::SetFrequency(float Value) {
  if (!StoreFinite(FFrequency, Value)) return;
  // Changing the frequency re-snaps the current value through SetValue, which raises events when
  // the value moves.
  if (FFrequency != 0) SetValue(FFrequency * static_cast<float>(Round(FValue / FFrequency)));
}

void TpxCustomTrack::SetViewportSize(float Value) {
  if (StoreViewport(FViewportSize, FMin, FMax, Value)) Realign();
}

// Links the thumb back to this track on each lookup, so a thumb created by a restyle still finds
// its track.
TpxThumb* TpxCustomTrack::GetThumb() {
  TpxThumb* T = As<TpxThumb>(FindResource("thumb"));
  if (T) T->FTrack = this;
  return T;
}

// The thumb covers the viewport's share of Max - Min + Viewport along the track, never less than
// 12, and its start is pulled back so it ends at the track's end. Example: width 100, range 0..1,
// viewport 0.1: Len 9.09 becomes 12. Value 1 gives P = Round(90.9) = 91, pulled back to 88. With
// an empty range the thumb fills the control.
TpxRect TpxCustomTrack::GetThumbRect() {
  TpxRect R{0, 0, Width(), Height()};
  const float L = FOrientation == pnHorizontal ? Width() : Height();
  const float D = FMax - FMin;
  const float V = FViewportSize;
  if (D > 0) {
    float Len = V / (D + V) * L;
    if (Len < 12) Len = 12;
    float P = static_cast<float>(Round((FValue - FMin) / (D + V) * L));
    if (P + Len > L) P = L - Len;
    if (FOrientation == pnHorizontal) {
      R.Left = P;
      R.Right = P + Len;
    } else {
      R.Top = P;
      R.Bottom = P + Len;
    }
  }
  TpxThumb* T = GetThumb();
  TpxVisualObject* Par = T && T->Parent() ? T->Parent()->AsVisualObject() : nullptr;
  if (Par) {
    TpxBounds* PM = Par->Margins();
    TpxBounds* TP = T->Padding();
    // The thumb parent's margins and the thumb's padding shrink the rect. Vertical insets always
    // apply; horizontal ones apply only when the width passes this test.
    if (R.Right - R.Left > TP->Left() + PM->Left() + PM->Right() - TP->Right()) {
      R.Left += PM->Left() + TP->Left();
      R.Right -= PM->Right() + TP->Right();
    }
    R.Top += PM->Top() + TP->Top();
    R.Bottom -= PM->Bottom() + TP->Bottom();
  }
  return R;
}

void TpxCustomTrack::Realign() {
  inherited::Realign();
  TpxThumb* T = GetThumb();
  if (!T) return;
  const TpxRect R = GetThumbRect();
  T->Position()->SetPoint(TpxPoint{R.Left, R.Top});
  // Sizes are rounded to whole pixels and set only when positive.
  if (R.Right - R.Left > 0) T->SetWidth(static_cast<float>(Round(R.Right - R.Left)));
  if (R.Bottom - R.Top > 0) T->SetHeight(static_cast<float>(Round(R.Bottom - R.Top)));
}

void TpxCustomTrack::KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {
  inherited::KeyDown(Key, KeyChar, Shift);
  // With no frequency the step is 1, so on the default 0..1 range one arrow press reaches an end:
  // Value 0.3 plus Right gives 1.3, clamped to 1. Up lowers the value and Down raises it.
  const float Step = FFrequency != 0 ? FFrequency : 1;
  float NewValue;
  switch (Key) {
    case VkEnd: NewValue = FMax; break;
    case VkHome: NewValue = FMin; break;
    case VkLeft:
    case VkUp: NewValue = FValue - Step; break;
    case VkRight:
    case VkDown: NewValue = FValue + Step; break;
    default: return;
  }
  SetValue(NewValue);
  // With Tracking off, SetValue raised no OnChange, so a handled key raises it here. Key is then
  // zeroed to mark it consumed.
  if (!FTracking) OnChange(this);
  Key = 0;
}

// ---------------------------------------------------------------------------------------------
// TpxTrack

void TpxTrack::Publish(TPublisher<TpxTrack>& c) {
  c.Float("Min", &TpxTrack::Min, &TpxTrack::SetMin);
  c.Float("Max", &TpxTrack::Max, &TpxTrack::SetMax);
  c.Float("Frequency", &TpxTrack::Frequency, &TpxTrack::SetFrequency);
  c.Enum("Orientation", &TpxTrack::Orientation, &TpxTrack::SetOrientation).NoDefault();
  c.Float("Value", &TpxTrack::Value, &TpxTrack::SetValue);
  c.Float("ViewportSize", &TpxTrack::ViewportSize, &TpxTrack::SetViewportSize);
  c.Bool("Tracking", &TpxTrack::Tracking, &TpxTrack::SetTracking).NoDefault();
  c.Event("OnChange", static_cast<TNotifyEvent TpxTrack::*>(&TpxTrack::OnChange));
}

// ---------------------------------------------------------------------------------------------
// TpxTrackBar

void TpxTrackBar::Publish(TPublisher<TpxTrackBar>& c) {
  c.Float("Min", &TpxTrackBar::Min, &TpxTrackBar::SetMin);
  c.Float("Max", &TpxTrackBar::Max, &TpxTrackBar::SetMax);
  c.Float("Frequency", &TpxTrackBar::Frequency, &TpxTrackBar::SetFrequency);
  c.Enum("Orientation", &TpxTrackBar::Orientation, &TpxTrackBar::SetOrientation).NoDefault();
  c.Float("Value", &TpxTrackBar::Value, &TpxTrackBar::SetValue);
  c.Bool("Tracking", &TpxTrackBar::Tracking, &TpxTrackBar::SetTracking).NoDefault();
  c.Event("OnChange", static_cast<TNotifyEvent TpxTrackBar::*>(&TpxTrackBar::OnChange));
}

TpxTrackBar::TpxTrackBar(TComponent* AOwner) : TpxCustomTrack(AOwner) { SetCanFocused(true); }

void TpxTrackBar::Loaded() {
  inherited::Loaded();
  // A track bar's viewport is one fifth of its span, recomputed after loading so streamed Min and
  // Max count. For 0..100 it is 20, so the thumb covers 20/120 of the track.
  FViewportSize = (FMax - FMin) / 5;
}

void TpxTrackBar::SetMax(float Value) {
  if (FMax == Value) return;
  inherited::SetMax(Value);
  // The viewport field is recomputed straight after the inherited setter has realigned with the
  // old one.
  FViewportSize = (FMax - FMin) / 5;
}

void TpxTrackBar::SetMin(float Value) {
  if (FMin == Value) return;
  inherited::SetMin(Value);
  FViewportSize = (FMax - FMin) / 5;
}

// ---------------------------------------------------------------------------------------------
// TpxScrollBar

void TpxScrollBar::Publish(TPublisher<TpxScrollBar>& c) {
  c.Float("Min", &TpxScrollBar::Min, &TpxScrollBar::SetMin);
  c.Float("Max", &TpxScrollBar::Max, &TpxScrollBar::SetMax);
  c.Enum("Orientation", &TpxScrollBar::Orientation, &TpxScrollBar::SetOrientation).NoDefault();
  c.Float("Value", &TpxScrollBar::Value, &TpxScrollBar::SetValue);
  c.Float("ViewportSize", &TpxScrollBar::ViewportSize, &TpxScrollBar::SetViewportSize);
  c.Float("SmallChange", &TpxScrollBar::SmallChange, &TpxScrollBar::SetSmallChange);
  c.Event("OnChange", &TpxScrollBar::OnChange);
}

TpxScrollBar::TpxScrollBar(TComponent* AOwner) : TpxRangeData(AOwner) {
  FMax = 1;
  FViewportSize = 0.1f;
  FSmallChange = 0.05f;
}

// The value stays within [Min, Max - Viewport]: Min 0, Max 1, viewport 0.1, Value 0.95 gives 0.9.
// The equality test runs before clamping.
void TpxScrollBar::SetValue(float Value) {
  if (FValue == Value || !Finite(Value)) return;
  FValue = Value;
  if (FValue < FMin) FValue = FMin;
  if (FValue > FMax - FViewportSize) FValue = FMax - FViewportSize;
  // The track comes to the value whatever the handler raises.
  const TFinishFirst Finish;
  // Unlike the track, the scroll bar has no tracking switch, so every change raises OnChange.
  OnChange(this);
  Realign();
}

void TpxScrollBar::SetMax(float Value) {
  if (StoreMax(FMax, FViewportSize, FMin, Value)) Realign();
}

void TpxScrollBar::SetMin(float Value) {
  if (StoreFinite(FMin, Value)) Realign();
}

void TpxScrollBar::SetViewportSize(float Value) {
  if (StoreViewport(FViewportSize, FMin, FMax, Value)) Realign();
}

// Sets all three bounds at once, each only if finite, and applies the range rule once. The result
// raises at most one OnChange, and only when the value must move. Example: Value 0.8 with new Max
// 0.5 and viewport 0.2 keeps 0.3.
void TpxScrollBar::SetContentRange(float AMin, float AMax, float AViewportSize) {
  const float WasMin = FMin, WasMax = FMax, WasViewport = FViewportSize;
  StoreFinite(FMin, AMin);
  StoreFinite(FMax, AMax);
  StoreFinite(FViewportSize, AViewportSize);
  KeepRange(FMin, FMax, FViewportSize);
  // Kept as SetValue keeps a value: raised to the minimum, then lowered to the last start of the viewport.
  const float Kept = std::min(std::max(FValue, FMin), FMax - FViewportSize);
  if (Kept != FValue)
    SetValue(Kept);
  else if (FMin != WasMin || FMax != WasMax || FViewportSize != WasViewport)
    Realign();
}

void TpxScrollBar::SetOrientation(TpxOrientation Value) {
  if (FOrientation == Value) return;
  FOrientation = Value;
  Realign();
}

void TpxScrollBar::TrackChanged(TObject* Sender) {
  // The inner track's value comes back through SetValue, which clamps it again against the scroll
  // bar's own range.
  if (auto* T = As<TpxCustomTrack>(Sender)) SetValue(T->Value());
}

void TpxScrollBar::BindTrack(const char* Part, TpxOrientation Orientation) {
  auto* T = As<TpxCustomTrack>(FindResource(Part));
  if (!T) return;
  // Fields are written directly, so the track raises no events while binding. Its Max is Max -
  // Viewport so its values match the scroll bar's: a 0..1 range with viewport 0.1 gives a track of
  // 0..0.9 with viewport 0.1.
  T->FOrientation = Orientation;
  T->FMax = FMax - FViewportSize;
  T->FMin = FMin;
  T->FValue = FValue;
  T->SetViewportSize(FViewportSize);
  T->SetVisible(FOrientation == Orientation);
  T->OnChange = [this](TObject* Sender) { TrackChanged(Sender); };
  T->SetCanFocused(false);
  if (T->Visible()) T->Realign();
}

void TpxScrollBar::BindButton(const char* Part, bool Visible, float Direction) {
  auto* B = As<TpxButton>(FindResource(Part));
  if (!B) return;
  // Buttons of the other orientation are hidden; Direction -1 steps toward Min and 1 toward Max.
  B->SetVisible(Visible);
  // SmallChange is read at the click: the list boxes set it after binding.
  B->OnClick = [this, Direction](TObject*) { SetValue(FValue + Direction * FSmallChange); };
  B->SetCanFocused(false);
}

void TpxScrollBar::Realign() {
  // Binding runs setters on the inner parts; the guard keeps a nested Realign of this bar from
  // binding again.
  if (!FRealigning) {
    TFlagGuard Guard(FRealigning);
    BindTrack("htrack", pnHorizontal);
    BindTrack("vtrack", pnVertical);
    const bool Horizontal = FOrientation == pnHorizontal;
    BindButton("leftbutton", Horizontal, -1);
    BindButton("topbutton", !Horizontal, -1);
    BindButton("rightbutton", Horizontal, 1);
    BindButton("bottombutton", !Horizontal, 1);
  }
  inherited::Realign();
}
