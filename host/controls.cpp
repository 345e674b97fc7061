/*
 * Implements controls and windowed controls: the parent/child tree, layout by alignment, native
 * window handles, mouse capture, drag and drop between controls, and the routing of window
 * messages. Two file-wide values are shared by every control: CaptureControl, which is the one
 * windowed control holding the mouse, and Drag, which is the drag in progress. Native messages
 * arrive through the WM methods, and each one runs its work through Deliver, which skips the work
 * once the control is freeing. The work then calls virtual methods that fire the On events. Mouse
 * moves and releases go to the running drag first (DragMouseMove, DragMouseUp) and reach MouseMove
 * and MouseUp only when no drag runs. Handles are created parent first down the tree and destroyed
 * children first.
 */
#include "host/controls.h"

#include <algorithm>

#include "host/delivery.h"
#include "host/eventloop.h"
#include "host/forms.h"
#include "host/menus.h"

namespace {
// Changes only through SetMouseCapture and WMCaptureLost, which also keep the native window's grab
// in step.
TWinControl* CaptureControl = nullptr;

// The running drag between controls: from BeginDrag to the next release.
struct TRunningDrag {
  TControl* Source = nullptr;
  TControl* Target = nullptr;  // the control the mouse is over, told dsDragEnter
  // The target's last answer from DragOver. It is reset whenever the target changes, and a drop
  // happens on release only while it is true.
  bool Accepted = false;
} Drag;

TControl* ControlAt(TWinControl* W, TPoint P) {
  // Children are scanned from last to first, so a later child wins where children overlap. P is in
  // W's client coordinates.
  for (int I = W->ControlCount() - 1; I >= 0; --I) {
    TControl* C = W->Controls(I);
    if (!C->Visible()) continue;
    const TRect B = C->BoundsRect();
    // The right and bottom edges lie outside the control.
    if (P.X < B.Left || P.Y < B.Top || P.X >= B.Right || P.Y >= B.Bottom) continue;
    // A windowed child is searched with the point shifted by its Left and Top. For example,
    // P=(50,30) over a child at (40,20) continues inside it with (10,10).
    if (auto* CW = As<TWinControl>(C)) return ControlAt(CW, TPoint{P.X - B.Left, P.Y - B.Top});
    return C;
  }
  // W itself is the result when no visible child contains the point.
  return W;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// TControl

void TControl::Publish(TPublisher<TControl>& c) {
  c.Int("Left", &TControl::Left, &TControl::SetLeft).Default(0);
  c.Int("Top", &TControl::Top, &TControl::SetTop).Default(0);
  c.Int("Width", &TControl::Width, &TControl::SetWidth).NoDefault();
  c.Int("Height", &TControl::Height, &TControl::SetHeight).NoDefault();
  c.Enum("Align", &TControl::Align, &TControl::SetAlign).Default(alNone);
  c.Bool("Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
  c.Bool("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true);
  c.Int("Cursor", &TControl::Cursor, &TControl::SetCursor).Default(0);
  c.String("Hint", &TControl::Hint, &TControl::SetHint);
  c.Bool("ShowHint", &TControl::ShowHint, &TControl::SetShowHint).Default(false);
  c.Event("OnDragOver", &TControl::OnDragOver);
  c.Event("OnDragDrop", &TControl::OnDragDrop);
  c.Event("OnEndDrag", &TControl::OnEndDrag);
}

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() = default;

void TControl::BeforeDestruction() {
  // A drag that involves this control is ended before it goes, so Drag keeps no pointer to it.
  if (Drag.Source == this || Drag.Target == this) CancelDrag();
  SetParent(nullptr);
  inherited::BeforeDestruction();
}

void TControl::SetParent(TWinControl* Value) {
  if (Value == FParent) return;
  if (Value == this) throw EInvalidOperation("A control cannot be its own parent");
  // The control leaves the old parent before joining the new one.
  if (FParent) FParent->RemoveControl(this);
  if (Value) Value->InsertControl(this);
}

TCustomForm* TControl::ParentForm() const {
  const TControl* C = this;
  while (C) {
    // The search starts at this control, so a form returns itself.
    if (auto* F = As<TCustomForm>(const_cast<TControl*>(C))) return F;
    C = C->FParent;
  }
  return nullptr;
}

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  // Unchanged bounds send no events. Negative sizes are clamped to 0.
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = std::max(AWidth, 0);
  FHeight = std::max(AHeight, 0);
  BoundsChanged();
  // Only aligned controls make the parent lay out again; the FRealigning flag stops the recursion
  // when that layout calls SetBounds back.
  if (FParent && FAlign != alNone) FParent->Realign();
}

void TControl::SetAlign(TAlign Value) {
  if (Value == FAlign) return;
  FAlign = Value;
  if (FParent) FParent->Realign();
}

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  VisibleChanged();
  // The parent lays out again because Realign skips hidden controls.
  if (FParent) FParent->Realign();
}

void TControl::VisibleChanged() { ShowingChanged(); }

bool TControl::Showing() const {
  for (const TControl* C = this; C; C = C->FParent) {
    if (!C->FVisible) return false;
    // Showing needs every control up to a form to be visible. A chain that ends without reaching a
    // form reads false.
    if (C->Is<TCustomForm>()) return true;
  }
  return false;
}

void TControl::SetCursor(TCursor Value) {
  if (Value == FCursor) return;
  FCursor = Value;
  CursorChanged();
}

TPoint TControl::ClientToScreen(TPoint P) const {
  // Offsets add up the parent chain; the TWinControl override uses the native window when there is
  // one.
  if (FParent) return FParent->ClientToScreen(TPoint{P.X + FLeft, P.Y + FTop});
  return TPoint{P.X + FLeft, P.Y + FTop};
}

TPoint TControl::ScreenToClient(TPoint P) const {
  const TPoint O = ClientToScreen(TPoint{0, 0});
  return TPoint{P.X - O.X, P.Y - O.Y};
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* Value) {
  // A parent that is not a windowed control is ignored.
  if (auto* W = As<TWinControl>(Value)) SetParent(W);
}

void TControl::BeginDrag(bool Immediate) {
  (void)Immediate;  // drags start at once: there is no threshold to wait for
  // Starting a drag ends any running one, and the old source hears DoEndDrag.
  if (Drag.Source) CancelDrag();
  // The target stays nil until the first move reports a control under the mouse.
  Drag = TRunningDrag{this, nullptr, false};
  // The capture goes to the nearest control with a shown window, so that the drag sees every move.
  for (TControl* C = this; C; C = C->FParent)
    if (auto* W = As<TWinControl>(C); W && W->Showing()) {
      W->SetMouseCapture(true);
      break;
    }
}

bool TControl::Dragging() const { return Drag.Source == this; }

void TControl::DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) {
  // Accept starts false, so a drag over a control without a handler is refused.
  Accept = false;
  OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, int32_t X, int32_t Y) { OnDragDrop(this, Source, X, Y); }

void TControl::DoEndDrag(TObject* Target, int32_t X, int32_t Y) { OnEndDrag(this, Target, X, Y); }

void CancelDrag() {
  // Drag is copied and cleared before any handler runs, so a handler that re-enters or starts a
  // new drag finds none running.
  TRunningDrag D = Drag;
  Drag = TRunningDrag{};
  if (CaptureControl) CaptureControl->SetMouseCapture(false);
  if (D.Target && D.Target != D.Source) {
    bool Accept = false;
    D.Target->DragOver(D.Source, 0, 0, dsDragLeave, Accept);
  }
  // The source hears DoEndDrag with a nil target, meaning nothing was dropped, unless it is being
  // destroyed.
  if (D.Source && !D.Source->IsDestroying()) D.Source->DoEndDrag(nullptr, 0, 0);
}

TWinControl* GetCaptureControl() { return CaptureControl; }

TControl* FindControlAtPos(TPoint ScreenPos) {
  // Forms are tried in the order Screen lists them, and the first whose client area contains the
  // point wins.
  for (int I = 0; I < Screen->FormCount(); ++I) {
    TCustomForm* F = Screen->Forms(I);
    if (!F->Visible() || !F->HandleAllocated()) continue;
    const TPoint P = F->ScreenToClient(ScreenPos);
    if (P.X < 0 || P.Y < 0 || P.X >= F->ClientWidth() || P.Y >= F->ClientHeight()) continue;
    return ControlAt(F, P);
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// TWinControl

void TWinControl::Publish(TPublisher<TWinControl>& c) {
  c.Bool("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(false);
  c.Event("OnMouseDown", &TWinControl::OnMouseDown);
  c.Event("OnMouseMove", &TWinControl::OnMouseMove);
  c.Event("OnMouseUp", &TWinControl::OnMouseUp);
  c.Event("OnMouseWheel", &TWinControl::OnMouseWheel);
  c.Event("OnKeyDown", &TWinControl::OnKeyDown);
  c.Event("OnKeyUp", &TWinControl::OnKeyUp);
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() = default;

void TWinControl::BeforeDestruction() {
  // Marking csDestroying first makes each RemoveControl below skip Realign.
  Destroying();
  if (CaptureControl == this) SetMouseCapture(false);
  // Children go first, newest first, while this control is still whole: they unlink from it.
  while (!FControls.empty()) {
    TControl* C = FControls.back();
    RemoveControl(C);
    // RemoveControl has already destroyed the child's handle and cleared its parent before the
    // child is freed.
    Free(C);
  }
  DestroyHandle();
  // Messages still posted for this control are dropped, so none reaches it after it goes.
  if (TEventLoopBackend* Loop = GetEventLoopBackend()) Loop->RemovePostedFor(this);
  inherited::BeforeDestruction();
}

void TWinControl::InsertControl(TControl* AControl) {
  if (AControl->FParent) AControl->FParent->RemoveControl(AControl);
  FControls.push_back(AControl);
  AControl->FParent = this;
  // When this control already has a window, a windowed child gets its own window at once.
  if (auto* W = As<TWinControl>(AControl); W && HandleAllocated()) W->HandleNeeded();
  if (AControl->FAlign != alNone) Realign();
}

void TWinControl::RemoveControl(TControl* AControl) {
  auto It = std::find(FControls.begin(), FControls.end(), AControl);
  if (It == FControls.end()) return;
  if (auto* W = As<TWinControl>(AControl)) {
    // Capture is released while the child still has its window, so the native grab is released
    // too.
    if (CaptureControl == W) W->SetMouseCapture(false);
    W->DestroyHandle();
  }
  FControls.erase(It);
  AControl->FParent = nullptr;
  if (!IsDestroying()) Realign();
}

// FRealigning stops re-entry, because an aligned child's SetBounds calls this method back.
void TWinControl::Realign() {
  if (FRealigning || IsDestroying()) return;
  FRealigning = true;
  // R shrinks as each strip takes its share. With a 200x100 client, a top strip of height 20 and a
  // left strip of width 50, the top strip gets (0,0,200,20), the left strip gets (0,20,50,80) and
  // a client control gets (50,20,150,80).
  TRect R = ClientRect();
  // The familiar order: top and bottom strips first, then left and right, then the client.
  for (TAlign Pass : {alTop, alBottom, alLeft, alRight, alClient})
    for (TControl* C : FControls) {
      if (C->FAlign != Pass || !C->FVisible) continue;
      switch (Pass) {
        case alTop:
          C->SetBounds(R.Left, R.Top, R.Width(), C->FHeight);
          R.Top += C->FHeight;
          break;
        case alBottom:
          C->SetBounds(R.Left, R.Bottom - C->FHeight, R.Width(), C->FHeight);
          R.Bottom -= C->FHeight;
          break;
        case alLeft:
          C->SetBounds(R.Left, R.Top, C->FWidth, R.Height());
          R.Left += C->FWidth;
          break;
        case alRight:
          C->SetBounds(R.Right - C->FWidth, R.Top, C->FWidth, R.Height());
          R.Right -= C->FWidth;
          break;
        default:
          // Every client-aligned control gets the same rectangle that remains, clamped at 0 where
          // strips overlap.
          C->SetBounds(R.Left, R.Top, std::max(R.Width(), 0), std::max(R.Height(), 0));
          break;
      }
    }
  FRealigning = false;
}

TNativeWindow* TWinControl::Handle() {
  // The window is created on demand; this throws for a non-form control that has no parent.
  HandleNeeded();
  return FHandle.get();
}

TWindowParams TWinControl::CreateParams() {
  TWindowParams P;
  P.Kind = wkChild;
  P.Bounds = BoundsRect();
  return P;
}

void TWinControl::HandleNeeded() {
  if (FHandle) return;
  const bool IsForm = Is<TCustomForm>();
  if (!IsForm) {
    if (!FParent) throw EInvalidOperation("Control '" + Name() + "' has no parent window");
    // The parent's HandleNeeded may create the whole tree below it, including this control's
    // window, which is why the check is repeated.
    FParent->HandleNeeded();
    if (FHandle) return;  // the parent made it with its children
  }
  CreateHandleTree();
}

void TWinControl::CreateHandleTree() {
  FHandle.reset(WidgetSet().CreateNativeWindow(this, FParent ? FParent->FHandle.get() : nullptr, CreateParams()));
  if (FCursor != crDefault) FHandle->SetCursor(FCursor);
  if (FAcceptFiles) FHandle->SetAcceptFiles(true);
  try {
    CreateWnd();
  } catch (...) {
    FHandle.reset();  // the handle reads nil before the window goes
    throw;
  }
  for (TControl* C : FControls)
    if (auto* W = As<TWinControl>(C); W && !W->FHandle) W->CreateHandleTree();
  // A form's visibility is not set here; the window of any other control mirrors FVisible.
  if (!Is<TCustomForm>()) FHandle->SetVisible(FVisible);
}

void TWinControl::DestroyHandle() { DestroyHandleTree(); }

void TWinControl::DestroyHandleTree() {
  if (!FHandle) return;
  // Children lose their windows first, then this control's DestroyWnd runs.
  for (TControl* C : FControls)
    if (auto* W = As<TWinControl>(C)) W->DestroyHandleTree();
  DestroyWnd();
  FHandle.reset();  // the handle reads nil before the window goes
}

void TWinControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  const bool Sized = AWidth != FWidth || AHeight != FHeight;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = std::max(AWidth, 0);
  FHeight = std::max(AHeight, 0);
  // The native window follows the new bounds, and this control's own children are laid out again
  // only when its size changed.
  if (FHandle) FHandle->SetBounds(BoundsRect());
  if (Sized) Realign();
  BoundsChanged();
  if (FParent && FAlign != alNone) FParent->Realign();
}

void TWinControl::WMBoundsChanged(const TRect& R) {
  Deliver([&] { BoundsChangedByWindow(R); });
}

void TWinControl::WMClose() {
  Deliver([&] { CloseRequested(); });
}

void TWinControl::WMNativeWindowGone() {
  Deliver([&] { NativeWindowGone(); });
}

void TWinControl::NativeWindowGone() {
  // Inside is true when C is this control or any control below it in the parent chain.
  auto Inside = [this](const TControl* C) {
    for (; C; C = C->Parent())
      if (C == this) return true;
    return false;
  };
  // No release comes from a window that is gone.
  if (Inside(Drag.Source) || Inside(Drag.Target)) CancelDrag();
  if (Inside(CaptureControl)) CaptureControl->SetMouseCapture(false);
  DestroyHandle();
}

void TWinControl::WMDeactivate() {
  Deliver([&] { Deactivated(); });
}

void TWinControl::BoundsChangedByWindow(const TRect& R) {
  // The echo of bounds this control already holds is ignored. Nothing is pushed to the window
  // here, because the window reported these bounds itself.
  if (R == BoundsRect()) return;
  const bool Sized = R.Width() != FWidth || R.Height() != FHeight;
  FLeft = R.Left;
  FTop = R.Top;
  FWidth = R.Width();
  FHeight = R.Height();
  if (Sized) Realign();
  BoundsChanged();
}

TPoint TWinControl::ClientToScreen(TPoint P) const {
  if (FHandle) return FHandle->ClientToScreen(P);
  // A form that has no window treats Left and Top as its position on the screen.
  if (Is<TCustomForm>()) return TPoint{P.X + FLeft, P.Y + FTop};
  return TControl::ClientToScreen(P);
}

void TWinControl::Invalidate() {
  if (FHandle) FHandle->Invalidate(nullptr);
}

void TWinControl::InvalidateRect(const TRect& R) {
  if (FHandle) FHandle->Invalidate(&R);
}

void TWinControl::Update() {
  if (FHandle) FHandle->Update();
}

void TWinControl::SetFocus() { Handle()->SetFocus(); }

bool TWinControl::Focused() const { return FHandle && FHandle->Focused(); }

bool TWinControl::MouseCapture() const { return CaptureControl == this; }

void TWinControl::SetMouseCapture(bool Value) {
  // Setting the state the control already has does nothing.
  if (Value == (CaptureControl == this)) return;
  if (Value) {
    TWinControl* Old = CaptureControl;
    CaptureControl = this;
    if (Old) {
      if (Old->FHandle) Old->FHandle->SetCapture(false);
      // The previous holder lets go of its grab and hears WMCaptureLost. Since CaptureControl
      // already names this control, that handler leaves CaptureControl unchanged.
      Old->WMCaptureLost();
    }
    if (FHandle) FHandle->SetCapture(true);
  } else {
    CaptureControl = nullptr;
    if (FHandle) FHandle->SetCapture(false);
  }
}

void TWinControl::SetAcceptFiles(bool Value) {
  FAcceptFiles = Value;
  if (FHandle) FHandle->SetAcceptFiles(Value);
}

void TWinControl::VisibleChanged() {
  // Forms are left out, as in CreateHandleTree.
  if (FHandle && !Is<TCustomForm>()) FHandle->SetVisible(FVisible);
  TControl::VisibleChanged();
}

void TWinControl::CursorChanged() {
  if (FHandle) FHandle->SetCursor(FCursor);
}

void TWinControl::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
  // Only direct children owned by Root are reported.
  for (TControl* C : FControls)
    if (C->Owner() == Root) Proc(C);
}

bool TWinControl::Deliver(const std::function<void()>& Work) {
  // Once the free of this control has begun, the work is skipped and false is returned.
  if (Freeing()) return false;
  TDelivery D;
  return Dispatch(
      [&] {
        Work();
        return true;
      },
      false);
}

void TWinControl::WMPaint(IPaintTarget& Target, std::span<const TRect> Rects) {
  Deliver([&] { Paint(Target, Rects); });
}

bool TWinControl::DragMouseMove(int32_t X, int32_t Y) {
  if (!Drag.Source) return false;
  // X and Y are in this control's client coordinates; S is the screen point that is used to find
  // the target.
  const TPoint S = ClientToScreen(TPoint{X, Y});
  TControl* Target = FindControlAtPos(S);
  // The source is never its own target.
  if (Target == Drag.Source) Target = nullptr;
  // When the target changes, the old target hears dsDragLeave and the new one hears dsDragEnter
  // with Accepted reset. When the target is the same, dsDragMove updates Accepted.
  if (Target != Drag.Target) {
    if (Drag.Target) {
      bool Ignored = false;
      const TPoint P = Drag.Target->ScreenToClient(S);
      Drag.Target->DragOver(Drag.Source, P.X, P.Y, dsDragLeave, Ignored);
    }
    Drag.Target = Target;
    Drag.Accepted = false;
    if (Target) {
      const TPoint P = Target->ScreenToClient(S);
      Target->DragOver(Drag.Source, P.X, P.Y, dsDragEnter, Drag.Accepted);
    }
  } else if (Target) {
    const TPoint P = Target->ScreenToClient(S);
    Target->DragOver(Drag.Source, P.X, P.Y, dsDragMove, Drag.Accepted);
  }
  return true;
}

bool TWinControl::DragMouseUp(int32_t X, int32_t Y) {
  if (!Drag.Source) return false;
  // A final move makes the target match the point of release.
  DragMouseMove(X, Y);
  // The drag is cleared before any handler runs, as in CancelDrag.
  TRunningDrag D = Drag;
  Drag = TRunningDrag{};
  if (CaptureControl) CaptureControl->SetMouseCapture(false);
  const TPoint S = ClientToScreen(TPoint{X, Y});
  TControl* Dropped = nullptr;
  if (D.Target && D.Accepted) {
    const TPoint P = D.Target->ScreenToClient(S);
    Dropped = D.Target;
    D.Target->DragDrop(D.Source, P.X, P.Y);
  }
  const TPoint P = D.Source->ScreenToClient(S);
  D.Source->DoEndDrag(Dropped, P.X, P.Y);
  return true;
}

void TWinControl::WMMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const unsigned Loops = NestedLoopsBegun();
  Deliver([&] {
    // Presses made while a drag is running are not passed on.
    if (!Drag.Source) MouseDown(Button, Shift, X, Y);
  });
  // A modal window that the press showed (a message from a focus change) took the release: a capture the
  // press took after it would hold the mouse with no button held, and a drag it began would go on.
  if (NestedLoopsBegun() != Loops && CaptureControl && !WidgetSet().MouseButtonHeld()) CaptureControl->WMCaptureLost();
}

void TWinControl::WMMouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  Deliver([&] {
    // A move goes to MouseMove only when no drag consumed it.
    if (!DragMouseMove(X, Y)) MouseMove(Shift, X, Y);
  });
}

void TWinControl::WMMouseLeave() {
  Deliver([&] { MouseLeave(); });
}

void TWinControl::WMMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  Deliver([&] {
    if (!DragMouseUp(X, Y)) MouseUp(Button, Shift, X, Y);
  });
}

void TWinControl::WMMouseWheel(TShiftState Shift, int32_t Delta, int32_t X, int32_t Y) {
  Deliver([&] { DoMouseWheel(Shift, Delta, TPoint{X, Y}); });
}

bool TWinControl::WMKeyDown(uint16_t Key, TShiftState Shift) {
  DeliverAnswer<TRefuseKey>(
      [&] {
        if (TCustomForm* F = ParentForm(); F && F->Menu()) {
          TShortCut SC = Key;
          if (Shift.Contains(ssShift)) SC |= scShift;
          if (Shift.Contains(ssCtrl)) SC |= scCtrl;
          if (Shift.Contains(ssAlt)) SC |= scAlt;
          // A key with no modifiers gives SC equal to Key and is never matched against the menu.
          // For example, Ctrl+S gives Key|scCtrl and is looked up.
          if (Key != 0 && SC != Key) {
            if (TMenuItem* Item = F->Menu()->FindItem(SC)) {
              // Zeroing Key marks the key as handled, and KeyDown is skipped.
              Key = 0;
              Item->Click();
              return;
            }
          }
        }
        KeyDown(Key, Shift);
      },
      Key);
  // The result is also true when a KeyDown handler set Key to 0.
  return Key == 0;
}

void TWinControl::WMKeyUp(uint16_t Key, TShiftState Shift) {
  Deliver([&] { KeyUp(Key, Shift); });
}

void TWinControl::WMChar(char32_t Char) {
  Deliver([&] { KeyPress(Char); });
}

void TWinControl::WMSetFocus() {
  Deliver([&] { DoEnter(); });
}

void TWinControl::WMKillFocus() {
  Deliver([&] { DoExit(); });
}

void TWinControl::WMCaptureLost() {
  Deliver([&] {
    // The capture is cleared only if this control still holds it, so a handover made by
    // SetMouseCapture stays in place.
    if (CaptureControl == this) CaptureControl = nullptr;
    // The window lets go too: a grab it kept would take every press of the program's windows.
    if (FHandle) FHandle->SetCapture(false);
    // A drag needs the capture, so losing the capture ends the drag.
    if (Drag.Source) CancelDrag();
    CaptureLost();
  });
}

void TWinControl::WMDropFiles(const std::vector<std::string>& Files) {
  Deliver([&] { DropFiles(Files); });
}

bool TWinControl::HintAt(TPoint P, std::string& Text, TRect& Area) {
  (void)P;
  Text = FHint;
  Area = ClientRect();
  // The hint covers the whole client area and is shown only with ShowHint set and non-empty text.
  return FShowHint && !FHint.empty();
}

void TWinControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  OnMouseDown(this, Button, Shift, X, Y);
}

void TWinControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) { OnMouseMove(this, Shift, X, Y); }

void TWinControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  OnMouseUp(this, Button, Shift, X, Y);
}

bool TWinControl::DoMouseWheel(TShiftState Shift, int32_t Delta, TPoint MousePos) {
  bool Handled = false;
  OnMouseWheel(this, Shift, Delta, MousePos, Handled);
  return Handled;
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift) { OnKeyDown(this, Key, Shift); }

void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift) { OnKeyUp(this, Key, Shift); }

void TWinControl::DropFiles(const std::vector<std::string>& Files) { OnDropFiles(this, Files); }

void TWinControl::WMExternalDragOver(int32_t X, int32_t Y, const TExternalDragData& Data, bool& Accept) {
  // Accept is set false first, so it stays false when the delivery does not run.
  Accept = false;
  DeliverAnswer<TRefuseDrop>([&] { ExternalDragOver(X, Y, Data, Accept); }, Accept);
}

void TWinControl::WMExternalDragLeave() {
  Deliver([&] { ExternalDragLeave(); });
}

void TWinControl::WMExternalDrop(int32_t X, int32_t Y, const TExternalDragData& Data) {
  Deliver([&] { ExternalDrop(X, Y, Data); });
}

void TWinControl::ExternalDragOver(int32_t X, int32_t Y, const TExternalDragData& Data, bool& Accept) {
  (void)X;
  (void)Y;
  // By default only drags that carry files are accepted.
  Accept = !Data.Files.empty();
}

void TWinControl::ExternalDrop(int32_t X, int32_t Y, const TExternalDragData& Data) {
  (void)X;
  (void)Y;
  // A drop of files reaches DropFiles and OnDropFiles; a drop that carries no files does nothing.
  if (!Data.Files.empty()) DropFiles(Data.Files);
}
