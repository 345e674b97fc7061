// The input side of TolVisualObject: mouse, wheel, keys, focus, capture, drag and drop, hit tests by
// pick rays, state triggers, and the physics-body hooks.
#include <cmath>

#include "host/menus.h"
#include "host/sysutils.h"
#include "scene3d/canvas3d.h"
#include "scene3d/physics3d.h"
#include "scene3d/visual_object3d.h"

// Forwards the property name to StartTriggerAnimation together with this object. Every caller
// below sets its flag first, so the animation sees the new value.
void TolVisualObject::TriggerChanged(const char* PropertyName) { StartTriggerAnimation(this, PropertyName); }

// ---------------------------------------------------------------------------------------------
// Hit tests

bool TolVisualObject::IsHitTestable() const {
  // At design time the HitTest property is ignored: only locked or design-hidden objects are
  // skipped.
  if (Designing()) return !FLocked && !FDesignHide;
  return FHitTest;
}

// Depth-first search for the nearest hit-testable object under (X, Y) among this object and its
// descendants. Distance is shared by the whole recursion: it comes in as the farthest distance
// allowed and goes out as the nearest distance found so far.
template <class TAccept>
TolVisualObject* TolVisualObject::FindByRay(TolProjection P, float& Distance, float X, float Y,
                                            const TAccept& Accept) {
  const bool Design = Designing();
  if (!FVisible && !Design) return nullptr;
  TolVisualObject* Result = nullptr;
  // Last child first: with equal distances the one drawn in front wins.
  for (TolObject* O : ChildrenBackwards()) {
    TolVisualObject* C = O->AsVisualObject();
    if (!C || (!C->FVisible && !Design) || (Design && (C->FLocked || FDesignHide))) continue;
    // Each child call can only return a hit strictly nearer than the current Distance, so
    // overwriting Result always keeps the nearest one.
    if (TolVisualObject* R = C->FindByRay(P, Distance, X, Y, Accept)) Result = R;
  }
  // A hit child hides its parent, whatever lies nearer.
  if (Result) return Result;
  TolCanvas* Canvas = GetCanvas();
  if (!Canvas) return nullptr;
  TolVector Origin, Direction;
  // The pick ray comes out in absolute coordinates. It is built for this object's own projection,
  // not for the projection P being searched.
  Canvas->Pick(FProjection == olProjectionScreen, X, Y, Origin, Direction);
  if (!IsHitTestable()) return nullptr;
  TolVector Hit;
  // The ray is moved into local space. The direction is normalized again because the local
  // transform may scale it.
  if (!RayCastIntersect(AbsoluteToLocalVector(Origin), VectorNormalize3D(AbsoluteToLocalVector(Direction)), Hit))
    return nullptr;
  // The projection filter runs only after the intersection test, so objects of the other
  // projection are still intersected but never returned.
  if (FProjection != P) return nullptr;
  float D;
  // Screen objects are measured from the pick origin. Camera objects are measured from the
  // camera's absolute position, and a canvas without a camera yields no hit.
  if (P == olProjectionScreen) {
    D = VectorLength3D(VectorSubtract3D(Hit, Origin));
  } else {
    TolVisualObject* Camera = Canvas->Camera();
    if (!Camera) return nullptr;
    D = VectorLength3D(VectorSubtract3D(Hit, Camera->GetAbsolutePosition()));
  }
  // The test is strict and also rejects NaN. With Distance 10 and D 10, the object loses.
  if (!(D < Distance)) return nullptr;
  Distance = D;
  // Distance is narrowed before Accept runs. A nearer object that refuses therefore still hides
  // every farther one.
  return Accept(this) ? this : nullptr;
}

// Plain picking: every hit-testable object is accepted.
TolVisualObject* TolVisualObject::ObjectByPoint(TolProjection P, float& Distance, float X, float Y) {
  return FindByRay(P, Distance, X, Y, [](TolVisualObject*) { return true; });
}

TolVisualObject* TolVisualObject::ObjectByDragPoint(const TolPoint& Point, TolProjection P, float& Distance,
                                                    const TolDragObject& Data) {
  // A candidate is accepted only if its DragOver sets Accept. DragOver receives the point in that
  // candidate's local coordinates, and it runs for each nearer candidate found during the search.
  return FindByRay(P, Distance, Point.X, Point.Y, [&](TolVisualObject* O) {
    bool Accept = false;
    O->DragOver(Data, O->AbsoluteToLocal(Point), Accept);
    return Accept;
  });
}

// ---------------------------------------------------------------------------------------------
// Mouse

void TolVisualObject::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
                                const TolVector& RayDir) {
  // In automatic drag mode the press belongs to the scene's drag. Focus, handlers, capture and
  // click state are all skipped.
  if (FDragMode == olDragAutomatic && Scene()) {
    Scene()->BeginObjectDrag(this);
    return;
  }
  // Focus is taken before OnMouseDown runs, so the handler already sees the object focused.
  if (FCanFocused && !FIsFocused && Scene() && Scene()->Focused() != this) SetFocus();
  OnMouseDown(this, Button, Shift, X, Y, RayPos, RayDir);
  // A right press opens the popup menu and returns before capture and before FPressed. The right
  // button therefore never produces a Click.
  if (Button == mbRight) {
    // The local point (X, Y, 0) is made absolute and rounded, then turned into screen coordinates
    // when a scene is present.
    const TolPoint A = LocalToAbsolute(MakePoint3D(X, Y, 0));
    TPoint S{Round(A.X), Round(A.Y)};
    if (Scene()) S = Scene()->ClientToScreen(S);
    ContextMenu(TpxPoint{static_cast<float>(S.X), static_cast<float>(S.Y)});
    return;
  }
  if (FAutoCapture) Capture();
  if (Shift.Contains(ssDouble)) {
    // Set before the handler runs: it may free the object.
    FDoubleClicked = true;
    DblClick();
  } else if (Button == mbLeft) {
    // Only a single left press arms a click; MouseUp completes it.
    FPressed = true;
  }
}

void TolVisualObject::MouseMove(TShiftState Shift, float X, float Y, float Dx, float Dy, const TolVector& RayPos,
                                const TolVector& RayDir) {
  (void)Dx;
  (void)Dy;
  OnMouseMove(this, Shift, X, Y, RayPos, RayDir);
}

void TolVisualObject::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
                              const TolVector& RayDir) {
  // Capture is released first, whichever object holds it.
  if (FAutoCapture) ReleaseCapture();
  // A press that the scene lost ends unclicked, and leaves no click armed for a later release.
  if (PressLost()) FPressed = false;
  // A click needs an armed press, no double click in this press, and the pointer still over the
  // object.
  if (FPressed && !FDoubleClicked && FIsMouseOver) {
    FPressed = false;
    Click();
  }
  OnMouseUp(this, Button, Shift, X, Y, RayPos, RayDir);
  // Cleared after the handler, so the release that ends a double click never fires Click.
  FDoubleClicked = false;
}

void TolVisualObject::MouseWheel(TShiftState Shift, int32_t WheelDelta, bool& Handled) {
  // Without a handler, Handled is left as the caller set it.
  if (!OnMouseWheel) return;
  // The wheel position comes from the scene, or is the zero point when there is no scene.
  const TolPoint P = Scene() ? Scene()->MousePos() : TolPoint{};
  OnMouseWheel(this, Shift, WheelDelta, P, Handled);
}

void TolVisualObject::Click() { OnClick(this); }

void TolVisualObject::DblClick() { OnDblClick(this); }

void TolVisualObject::ContextMenu(const TpxPoint& ScreenPoint) {
  // Nothing happens without a menu or while the object is being freed.
  if (!FPopupMenu || Freeing()) return;
  // The menu is told which object opened it before it pops up at the rounded screen point.
  FPopupMenu->SetPopupComponent(this);
  FPopupMenu->Popup(Round(ScreenPoint.X), Round(ScreenPoint.Y));
}

void TolVisualObject::Capture() {
  // The scene holds a single captured object. ReleaseCapture sets it to null even if another
  // object captured.
  if (Scene()) Scene()->SetCaptured(this);
}

void TolVisualObject::ReleaseCapture() {
  if (Scene()) Scene()->SetCaptured(nullptr);
}

void TolVisualObject::MouseEnter() {
  // The flag is set before the trigger and the repaint, so both see the new state.
  FIsMouseOver = true;
  TriggerChanged("IsMouseOver");
  Repaint();
}

void TolVisualObject::MouseLeave() {
  FIsMouseOver = false;
  TriggerChanged("IsMouseOver");
  Repaint();
}

// ---------------------------------------------------------------------------------------------
// Focus and keys

void TolVisualObject::SetFocus() {
  // The same guard as in MouseDown: requests to an object that cannot focus, or already has focus,
  // are dropped.
  if (FCanFocused && !FIsFocused && Scene() && Scene()->Focused() != this) Scene()->SetFocused(this);
}

void TolVisualObject::EnterFocus() {
  FIsFocused = true;
  Repaint();
  TriggerChanged("IsFocused");
}

void TolVisualObject::KillFocus() {
  FIsFocused = false;
  Repaint();
  TriggerChanged("IsFocused");
}

void TolVisualObject::KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) { OnKeyDown(Key, KeyChar, Shift); }

void TolVisualObject::KeyUp(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) { OnKeyUp(Key, KeyChar, Shift); }

bool TolVisualObject::GetHintInfo(TolHintInfo& HintInfo) {
  (void)HintInfo;
  // The base object supplies no hint information.
  return false;
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

void TolVisualObject::DragEnter(const TolDragObject& Data, const TolPoint& Point) {
  // The IsDragOver flag drives the highlight cube drawn in RenderChildren.
  FIsDragOver = true;
  Repaint();
  TriggerChanged("IsDragOver");
  OnDragEnter(this, Data, Point);
}

void TolVisualObject::DragOver(const TolDragObject& Data, const TolPoint& Point, bool& Accept) {
  OnDragOver(this, Data, Point, Accept);
}

void TolVisualObject::DragDrop(const TolDragObject& Data, const TolPoint& Point) {
  // A drop clears the drag-over state exactly as DragLeave does, then reports the drop.
  FIsDragOver = false;
  Repaint();
  TriggerChanged("IsDragOver");
  OnDragDrop(this, Data, Point);
}

void TolVisualObject::DragLeave() {
  FIsDragOver = false;
  Repaint();
  TriggerChanged("IsDragOver");
  OnDragLeave(this);
}

// ---------------------------------------------------------------------------------------------
// Physics bodies. Every body belongs to the physics object of the object's scene, which the scene
// makes with the first body and frees with itself.

void TolVisualObject::CreateShapedBody(TolBodyMaker Make, bool HonourInvisible) {
  // Without a scene no physics object is made and no body is created.
  IolScene* S = Scene();
  if (!S) return;
  // The scene's physics object is made on the first call, even for an object that gets no body.
  // This is skipped when HonourInvisible is set and the scene is invisible at run time.
  if (!S->Physics() && !(HonourInvisible && S->InvisibleAtRuntime())) S->CreatePhysics();
  // Only colliders or dynamic objects get a body.
  if (!FCollider && !FDynamic) return;
  if (!S->Physics() || (HonourInvisible && S->InvisibleAtRuntime())) return;
  // A second body would leave the first one behind, still naming this object.
  if (FBody) return;
  // Make picks the shape through a TolPhysics member pointer. The size is width, height and depth,
  // with W set to 1.
  FBody = (S->Physics()->*Make)(this, TolVector{FWidth, FHeight, FDepth, 1});
}

// A box body; in a scene invisible at run time no body is made.
void TolVisualObject::CreateBody() { CreateShapedBody(&TolPhysics::CreateBox, true); }

void TolVisualObject::DestroyBody() {
  // Given back whenever the scene has a physics object: a shaped body is made in a scene that is
  // invisible at run time too, and a body left behind would still name this object.
  if (FBody && Scene() && Scene()->Physics()) Scene()->Physics()->DestroyBody(FBody);
  // Reset even when there was no physics object to hand the body back to.
  FBody = 0;
}

void TolVisualObject::LeavingScene() {
  if (FBody) DestroyBody();
}

// Bodies are built pre-order: this object first, then each visual child's subtree.
void TolVisualObject::BuildBodies() {
  CreateBody();
  for (TolVisualObject* C : VisualChildren()) C->BuildBodies();
}

void TolVisualObject::RebuildBody() {
  // The guard skips rebuilding at design time or in a scene invisible at run time. Destroying
  // first matters, because CreateShapedBody returns early while FBody is set.
  if (!Scene() || Scene()->DesignTime() || Scene()->InvisibleAtRuntime()) return;
  DestroyBody();
  CreateBody();
}

void TolVisualObject::SetCollider(bool Value) {
  // Unchanged values cause no rebuild.
  if (FCollider == Value) return;
  FCollider = Value;
  RebuildBody();
}

void TolVisualObject::SetDynamic(bool Value) {
  if (FDynamic == Value) return;
  FDynamic = Value;
  RebuildBody();
}

void TolVisualObject::DoCollision(TolVisualObject* CollisionObject, const TolVector& Point, const TolVector& Normal) {
  OnCollision(this, CollisionObject, Point, Normal);
}

TolPhysics* TolVisualObject::BodyPhysics() const {
  // Null when this object has no body or no scene.
  return FBody && Scene() ? Scene()->Physics() : nullptr;
}

void TolVisualObject::ReadBackBody(TolPhysics* P) {
  TolMatrix M;
  // The body hands back its absolute matrix. Multiplying it by the parent's inverse absolute
  // matrix yields the local matrix in this row-vector convention.
  P->GetBodyMatrix(FBody, M);
  // Position and rotation are kept in the parent's frame, and the rotation without the scale the
  // body hands back with the matrix.
  TolMatrix ParentInverse = IdentityMatrix3D;
  if (TolVisualObject* Parent = this->Parent() ? this->Parent()->AsVisualObject() : nullptr) ParentInverse = Parent->GetAbsoluteMatrixInverse();
  FLocalMatrix = MatrixMultiply3D(M, ParentInverse);
  TolMatrix R = IdentityMatrix3D;
  // Normalizing the first three rows strips the scale, leaving a pure rotation for the quaternion.
  // FLocalMatrix itself keeps the body's scale.
  for (int I = 0; I < 3; ++I) {
    const TolVector Row = FLocalMatrix.Row(I);
    R.SetRow(I, VectorNormalize3D(TolVector{Row.X, Row.Y, Row.Z, 0}));
  }
  FQuaternion = QuaternionFromMatrix3D(R);
  const TolVector At = FLocalMatrix.Row(3);
  // The position is stored through SetPointNoChange, and RecalcAbsoluteMatrix then marks the
  // absolute matrices stale.
  FPosition->SetPointNoChange(TolPoint{At.X, At.Y, At.Z});
  RecalcAbsoluteMatrix();
}

void TolVisualObject::ProcessTick(float Time, float DeltaTime) {
  inherited::ProcessTick(Time, DeltaTime);
  if (!Scene() || Scene()->InvisibleAtRuntime()) return;
  // Dynamic bodies drive the transform: their pose is read back every tick.
  if (TolPhysics* P = BodyPhysics(); P && FDynamic) ReadBackBody(P);
  // Velocity is given in local axes and made absolute. It is then added scaled by DeltaTime: a
  // velocity (1, 0, 0) with an identity matrix and DeltaTime 0.5 moves X by 0.5.
  if (FVelocity->X() != 0 || FVelocity->Y() != 0 || FVelocity->Z() != 0) {
    const TolVector V = LocalToAbsoluteVector(TolVector{FVelocity->X(), FVelocity->Y(), FVelocity->Z(), 0});
    FPosition->SetVector(VectorCombine3D(FPosition->GetVector(), V, DeltaTime));
  }
  if (TolPhysics* P = BodyPhysics(); P && FColliseTrack) {
    // Refreshes a stale absolute matrix, which also pushes it to a collider body, before
    // collisions are tested.
    GetAbsoluteMatrix();
    // A handler may free this object: nothing of it is touched afterwards.
    TolCollideList Tested;
    P->CollideBody(this, Tested);
  }
}

// ---------------------------------------------------------------------------------------------
// Popup menu reference

void TolVisualObject::SetPopupMenu(TPopupMenu* Value) { FPopupMenu = Value; }
