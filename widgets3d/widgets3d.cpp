#include "widgets3d/widgets3d.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "host/delivery.h"
#include "scene3d/animation3d.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/canvas3d.h"
#include "scene3d/object3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/primitives3d.h"
#include "widgets3d/frame3d.h"

// ---------------------------------------------------------------------------------------------
// TolMaterialControl

void TolMaterialControl::Publish(TPublisher<TolMaterialControl>& c) {
  c.Object("Material", &TolMaterialControl::Material, &TolMaterialControl::SetMaterial);
}

TolMaterialControl::TolMaterialControl(TComponent* AOwner) : TolControl(AOwner) {
  FMaterial.reset(Create<TolMaterial>());
  FMaterial->SetDiffuseColor(0xFFE0E0E0);
  FMaterial->SetLighting(false);
  FMaterial->OnChange.Bind(this, &TolMaterialControl::MaterialChanged);
  SetWidth(100);
  SetHeight(25);
}

void TolMaterialControl::MaterialChanged(TObject* Sender) {
  (void)Sender;
  Repaint();
}

void TolMaterialControl::BeforePaint() {
  inherited::BeforePaint();
  TolCanvas* C = GetCanvas();
  if (!C) return;
  C->SetMaterial(FMaterial.get());
  C->Material()->SetDiffuseColor(ApplyOpacity(FMaterial->DiffuseColor(), GetAbsoluteOpacity()));
}

// ---------------------------------------------------------------------------------------------
// TolRectangle

namespace {

// A margin is at least 0: a negative one, or one that is not a number, is none.
double MarginOf(float Value) {
  return Value > 0 ? std::min(double(Value), double(std::numeric_limits<float>::max())) : 0;
}

// The two cuts a near and a far margin make in an extent, as parts of it from either end: margins
// that do not fit are scaled down together until they meet.
std::pair<float, float> CutsOf(double Near, double Far, double Extent) {
  const double Whole = std::max(Extent, Near + Far);
  if (!(Whole > 0)) return {0.0f, 0.0f};
  return {static_cast<float>(Near / Whole), static_cast<float>(Far / Whole)};
}

}  // namespace

void BuildNineSliceMesh3D(TolMeshData& Mesh, const TolBitmapRect& Margins, float Width, float Height, float TexWidth,
                          float TexHeight) {
  const double L = MarginOf(Margins.Left()), T = MarginOf(Margins.Top()), R = MarginOf(Margins.Right()),
               B = MarginOf(Margins.Bottom());
  Mesh.Vertices.clear();
  Mesh.Indices.clear();
  if (L == 0 && T == 0 && R == 0 && B == 0) {
    // The two outer vertices of the shared diagonal carry the normals of both triangles.
    Mesh.Vertices = {MakeTexVertexNormal(-0.5f, -0.5f, 0, 0, 0, 2, 0, 0),
                     MakeTexVertexNormal(0.5f, -0.5f, 0, 0, 0, 1, 1, 0),
                     MakeTexVertexNormal(-0.5f, 0.5f, 0, 0, 0, 1, 0, 1),
                     MakeTexVertexNormal(0.5f, 0.5f, 0, 0, 0, 2, 1, 1)};
    Mesh.Indices = {2, 0, 3, 1, 3, 0};
    return;
  }
  // The corners keep their texels when they do not fit the quad: they shrink rather than fold over.
  const auto [UL, UR] = CutsOf(L, R, TexWidth);
  const auto [VT, VB] = CutsOf(T, B, TexHeight);
  const auto [XL, XR] = CutsOf(L, R, Width);
  const auto [YT, YB] = CutsOf(T, B, Height);
  const float U[4] = {0, UL, 1 - UR, 1};
  const float V[4] = {0, VT, 1 - VB, 1};
  const float X[4] = {-0.5f, -0.5f + XL, 0.5f - XR, 0.5f};
  const float Y[4] = {-0.5f, -0.5f + YT, 0.5f - YB, 0.5f};
  Mesh.Vertices.reserve(36);
  Mesh.Indices.reserve(54);
  for (int J = 0; J < 3; ++J)
    for (int I = 0; I < 3; ++I) {
      const int Corners[4][2] = {{I, J}, {I + 1, J}, {I + 1, J + 1}, {I, J + 1}};
      const uint16_t O = static_cast<uint16_t>(Mesh.Vertices.size());
      for (const auto& K : Corners)
        Mesh.Vertices.push_back(MakeTexVertexNormal(X[K[0]], Y[K[1]], 0, 0, 0, 1, U[K[0]], V[K[1]]));
      Mesh.Indices.insert(Mesh.Indices.end(), {O, uint16_t(O + 1), uint16_t(O + 3), uint16_t(O + 3),
                                               uint16_t(O + 1), uint16_t(O + 2)});
    }
}

void TolRectangle::Publish(TPublisher<TolRectangle>& c) {
  c.Object("MaterialBitmapMargins", &TolRectangle::MaterialBitmapMargins, &TolRectangle::SetMaterialBitmapMargins);
}

TolRectangle::TolRectangle(TComponent* AOwner) : TolMaterialControl(AOwner) {
  FMargins.reset(Create<TolBitmapRect>());
  FMargins->OnChange = [this](TObject*) { Repaint(); };
  FMesh.reset(Create<TolMeshData>());
  BuildNineSliceMesh3D(*FMesh, *FMargins, 1, 1, 1, 1);
}

void TolRectangle::Render() {
  TolCanvas* C = GetCanvas();
  // Without area there is nothing to cut.
  if (!C || !(Width() > 0) || !(Height() > 0)) return;
  // The texture's size in texels; the canvas mirrors a rectangle whose right lies left of its left
  // (or its bottom above its top), which is cut by its size all the same.
  float TW = 1, TH = 1;
  bool Textured = true;
  if (const TolBitmap* B = Material()->FindBitmap()) {
    const TolBitmapRect* R = Material()->BitmapRect();
    TW = std::fabs(R->IsEmpty() ? float(B->Width()) : R->Right() - R->Left());
    TH = std::fabs(R->IsEmpty() ? float(B->Height()) : R->Bottom() - R->Top());
    // A texture rectangle without area holds no picture: the rectangle shows its colour alone, as it
    // does without a texture, rather than one row or column of texels stretched over it.
    Textured = TW > 0 && TH > 0 && std::isfinite(TW) && std::isfinite(TH);
  }
  BuildNineSliceMesh3D(*FMesh, *FMargins, Width(), Height(), TW, TH);
  C->SetState(olStateTexLinear);
  if (!Textured) C->SetState(olStateTexDisable);
  C->FillMesh(MakeVector3D(0, 0, 0, 1), MakeVector3D(Width(), Height(), Depth(), 1), FMesh.get(), GetAbsoluteOpacity());
}

// ---------------------------------------------------------------------------------------------
// TolLabel

void TolLabel::Publish(TPublisher<TolLabel>&) {}

// ---------------------------------------------------------------------------------------------
// TolButton

void TolButton::Publish(TPublisher<TolButton>& c) { c.Bool("IsPressed", &TolButton::IsPressed); }

TolButton::TolButton(TComponent* AOwner) : TolTextControl(AOwner) {
  SetAutoCapture(true);
  FTracksPress = true;
}

void TolButton::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
                        const TolVector& RayDir) {
  inherited::MouseUp(Button, Shift, X, Y, RayPos, RayDir);
  if (PressUp(true) && IsMouseOver() && !PressLost()) OnClick(this);
}

// ---------------------------------------------------------------------------------------------
// TolCheckBox

void TolCheckBox::Publish(TPublisher<TolCheckBox>& c) {
  c.Bool("IsPressed", &TolCheckBox::IsPressed);
  c.Bool("IsChecked", &TolCheckBox::IsChecked, &TolCheckBox::SetIsChecked).Default(false);
  c.Event("OnChange", &TolCheckBox::OnChange);
}

TolCheckBox::TolCheckBox(TComponent* AOwner) : TolTextControl(AOwner) {
  SetAutoCapture(true);
  FTracksPress = true;
  SetCanFocused(true);
  SetWidth(120);
  SetHeight(19);
}

void TolCheckBox::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
                          const TolVector& RayDir) {
  inherited::MouseUp(Button, Shift, X, Y, RayPos, RayDir);
  if (PressUp(false) && IsMouseOver() && !PressLost()) SetIsChecked(!FIsChecked);
}

void TolCheckBox::StoreChecked(bool Value) {
  FIsChecked = Value;
  StartTriggerAnimation(this, "IsChecked");
  OnChange(this);
}

void TolCheckBox::SetIsChecked(bool Value) {
  if (Value == FIsChecked) return;
  StoreChecked(Value);
}

void TolCheckBox::ApplyStyleParts() {
  inherited::ApplyStyleParts();
  StartTriggerAnimation(this, "IsChecked");
}

// ---------------------------------------------------------------------------------------------
// TolRadioButton

void TolRadioButton::Publish(TPublisher<TolRadioButton>& c) {
  c.String("GroupName", &TolRadioButton::GroupName, &TolRadioButton::SetGroupName);
}

void TolRadioButton::SetIsChecked(bool Value) {
  if (Value == FIsChecked) return;
  // Every member comes to its state, this one showing it, whatever their handlers raise.
  const TFinishFirst Finish;
  // Checked at once, so that the members this one unchecks see another member checked.
  if (Value) FIsChecked = true;
  std::vector<TolRadioButton*> Members;
  int CheckedMembers = 0;
  if (TolObject* P = Parent())
    for (TolObject* C : P->Children())
      if (auto* R = As<TolRadioButton>(C); R && R != this && R->FGroupName == FGroupName) {
        Members.push_back(R);
        if (R->IsChecked()) ++CheckedMembers;
      }
  if (Value) {
    // A member's OnChange may free other members.
    const std::vector<TWeak<TolRadioButton>> Links(Members.begin(), Members.end());
    for (TolRadioButton* R : Links)
      if (R) R->SetIsChecked(false);
  } else if (Members.empty() || CheckedMembers == 0) {
    // A group keeps one button checked: it changes only by checking another.
    return;
  }
  StoreChecked(Value);
}

// ---------------------------------------------------------------------------------------------
// TolWindow

void TolWindow::Publish(TPublisher<TolWindow>& c) {
  c.Bool("CanMove", &TolWindow::CanMove, &TolWindow::SetCanMove).Default(true);
}

TolWindow::TolWindow(TComponent* AOwner) : TolTextControl(AOwner) {
  SetAutoCapture(true);
  FFollowsDrags = true;
  SetWidth(100);
  SetHeight(100);
  Font()->SetStyle(olFontBold);
}

void TolWindow::Dragged(float DX, float DY) {
  if (!FCanMove) return;
  Position()->SetPoint(MakePoint3D(Position()->X() + DX, Position()->Y() + DY, Position()->Z()));
}

// ---------------------------------------------------------------------------------------------
// TolCloseButton

void TolCloseButton::Publish(TPublisher<TolCloseButton>&) {}

void TolCloseButton::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
                               const TolVector& RayDir) {
  inherited::MouseDown(Button, Shift, X, Y, RayPos, RayDir);
  if (Button == mbLeft) FDown = true;
}

void TolCloseButton::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y, const TolVector& RayPos,
                             const TolVector& RayDir) {
  inherited::MouseUp(Button, Shift, X, Y, RayPos, RayDir);
  const bool Click = FDown;
  FDown = false;
  // The handler may free the button (closing what it belongs to): it comes last.
  if (Click && OnClick) OnClick(this);
}

void TolCloseButton::MouseLeave() {
  FDown = false;
  inherited::MouseLeave();
}

// ---------------------------------------------------------------------------------------------
// TolSizeGrip

void TolSizeGrip::Publish(TPublisher<TolSizeGrip>&) {}

TolSizeGrip::TolSizeGrip(TComponent* AOwner) : TolControl(AOwner) {
  SetAutoCapture(true);
  FFollowsDrags = true;
  SetWidth(20);
  SetHeight(20);
}

void TolSizeGrip::DragStarted() {
  FShortWidth = 0;
  FShortHeight = 0;
}

void TolSizeGrip::Dragged(float DX, float DY) {
  TolVisualObject* P = Parent() ? Parent()->AsVisualObject() : nullptr;
  if (!P) return;
  // The parent grows about its centre: twice the pointer's way keeps its edge under the pointer.
  auto Grow = [](float Size, float Way, float& Short) {
    const float Wanted = Size - Short + 2 * Way;
    Short = std::max(-Wanted, 0.0f);
    return Wanted + Short;
  };
  P->SetWidth(Grow(P->Width(), DX, FShortWidth));
  P->SetHeight(Grow(P->Height(), DY, FShortHeight));
}

// ---------------------------------------------------------------------------------------------
// The module

static void InitializeWidgets3D() {
  RegisterClasses<TolWindow, TolSizeGrip, TolCloseButton, TolLabel, TolRectangle, TolButton, TolCheckBox,
                  TolRadioButton>();
  RegisterClassesInCategory3D<TolFrame>("Scene");
}

static void FinalizeWidgets3D() { FreeDefaultStyle3D(); }

const TModuleInfo Widgets3DModule = {
    "ol_widgets", &InitializeWidgets3D, &FinalizeWidgets3D, {&Scene3DModule, &Animation3DModule, &Objects3DModule}};
