/*
 * Builds and keeps the transform, layout, opacity and painting state of a 3D visual object.
 * Position and scale sub-objects rebuild the local matrix through change callbacks, while rotation
 * edits are folded one axis at a time into a quaternion, which is also streamed. Absolute matrix
 * and opacity are cached per object with stale flags: changes only mark the subtree, and the
 * getters recompute lazily from the parent chain. Layout runs through the ILayoutItem methods and
 * RealignChildren, and can be deferred by an align level. RenderChildren draws the tree
 * recursively, and two free functions cast pick rays against an object's box.
 */
#include "scene3d/visual_object3d.h"

#include <cmath>
#include <vector>

#include "core/layout_rules.h"
#include "core/tree_cache.h"
#include "host/scoped.h"
#include "host/streaming.h"
#include "scene3d/canvas3d.h"
#include "scene3d/physics3d.h"
#include "scene3d/scene3d.h"

namespace {

// Null for a root or for a parent that is not visual.
TolVisualObject* VisualParentOf(const TolObject* O) { return O->Parent() ? O->Parent()->AsVisualObject() : nullptr; }

// The neutral mode of each TolAlign value, in declaration order.
constexpr TLayoutAlign LayoutAligns[] = {laNone,     laScale,   laContents,  laTopLeft,    laTopRight,
                                         laBottomLeft, laBottomRight, laTop,  laLeft,       laRight,
                                         laBottom,   laMostLeft, laMostRight, laClient,    laCenter,
                                         laVertCenter, laHorzCenter, laHorizontal, laVertical};
// Keeps the table one entry per TolAlign value, since LayoutAlign indexes it directly with FAlign.
static_assert(std::size(LayoutAligns) == olVertical + 1);

}  // namespace

// ---------------------------------------------------------------------------------------------
// Publishing, construction, destruction

void TolVisualObject::Publish(TPublisher<TolVisualObject>& c) {
  c.Bool("Visible", &TolVisualObject::Visible, &TolVisualObject::SetVisible).Default(true);
  // A read-only view of Visible, under the name SetVisible triggers.
  c.Bool("IsVisible", &TolVisualObject::Visible);
  c.Event("OnMouseUp", &TolVisualObject::OnMouseUp);
  c.Event("OnMouseDown", &TolVisualObject::OnMouseDown);
  c.Event("OnMouseMove", &TolVisualObject::OnMouseMove);
  c.Event("OnMouseWheel", &TolVisualObject::OnMouseWheel);
  c.Event("OnClick", &TolVisualObject::OnClick);
  c.Event("OnDblClick", &TolVisualObject::OnDblClick);
  c.Bool("HitTest", &TolVisualObject::HitTest, &TolVisualObject::SetHitTest).Default(true);
  c.Bool("Locked", &TolVisualObject::Locked, &TolVisualObject::SetLocked).Default(false);
  c.Object("Position", &TolVisualObject::Position, &TolVisualObject::SetPosition);
  c.Object("RotateAngle", &TolVisualObject::RotateAngle, &TolVisualObject::SetRotateAngle);
  c.Object("Scale", &TolVisualObject::Scale, &TolVisualObject::SetScale);
  c.Bool("IsMouseOver", &TolVisualObject::IsMouseOver);
  c.Bool("IsFocused", &TolVisualObject::IsFocused);
  c.Bool("ZWrite", &TolVisualObject::ZWrite, &TolVisualObject::SetZWrite).Default(true);
  c.Event("OnKeyUp", &TolVisualObject::OnKeyUp);
  c.Event("OnKeyDown", &TolVisualObject::OnKeyDown);
  c.Event("OnPaint", &TolVisualObject::OnPaint);
  c.Bool("DesignHide", &TolVisualObject::DesignHide, &TolVisualObject::SetDesignHide).Default(false);
  c.Bool("TwoSide", &TolVisualObject::TwoSide, &TolVisualObject::SetTwoSide).Default(false);
  c.Enum("DragMode", &TolVisualObject::DragMode, &TolVisualObject::SetDragMode).Default(olDragManual);
  c.Bool("DragDisableHighlight", &TolVisualObject::DragDisableHighlight, &TolVisualObject::SetDragDisableHighlight)
      .Default(false);
  c.Event("OnDragEnter", &TolVisualObject::OnDragEnter);
  c.Event("OnDragDrop", &TolVisualObject::OnDragDrop);
  c.Event("OnDragLeave", &TolVisualObject::OnDragLeave);
  c.Event("OnDragOver", &TolVisualObject::OnDragOver);
  c.Bool("IsDragOver", &TolVisualObject::IsDragOver);
  c.Bool("ShowHint", &TolVisualObject::ShowHint, &TolVisualObject::SetShowHint).Default(false);
  c.WString("Hint", &TolVisualObject::Hint, &TolVisualObject::SetHint);
  c.Int("Cursor", &TolVisualObject::Cursor, &TolVisualObject::SetCursor).Default(0);
  c.Float("Height", &TolVisualObject::Height, &TolVisualObject::SetHeight);
  c.Float("Width", &TolVisualObject::Width, &TolVisualObject::SetWidth);
  c.Float("Depth", &TolVisualObject::Depth, &TolVisualObject::SetDepth);
  // A default no value equals: the opacity is always written, 0 included.
  c.Float("Opacity", &TolVisualObject::Opacity, &TolVisualObject::SetOpacity).Default(std::nanf(""));
}

TolVisualObject::TolVisualObject(TComponent* AOwner) : TolObject(AOwner) {
  FIsVisual = true;
  // Position and scale changes rebuild the matrix, and each rotation axis has its own handler.
  // Velocity has no callback and is read every tick. Margins realign this object's children, while
  // padding realigns the parent.
  FPosition.reset(Create<TolPosition>(MakePoint3D(0, 0, 0)));
  FPosition->OnChange = [this](TObject* Sender) { MatrixChanged(Sender); };
  FScale.reset(Create<TolPosition>(MakePoint3D(1, 1, 1)));
  FScale->OnChange = [this](TObject* Sender) { MatrixChanged(Sender); };
  FRotateAngle.reset(Create<TolPosition>(MakePoint3D(0, 0, 0)));
  FRotateAngle->OnChangeX = [this](TObject* Sender) { RotateXChanged(Sender); };
  FRotateAngle->OnChangeY = [this](TObject* Sender) { RotateYChanged(Sender); };
  FRotateAngle->OnChangeZ = [this](TObject* Sender) { RotateZChanged(Sender); };
  FVelocity.reset(Create<TolPosition>(MakePoint3D(0, 0, 0)));
  FMargins.reset(Create<TolBounds>(MakeRect3D(0, 0, 0, 0)));
  FMargins->OnChange = [this](TObject*) { Realign(); };
  FPadding.reset(Create<TolBounds>(MakeRect3D(0, 0, 0, 0)));
  FPadding->OnChange = [this](TObject* Sender) { PaddingChanged(Sender); };
}

TolVisualObject::~TolVisualObject() {
  // With visibility off, Repaint and hit tests ignore the object while it is torn down.
  FAbsoluteOpacity = 0;
  FVisible = false;
  // What is left is no longer a visual object.
  FIsVisual = false;
}

void TolVisualObject::Loaded() {
  inherited::Loaded();
  // Rebuilds the matrix from the loaded position, scale and quaternion, then lays out children.
  // SetSize skips layout while loading.
  MatrixChanged(this);
  if (HasChildren()) Realign();
}

// ---------------------------------------------------------------------------------------------
// "Quanternion": the rotation actually used, so that a loaded object keeps its orientation exactly.

void TolVisualObject::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  const TolQuaternion& Q = FQuaternion;
  // An all-zero quaternion is not written at all.
  const bool HasData = Q.ImagPart.X != 0 || Q.ImagPart.Y != 0 || Q.ImagPart.Z != 0 || Q.RealPart != 0;
  Filer->DefineProperty(
      "Quanternion", [this](TReader& R) { ReadQuaternion(R); }, [this](TWriter& W) { WriteQuaternion(W); },
      HasData);
}

void TolVisualObject::ReadQuaternion(TReader& Reader) {
  std::string S = Reader.ReadString();
  // The first GetToken result is discarded before reading the four parts in the order
  // WriteQuaternion writes them: X, Y, Z, real.
  GetToken(S, ",()", "");
  float* Parts[4] = {&FQuaternion.ImagPart.X, &FQuaternion.ImagPart.Y, &FQuaternion.ImagPart.Z,
                     &FQuaternion.RealPart};
  try {
    for (float* P : Parts) *P = StringToFloat(GetToken(S, ",()", ""));
  } catch (const EConvertError&) {
    // A malformed number leaves the parts read so far, and the others as they were.
  }
  // The imaginary part is a direction, so W is forced to 0.
  FQuaternion.ImagPart.W = 0;
}

void TolVisualObject::WriteQuaternion(TWriter& Writer) {
  const TolQuaternion& Q = FQuaternion;
  Writer.WriteString('(' + FloatToString3D(Q.ImagPart.X) + "," + FloatToString3D(Q.ImagPart.Y) + "," +
                     FloatToString3D(Q.ImagPart.Z) + "," + FloatToString3D(Q.RealPart) + ")");
}

// ---------------------------------------------------------------------------------------------
// Scene, canvas, repaint

bool TolVisualObject::Designing() const { return Scene() && Scene()->DesignTime(); }

TolCanvas* TolVisualObject::GetCanvas() const {
  // An object's own canvas overrides the scene's canvas.
  if (FCanvas) return FCanvas;
  return Scene() ? Scene()->GetCanvas() : nullptr;
}

void TolVisualObject::SetCanvas(TolCanvas* Value) {
  FCanvas = Value;
  // The canvas is pushed to the whole subtree.
  for (TolVisualObject* C : VisualChildren()) C->SetCanvas(Value);
}

void TolVisualObject::Repaint() {
  if (!FVisible) return;
  IolScene* S = SceneToRepaint();
  if (!S) return;
  // If this object or any ancestor is not camera-projected, the whole scene is repainted. Only an
  // all-camera chain asks for a view repaint.
  for (const TolVisualObject* O = this; O; O = VisualParentOf(O))
    if (O->FProjection != olProjectionCamera) return S->RequestRepaint();
  S->RequestViewRepaint();
}

void TolVisualObject::RepaintRect(const TRect& R) {
  if (!FVisible) return;
  if (IolScene* S = SceneToRepaint()) S->RequestRepaintRect(R);
}

void TolVisualObject::RepaintWhole() {
  if (!FVisible) return;
  if (IolScene* S = SceneToRepaint()) S->TreeChanged();
}

IolScene* TolVisualObject::SceneToRepaint() const {
  IolScene* S = Scene();
  // No requests are made without a scene or while the object is being destroyed.
  if (!S || IsDestroying()) return nullptr;
  // At run time a real-time scene gets no repaint requests.
  if (!S->DesignTime() && S->RealTime()) return nullptr;
  // The frame being drawn already shows the change; asking again would only draw another one.
  if (S->Rendering()) return nullptr;
  return S;
}

// ---------------------------------------------------------------------------------------------
// Simple setters

void TolVisualObject::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  // Repaint() asks nothing for a hidden object; the scene must still drop it from the picture.
  if (IolScene* S = SceneToRepaint()) S->TreeChanged();
  // The trigger fires only when the object becomes visible in a scene.
  if (Value && Scene()) StartTriggerAnimation(this, "IsVisible");
}

void TolVisualObject::SetAlign(TolAlign Value) {
  if (FAlign == Value) return;
  FAlign = Value;
  // The parent recounts its aligned children before the layout runs again.
  if (TolObject* P = Parent()) P->RecountAligned(this);
  if (TolVisualObject* P = VisualParentOf(this)) P->Realign();
}

void TolVisualObject::LockRecursive() {
  FLocked = true;
  // Locks the whole subtree.
  for (TolVisualObject* C : VisualChildren()) C->LockRecursive();
}

void TolVisualObject::SetZWrite(bool Value) {
  if (FZWrite == Value) return;
  FZWrite = Value;
  Repaint();
}

void TolVisualObject::SetProjection(TolProjection Value) {
  if (FProjection == Value) return;
  FProjection = Value;
  // Projection is inherited by the whole subtree, and each child also requests a whole repaint.
  for (TolVisualObject* C : VisualChildren()) C->SetProjection(Value);
  RepaintWhole();
}

void TolVisualObject::SetDesignHide(bool Value) {
  if (FDesignHide == Value) return;
  FDesignHide = Value;
  // DesignHide only affects drawing at design time.
  if (Designing()) Repaint();
}

void TolVisualObject::SetTwoSide(bool Value) {
  if (FTwoSide == Value) return;
  FTwoSide = Value;
  Repaint();
}

void TolVisualObject::SetOpacity(float Value) {
  if (FOpacity == Value) return;
  // The equality test uses the unclamped value.
  FOpacity = ClampedOpacity(Value);
  RecalcOpacity();
  Repaint();
}

void TolVisualObject::PaddingChanged(TObject*) {
  if (TolVisualObject* P = VisualParentOf(this)) P->Realign();
}

// ---------------------------------------------------------------------------------------------
// Size

void TolVisualObject::SetSize(float& Field, float Value, float (TolPosition::*GetScale)() const,
                              void (TolPosition::*SetScale)(float)) {
  if (Field == Value) return;
  Field = Value;
  // At design time a negative size is stored as its absolute value and mirrors the scale on that
  // axis. Width -3 becomes width 3, with scale X flipped from 1 to -1.
  if (Value < 0 && Designing()) {
    Field = std::fabs(Value);
    ((*FScale).*SetScale)(-((*FScale).*GetScale)());
  }
  if (!IsLoading()) {
    // The parent realigns only if this object takes part in its layout.
    if (TolVisualObject* P = VisualParentOf(this); P && FAlign != olNone) P->Realign();
    // Screen layers with a layer alignment are laid out by the scene, which must realign as well.
    if (auto* L = dynamic_cast<IolScreenLayer*>(this); L && FProjection == olProjectionScreen &&
                                                        L->LayerAlign() != olLayerNone)
      if (auto* S = dynamic_cast<TolScene*>(Scene())) S->Realign();
    // Without children nothing was laid out at the former size: children that come later are placed
    // at this one, and a layout must not scale them from the former.
    if (HasChildren())
      Realign();
    else
      RememberLayoutSize();
  }
  // A new size is a new picture even when no layout follows.
  Repaint();
  // A body is rebuilt so its shape matches the new size.
  if (BodyPhysics()) RebuildBody();
}

void TolVisualObject::SetHeight(float Value) { SetSize(FHeight, Value, &TolPosition::Y, &TolPosition::SetY); }
void TolVisualObject::SetWidth(float Value) { SetSize(FWidth, Value, &TolPosition::X, &TolPosition::SetX); }
void TolVisualObject::SetDepth(float Value) { SetSize(FDepth, Value, &TolPosition::Z, &TolPosition::SetZ); }

// ---------------------------------------------------------------------------------------------
// Matrices and coordinates

void TolVisualObject::RotateChanged(int Axis) {
  static constexpr TolVector Axes[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  // The X and Z deltas are applied with their sign inverted.
  static constexpr float Signs[3] = {-1, 1, -1};
  auto Part = [Axis](auto& V) -> auto& { return Axis == 0 ? V.X : Axis == 1 ? V.Y : V.Z; };
  TolPoint Angles = FRotateAngle->GetPoint();
  // Only the change on this one axis is applied. The quaternion accumulates edits, so the order of
  // axis edits shapes the orientation.
  const float D = NormalizeAngle3D(Part(Angles) - Part(FRotateAngle->OldValue));
  if (D == 0) return;
  // The delta rotation is multiplied onto the current quaternion, after it.
  FQuaternion = QuaternionMultiply3D(FQuaternion, QuaternionFromAngleAxis3D(Axes[Axis], Signs[Axis] * D));
  MatrixChanged(this);
  // The angle is kept normalized without running the handler again.
  Angles = FRotateAngle->GetPoint();
  Part(Angles) = NormalizeAngle3D(Part(Angles));
  const TolVector Old = FRotateAngle->OldValue;
  // The stored angle is replaced without the change handler. OldValue is restored and only this
  // axis is set to the normalized angle, so the next delta is measured from it.
  FRotateAngle->SetPointNoChange(Angles);
  FRotateAngle->OldValue = Old;
  Part(FRotateAngle->OldValue) = Part(Angles);
}

void TolVisualObject::RotateXChanged(TObject*) { RotateChanged(0); }
void TolVisualObject::RotateYChanged(TObject*) { RotateChanged(1); }
void TolVisualObject::RotateZChanged(TObject*) { RotateChanged(2); }

void TolVisualObject::MatrixChanged(TObject*) {
  TolVector Y{0, 1, 0, 1};
  TolVector Z{0, 0, 1, 1};
  // Any nonzero angle means the quaternion rotates the Y and Z axes.
  if (FRotateAngle->X() != 0 || FRotateAngle->Y() != 0 || FRotateAngle->Z() != 0) {
    const TolMatrix R = QuaternionToMatrix3D(FQuaternion);
    Y = VectorTransform3D(Y, R);
    Z = VectorTransform3D(Z, R);
  } else {
    // All angles back at 0 is the exact rest orientation, whatever order brought them there.
    FRotateAngle->OldValue.X = 0;
    FRotateAngle->OldValue.Y = 0;
    FRotateAngle->OldValue.Z = 0;
    FQuaternion = IdentityQuaternion3D;
  }
  // X is derived as Y × Z. Each axis row is scaled by its scale component, and row 3 holds the
  // position.
  const TolVector X = VectorCrossProduct3D(Y, Z);
  FLocalMatrix.SetRow(0, TolVector{X.X * FScale->X(), X.Y * FScale->X(), X.Z * FScale->X(), 0});
  FLocalMatrix.SetRow(1, TolVector{Y.X * FScale->Y(), Y.Y * FScale->Y(), Y.Z * FScale->Y(), 0});
  FLocalMatrix.SetRow(2, TolVector{Z.X * FScale->Z(), Z.Y * FScale->Z(), Z.Z * FScale->Z(), 0});
  FLocalMatrix.SetRow(3, TolVector{FPosition->X(), FPosition->Y(), FPosition->Z(), 1});
  RecalcAbsoluteMatrix();
  // Dynamic bodies receive the new absolute pose.
  if (TolPhysics* P = BodyPhysics(); P && FDynamic) P->SetBodyMatrix(FBody, GetAbsoluteMatrix());
  Repaint();
}

void TolVisualObject::RecalcAbsoluteMatrix() {
  // Does not compute anything: it marks the absolute matrices of this object and its subtree stale
  // for GetAbsoluteMatrix.
  MarkStaleBelow(*this, FAbsMatrixStale, &TolVisualObject::RecalcAbsoluteMatrix);
}

TolMatrix TolVisualObject::GetAbsoluteMatrix() {
  auto FromParent = [this](TolVisualObject& P) { return MatrixMultiply3D(FLocalMatrix, P.GetAbsoluteMatrix()); };
  // RefreshFromParent gets the local matrix and a lambda that multiplies it by the parent's
  // absolute matrix, with local first in this row-vector convention. When it reports a
  // recomputation, a collider body is moved and a repaint is requested.
  if (RefreshFromParent(*this, FAbsoluteMatrix, FAbsMatrixStale, FLocalMatrix, FromParent)) {
    if (TolPhysics* P = BodyPhysics(); P && FCollider) P->SetBodyMatrix(FBody, FAbsoluteMatrix);
    Repaint();
  }
  return FAbsoluteMatrix;
}

TolMatrix TolVisualObject::GetAbsoluteMatrixInverse() {
  // The inverse is computed afresh on every call.
  TolMatrix M = GetAbsoluteMatrix();
  MatrixInvert3D(M);
  return M;
}

TolPoint TolVisualObject::LocalToAbsolute(const TolPoint& Point) {
  return VectorToPoint3D(VectorTransform3D(PointToVector3D(Point, 1), GetAbsoluteMatrix()));
}

TolPoint TolVisualObject::AbsoluteToLocal(const TolPoint& Point) {
  return VectorToPoint3D(VectorTransform3D(PointToVector3D(Point, 1), GetAbsoluteMatrixInverse()));
}

TolVector TolVisualObject::LocalToAbsoluteVector(const TolVector& V) {
  return VectorTransform3D(V, GetAbsoluteMatrix());
}

TolVector TolVisualObject::AbsoluteToLocalVector(const TolVector& V) {
  return VectorTransform3D(V, GetAbsoluteMatrixInverse());
}

bool TolVisualObject::RayCastIntersect(const TolVector&, const TolVector&, TolVector& Hit) {
  // The base ignores the ray and always hits at the absolute position. FindByRay then measures
  // distance to the object's centre.
  Hit = GetAbsolutePosition();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Opacity

float TolVisualObject::GetAbsoluteOpacity() {
  // Absolute opacity is own opacity times the parent's absolute opacity: 0.5 under 0.5 gives 0.25.
  RefreshFromParent(*this, FAbsoluteOpacity, FAbsOpacityStale, FOpacity,
                    [this](TolVisualObject& P) { return FOpacity * P.GetAbsoluteOpacity(); });
  return FAbsoluteOpacity;
}

void TolVisualObject::RecalcOpacity() { MarkStaleBelow(*this, FAbsOpacityStale, &TolVisualObject::RecalcOpacity); }

// ---------------------------------------------------------------------------------------------
// Layout

void TolVisualObject::Realign() {
  // While alignment is disabled the layout is only marked due.
  if (FAlignLevel > 0) {
    FRealignDue = true;
    return;
  }
  RealignChildren(*this, LayoutRules3D);
}

void TolVisualObject::EnableAlign() {
  // The deferred layout runs once, when the last level is released and a realign was requested.
  if (FAlignLevel == 0 || --FAlignLevel > 0 || !FRealignDue) return;
  FRealignDue = false;
  Realign();
}

void TolVisualObject::RememberLayoutSize() {
  FLastWidth = FWidth;
  FLastHeight = FHeight;
  FLastDepth = FDepth;
}

void TolVisualObject::LayoutDone() {
  // Remembers the size so the next layout scales children from it.
  RememberLayoutSize();
  Repaint();
}

ILayoutItem* TolVisualObject::LayoutChild(int Index) const {
  TolVisualObject* C = GetChild(Index)->AsVisualObject();
  // Non-visual children yield null.
  return C ? static_cast<ILayoutItem*>(C) : nullptr;
}

TLayoutBox TolVisualObject::LayoutBox() const {
  // The box is centred on the origin: width 4 spans -2 to 2.
  return TLayoutBox{{-FWidth / 2, -FHeight / 2, -FDepth / 2}, {FWidth / 2, FHeight / 2, FDepth / 2}};
}

TLayoutAlign TolVisualObject::LayoutAlign() const { return LayoutAligns[FAlign]; }

float TolVisualObject::LayoutPosition(int Axis) const {
  return Axis == 0 ? FPosition->X() : Axis == 1 ? FPosition->Y() : FPosition->Z();
}

float TolVisualObject::LayoutPadding(int Axis, bool High) const {
  if (Axis == 0) return High ? FPadding->Right() : FPadding->Left();
  if (Axis == 1) return High ? FPadding->Bottom() : FPadding->Top();
  // On the Z axis, ZNear is the low side and ZFar the high side.
  return High ? FPadding->ZFar() : FPadding->ZNear();
}

void TolVisualObject::StoreLayoutPosition(const TLayoutVec& Position) {
  // The layout stores the position through SetPointNoChange.
  FPosition->SetPointNoChange(MakePoint3D(Position[0], Position[1], Position[2]));
}

void TolVisualObject::StoreLayoutSize(const TLayoutVec& Size) {
  // Stored directly, bypassing SetSize: no realign, repaint or body rebuild follows.
  FWidth = Size[0];
  FHeight = Size[1];
  FDepth = Size[2];
}

void TolVisualObject::ShiftLayoutPosition(const TLayoutVec& Delta, const std::array<bool, 2>&) {
  // Every corner lies off the centre on both axes.
  FPosition->SetX(FPosition->X() + Delta[0]);
  FPosition->SetY(FPosition->Y() + Delta[1]);
}

// ---------------------------------------------------------------------------------------------
// Painting

void TolVisualObject::ApplyStyle() {
  for (TolVisualObject* C : VisualChildren()) C->ApplyStyle();
}

void TolVisualObject::SetupLights() {
  for (TolVisualObject* C : VisualChildren()) C->SetupLights();
}

void TolVisualObject::SetRenderStates(TolCanvas& Canvas) const {
  Canvas.SetState(FZWrite ? olStateZWriteOn : olStateZWriteOff);
  Canvas.SetState(FProjection == olProjectionCamera ? olStateCameraProjection : olStateScreenProjection);
  Canvas.SetState(FTwoSide ? olStateCullNone : olStateCullCCW);
}

void TolVisualObject::RenderChildren() {
  const bool SceneDesigning = Designing();
  // Index by index: a paint handler may change the list.
  for (TolVisualObject* Child : VisualChildren()) {
    // At design time hidden children are still drawn unless they are locked.
    if (!Child->FVisible && !(SceneDesigning && !Child->FLocked)) continue;
    if (Child->FDesignHide && SceneDesigning) continue;
    Child->SetScene(Scene());
    // Children scaled below 0.01 on X or Y are not drawn, and neither are their descendants.
    if (std::fabs(Child->FScale->X()) < 0.01f || std::fabs(Child->FScale->Y()) < 0.01f) continue;
    TolCanvas* C = Child->GetCanvas();
    if (!C) continue;
    Child->SetRenderStates(*C);
    // The canvas matrix is set before the paint hooks, so Render and OnPaint draw in local
    // coordinates.
    C->SetMatrix(Child->GetAbsoluteMatrix());
    Child->BeforePaint();
    Child->Render();
    Child->OnPaint(Child, C);
    Child->AfterPaint();
    // Children are drawn after their parent's own paint hooks.
    Child->RenderChildren();
    // The drag highlight is drawn after the subtree, as a cube slightly larger than the object.
    if (!Child->FDragDisableHighlight && Child->FIsDragOver) {
      C->SetMatrix(Child->GetAbsoluteMatrix());
      C->Material()->SetDiffuseColor(0xB2005ACC);
      C->SetState(olStateGouraud);
      C->SetState(olStateZWriteOn);
      C->SetState(olStateLightingOff);
      C->SetState(olStateTexDisable);
      C->FillCube(MakeVector3D(0, 0, 0, 1),
                  MakeVector3D(Child->FWidth + 0.01f, Child->FHeight + 0.01f, Child->FDepth + 0.01f, 1), 0.4f);
    }
  }
}

bool RayCastBoxFace3D(const TolVector& Size, float Margin, const TolVector& RayPos, const TolVector& RayDir,
                      TolVector& LocalHit) {
  // Bounds are Margin times the full size. With 0.501 that is half the size plus a small
  // tolerance: width 2 gives 1.002.
  const float HX = Margin * Size.X, HY = Margin * Size.Y, HZ = Margin * Size.Z;
  struct TFace {
    TolVector Normal;
    float Size;
  };
  const TFace Faces[6] = {{{1, 0, 0, 0}, Size.X},  {{0, 1, 0, 0}, Size.Y},  {{0, 0, 1, 0}, Size.Z},
                          {{-1, 0, 0, 0}, Size.X}, {{0, -1, 0, 0}, Size.Y}, {{0, 0, -1, 0}, Size.Z}};
  for (const TFace& F : Faces) {
    const float Along = VectorDotProduct3D(F.Normal, RayDir);
    // Each normal selects the plane at minus half the size along it. A ray with a positive
    // component along the normal enters the box through that face.
    if (!(Along > 0)) continue;
    const float T = -(VectorDotProduct3D(F.Normal, RayPos) + 0.5f * F.Size) / Along;
    const TolVector P = VectorCombine3D(RayPos, RayDir, T);
    if (!(std::fabs(P.X) <= HX && std::fabs(P.Y) <= HY && std::fabs(P.Z) <= HZ)) continue;
    // The hit must lie ahead of the ray start. The first face in list order that passes every test
    // is returned.
    if (!(VectorDotProduct3D(VectorSubtract3D(P, RayPos), RayDir) > 0)) continue;
    LocalHit = P;
    return true;
  }
  return false;
}

bool RayCastBoxIntersect3D(TolVisualObject& Object, const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) {
  TolVector P;
  if (!RayCastBoxFace3D(TolVector{Object.Width(), Object.Height(), Object.Depth(), 0}, 0.501f, RayPos, RayDir, P))
    return false;
  // The local hit is made absolute, with W set to 1.
  Hit = PointToVector3D(Object.LocalToAbsolute(VectorToPoint3D(P)), 1);
  return true;
}
