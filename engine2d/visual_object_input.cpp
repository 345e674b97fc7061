// The input side of TpxVisualObject: hit tests, mouse, wheel, keys, focus, the context menu, and
// drag and drop.
#include "engine2d/control.h"
#include "engine2d/visual_object.h"
#include "engine2d/visual_object_internal.h"
#include "host/menus.h"

using visual_object_detail::InDesign;

// ---------------------------------------------------------------------------------------------
// Hit test.

bool TpxVisualObject::PointInObject(float X, float Y) {
  const TpxPoint P = AbsoluteToLocal(TpxPoint{X, Y});
  return P.X > 0 && P.X < FWidth && P.Y > 0 && P.Y < FHeight;
}

bool TpxVisualObject::CheckHitTest() {
  if (InDesign(FScene)) return !FLocked && !FDesignHide;
  return FHitTest;
}

namespace {

// Whether O and its subtree can be under the pointer: hidden objects only at design time; disabled
// controls and their subtrees are transparent to the mouse at run time.
bool TakesPointer(TpxVisualObject* O, bool Design) {
  if (!O->Visible() && !Design) return false;
  return Design || O->GetAbsoluteEnabled() || !O->Is<TpxControl>();
}

// The first answer of Find over O's children from the front, for the point (X, Y): the descent the
// object under a point and the drop target share.
template <class TFind>
TpxVisualObject* FromTheFront(TpxVisualObject* O, float X, float Y, bool Design, TFind Find) {
  if (Design && O->DesignHide()) return nullptr;
  for (TpxObject* Child : O->ChildrenBackwards()) {
    TpxVisualObject* C = Child->AsVisualObject();
    if (!C || (!C->Visible() && !Design)) continue;
    if (O->ClipChildren() && !O->PointInObject(X, Y)) continue;
    if (TpxVisualObject* Found = Find(C)) return Found;
  }
  return nullptr;
}

}  // namespace

TpxVisualObject* TpxVisualObject::ObjectByPoint(float X, float Y) {
  const bool Design = InDesign(FScene);
  if (!TakesPointer(this, Design)) return nullptr;
  if (TpxVisualObject* Found =
          FromTheFront(this, X, Y, Design, [&](TpxVisualObject* C) { return C->ObjectByPoint(X, Y); }))
    return Found;
  if (PointInObject(X, Y) && CheckHitTest()) return this;
  return nullptr;
}

TpxVisualObject* TpxVisualObject::FindDropTarget(const TpxPoint& Point, const TpxDragObject& Data) {
  const bool Design = InDesign(FScene);
  if (!TakesPointer(this, Design)) return nullptr;
  if (TpxVisualObject* Found = FromTheFront(this, Point.X, Point.Y, Design,
                                            [&](TpxVisualObject* C) { return C->FindDropTarget(Point, Data); }))
    return Found;
  bool Accept = false;
  // Asked even when the point lies outside: handlers may track the drag.
  DragOver(Data, Point, Accept);
  if (PointInObject(Point.X, Point.Y) && CheckHitTest() && Accept) return this;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Input.

void TpxVisualObject::StateChanged(const char* PropertyName) {
  StartTriggerAnimation(this, PropertyName);
  ApplyTriggerEffect(this, PropertyName);
}

void TpxVisualObject::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  if (FDragMode == pnDragAutomatic && FScene) {
    FScene->BeginAutoDrag(this);
    return;
  }
  const bool Double = Shift.Contains(ssDouble);
  if (Double && InDesign(FScene)) FScene->DesignDblClick(this);
  if (FCanFocused && !FIsFocused && FScene && FScene->GetFocused() != this) SetFocus();
  OnMouseDown(this, Button, Shift, X, Y);
  if (Button == mbRight) {
    if (!FScene) return;
    const TpxPoint A = LocalToAbsolute(TpxPoint{X, Y});
    const TPoint S = FScene->ClientToScreen(TPoint{Trunc(A.X), Trunc(A.Y)});
    ContextMenu(TpxPoint{static_cast<float>(S.X), static_cast<float>(S.Y)});
    return;
  }
  if (FAutoCapture && FScene) FScene->SetCaptured(this);
  if (Double) {
    // Stored first: the handler may free the object.
    FDoubleClicked = true;
    DblClick();
  } else if (Button == mbLeft) {
    FClickArmed = true;
  }
}

void TpxVisualObject::MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) {
  OnMouseMove(this, Shift, X, Y, MoveX, MoveY);
}

void TpxVisualObject::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  if (FScene && FScene->GetCaptured() == this) FScene->SetCaptured(nullptr);
  OnMouseUp(this, Button, Shift, X, Y);
  // A press that the host lost ends unclicked, and leaves no click armed for a later release.
  if (PressLost()) FClickArmed = false;
  const bool WasDouble = FDoubleClicked;
  // Cleared before the click: its handler may free the object.
  FDoubleClicked = false;
  if (FClickArmed && !WasDouble && PointInRect(TpxPoint{X, Y}, GetLocalRect())) {
    FClickArmed = false;
    Click();
  }
}

void TpxVisualObject::MouseWheel(TShiftState Shift, int32_t WheelDelta, bool& Handled) {
  if (!OnMouseWheel) return;
  const TpxPoint P = FScene ? FScene->GetMousePos() : TpxPoint{0, 0};
  OnMouseWheel(this, Shift, WheelDelta, P, Handled);
}

void TpxVisualObject::Click() { OnClick(this); }

void TpxVisualObject::DblClick() { OnDblClick(this); }

// Trigger animations and effects repaint what they change.
void TpxVisualObject::MouseEnter() {
  FIsMouseOver = true;
  StateChanged("IsMouseOver");
  OnMouseEnter(this);
}

void TpxVisualObject::MouseLeave() {
  FIsMouseOver = false;
  StateChanged("IsMouseOver");
  OnMouseLeave(this);
}

void TpxVisualObject::ContextMenu(const TpxPoint& P) {
  if (!FPopupMenu || Freeing()) return;
  FPopupMenu->SetPopupComponent(this);
  FPopupMenu->Popup(Round(P.X), Round(P.Y));
}

void TpxVisualObject::SetPopupMenu(TPopupMenu* Value) { FPopupMenu = Value; }

void TpxVisualObject::KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {
  constexpr uint16_t VK_APPS = 93;
  if (Key != VK_APPS) {
    OnKeyDown(Key, KeyChar, Shift);
    return;
  }
  const TpxPoint A = LocalToAbsolute(TpxPoint{FWidth / 2, FHeight / 2});
  TPoint S{Trunc(A.X), Trunc(A.Y)};
  // Every host maps its own client points, a 3D layer included.
  if (FScene) S = FScene->ClientToScreen(S);
  ContextMenu(TpxPoint{static_cast<float>(S.X), static_cast<float>(S.Y)});
}

void TpxVisualObject::KeyUp(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) { OnKeyUp(Key, KeyChar, Shift); }

void TpxVisualObject::SetFocus() {
  if (FCanFocused && FScene) FScene->SetFocused(this);
}

void TpxVisualObject::EnterFocus() {
  if (!FCanFocused) return;
  FIsFocused = true;
  RepaintObject(this);
  StateChanged("IsFocused");
}

void TpxVisualObject::KillFocus() {
  if (!FCanFocused) return;
  FIsFocused = false;
  RepaintObject(this);
  StateChanged("IsFocused");
}

void TpxVisualObject::DragEnter(const TpxDragObject& Data, const TpxPoint& Point) {
  FIsDragOver = true;
  RepaintObject(this);
  StateChanged("IsDragOver");
  OnDragEnter(this, Data, Point);
}

void TpxVisualObject::DragOver(const TpxDragObject& Data, const TpxPoint& Point, bool& Accept) {
  OnDragOver(this, Data, Point, Accept);
}

void TpxVisualObject::DragDrop(const TpxDragObject& Data, const TpxPoint& Point) {
  FIsDragOver = false;
  RepaintObject(this);
  StateChanged("IsDragOver");
  OnDragDrop(this, Data, Point);
}

void TpxVisualObject::DragLeave() {
  FIsDragOver = false;
  RepaintObject(this);
  StateChanged("IsDragOver");
  OnDragLeave(this);
}
