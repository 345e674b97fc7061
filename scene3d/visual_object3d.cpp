#include "scene3d/visual_object3d.h"

#include <cmath>
#include <vector>

#include "host/scoped.h"
#include "host/streaming.h"
#include "scene3d/canvas3d.h"

namespace {

TolVisualObject* VisualParentOf(const TolObject* O) { return O->Parent() ? O->Parent()->AsVisualObject() : nullptr; }

// The passes of a layout, in order; olContents runs twice, olVertCenter and olHorzCenter never.
constexpr TolAlign AlignPasses[] = {olScale,  olContents,   olMostLeft, olMostRight, olTop,      olBottom,
                                    olLeft,   olRight,      olClient,   olHorizontal, olVertical, olContents,
                                    olCenter, olTopLeft,    olTopRight, olBottomLeft, olBottomRight};

// Whether Child goes before an already collected Entry of its pass: top and left stacks keep list
// order among equal keys, right and bottom stacks put the later child first.
bool CompareAlign(TolVisualObject* Child, TolVisualObject* Entry, TolAlign A) {
  switch (A) {
    case olTop:
      return Child->Position()->Y() < Entry->Position()->Y();
    case olLeft:
    case olMostLeft:
      return Child->Position()->X() < Entry->Position()->X();
    case olRight:
    case olMostRight:
      return Entry->Position()->X() + Entry->Width() <= Child->Position()->X() + Child->Width();
    case olBottom:
      return Entry->Position()->Y() + Entry->Height() <= Child->Position()->Y() + Child->Height();
    default:
      return false;
  }
}

float RoundHalf(float V) { return std::nearbyint(V / 2); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Publishing, construction, destruction

void TolVisualObject::Publish(TPublisher<TolVisualObject>& c) {
  c.Bool("Visible", &TolVisualObject::Visible, &TolVisualObject::SetVisible).Default(true);
  c.Bool("IsVisible", &TolVisualObject::Visible);
  c.Bool("HitTest", &TolVisualObject::HitTest, &TolVisualObject::SetHitTest).Default(true);
  c.Bool("Locked", &TolVisualObject::Locked, &TolVisualObject::SetLocked).Default(false);
  c.Object("Position", &TolVisualObject::Position, &TolVisualObject::SetPosition);
  c.Object("RotateAngle", &TolVisualObject::RotateAngle, &TolVisualObject::SetRotateAngle);
  c.Object("Scale", &TolVisualObject::Scale, &TolVisualObject::SetScale);
  c.Bool("IsMouseOver", &TolVisualObject::IsMouseOver);
  c.Bool("IsFocused", &TolVisualObject::IsFocused);
  c.Bool("ZWrite", &TolVisualObject::ZWrite, &TolVisualObject::SetZWrite).Default(true);
  c.Event("OnPaint", &TolVisualObject::OnPaint);
  c.Bool("DesignHide", &TolVisualObject::DesignHide, &TolVisualObject::SetDesignHide).Default(false);
  c.Bool("TwoSide", &TolVisualObject::TwoSide, &TolVisualObject::SetTwoSide).Default(false);
  c.Enum("DragMode", &TolVisualObject::DragMode, &TolVisualObject::SetDragMode).Default(olDragManual);
  c.Bool("DragDisableHighlight", &TolVisualObject::DragDisableHighlight, &TolVisualObject::SetDragDisableHighlight)
      .Default(false);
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
  FPosition = Create<TolPosition>(MakePoint3D(0, 0, 0));
  FPosition->OnChange.Bind(this, &TolVisualObject::MatrixChanged);
  FScale = Create<TolPosition>(MakePoint3D(1, 1, 1));
  FScale->OnChange.Bind(this, &TolVisualObject::MatrixChanged);
  FRotateAngle = Create<TolPosition>(MakePoint3D(0, 0, 0));
  FRotateAngle->OnChangeX.Bind(this, &TolVisualObject::RotateXChanged);
  FRotateAngle->OnChangeY.Bind(this, &TolVisualObject::RotateYChanged);
  FRotateAngle->OnChangeZ.Bind(this, &TolVisualObject::RotateZChanged);
  FVelocity = Create<TolPosition>(MakePoint3D(0, 0, 0));
  FMargins = Create<TolBounds>(MakeRect3D(0, 0, 0, 0));
  FMargins->OnChange = [this](TObject*) { Realign(); };
  FPadding = Create<TolBounds>(MakeRect3D(0, 0, 0, 0));
  FPadding->OnChange.Bind(this, &TolVisualObject::PaddingChanged);
}

TolVisualObject::~TolVisualObject() {
  FAbsoluteOpacity = 0;
  FVisible = false;
  FreeAndNil(FVelocity);
  FreeAndNil(FMargins);
  FreeAndNil(FPadding);
  FreeAndNil(FRotateAngle);
  FreeAndNil(FScale);
  FreeAndNil(FPosition);
  // What is left is no longer a visual object.
  FIsVisual = false;
}

void TolVisualObject::Loaded() {
  inherited::Loaded();
  MatrixChanged(this);
  if (GetChildrenCount() > 0) Realign();
}

// ---------------------------------------------------------------------------------------------
// "Quanternion": the rotation actually used, so that a loaded object keeps its orientation exactly.

void TolVisualObject::DefineProperties(TFiler* Filer) {
  inherited::DefineProperties(Filer);
  const TolQuaternion& Q = FQuaternion;
  const bool HasData = Q.ImagPart.X != 0 || Q.ImagPart.Y != 0 || Q.ImagPart.Z != 0 || Q.RealPart != 0;
  Filer->DefineProperty(
      "Quanternion", [this](TReader& R) { ReadQuaternion(R); }, [this](TWriter& W) { WriteQuaternion(W); },
      HasData);
}

void TolVisualObject::ReadQuaternion(TReader& Reader) {
  std::string S = Reader.ReadString();
  GetToken3D(S, ",()", "");
  float* Parts[4] = {&FQuaternion.ImagPart.X, &FQuaternion.ImagPart.Y, &FQuaternion.ImagPart.Z,
                     &FQuaternion.RealPart};
  try {
    for (float* P : Parts) *P = StringToFloat3D(GetToken3D(S, ",()", ""));
  } catch (const EConvertError&) {
    // A malformed number leaves the parts read so far, and the others as they were.
  }
  FQuaternion.ImagPart.W = 0;
}

void TolVisualObject::WriteQuaternion(TWriter& Writer) {
  const TolQuaternion& Q = FQuaternion;
  Writer.WriteString("(" + FloatToString3D(Q.ImagPart.X) + "," + FloatToString3D(Q.ImagPart.Y) + "," +
                     FloatToString3D(Q.ImagPart.Z) + "," + FloatToString3D(Q.RealPart) + ")");
}

// ---------------------------------------------------------------------------------------------
// Scene, canvas, repaint

bool TolVisualObject::Designing() const { return Scene() && Scene()->DesignTime(); }

TolCanvas* TolVisualObject::GetCanvas() const {
  if (FCanvas) return FCanvas;
  return Scene() ? Scene()->GetCanvas() : nullptr;
}

void TolVisualObject::SetCanvas(TolCanvas* Value) {
  FCanvas = Value;
  for (int I = 0; I < GetChildrenCount(); ++I)
    if (TolVisualObject* C = GetChild(I)->AsVisualObject()) C->SetCanvas(Value);
}

void TolVisualObject::Repaint() {
  if (FVisible) RequestSceneRepaint();
}

void TolVisualObject::RequestSceneRepaint() {
  IolScene* S = Scene();
  if (!S || IsDestroying()) return;
  if (!S->DesignTime() && S->RealTime()) return;
  // The frame being drawn already shows the change; asking again would only draw another one.
  if (S->Rendering()) return;
  S->RequestRepaint();
}

// ---------------------------------------------------------------------------------------------
// Simple setters

void TolVisualObject::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  // Repaint() asks nothing for a hidden object; the scene must still drop it from the picture.
  RequestSceneRepaint();
  if (Value && Scene()) StartTriggerAnimation(this, "IsVisible");
}

void TolVisualObject::SetAlign(TolAlign Value) {
  if (FAlign == Value) return;
  FAlign = Value;
  if (TolVisualObject* P = VisualParentOf(this)) P->Realign();
}

void TolVisualObject::SetZWrite(bool Value) {
  if (FZWrite == Value) return;
  FZWrite = Value;
  Repaint();
}

void TolVisualObject::SetProjection(TolProjection Value) {
  if (FProjection == Value) return;
  FProjection = Value;
  for (int I = 0; I < GetChildrenCount(); ++I)
    if (TolVisualObject* C = GetChild(I)->AsVisualObject()) C->SetProjection(Value);
  Repaint();
}

void TolVisualObject::SetDesignHide(bool Value) {
  if (FDesignHide == Value) return;
  FDesignHide = Value;
  if (Designing()) Repaint();
}

void TolVisualObject::SetTwoSide(bool Value) {
  if (FTwoSide == Value) return;
  FTwoSide = Value;
  Repaint();
}

void TolVisualObject::SetOpacity(float Value) {
  if (FOpacity == Value) return;
  if (!(Value >= 0))
    Value = 0;
  else if (Value > 1)
    Value = 1;
  FOpacity = Value;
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
  if (Value < 0 && Designing()) {
    Field = std::fabs(Value);
    (FScale->*SetScale)(-(FScale->*GetScale)());
  }
  if (!IsLoading()) {
    if (TolVisualObject* P = VisualParentOf(this); P && FAlign != olNone) P->Realign();
    if (GetChildrenCount() > 0) Realign();
  }
  // A new size is a new picture even when no layout follows.
  Repaint();
}

void TolVisualObject::SetHeight(float Value) { SetSize(FHeight, Value, &TolPosition::Y, &TolPosition::SetY); }
void TolVisualObject::SetWidth(float Value) { SetSize(FWidth, Value, &TolPosition::X, &TolPosition::SetX); }
void TolVisualObject::SetDepth(float Value) { SetSize(FDepth, Value, &TolPosition::Z, &TolPosition::SetZ); }

// ---------------------------------------------------------------------------------------------
// Matrices and coordinates

void TolVisualObject::RotateChanged(int Axis) {
  static constexpr TolVector Axes[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  static constexpr float Signs[3] = {-1, 1, -1};
  auto Part = [Axis](auto& V) -> auto& { return Axis == 0 ? V.X : Axis == 1 ? V.Y : V.Z; };
  TolPoint Angles = FRotateAngle->GetPoint();
  const float D = NormalizeAngle3D(Part(Angles) - Part(FRotateAngle->OldValue));
  if (D == 0) return;
  FQuaternion = QuaternionMultiply3D(FQuaternion, QuaternionFromAngleAxis3D(Axes[Axis], Signs[Axis] * D));
  MatrixChanged(this);
  // The angle is kept normalized without running the handler again.
  Angles = FRotateAngle->GetPoint();
  Part(Angles) = NormalizeAngle3D(Part(Angles));
  const TolVector Old = FRotateAngle->OldValue;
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
  const TolVector X = VectorCrossProduct3D(Y, Z);
  FLocalMatrix.SetRow(0, TolVector{X.X * FScale->X(), X.Y * FScale->X(), X.Z * FScale->X(), 0});
  FLocalMatrix.SetRow(1, TolVector{Y.X * FScale->Y(), Y.Y * FScale->Y(), Y.Z * FScale->Y(), 0});
  FLocalMatrix.SetRow(2, TolVector{Z.X * FScale->Z(), Z.Y * FScale->Z(), Z.Z * FScale->Z(), 0});
  FLocalMatrix.SetRow(3, TolVector{FPosition->X(), FPosition->Y(), FPosition->Z(), 1});
  RecalcAbsoluteMatrix();
  Repaint();
}

void TolVisualObject::RecalcAbsoluteMatrix() {
  FRecalcAbsolute = true;
  for (int I = 0; I < GetChildrenCount(); ++I)
    if (TolVisualObject* C = GetChild(I)->AsVisualObject()) C->RecalcAbsoluteMatrix();
}

TolMatrix TolVisualObject::GetAbsoluteMatrix() {
  if (!FRecalcAbsolute) return FAbsoluteMatrix;
  if (TolVisualObject* P = VisualParentOf(this))
    FAbsoluteMatrix = MatrixMultiply3D(FLocalMatrix, P->GetAbsoluteMatrix());
  else
    FAbsoluteMatrix = FLocalMatrix;
  FRecalcAbsolute = false;
  Repaint();
  return FAbsoluteMatrix;
}

TolMatrix TolVisualObject::GetAbsoluteMatrixInverse() {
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
  Hit = GetAbsolutePosition();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Opacity

float TolVisualObject::GetAbsoluteOpacity() {
  if (!FRecalcOpacityFlag) return FAbsoluteOpacity;
  if (TolVisualObject* P = VisualParentOf(this))
    FAbsoluteOpacity = FOpacity * P->GetAbsoluteOpacity();
  else
    FAbsoluteOpacity = FOpacity;
  FRecalcOpacityFlag = false;
  return FAbsoluteOpacity;
}

void TolVisualObject::RecalcOpacity() {
  FRecalcOpacityFlag = true;
  for (int I = 0; I < GetChildrenCount(); ++I)
    if (TolVisualObject* C = GetChild(I)->AsVisualObject()) C->RecalcOpacity();
}

// ---------------------------------------------------------------------------------------------
// Layout

void TolVisualObject::Realign() {
  if (IsDestroying()) return;
  if ((FWidth > -0.2f && FWidth < 0.2f) || (FHeight > -0.2f && FHeight < 0.2f)) return;
  if (FRealigning) return;
  if (IsLoading()) {
    FLastWidth = FWidth;
    FLastHeight = FHeight;
    FLastDepth = FDepth;
    return;
  }
  if (GetChildrenCount() == 0) return;
  TFlagGuard Guard(FRealigning);

  bool AnyAligned = false;
  for (int I = 0; I < GetChildrenCount() && !AnyAligned; ++I)
    if (TolVisualObject* C = GetChild(I)->AsVisualObject()) AnyAligned = C->FAlign != olNone;
  if (!AnyAligned) return;

  TAlignBox Box{-FWidth / 2, -FHeight / 2, -FDepth / 2, FWidth / 2, FHeight / 2, FDepth / 2};
  for (TolAlign A : AlignPasses) AlignPass(A, Box);
  FLastWidth = FWidth;
  FLastHeight = FHeight;
  FLastDepth = FDepth;
  Repaint();
}

void TolVisualObject::AlignPass(TolAlign A, TAlignBox& Box) {
  std::vector<TolVisualObject*> Sorted;
  for (int I = 0; I < GetChildrenCount(); ++I) {
    TolVisualObject* C = GetChild(I)->AsVisualObject();
    if (!C || C->FAlign != A || !(C->FVisible || C->Designing())) continue;
    auto At = Sorted.begin();
    while (At != Sorted.end() && !CompareAlign(C, *At, A)) ++At;
    Sorted.insert(At, C);
  }
  for (TolVisualObject* C : Sorted) AlignChild(C, A, Box);
}

void TolVisualObject::AlignChild(TolVisualObject* Child, TolAlign A, TAlignBox& Box) {
  if (!Child->FVisible) return;
  const TolBounds& P = *Child->FPadding;
  TolPosition* Pos = Child->FPosition;

  // 1. The cell.
  float CW = Box.Right - Box.Left;
  switch (A) {
    case olTopLeft: case olTopRight: case olBottomLeft: case olBottomRight: case olLeft: case olRight:
    case olMostLeft: case olMostRight: case olVertical:
      CW = Child->FWidth + P.Left() + P.Right();
      break;
    default:
      if (CW < 0) CW = Child->FWidth + P.Left() + P.Right();
  }
  float CH = Box.Bottom - Box.Top;
  switch (A) {
    case olTopLeft: case olTopRight: case olBottomLeft: case olBottomRight: case olTop: case olBottom:
    case olHorizontal:
      CH = Child->FHeight + P.Top() + P.Bottom();
      break;
    default:
      if (CH < 0) CH = Child->FHeight + P.Top() + P.Bottom();
  }
  float CD = Box.Far - Box.Near;
  if (CD < 0) CD = Child->FDepth + P.ZNear() + P.ZFar();

  // 2. The centre before padding, from the child's size before this step changes it. A stretched
  // child keeps its place along the axis it is not stretched in.
  float CX = Box.Left + Child->FWidth / 2;
  if (A == olVertical) CX = Pos->X() - P.Left();
  float CY = Box.Top + Child->FHeight / 2;
  if (A == olHorizontal) CY = Pos->Y() - P.Top();
  float CZ = Box.Near + Child->FDepth / 2;

  // 3. By alignment.
  const float DW = FWidth - FLastWidth;
  const float DH = FHeight - FLastHeight;
  switch (A) {
    case olContents:
      Pos->SetPointNoChange(MakePoint3D(P.Left() / 2 - P.Right() / 2, P.Top() / 2 - P.Bottom() / 2,
                                        P.ZNear() / 2 - P.ZFar() / 2));
      Child->FWidth = FWidth - P.Left() - P.Right();
      Child->FHeight = FHeight - P.Top() - P.Bottom();
      Child->FDepth = FDepth - P.ZNear() - P.ZFar();
      Child->MatrixChanged(this);
      Child->Realign();
      return;
    case olTopLeft:
      Pos->SetX(Pos->X() - DW / 2);
      Pos->SetY(Pos->Y() - DH / 2);
      return;
    case olTopRight:
      Pos->SetX(Pos->X() + DW / 2);
      Pos->SetY(Pos->Y() - DH / 2);
      return;
    case olBottomLeft:
      Pos->SetX(Pos->X() - DW / 2);
      Pos->SetY(Pos->Y() + DH / 2);
      return;
    case olBottomRight:
      Pos->SetX(Pos->X() + DW / 2);
      Pos->SetY(Pos->Y() + DH / 2);
      return;
    case olTop:
      Box.Top = Box.Top + CH;
      break;
    case olLeft:
    case olMostLeft:
      Box.Left = Box.Left + CW;
      break;
    case olRight:
    case olMostRight:
      Box.Right = Box.Right - CW;
      CX = Box.Right + Child->FWidth / 2;
      break;
    case olBottom:
      Box.Bottom = Box.Bottom - CH;
      CY = Box.Bottom + Child->FHeight / 2;
      break;
    case olCenter: {
      // Centred: the rounded offset of the cell plus half the child, since a position is a centre.
      const float SW = Child->FWidth + P.Left() + P.Right();
      const float SH = Child->FHeight + P.Top() + P.Bottom();
      const float SD = Child->FDepth + P.ZNear() + P.ZFar();
      CY = Box.Top + RoundHalf(CH - SH) + Child->FHeight / 2;
      CX = Box.Left + RoundHalf(CW - SW) + Child->FWidth / 2;
      CZ = Box.Near + RoundHalf(CD - SD) + Child->FDepth / 2;
      CW = SW;
      CH = SH;
      CD = SD;
      break;
    }
    case olScale:
      if (FLastWidth > 0 && FLastHeight > 0 && FLastDepth > 0 && FWidth > 0 && FHeight > 0 && FDepth > 0) {
        const float SX = FWidth / FLastWidth, SY = FHeight / FLastHeight, SZ = FDepth / FLastDepth;
        Pos->SetPointNoChange(MakePoint3D(Pos->X() * SX, Pos->Y() * SY, Pos->Z() * SZ));
        Child->FWidth = Child->FWidth * SX;
        Child->FHeight = Child->FHeight * SY;
        Child->FDepth = Child->FDepth * SZ;
        Child->MatrixChanged(this);
        Child->Realign();
      }
      return;
    default:
      break;
  }

  // 4. Place and size, written directly so that no nested layout of this object starts.
  Pos->SetPointNoChange(MakePoint3D(CX + P.Left(), CY + P.Top(), CZ + P.ZNear()));
  const float NW = CW - P.Left() - P.Right();
  const float NH = CH - P.Top() - P.Bottom();
  const float ND = CD - P.ZNear() - P.ZFar();
  if (Child->FWidth != NW || Child->FHeight != NH || Child->FDepth != ND) {
    Child->FWidth = NW;
    Child->FHeight = NH;
    Child->FDepth = ND;
    Child->Realign();
  }
  Child->MatrixChanged(this);

  // 5. A child that keeps another size gives the rest back to the box.
  const float EW = CW - (Child->FWidth + P.Left() + P.Right());
  const float EH = CH - (Child->FHeight + P.Top() + P.Bottom());
  const float ED = CD - (Child->FDepth + P.ZNear() + P.ZFar());
  if (EW == 0 && EH == 0 && ED == 0) return;
  switch (A) {
    case olTop:
      Box.Top = Box.Top - EH;
      break;
    case olLeft:
      Box.Left = Box.Left - EW;
      break;
    case olRight:
      Box.Right = Box.Right + EW;
      break;
    case olBottom:
      Box.Bottom = Box.Bottom + EH;
      break;
    case olClient:
      Box.Right = Box.Right + EW;
      Box.Bottom = Box.Bottom + EH;
      Box.Far = Box.Far + ED;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Painting

void TolVisualObject::ApplyStyle() {
  for (int I = 0; I < GetChildrenCount(); ++I)
    if (TolVisualObject* C = GetChild(I)->AsVisualObject()) C->ApplyStyle();
}

void TolVisualObject::SetupLights() {
  for (int I = 0; I < GetChildrenCount(); ++I)
    if (TolVisualObject* C = GetChild(I)->AsVisualObject()) C->SetupLights();
}

void TolVisualObject::RenderChildren() {
  const bool SceneDesigning = Designing();
  // Index by index: a paint handler may change the list.
  for (int I = 0; I < GetChildrenCount(); ++I) {
    TolVisualObject* Child = GetChild(I)->AsVisualObject();
    if (!Child) continue;
    if (!Child->FVisible && !(SceneDesigning && !Child->FLocked)) continue;
    if (Child->FDesignHide && SceneDesigning) continue;
    Child->SetScene(Scene());
    if (std::fabs(Child->FScale->X()) < 0.01f || std::fabs(Child->FScale->Y()) < 0.01f) continue;
    TolCanvas* C = Child->GetCanvas();
    if (!C) continue;
    C->SetState(Child->FZWrite ? olStateZWriteOn : olStateZWriteOff);
    C->SetState(Child->FProjection == olProjectionCamera ? olStateCameraProjection : olStateScreenProjection);
    C->SetState(Child->FTwoSide ? olStateCullNone : olStateCullCCW);
    C->SetMatrix(Child->GetAbsoluteMatrix());
    Child->BeforePaint();
    Child->Render();
    Child->OnPaint(Child, C);
    Child->AfterPaint();
    Child->RenderChildren();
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

bool RayCastBoxIntersect3D(TolVisualObject& Object, const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) {
  const float W = Object.Width(), H = Object.Height(), D = Object.Depth();
  const float HX = 0.501f * W, HY = 0.501f * H, HZ = 0.501f * D;
  struct TFace {
    TolVector Normal;
    float Size;
  };
  const TFace Faces[6] = {{{1, 0, 0, 0}, W},  {{0, 1, 0, 0}, H},  {{0, 0, 1, 0}, D},
                          {{-1, 0, 0, 0}, W}, {{0, -1, 0, 0}, H}, {{0, 0, -1, 0}, D}};
  for (const TFace& F : Faces) {
    const float Along = VectorDotProduct3D(F.Normal, RayDir);
    if (!(Along > 0)) continue;
    const float T = -(VectorDotProduct3D(F.Normal, RayPos) + 0.5f * F.Size) / Along;
    const TolVector P = VectorCombine3D(RayPos, RayDir, T);
    if (!(std::fabs(P.X) <= HX && std::fabs(P.Y) <= HY && std::fabs(P.Z) <= HZ)) continue;
    if (!(VectorDotProduct3D(VectorSubtract3D(P, RayPos), RayDir) > 0)) continue;
    Hit = PointToVector3D(Object.LocalToAbsolute(VectorToPoint3D(P)), 1);
    return true;
  }
  return false;
}
