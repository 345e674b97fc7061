#include "engine2d/visual_object.h"

#include <algorithm>
#include <cmath>

#include "engine2d/bitmap.h"
#include "engine2d/brushes.h"
#include "engine2d/canvas.h"
#include "engine2d/control.h"
#include "engine2d/designer.h"
#include "engine2d/effect.h"
#include "host/menus.h"
#include "host/scoped.h"

namespace {

TpxVisualObject* VisualParentOf(TpxObject* O) { return O->Parent() ? O->Parent()->AsVisualObject() : nullptr; }

bool InDesign(IpnScene* S) { return S && S->GetDesignTime(); }

TpxMatrix Translation(float X, float Y) {
  TpxMatrix M = IdentityMatrix;
  M.m20 = X;
  M.m21 = Y;
  return M;
}

// Whether Newcomer goes before an already collected child of its align group.
// The layout passes, in order: vaNone and vaTopLeft children are never moved.
constexpr TLayoutAlign AlignGroups[] = {laMostLeft,   laMostRight,  laTop,      laBottom,   laLeft,       laRight,
                                        laClient,     laHorizontal, laVertical, laContents, laCenter,     laHorzCenter,
                                        laVertCenter, laScale,      laFit,      laTopRight, laBottomLeft, laBottomRight};

// Positions are top-left corners; a centred child's offset is truncated; a stretched child starts
// its kept axis at its position plus its padding, so the padding counts twice there.
constexpr TLayoutRules LayoutRules2D{
    2, 0, 2, [](float Room) { return static_cast<float>(Trunc(Room / 2)); }, 1, AlignGroups};

// The neutral mode of each TpxAlign value, in declaration order.
constexpr TLayoutAlign LayoutAligns[] = {laNone,      laTopLeft, laTopRight,   laBottomLeft, laBottomRight,
                                         laTop,       laLeft,    laRight,      laBottom,     laMostLeft,
                                         laMostRight, laClient,  laContents,   laCenter,     laVertCenter,
                                         laHorzCenter, laHorizontal, laVertical, laScale,    laFit};
static_assert(std::size(LayoutAligns) == vaFit + 1);

}  // namespace

// ---------------------------------------------------------------------------------------------
// Publishing, construction, destruction.

void TpxVisualObject::Publish(TPublisher<TpxVisualObject>& c) {
  c.Bool("IsMouseOver", &TpxVisualObject::IsMouseOver);
  c.Bool("IsDragOver", &TpxVisualObject::IsDragOver);
  c.Bool("IsFocused", &TpxVisualObject::IsFocused);
  c.Bool("IsVisible", &TpxVisualObject::Visible);
  c.Enum("Align", &TpxVisualObject::Align, &TpxVisualObject::SetAlign).Default(vaNone);
  c.Int("Cursor", &TpxVisualObject::Cursor, &TpxVisualObject::SetCursor).Default(0);
  c.Enum("DragMode", &TpxVisualObject::DragMode, &TpxVisualObject::SetDragMode).Default(pnDragManual);
  c.Bool("DragDisableHighlight", &TpxVisualObject::DragDisableHighlight, &TpxVisualObject::SetDragDisableHighlight)
      .Default(false);
  c.Bool("Enabled", &TpxVisualObject::Enabled, &TpxVisualObject::SetEnabled).Default(true);
  c.Object("Position", &TpxVisualObject::Position, &TpxVisualObject::SetPosition);
  c.Float("RotateAngle", &TpxVisualObject::RotateAngle, &TpxVisualObject::SetRotateAngle);
  c.Object("RotateCenter", &TpxVisualObject::RotateCenter, &TpxVisualObject::SetRotateCenter);
  c.Bool("Locked", &TpxVisualObject::Locked, &TpxVisualObject::SetLocked).Default(false);
  c.Float("Width", &TpxVisualObject::Width, &TpxVisualObject::SetWidth);
  c.Float("Height", &TpxVisualObject::Height, &TpxVisualObject::SetHeight);
  c.Object("Margins", &TpxVisualObject::Margins, &TpxVisualObject::SetMargins);
  c.Object("Padding", &TpxVisualObject::Padding, &TpxVisualObject::SetPadding);
  c.Float("Opacity", &TpxVisualObject::Opacity, &TpxVisualObject::SetOpacity).Default(1.0f);
  c.Bool("ClipChildren", &TpxVisualObject::ClipChildren, &TpxVisualObject::SetClipChildren).Default(false);
  c.Bool("ClipParent", &TpxVisualObject::ClipParent, &TpxVisualObject::SetClipParent).Default(false);
  c.Bool("HitTest", &TpxVisualObject::HitTest, &TpxVisualObject::SetHitTest).Default(true);
  c.WString("Hint", &TpxVisualObject::Hint, &TpxVisualObject::SetHint);
  c.Bool("ShowHint", &TpxVisualObject::ShowHint, &TpxVisualObject::SetShowHint).Default(false);
  c.Bool("CanClipped", &TpxVisualObject::CanClipped, &TpxVisualObject::SetCanClipped).Default(true);
  c.Bool("CanFocused", &TpxVisualObject::CanFocused, &TpxVisualObject::SetCanFocused).Default(false);
  c.Component("PopupMenu", &TpxVisualObject::PopupMenu, &TpxVisualObject::SetPopupMenu);
  c.Object("Scale", &TpxVisualObject::Scale, &TpxVisualObject::SetScale);
  c.Bool("Visible", &TpxVisualObject::Visible, &TpxVisualObject::SetVisible).Default(true);
  c.Bool("DesignHide", &TpxVisualObject::DesignHide, &TpxVisualObject::SetDesignHide).Default(false);
  c.Event("OnDragEnter", &TpxVisualObject::OnDragEnter);
  c.Event("OnDragLeave", &TpxVisualObject::OnDragLeave);
  c.Event("OnDragOver", &TpxVisualObject::OnDragOver);
  c.Event("OnDragDrop", &TpxVisualObject::OnDragDrop);
  c.Event("OnKeyDown", &TpxVisualObject::OnKeyDown);
  c.Event("OnKeyUp", &TpxVisualObject::OnKeyUp);
  c.Event("OnClick", &TpxVisualObject::OnClick);
  c.Event("OnDblClick", &TpxVisualObject::OnDblClick);
  c.Event("OnMouseDown", &TpxVisualObject::OnMouseDown);
  c.Event("OnMouseMove", &TpxVisualObject::OnMouseMove);
  c.Event("OnMouseUp", &TpxVisualObject::OnMouseUp);
  c.Event("OnMouseWheel", &TpxVisualObject::OnMouseWheel);
  c.Event("OnMouseEnter", &TpxVisualObject::OnMouseEnter);
  c.Event("OnMouseLeave", &TpxVisualObject::OnMouseLeave);
  c.Event("OnPaint", &TpxVisualObject::OnPaint);
}

TpxVisualObject::TpxVisualObject(TComponent* AOwner) : TpxObject(AOwner) {
  FIsVisual = true;
  auto MakePosition = [this](TpxPoint Default) {
    auto* P = Create<TpxPosition>(Default);
    P->OnChange = [this](TObject*) { MatrixChanged(); };
    return P;
  };
  FPosition = MakePosition(TpxPoint{0, 0});
  FScale = MakePosition(TpxPoint{1, 1});
  FRotateCenter = MakePosition(TpxPoint{0.5f, 0.5f});
  FMargins = Create<TpxBounds>(TpxRect{0, 0, 0, 0});
  FMargins->OnChange = [this](TObject*) { MarginsChanged(); };
  FPadding = Create<TpxBounds>(TpxRect{0, 0, 0, 0});
  FPadding->OnChange = [this](TObject*) { PaddingChanged(); };
}

TpxVisualObject::~TpxVisualObject() {
  for (auto& E : FEffectImages) Free(E.second);
  FEffectImages.clear();
  Free(FMargins);
  Free(FPadding);
  Free(FScale);
  Free(FRotateCenter);
  Free(FPosition);
}

void TpxVisualObject::Loaded() {
  inherited::Loaded();
  MatrixChanged();
  if (GetChildrenCount() > 0) Realign();
}

void TpxVisualObject::RemoveObject(TpxObject* Child) {
  auto It = std::find_if(FEffectImages.begin(), FEffectImages.end(),
                         [Child](const auto& E) { return static_cast<TpxObject*>(E.first) == Child; });
  if (It != FEffectImages.end()) {
    Free(It->second);
    FEffectImages.erase(It);
  }
  inherited::RemoveObject(Child);
}

void TpxVisualObject::DeleteChildren() {
  inherited::DeleteChildren();
  for (auto& E : FEffectImages) Free(E.second);
  FEffectImages.clear();
}

void TpxVisualObject::ChildAdded(TpxObject* Child) {
  if (IsLoading()) return;
  RecalcUpdateRect();
  if (HasEffect()) {
    FEffectImageStale = true;
    RepaintObject(this);
  }
  if (TpxVisualObject* C = Child->AsVisualObject(); C && C->FAlign != vaNone) Realign();
}

// ---------------------------------------------------------------------------------------------
// Matrices and coordinates.

void TpxVisualObject::MatrixChanged() {
  auto Repaint = [this] {
    if (FScene && !FScene->GetDisableUpdate() && !FInPaintTo) RepaintObject(this);
  };
  Repaint();
  FLocalMatrix = IdentityMatrix;
  FLocalMatrix.m20 = FPosition->X();
  FLocalMatrix.m21 = FPosition->Y();
  FLocalMatrix.m00 = FScale->X();
  FLocalMatrix.m11 = FScale->Y();
  if (FRotateAngle != 0) {
    const float Cx = FRotateCenter->X() * FWidth;
    const float Cy = FRotateCenter->Y() * FHeight;
    TpxMatrix M = MatrixMultiply(Translation(-Cx, -Cy), RotationMatrix(DegToRad(FRotateAngle)));
    M = MatrixMultiply(M, Translation(Cx, Cy));
    FLocalMatrix = MatrixMultiply(M, FLocalMatrix);
  }
  RecalcAbsoluteMatrix();
  RecalcUpdateRect();
  Repaint();
}

void TpxVisualObject::RecalcAbsoluteMatrix() {
  FAbsMatrixStale = true;
  for (int I = 0; I < GetChildrenCount(); ++I)
    if (TpxVisualObject* C = GetChild(I)->AsVisualObject()) C->RecalcAbsoluteMatrix();
}

TpxMatrix TpxVisualObject::GetAbsoluteMatrix() {
  if (!FAbsMatrixStale) return FAbsMatrix;
  if (TpxVisualObject* P = VisualParentOf(this))
    FAbsMatrix = MatrixMultiply(MatrixMultiply(FLocalMatrix, P->GetChildrenMatrix()), P->GetAbsoluteMatrix());
  else
    FAbsMatrix = FLocalMatrix;
  FAbsMatrixStale = false;
  if (!FInPaintTo) {
    FEffectImageStale = true;
    if (FScene && !FScene->GetDisableUpdate()) RepaintObject(this);
  }
  return FAbsMatrix;
}

TpxMatrix TpxVisualObject::GetInverseAbsoluteMatrix() {
  TpxMatrix M = GetAbsoluteMatrix();
  MatrixInvert(M);
  return M;
}

void TpxVisualObject::UpdateAbsoluteMatrices() {
  GetAbsoluteMatrix();
  for (int I = 0; I < GetChildrenCount(); ++I)
    if (TpxVisualObject* C = GetChild(I)->AsVisualObject()) C->UpdateAbsoluteMatrices();
}

TpxPoint TpxVisualObject::GetAbsoluteScale() {
  TpxPoint S{FScale->X(), FScale->Y()};
  for (TpxObject* A = FParent; A; A = A->Parent())
    if (TpxVisualObject* V = A->AsVisualObject()) {
      S.X = S.X * V->FScale->X();
      S.Y = S.Y * V->FScale->Y();
    }
  return S;
}

TpxPoint TpxVisualObject::LocalToAbsolute(const TpxPoint& P) {
  TpxVector V = VectorTransform(PointToVector(P), GetAbsoluteMatrix());
  return TpxPoint{V.X, V.Y};
}

TpxPoint TpxVisualObject::AbsoluteToLocal(const TpxPoint& P) {
  TpxVector V = VectorTransform(PointToVector(P), GetInverseAbsoluteMatrix());
  return TpxPoint{V.X, V.Y};
}

TpxVector TpxVisualObject::LocalToAbsoluteVector(const TpxVector& V) {
  return VectorTransform(TpxVector{V.X, V.Y, 0}, GetAbsoluteMatrix());
}

TpxVector TpxVisualObject::AbsoluteToLocalVector(const TpxVector& V) {
  return VectorTransform(TpxVector{V.X, V.Y, 0}, GetInverseAbsoluteMatrix());
}

// ---------------------------------------------------------------------------------------------
// Rectangles.

TpxRect TpxVisualObject::GetBoundsRect() {
  TpxRect R{0, 0, FWidth, FHeight};
  RectOffset(R, FPosition->X(), FPosition->Y());
  return R;
}

TpxRect TpxVisualObject::GetAbsoluteRect() {
  const TpxPoint Corners[4] = {LocalToAbsolute({0, 0}), LocalToAbsolute({FWidth, 0}),
                               LocalToAbsolute({FWidth, FHeight}), LocalToAbsolute({0, FHeight})};
  return PolygonBounds(Corners);
}

void TpxVisualObject::SetBoundsRect(const TpxRect& R) {
  RepaintObject(this);
  FWidth = R.Right - R.Left;
  FHeight = R.Bottom - R.Top;
  const float Rx = FRotateCenter->X(), Ry = FRotateCenter->Y();
  TpxPoint C = LocalToAbsolute(TpxPoint{R.Left + FWidth * Rx, R.Top + FHeight * Ry});
  if (TpxVisualObject* P = VisualParentOf(this)) C = P->AbsoluteToLocal(C);
  StorePoint(FPosition, C.X - Rx * FScale->X() * FWidth, C.Y - Ry * FScale->Y() * FHeight);
  if (FWidth < 0) {
    FWidth = std::fabs(FWidth);
    FScale->SetX(-FScale->X());
  }
  if (FHeight < 0) {
    FHeight = std::fabs(FHeight);
    FScale->SetY(-FScale->Y());
  }
  MatrixChanged();
  Realign();
}

// ---------------------------------------------------------------------------------------------
// Size, place and rotation.

void TpxVisualObject::StorePoint(TpxPosition* P, float X, float Y) {
  auto Callback = std::move(P->OnChange);
  P->OnChange = nullptr;
  P->SetPoint(TpxPoint{X, Y});
  P->OnChange = std::move(Callback);
}

// Dragging a frame edge over the opposite edge in the designer mirrors the object.
void TpxVisualObject::MirrorNegativeSize(bool Horizontal) {
  if (!InDesign(FScene)) return;
  if (Horizontal && FWidth < 0) {
    FWidth = std::fabs(FWidth);
    FScale->SetX(-FScale->X());
  } else if (!Horizontal && FHeight < 0) {
    FHeight = std::fabs(FHeight);
    FScale->SetY(-FScale->Y());
  }
}

void TpxVisualObject::SetWidth(float Value) {
  if (Value == FWidth) return;
  RepaintObject(this);
  FWidth = Value;
  MirrorNegativeSize(true);
  if (IsLoading() || !FScene) return;
  RecalcUpdateRect();
  if (TpxVisualObject* P = VisualParentOf(this); P && FAlign != vaNone) P->Realign();
  if (FChildren) Realign();
  // The grown area must be painted too.
  RepaintObject(this);
}

void TpxVisualObject::SetHeight(float Value) {
  if (Value == FHeight) return;
  RepaintObject(this);
  FHeight = Value;
  MirrorNegativeSize(false);
  if (IsLoading() || !FScene) return;
  RecalcUpdateRect();
  if (TpxVisualObject* P = VisualParentOf(this); P && FAlign != vaNone) P->Realign();
  if (FChildren) Realign();
  RepaintObject(this);
}

void TpxVisualObject::SetBounds(float X, float Y, float W, float H) {
  RepaintObject(this);
  bool SizeChanged = false;
  if (H != FHeight) {
    FHeight = H;
    MirrorNegativeSize(false);
    SizeChanged = true;
  }
  if (W != FWidth) {
    FWidth = W;
    MirrorNegativeSize(true);
    SizeChanged = true;
  }
  if (X != FPosition->X() || Y != FPosition->Y()) {
    StorePoint(FPosition, X, Y);
    MatrixChanged();
  } else if (SizeChanged) {
    // A new size alone still changes the area the object covers.
    RecalcUpdateRect();
    RepaintObject(this);
  }
  if (SizeChanged && !IsLoading()) {
    if (TpxVisualObject* P = VisualParentOf(this); P && FAlign != vaNone) P->Realign();
    if (FChildren) Realign();
  }
}

void TpxVisualObject::SetSizeWithoutRealign(float W, float H) {
  FWidth = FLastWidth = W;
  FHeight = FLastHeight = H;
}

void TpxVisualObject::SetRotateAngle(float Value) {
  if (Value == FRotateAngle) return;
  FRotateAngle = NormalizeAngle(Value);
  MatrixChanged();
}

void TpxVisualObject::SetAlign(TpxAlign Value) {
  if (Value == FAlign) return;
  FAlign = Value;
  if (TpxVisualObject* P = VisualParentOf(this)) P->Realign();
}

void TpxVisualObject::MarginsChanged() { Realign(); }

void TpxVisualObject::PaddingChanged() {
  if (TpxVisualObject* P = VisualParentOf(this)) P->Realign();
}

// ---------------------------------------------------------------------------------------------
// Layout.

void TpxVisualObject::Realign() { RealignChildren(*this, LayoutRules2D); }

void TpxVisualObject::RememberLayoutSize() {
  FLastWidth = FWidth;
  FLastHeight = FHeight;
}

void TpxVisualObject::LayoutDone() {
  if (FLastWidth != FWidth || FLastHeight != FHeight) FEffectImageStale = true;
  RememberLayoutSize();
  RepaintObject(this);
}

ILayoutItem* TpxVisualObject::LayoutChild(int Index) const {
  TpxVisualObject* C = GetChild(Index)->AsVisualObject();
  return C ? static_cast<ILayoutItem*>(C) : nullptr;
}

TLayoutBox TpxVisualObject::LayoutBox() const {
  const TpxRect L = FMargins->MarginRect(TpxRect{0, 0, FWidth, FHeight});
  return TLayoutBox{{L.Left, L.Top, 0}, {L.Right, L.Bottom, 0}};
}

TLayoutAlign TpxVisualObject::LayoutAlign() const { return LayoutAligns[FAlign]; }

float TpxVisualObject::LayoutPosition(int Axis) const { return Axis == 0 ? FPosition->X() : FPosition->Y(); }

float TpxVisualObject::LayoutPadding(int Axis, bool High) const {
  if (Axis == 0) return High ? FPadding->Right() : FPadding->Left();
  return High ? FPadding->Bottom() : FPadding->Top();
}

void TpxVisualObject::StoreLayoutSize(const TLayoutVec& Size) {
  FWidth = Size[0];
  FHeight = Size[1];
}

void TpxVisualObject::ShiftLayoutPosition(const TLayoutVec& Delta, const std::array<bool, 2>& Move) {
  if (Move[0] && Move[1])
    FPosition->SetPoint(TpxPoint{FPosition->X() + Delta[0], FPosition->Y() + Delta[1]});
  else if (Move[0])
    FPosition->SetX(FPosition->X() + Delta[0]);
  else if (Move[1])
    FPosition->SetY(FPosition->Y() + Delta[1]);
}

void TpxVisualObject::FitLayoutChild(ILayoutItem& Item) {
  auto* C = static_cast<TpxVisualObject*>(&Item);
  TpxBounds* Pad = C->FPadding;
  const TpxRect B{FMargins->Left(), FMargins->Top(), FWidth - FMargins->Right(), FHeight - FMargins->Bottom()};
  TpxRect O{C->FPosition->X() - Pad->Left(), C->FPosition->Y() - Pad->Top(),
            C->FPosition->X() + C->FWidth + Pad->Right(), C->FPosition->Y() + C->FHeight + Pad->Bottom()};
  const float Ratio = RectFit(O, B);
  // A child without area has nothing to enlarge.
  if (Ratio > 0 && Ratio < 1) {
    O = TpxRect{O.Left / Ratio, O.Top / Ratio, O.Right / Ratio, O.Bottom / Ratio};
    RectCenter(O, B);
  }
  StorePoint(C->FPosition, O.Left + Pad->Left(), O.Top + Pad->Top());
  C->FWidth = RectWidth(O) - Pad->Left() - Pad->Right();
  C->FHeight = RectHeight(O) - Pad->Top() - Pad->Bottom();
  C->MatrixChanged();
  C->Realign();
}

// ---------------------------------------------------------------------------------------------
// Visibility, opacity and the enabled state.

void TpxVisualObject::SetVisible(bool Value) {
  if (Value == FVisible) return;
  if (FVisible && FScene) FScene->AddUpdateRect(GetUpdateRect());
  FVisible = Value;
  if (!FVisible) return;
  if (!IsLoading())
    if (TpxVisualObject* P = VisualParentOf(this); P && FAlign != vaNone) P->Realign();
  if (FScene) FScene->AddUpdateRect(GetUpdateRect());
  StartTriggerAnimation(this, "IsVisible");
}

bool TpxVisualObject::IsParentedVisible() const {
  if (!FVisible) return false;
  for (TpxObject* A = FParent; A; A = A->Parent())
    if (TpxVisualObject* V = A->AsVisualObject(); V && !V->FVisible) return false;
  return true;
}

void TpxVisualObject::SetOpacity(float Value) {
  if (Value == FOpacity) return;
  if (!(Value >= 0))
    Value = 0;
  else if (Value > 1)
    Value = 1;
  FOpacity = Value;
  RecalcOpacity();
  RepaintObject(this);
}

float TpxVisualObject::GetAbsoluteOpacity() {
  if (!FAbsOpacityStale) return FAbsOpacity;
  TpxVisualObject* P = VisualParentOf(this);
  FAbsOpacity = P ? FOpacity * P->GetAbsoluteOpacity() : FOpacity;
  if (!GetAbsoluteEnabled() && FScene) {
    TpxObject* Root = FScene->GetRoot();
    if (this != Root && FParent != Root) FAbsOpacity = FAbsOpacity * 0.8f;
  }
  FAbsOpacityStale = false;
  return FAbsOpacity;
}

void TpxVisualObject::RecalcOpacity() {
  FAbsOpacityStale = true;
  for (int I = 0; I < GetChildrenCount(); ++I)
    if (TpxVisualObject* C = GetChild(I)->AsVisualObject()) C->RecalcOpacity();
}

void TpxVisualObject::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  RecalcAbsoluteEnabled();
  RecalcOpacity();
  RepaintObject(this);
}

bool TpxVisualObject::GetAbsoluteEnabled() {
  if (!FAbsEnabledStale) return FAbsEnabled;
  TpxVisualObject* P = VisualParentOf(this);
  FAbsEnabled = (P && !P->GetAbsoluteEnabled()) ? false : FEnabled;
  FAbsEnabledStale = false;
  return FAbsEnabled;
}

void TpxVisualObject::RecalcAbsoluteEnabled() {
  FAbsEnabledStale = true;
  for (int I = 0; I < GetChildrenCount(); ++I)
    if (TpxVisualObject* C = GetChild(I)->AsVisualObject()) C->RecalcAbsoluteEnabled();
}

// ---------------------------------------------------------------------------------------------
// Flags.

void TpxVisualObject::SetClipChildren(bool Value) {
  if (Value == FClipChildren) return;
  // The covered area grows or shrinks with the children's: repaint both.
  RepaintObject(this);
  FClipChildren = Value;
  RecalcUpdateRect();
  RepaintObject(this);
}

void TpxVisualObject::SetLockedRecursive(bool Value) {
  FLocked = Value;
  for (int I = 0; I < GetChildrenCount(); ++I)
    if (TpxVisualObject* C = GetChild(I)->AsVisualObject()) C->SetLockedRecursive(Value);
}

void TpxVisualObject::SetDesignHide(bool Value) {
  if (Value == FDesignHide) return;
  FDesignHide = Value;
  if (InDesign(FScene)) RepaintObject(this);
}

void TpxVisualObject::SetDesignHideRecursive(bool Value) {
  FDesignHide = Value;
  for (int I = 0; I < GetChildrenCount(); ++I)
    if (TpxVisualObject* C = GetChild(I)->AsVisualObject()) C->SetDesignHideRecursive(Value);
}

// ---------------------------------------------------------------------------------------------
// Repaint requests and the update rectangle.

void RepaintObject(TpxVisualObject* O) {
  IpnScene* S = O->Scene();
  if (!S) return;
  const bool Design = S->GetDesignTime();
  if (!O->Visible() && !Design) return;
  if (Design && O->DesignHide()) return;
  if (S->GetDisableUpdate()) return;
  if (!Design && !O->IsParentedVisible()) return;
  S->AddUpdateRect(O->GetUpdateRect());
}

TpxRect TpxVisualObject::GetUpdateRect() {
  if (!FUpdateRectStale) return FUpdateRect;
  FUpdateRectStale = false;
  FUpdateRect = GetAbsoluteRect();
  if (!FScene || FScene->GetDisableUpdate() || IsLoading()) {
    // Clips, marks, effects and children are left out here: not a value to keep.
    FUpdateRectStale = true;
    return FUpdateRect;
  }
  for (TpxObject* A = FParent; A; A = A->Parent())
    if (TpxVisualObject* V = A->AsVisualObject(); V && V->FClipChildren)
      FUpdateRect = RectIntersect(FUpdateRect, V->GetUpdateRect());
  if (FScene->GetSelected() == this) {
    RectInflate(FUpdateRect, 4, 4);
    FUpdateRect.Top = FUpdateRect.Top - 13;
  }
  if (FScene->GetDesignPlaceObject() == this) {
    RectInflate(FUpdateRect, 1, 1);
    FUpdateRect.Top = FUpdateRect.Top - 20;
    if (RectWidth(FUpdateRect) < 160) FUpdateRect.Right = FUpdateRect.Left + 160;
  }
  if (HasEffect() && !FClipChildren) {
    const TpxRect E = GetEffectsRect();
    const TpxPoint Corners[4] = {LocalToAbsolute({E.Left, E.Top}), LocalToAbsolute({E.Right, E.Top}),
                                 LocalToAbsolute({E.Right, E.Bottom}), LocalToAbsolute({E.Left, E.Bottom})};
    FUpdateRect = RectUnion(FUpdateRect, PolygonBounds(Corners));
  }
  if (!FClipChildren)
    for (int I = 0; I < GetChildrenCount(); ++I)
      if (TpxVisualObject* C = GetChild(I)->AsVisualObject()) FUpdateRect = RectUnion(FUpdateRect, C->GetUpdateRect());
  return FUpdateRect;
}

// The parent's area holds this one's; the descendants' follow this one's matrix. Descendants are
// marked even below an object already stale, since a stale object may have fresh children.
void TpxVisualObject::RecalcUpdateRect() {
  MarkUpdateRectStale();
  if (TpxVisualObject* P = VisualParentOf(this)) P->FUpdateRectStale = true;
}

void TpxVisualObject::MarkUpdateRectStale() {
  FUpdateRectStale = true;
  for (int I = 0; I < GetChildrenCount(); ++I)
    if (TpxVisualObject* C = GetChild(I)->AsVisualObject()) C->MarkUpdateRectStale();
}

TpxRect TpxVisualObject::GetChildrenRect() {
  TpxRect R = GetUpdateRect();
  if (FClipChildren) return R;
  for (int I = 0; I < GetChildrenCount(); ++I)
    if (TpxVisualObject* C = GetChild(I)->AsVisualObject(); C && C->FVisible) R = RectUnion(R, C->GetChildrenRect());
  return R;
}

TpxRect TpxVisualObject::GetEffectsRect() {
  const TpxRect Local = GetLocalRect();
  TpxRect R = Local;
  for (int I = 0; I < GetChildrenCount(); ++I)
    if (auto* E = As<TpxEffect>(GetChild(I)); E && E->Enabled()) R = RectUnion(R, E->GetRect(Local));
  return R;
}

// ---------------------------------------------------------------------------------------------
// Painting.

TpxCanvas* TpxVisualObject::GetCanvas() const {
  if (FTempCanvas) return FTempCanvas;
  return FScene ? FScene->GetCanvas() : nullptr;
}

void TpxVisualObject::ApplyStyle() {
  for (int I = 0; I < GetChildrenCount(); ++I)
    if (TpxVisualObject* C = GetChild(I)->AsVisualObject()) C->ApplyStyle();
}

TpxVisualObject* TpxVisualObject::FindClipParentChild() const {
  for (int I = 0; I < GetChildrenCount(); ++I)
    if (TpxVisualObject* C = GetChild(I)->AsVisualObject(); C && C->FClipParent) return C;
  return nullptr;
}

void TpxVisualObject::SetInPaintTo(bool Value) {
  FInPaintTo = Value;
  for (int I = 0; I < GetChildrenCount(); ++I)
    if (TpxVisualObject* C = GetChild(I)->AsVisualObject()) C->SetInPaintTo(Value);
}

void TpxVisualObject::SetTempCanvas(TpxCanvas* Canvas) {
  FTempCanvas = Canvas;
  for (int I = 0; I < GetChildrenCount(); ++I)
    if (TpxVisualObject* C = GetChild(I)->AsVisualObject()) C->SetTempCanvas(Canvas);
}

void TpxVisualObject::PaintChildren() {
  if (!FScene || GetChildrenCount() == 0) return;
  TpxCanvas* Canvas = GetCanvas();
  if (!Canvas) return;
  const bool Design = FScene->GetDesignTime();
  for (int I = 0; I < GetChildrenCount(); ++I) {
    TpxVisualObject* C = GetChild(I)->AsVisualObject();
    if (!C) continue;
    // Hidden objects are drawn in the designer, hidden style parts are not.
    if (!C->FVisible && !(Design && !C->FLocked)) continue;
    if (Design && C->FDesignHide) continue;
    C->FScene = FScene;
    if (FClipChildren && !RectsOverlap(GetUpdateRect(), C->GetUpdateRect())) continue;
    if (std::fabs(C->FScale->X()) < 0.01f || std::fabs(C->FScale->Y()) < 0.01f) continue;

    bool Wanted = Design || C->FInPaintTo;
    if (!Wanted) {
      const TpxRect U = RectUnion(C->GetUpdateRect(), C->GetChildrenRect());
      for (int K = 0, N = FScene->GetUpdateRectsCount(); K < N && !Wanted; ++K)
        Wanted = RectsOverlap(U, FScene->GetUpdateRect(K));
    }
    if (Wanted) {
      const bool Clip = FClipChildren && C->FCanClipped;
      int32_t ClipState = -1;
      if (Clip) {
        ClipState = Canvas->SaveCanvas();
        Canvas->SetMatrix(GetAbsoluteMatrix());
        Canvas->IntersectClipRect(GetClipRect());
      }
      Canvas->SetMatrix(C->GetAbsoluteMatrix());
      C->BeforePaint();
      if (!C->HasAfterPaintEffect()) C->PaintEffects();
      Canvas->SetMatrix(C->GetAbsoluteMatrix());
      if (!C->HasDisablePaintEffect()) {
        if (TpxVisualObject* K = C->FindClipParentChild()) {
          const int32_t State = Canvas->SaveCanvas();
          Canvas->SetMatrix(GetAbsoluteMatrix());
          Canvas->ExcludeClipRect(K->GetBoundsRect());
          Canvas->SetMatrix(C->GetAbsoluteMatrix());
          C->Paint();
          Canvas->RestoreCanvas(State);
          C->PaintChildren();
        } else {
          C->Paint();
          C->PaintChildren();
        }
        if (C->OnPaint) {
          Canvas->SetMatrix(C->GetAbsoluteMatrix());
          C->OnPaint(C, Canvas, C->GetLocalRect());
        }
      }
      C->AfterPaint();
      // Marks over the object: a frame just inside its edges.
      auto Mark = [&](TpxColor Color, TpxStrokeDash Dash, float Thickness) {
        Canvas->SetMatrix(C->GetAbsoluteMatrix());
        Canvas->Stroke()->SetStyle(pnBrushSolid);
        Canvas->Stroke()->SetSolidColor(Color);
        Canvas->SetStrokeDash(Dash);
        Canvas->SetStrokeThickness(Thickness);
        TpxRect R{0, 0, C->FWidth, C->FHeight};
        RectInflate(R, -1, -1);
        Canvas->DrawRect(R, 1, 1, AllCorners, 1, pnCornerRound);
        Canvas->SetStrokeDash(pnDashSolid);
      };
      // Objects the form designer has selected besides the scene's own selection.
      if (TpxDesigner* D = Designer(); D && Owner() && C != FScene->GetSelected() && D->IsSelected(FScene->GetOwner(), C))
        Mark(0xB200CC5A, pnDashDash, 1);
      if (C->FIsDragOver && !C->FDragDisableHighlight) Mark(0xB2005ACC, pnDashSolid, 3);
      if (Clip) Canvas->RestoreCanvas(ClipState);
    }
    if (C->HasAfterPaintEffect()) {
      Canvas->SetMatrix(C->GetAbsoluteMatrix());
      C->PaintEffects();
    }
  }
}

TpxBitmap* TpxVisualObject::EffectImage(const TpxEffect* Effect) const {
  for (const auto& E : FEffectImages)
    if (E.first == Effect) return E.second;
  return nullptr;
}

TpxBitmap*& TpxVisualObject::EffectImageSlot(TpxEffect* Effect) {
  for (auto& E : FEffectImages)
    if (E.first == Effect) return E.second;
  FEffectImages.emplace_back(Effect, nullptr);
  return FEffectImages.back().second;
}

void TpxVisualObject::DrawEffectImage(TpxCanvas* Canvas, TpxBitmap* Image, const TpxRect& R) {
  const TpxRect Src{0, 0, static_cast<float>(Image->Width()), static_cast<float>(Image->Height())};
  Canvas->DrawBitmap(Image, Src, R, GetAbsoluteOpacity(), FRotateAngle == 0);
}

void TpxVisualObject::PaintEffects() {
  if (GetChildrenCount() == 0 || !FScene || FDisableEffects || !HasEffect()) return;
  TpxCanvas* Canvas = GetCanvas();
  if (!Canvas) return;
  const int32_t State = Canvas->SaveCanvas();
  try {
    // Effects that replace the painting render on every paint.
    if (FEffectImageStale || HasDisablePaintEffect()) {
      const TpxPoint S = GetAbsoluteScale();
      for (int I = 0; I < GetChildrenCount(); ++I) {
        auto* E = As<TpxEffect>(GetChild(I));
        if (!E || !E->Enabled()) continue;
        TpxRect R = E->GetRect(TpxRect{0, 0, FWidth, FHeight});
        RectScale(R, S.X, S.Y);
        const int32_t W = Trunc(RectWidth(R)), H = Trunc(RectHeight(R));
        // Nothing sensible to render at a zero scale or a size no bitmap may have.
        if (S.X == 0 || S.Y == 0 || !BitmapSizeAllowed(W, H)) continue;
        TpxBitmap*& Image = EffectImageSlot(E);
        if (!Image) {
          Image = Create<TpxBitmap>(W, H);
        } else {
          if (Image->Width() != W || Image->Height() != H) Image->SetSize(W, H);
          Image->Clear(0);
        }
        TpxCanvas* ImageCanvas = Image->GetCanvas();
        const int32_t ImageState = ImageCanvas->SaveCanvas();
        ImageCanvas->SetMatrix(IdentityMatrix);
        const TpxPoint Off = E->GetOffset();
        TpxRect D{Off.X, Off.Y, FWidth + Off.X, FHeight + Off.Y};
        RectScale(D, S.X, S.Y);
        PaintTo(ImageCanvas, D, nullptr);
        ImageCanvas->RestoreCanvas(ImageState);
        E->ProcessEffect(ImageCanvas, Image, S.X);
        RectScale(R, 1 / S.X, 1 / S.Y);
        DrawEffectImage(Canvas, Image, R);
      }
      FEffectImageStale = false;
    } else {
      for (int I = 0; I < GetChildrenCount(); ++I) {
        auto* E = As<TpxEffect>(GetChild(I));
        if (!E || !E->Enabled()) continue;
        if (TpxBitmap* Image = EffectImage(E))
          DrawEffectImage(Canvas, Image, E->GetRect(TpxRect{0, 0, FWidth, FHeight}));
      }
    }
  } catch (...) {
    Canvas->RestoreCanvas(State);
    throw;
  }
  Canvas->RestoreCanvas(State);
}

void TpxVisualObject::PaintTo(TpxCanvas* Canvas, const TpxRect& R, TpxObject* NewParent) {
  if (!FScene || FWidth * FHeight == 0) return;
  IpnScene* Scene = FScene;
  const bool WasUpdateDisabled = Scene->GetDisableUpdate();
  Scene->SetDisableUpdate(true);
  const bool WasAlignDisabled = FDisableAlign;
  FDisableAlign = true;
  SetInPaintTo(true);
  TpxCanvas* OldTempCanvas = FTempCanvas;
  SetTempCanvas(Canvas);
  const int32_t State = Canvas->SaveCanvas();

  const TpxPoint OldPosition = FPosition->GetPoint();
  const TpxPoint OldScale = FScale->GetPoint();
  TpxObject* OldParent = FParent;
  const float OldAngle = FRotateAngle;
  auto PutBack = [&] {
    FRotateAngle = OldAngle;
    StorePoint(FPosition, OldPosition.X, OldPosition.Y);
    StorePoint(FScale, OldScale.X, OldScale.Y);
    FParent = OldParent;
    MatrixChanged();
    // Everything computed for the borrowed place is wrong for the real one.
    MarkUpdateRectStale();
    if (TpxVisualObject* P = VisualParentOf(this)) P->FUpdateRectStale = true;
    UpdateAbsoluteMatrices();
    RecalcOpacity();
    RecalcAbsoluteEnabled();
  };
  auto Finish = [&] {
    SetInPaintTo(false);
    FDisableAlign = WasAlignDisabled;
    Canvas->RestoreCanvas(State);
    SetTempCanvas(OldTempCanvas);
    Scene->SetDisableUpdate(WasUpdateDisabled);
  };

  bool Moved = false;
  try {
    FParent = NewParent;
    StorePoint(FPosition, R.Left, R.Top);
    StorePoint(FScale, RectWidth(R) / FWidth, RectHeight(R) / FHeight);
    FRotateAngle = 0;
    Moved = true;
    MatrixChanged();
    Canvas->SetMatrix(GetAbsoluteMatrix());
    BeforePaint();
    Paint();
    AfterPaint();
    PaintChildren();
    Moved = false;
    PutBack();
  } catch (...) {
    if (Moved) {
      try {
        PutBack();
      } catch (...) {
      }
    }
    Finish();
    throw;
  }
  Finish();
}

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

TpxVisualObject* TpxVisualObject::ObjectByPoint(float X, float Y) {
  const bool Design = InDesign(FScene);
  if (!FVisible && !Design) return nullptr;
  // Disabled controls and their subtrees are transparent to the mouse at run time.
  if (!Design && !GetAbsoluteEnabled() && Is<TpxControl>()) return nullptr;
  if (!(Design && FDesignHide))
    for (int I = GetChildrenCount() - 1; I >= 0; --I) {
      TpxVisualObject* C = GetChild(I)->AsVisualObject();
      if (!C || (!C->FVisible && !Design)) continue;
      if (FClipChildren && !PointInObject(X, Y)) continue;
      if (TpxVisualObject* Found = C->ObjectByPoint(X, Y)) return Found;
    }
  if (PointInObject(X, Y) && CheckHitTest()) return this;
  return nullptr;
}

TpxVisualObject* TpxVisualObject::FindDropTarget(const TpxPoint& Point, const TpxDragObject& Data) {
  const bool Design = InDesign(FScene);
  if (!FVisible && !Design) return nullptr;
  if (!Design && !GetAbsoluteEnabled() && Is<TpxControl>()) return nullptr;
  if (!(Design && FDesignHide))
    for (int I = GetChildrenCount() - 1; I >= 0; --I) {
      TpxVisualObject* C = GetChild(I)->AsVisualObject();
      if (!C || (!C->FVisible && !Design)) continue;
      if (FClipChildren && !PointInObject(Point.X, Point.Y)) continue;
      if (TpxVisualObject* Found = C->FindDropTarget(Point, Data)) return Found;
    }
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
  if (!FPopupMenu) return;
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
