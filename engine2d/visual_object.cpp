/*
 * The 2D visual object: its published properties, the value objects it owns for position, scale,
 * rotate centre, margins and padding, and how it reacts when they change. Setters usually repaint
 * the area the object covered before the change, change state, then repaint the area it covers
 * now. The absolute matrix, opacity and enabled state are cached per object. A change marks them
 * stale in this object and its descendants through MarkStaleBelow, and the getters recompute them
 * from the parent through RefreshFromParent. Layout runs through RealignChildren with
 * LayoutRules2D, which reads and writes the object through its ILayoutItem methods. Effect images
 * are marked stale up the ancestor chain through LookChanged.
 */
#include "engine2d/visual_object.h"

#include <algorithm>
#include <cmath>

#include "core/layout_rules.h"
#include "core/tree_cache.h"
#include "engine2d/bitmap.h"
#include "engine2d/effect.h"
#include "engine2d/visual_object_internal.h"
#include "host/menus.h"

using visual_object_detail::InDesign;
using visual_object_detail::VisualParentOf;

namespace {

// A pure translation matrix, with the offset in m20/m21, as in the local matrix below.
TpxMatrix Translation(float X, float Y) {
  TpxMatrix M = IdentityMatrix;
  M.m20 = X;
  M.m21 = Y;
  return M;
}

// The neutral mode of each TpxAlign value, in declaration order.
constexpr TLayoutAlign LayoutAligns[] = {laNone,      laTopLeft, laTopRight,   laBottomLeft, laBottomRight,
                                         laTop,       laLeft,    laRight,      laBottom,     laMostLeft,
                                         laMostRight, laClient,  laContents,   laCenter,     laVertCenter,
                                         laHorzCenter, laHorizontal, laVertical, laScale,    laFit};
// LayoutAlign indexes this table by FAlign, so a TpxAlign value added without an entry here stops
// the build instead of reading past the end.
static_assert(std::size(LayoutAligns) == vaFit + 1);

}  // namespace

// ---------------------------------------------------------------------------------------------
// Publishing, construction, destruction.

void TpxVisualObject::Publish(TPublisher<TpxVisualObject>& c) {
  // These Is* entries have only a getter. They publish state to read, not to set; IsVisible reads
  // the same flag as the writable Visible entry below.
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

// Position, scale and rotate centre rebuild the matrix on any change. Margins shrink this object's
// own layout box, so they realign its children. Padding is space that the parent's layout keeps
// around this object, so it realigns the parent.
TpxVisualObject::TpxVisualObject(TComponent* AOwner) : TpxObject(AOwner) {
  FIsVisual = true;
  auto MakePosition = [this](TpxPoint Default) {
    auto* P = Create<TpxPosition>(Default);
    P->OnChange = [this](TObject*) { MatrixChanged(); };
    return P;
  };
  FPosition.reset(MakePosition(TpxPoint{0, 0}));
  FScale.reset(MakePosition(TpxPoint{1, 1}));
  FRotateCenter.reset(MakePosition(TpxPoint{0.5f, 0.5f}));
  FMargins.reset(Create<TpxBounds>(TpxRect{0, 0, 0, 0}));
  FMargins->OnChange = [this](TObject*) { MarginsChanged(); };
  FPadding.reset(Create<TpxBounds>(TpxRect{0, 0, 0, 0}));
  FPadding->OnChange = [this](TObject*) { PaddingChanged(); };
}

// Here, where the effect images' class is complete.
TpxVisualObject::~TpxVisualObject() = default;

// While loading, the size setters return early and ChildAdded does nothing, so the matrix is built
// once here, and children are laid out once after the whole stream is read.
void TpxVisualObject::Loaded() {
  inherited::Loaded();
  MatrixChanged();
  if (HasChildren()) Realign();
}

void TpxVisualObject::RemoveObject(TpxObject* Child) {
  // Drops the cached image kept for Child when Child is one of this object's effects.
  auto It = std::find_if(FEffectImages.begin(), FEffectImages.end(),
                         [Child](const auto& E) { return static_cast<TpxObject*>(E.Effect) == Child; });
  if (It != FEffectImages.end()) FEffectImages.erase(It);
  // Shown is taken before the inherited call, so that it tests Child's parent link as it stood
  // before the removal.
  const bool Shown = Child && Child->Parent() == this && (Child->IsVisual() || As<TpxEffect>(Child));
  inherited::RemoveObject(Child);
  if (Shown) LookChanged();
}

void TpxVisualObject::DeleteChildren() {
  inherited::DeleteChildren();
  FEffectImages.clear();
  LookChanged();
}

// Marks the effect image stale on this object and on every visual ancestor, because an ancestor's
// effect image includes how this object looks. Non-visual ancestors are passed over, but the walk
// goes on above them.
void TpxVisualObject::LookChanged() {
  for (TpxObject* O = this; O; O = O->Parent())
    if (TpxVisualObject* V = O->AsVisualObject()) V->FEffectImageStale = true;
}

void TpxVisualObject::ChildAdded(TpxObject* Child) {
  if (IsLoading()) return;
  // This area and the parent's take the new child's in; the other children's areas are as they were (a
  // child's area is clipped only by clipping ancestors, whose areas a child does not change), so that
  // putting in a child never walks its siblings.
  FUpdateRectStale = true;
  if (TpxVisualObject* P = VisualParentOf(this)) P->FUpdateRectStale = true;
  if (TpxVisualObject* C = Child->AsVisualObject()) C->MarkUpdateRectStale();
  // A visual child changes what shows, and any child changes the input of this object's own
  // effect, so either case marks the effect images stale.
  if (Child->IsVisual() || HasEffect()) LookChanged();
  if (HasEffect()) RepaintObject(this);
  // Only a visual child with an align makes this object lay out its children again.
  if (TpxVisualObject* C = Child->AsVisualObject(); C && C->FAlign != vaNone) Realign();
}

// ---------------------------------------------------------------------------------------------
// Matrices and coordinates.

void TpxVisualObject::MatrixChanged() {
  // Repaint runs both before and after the rebuild, first for the area the object left, then for
  // the area it now covers. It does nothing without a scene, while updates are disabled, or while
  // painting into an image.
  auto Repaint = [this] {
    if (FScene && !FScene->GetDisableUpdate() && !FInPaintTo) RepaintObject(this);
  };
  Repaint();
  FLocalMatrix = IdentityMatrix;
  FLocalMatrix.m20 = FPosition->X();
  FLocalMatrix.m21 = FPosition->Y();
  FLocalMatrix.m00 = FScale->X();
  FLocalMatrix.m11 = FScale->Y();
  // Turns about the rotate centre in unscaled local units. With width 100, height 40 and centre
  // 0.5, 0.5, the pivot is (50, 20): move by (-50, -20), rotate, move back, then apply scale and
  // position.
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

// Only marks the cached absolute matrix stale here and below it; GetAbsoluteMatrix does the work
// when it is next asked.
void TpxVisualObject::RecalcAbsoluteMatrix() {
  MarkStaleBelow(*this, FAbsMatrixStale, &TpxVisualObject::RecalcAbsoluteMatrix);
}

TpxMatrix TpxVisualObject::GetAbsoluteMatrix() {
  auto FromParent = [this](TpxVisualObject& P) {
    // Absolute = local × the parent's children matrix × the parent's absolute matrix, so the
    // parent's own offset and turn apply last.
    return MatrixMultiply(MatrixMultiply(FLocalMatrix, P.GetChildrenMatrix()), P.GetAbsoluteMatrix());
  };
  // When the cached matrix is refreshed, a moved object is repainted; while updates are disabled,
  // only the effect images are marked stale instead.
  if (RefreshFromParent(*this, FAbsMatrix, FAbsMatrixStale, FLocalMatrix, FromParent) && !FInPaintTo) {
    // Moved in what holds it, or with it: what holds it shows it elsewhere now.
    if (FScene && !FScene->GetDisableUpdate())
      RepaintObject(this);
    else
      LookChanged();
  }
  return FAbsMatrix;
}

TpxMatrix TpxVisualObject::GetInverseAbsoluteMatrix() {
  TpxMatrix M = GetAbsoluteMatrix();
  MatrixInvert(M);
  return M;
}

// Forces every cached absolute matrix in this subtree to be current, parents before children.
void TpxVisualObject::UpdateAbsoluteMatrices() {
  GetAbsoluteMatrix();
  for (TpxVisualObject* C : VisualChildren()) C->UpdateAbsoluteMatrices();
}

// Multiplied from the outermost down, so that an object drawn into an effect's image, whose holder stands
// there at its own absolute scale, comes out at the very scale it has in the scene.
TpxPoint TpxVisualObject::GetAbsoluteScale() {
  TpxPoint S{FScale->X(), FScale->Y()};
  // Uses the nearest visual ancestor only; non-visual objects in between add no scale. With a
  // parent at 2 and this object at 0.5, the result is 1. Rotation takes no part.
  for (TpxObject* A = Parent(); A; A = A->Parent())
    if (TpxVisualObject* V = A->AsVisualObject()) {
      const TpxPoint Outer = V->GetAbsoluteScale();
      return TpxPoint{Outer.X * S.X, Outer.Y * S.Y};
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

// The axis-aligned box around the four transformed corners. A 100 × 40 object turned by 90° about
// its centre gives a box 40 wide and 100 high.
TpxRect TpxVisualObject::GetAbsoluteRect() {
  const TpxPoint Corners[4] = {LocalToAbsolute({0, 0}), LocalToAbsolute({FWidth, 0}),
                               LocalToAbsolute({FWidth, FHeight}), LocalToAbsolute({0, FHeight})};
  return PolygonBounds(Corners);
}

// R is in this object's own units. Its rotate-centre point is mapped through the current, still
// unrebuilt matrix into the parent's units, and the position is chosen so that this point stays
// put. Example: R {10, 0, 110, 40}, centre 0.5, 0.5, scale 1, no turn, at (0, 0): C = (60, 20), so
// the position becomes (60 − 50, 20 − 20) = (10, 0).
void TpxVisualObject::SetBoundsRect(const TpxRect& R) {
  RepaintObject(this);
  FWidth = R.Right - R.Left;
  FHeight = R.Bottom - R.Top;
  const float Rx = FRotateCenter->X(), Ry = FRotateCenter->Y();
  TpxPoint C = LocalToAbsolute(TpxPoint{R.Left + FWidth * Rx, R.Top + FHeight * Ry});
  if (TpxVisualObject* P = VisualParentOf(this)) C = P->AbsoluteToLocal(C);
  StorePoint(FPosition.get(), C.X - Rx * FScale->X() * FWidth, C.Y - Ry * FScale->Y() * FHeight);
  // A negative width or height from R flips into the sign of the scale, so the size stored is
  // never negative here.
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
  // Detaching OnChange lets the caller set both coordinates without a matrix rebuild for each one.
  // Callers then run MatrixChanged, or set the size and matrix themselves, as FitLayoutChild does.
  auto Callback = std::move(P->OnChange);
  P->OnChange = nullptr;
  P->SetPoint(TpxPoint{X, Y});
  P->OnChange = std::move(Callback);
}

// Dragging a frame edge over the opposite edge in the designer mirrors the object.
void TpxVisualObject::MirrorNegativeSize(bool Horizontal) {
  // Outside design time a negative size stays as it was given.
  if (!InDesign(FScene)) return;
  if (Horizontal && FWidth < 0) {
    FWidth = std::fabs(FWidth);
    FScale->SetX(-FScale->X());
  } else if (!Horizontal && FHeight < 0) {
    FHeight = std::fabs(FHeight);
    FScale->SetY(-FScale->Y());
  }
}

// Repaints the old area first. While loading, or without a scene, only the value is stored; Loaded
// does the rest later.
void TpxVisualObject::SetWidth(float Value) {
  if (Value == FWidth) return;
  RepaintObject(this);
  FWidth = Value;
  MirrorNegativeSize(true);
  if (IsLoading() || !FScene) return;
  RecalcUpdateRect();
  // An aligned object's new width moves its siblings, so the parent lays them out again; the
  // object's own children are laid out again for the new size.
  if (TpxVisualObject* P = VisualParentOf(this); P && FAlign != vaNone) P->Realign();
  if (HasChildren()) Realign();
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
  if (HasChildren()) Realign();
  RepaintObject(this);
}

// Repaints the old area once up front. A change of position goes through MatrixChanged, which also
// recomputes the area and repaints it.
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
    StorePoint(FPosition.get(), X, Y);
    MatrixChanged();
  } else if (SizeChanged) {
    // A new size alone still changes the area the object covers.
    RecalcUpdateRect();
    RepaintObject(this);
  }
  // A size change realigns the parent when this object is aligned, and realigns its own children,
  // but not while loading.
  if (SizeChanged && !IsLoading()) {
    if (TpxVisualObject* P = VisualParentOf(this); P && FAlign != vaNone) P->Realign();
    if (HasChildren()) Realign();
  }
}

// Also sets the last laid-out size, so this size counts as the one already laid out. It causes no
// repaint, matrix rebuild or realign.
void TpxVisualObject::SetSizeWithoutRealign(float W, float H) {
  FWidth = FLastWidth = W;
  FHeight = FLastHeight = H;
}

// The comparison uses the raw value, so an angle that normalizes to the stored one still rebuilds
// the matrix and repaints.
void TpxVisualObject::SetRotateAngle(float Value) {
  if (Value == FRotateAngle) return;
  FRotateAngle = NormalizeAngle(Value);
  MatrixChanged();
}

void TpxVisualObject::SetAlign(TpxAlign Value) {
  if (Value == FAlign) return;
  FAlign = Value;
  // Any parent recounts its aligned children, but only a visual parent lays them out again.
  if (TpxObject* P = Parent()) P->RecountAligned(this);
  if (TpxVisualObject* P = VisualParentOf(this)) P->Realign();
}

void TpxVisualObject::MarginsChanged() { Realign(); }

void TpxVisualObject::PaddingChanged() {
  if (TpxVisualObject* P = VisualParentOf(this)) P->Realign();
}

// ---------------------------------------------------------------------------------------------
// Layout.

void TpxVisualObject::Realign() { RealignChildren(*this, LayoutRules2D); }

// Keeps the size that the layout last worked from, in FLastWidth and FLastHeight.
void TpxVisualObject::RememberLayoutSize() {
  FLastWidth = FWidth;
  FLastHeight = FHeight;
}

void TpxVisualObject::LayoutDone() {
  RememberLayoutSize();
  RepaintObject(this);
}

// Non-visual children give nil.
ILayoutItem* TpxVisualObject::LayoutChild(int Index) const {
  TpxVisualObject* C = GetChild(Index)->AsVisualObject();
  return C ? static_cast<ILayoutItem*>(C) : nullptr;
}

// The margin-shrunk local box, with z at 0. A 100 × 50 object with margins of 5 gives {5, 5, 0} to
// {95, 45, 0}.
TLayoutBox TpxVisualObject::LayoutBox() const {
  const TpxRect L = FMargins->MarginRect(TpxRect{0, 0, FWidth, FHeight});
  return TLayoutBox{{L.Left, L.Top, 0}, {L.Right, L.Bottom, 0}};
}

TLayoutAlign TpxVisualObject::LayoutAlign() const { return LayoutAligns[FAlign]; }

float TpxVisualObject::LayoutPosition(int Axis) const { return Axis == 0 ? FPosition->X() : FPosition->Y(); }

// Axis 0 is x. High picks the right or bottom padding, and low picks the left or top.
float TpxVisualObject::LayoutPadding(int Axis, bool High) const {
  if (Axis == 0) return High ? FPadding->Right() : FPadding->Left();
  return High ? FPadding->Bottom() : FPadding->Top();
}

// Stores the raw size without a repaint or matrix rebuild; LayoutDone repaints afterwards.
void TpxVisualObject::StoreLayoutSize(const TLayoutVec& Size) {
  FWidth = Size[0];
  FHeight = Size[1];
}

// These setters fire OnChange, so each shift rebuilds the matrix and repaints. Both axes go
// through one SetPoint, so a diagonal shift rebuilds only once.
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
  TpxBounds* Pad = C->FPadding.get();
  const TpxRect B{FMargins->Left(), FMargins->Top(), FWidth - FMargins->Right(), FHeight - FMargins->Bottom()};
  TpxRect O{C->FPosition->X() - Pad->Left(), C->FPosition->Y() - Pad->Top(),
            C->FPosition->X() + C->FWidth + Pad->Right(), C->FPosition->Y() + C->FHeight + Pad->Bottom()};
  const float Ratio = RectFit(O, B);
  // A child without area has nothing to enlarge.
  if (Ratio > 0 && Ratio < 1) {
    O = TpxRect{O.Left / Ratio, O.Top / Ratio, O.Right / Ratio, O.Bottom / Ratio};
    RectCenter(O, B);
  }
  StorePoint(C->FPosition.get(), O.Left + Pad->Left(), O.Top + Pad->Top());
  C->FWidth = RectWidth(O) - Pad->Left() - Pad->Right();
  C->FHeight = RectHeight(O) - Pad->Top() - Pad->Bottom();
  // The position and size were stored without notification, so the child's matrix is rebuilt here,
  // and its own children are laid out again for the new size.
  C->MatrixChanged();
  C->Realign();
}

// ---------------------------------------------------------------------------------------------
// Visibility, opacity and the enabled state.

void TpxVisualObject::SetVisible(bool Value) {
  if (Value == FVisible) return;
  // Under a hidden ancestor the object shows nowhere, either way.
  if (FVisible) RepaintObject(this);
  FVisible = Value;
  // Becoming visible realigns an aligned object's parent (not while loading), repaints, and starts
  // the animations triggered on IsVisible.
  if (!FVisible) return;
  if (!IsLoading())
    if (TpxVisualObject* P = VisualParentOf(this); P && FAlign != vaNone) P->Realign();
  RepaintObject(this);
  StartTriggerAnimation(this, "IsVisible");
}

// Visible only when the object and every visual ancestor are visible; non-visual ancestors are not
// checked.
bool TpxVisualObject::IsParentedVisible() const {
  if (!FVisible) return false;
  for (TpxObject* A = Parent(); A; A = A->Parent())
    if (TpxVisualObject* V = A->AsVisualObject(); V && !V->FVisible) return false;
  return true;
}

void TpxVisualObject::SetOpacity(float Value) {
  // The comparison uses the raw value, so a value clamped to the stored opacity still repaints.
  if (Value == FOpacity) return;
  FOpacity = ClampedOpacity(Value);
  RecalcOpacity();
  RepaintObject(this);
}

void TpxVisualObject::SetOpacityQuietly(float Value) {
  FOpacity = ClampedOpacity(Value);
  RecalcOpacity();
}

// The absolute opacity is this object's opacity times its parent's. A disabled object is dimmed by
// 0.8 unless it is the root or a direct child of it. Example: root (1) > disabled panel at 0.5 >
// button at 1: the panel stays at 0.5, and the button gets 1 × 0.5 × 0.8 = 0.4.
float TpxVisualObject::GetAbsoluteOpacity() {
  auto FromParent = [this](TpxVisualObject& P) { return FOpacity * P.GetAbsoluteOpacity(); };
  if (!RefreshFromParent(*this, FAbsOpacity, FAbsOpacityStale, FOpacity, FromParent)) return FAbsOpacity;
  if (!GetAbsoluteEnabled() && FScene) {
    TpxObject* Root = FScene->GetRoot();
    if (this != Root && Parent() != Root) FAbsOpacity = FAbsOpacity * 0.8f;
  }
  return FAbsOpacity;
}

void TpxVisualObject::RecalcOpacity() { MarkStaleBelow(*this, FAbsOpacityStale, &TpxVisualObject::RecalcOpacity); }

// The enabled state feeds the absolute opacity, so both caches are marked stale below this object.
void TpxVisualObject::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  RecalcAbsoluteEnabled();
  RecalcOpacity();
  RepaintObject(this);
}

bool TpxVisualObject::GetAbsoluteEnabled() {
  // A disabled visual ancestor disables everything below it, whatever their own Enabled says.
  RefreshFromParent(*this, FAbsEnabled, FAbsEnabledStale, FEnabled,
                    [this](TpxVisualObject& P) { return P.GetAbsoluteEnabled() && FEnabled; });
  return FAbsEnabled;
}

void TpxVisualObject::RecalcAbsoluteEnabled() {
  MarkStaleBelow(*this, FAbsEnabledStale, &TpxVisualObject::RecalcAbsoluteEnabled);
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

// Sets the flag on the whole visual subtree without a repaint.
void TpxVisualObject::SetLockedRecursive(bool Value) {
  FLocked = Value;
  for (TpxVisualObject* C : VisualChildren()) C->SetLockedRecursive(Value);
}

void TpxVisualObject::SetDesignHide(bool Value) {
  if (Value == FDesignHide) return;
  FDesignHide = Value;
  // The flag matters only at design time, so only then does it cost a repaint.
  if (InDesign(FScene)) RepaintObject(this);
}

// Like SetLockedRecursive, this sets the whole visual subtree without a repaint or design-time
// check.
void TpxVisualObject::SetDesignHideRecursive(bool Value) {
  FDesignHide = Value;
  for (TpxVisualObject* C : VisualChildren()) C->SetDesignHideRecursive(Value);
}
