/*
 * Implements three mouse-driven visual objects. The paint box runs the inherited painting, then
 * passes its canvas to an OnPaint handler. The selection frame chooses a drag mode on a left press
 * (move, or resize from a corner grip). It moves or resizes itself on each later move while the
 * left button is held, and fires OnTrack each time. It fires OnChange on release if a drag had
 * started. Its grip hover flags are updated only on moves with an empty shift state, and painting
 * reads them. The selection point has a fixed size, follows the mouse in its parent's coordinates
 * while dragged, and fires OnTrack during the drag and OnChange after it.
 */
#include "engine2d/paint_box.h"

#include <algorithm>
#include <cmath>

#include "engine2d/brushes.h"
#include "engine2d/canvas.h"

namespace {

// Side of the selection point in both axes, and the diameter of its drawn circle.
constexpr float PointSize = 6;
// The point is drawn and hit-tested centred on its local origin, so it reaches 3 units each way
// along both axes.
constexpr float PointHalf = PointSize / 2;

// Opaque RGBA colours: the frame and outline stroke, the fill of a hovered or selected handle, and
// the normal fill.
TpxColor FrameColor() { return MakeColor(16, 114, 197, 255); }
TpxColor HotColor() { return MakeColor(255, 0, 0, 255); }
TpxColor PlainColor() { return MakeColor(255, 255, 255, 255); }

// Null for an object without a parent or whose parent is not visual; callers then skip clamping,
// and the selection point does not move.
TpxVisualObject* VisualParentOf(TpxObject* O) { return O->Parent() ? O->Parent()->AsVisualObject() : nullptr; }

// Sets the style before the colour, so a brush left in another style by earlier painting paints
// this solid colour.
void SetSolid(TpxBrush* B, TpxColor Color) {
  B->SetStyle(pnBrushSolid);
  B->SetSolidColor(Color);
}

// Keeps P within 0..Width and 0..Height of the parent. The max with 0 keeps the upper bound no
// less than the lower, which std::clamp requires. Example: parent 100x50, P (120,-4) becomes
// (100,0).
TpxPoint ClampToParent(TpxPoint P, TpxVisualObject* Parent) {
  P.X = std::clamp(P.X, 0.0f, std::max(0.0f, Parent->Width()));
  P.Y = std::clamp(P.Y, 0.0f, std::max(0.0f, Parent->Height()));
  return P;
}

// Local point of O in its parent's coordinates (the scene's when it has no visual parent).
TpxPoint ToParent(TpxVisualObject* O, const TpxPoint& Local) {
  // Goes through absolute coordinates, so scale or rotation of either object is taken into
  // account.
  TpxPoint P = O->LocalToAbsolute(Local);
  if (TpxVisualObject* Parent = VisualParentOf(O)) P = Parent->AbsoluteToLocal(P);
  return P;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Paint box.

void TpxPaintBox::Publish(TPublisher<TpxPaintBox>& c) { c.Event("OnPaint", &TpxPaintBox::OnPaint); }

// The handler draws over whatever the inherited painting produced and is skipped when unset.
void TpxPaintBox::Paint() {
  inherited::Paint();
  if (OnPaint) OnPaint(this, GetCanvas());
}

// ---------------------------------------------------------------------------------------------
// Selection frame.

void TpxSelection::Publish(TPublisher<TpxSelection>& c) {
  // Defaults match the field initialisers in the header.
  c.Bool("ParentBounds", &TpxSelection::ParentBounds, &TpxSelection::SetParentBounds).Default(true);
  c.Event("OnChange", &TpxSelection::OnChange);
  c.Bool("HideSelection", &TpxSelection::HideSelection, &TpxSelection::SetHideSelection).Default(false);
  c.Int("MinSize", &TpxSelection::MinSize, &TpxSelection::SetMinSize).Default(15);
  c.Event("OnTrack", &TpxSelection::OnTrack);
  c.Bool("Proportional", &TpxSelection::Proportional, &TpxSelection::SetProportional).Default(false);
  c.Float("GripSize", &TpxSelection::GripSize, &TpxSelection::SetGripSize).Default(3.0f);
}

TpxSelection::TpxSelection(TComponent* AOwner) : TpxVisualObject(AOwner) { FAutoCapture = true; }

void TpxSelection::SetHideSelection(bool Value) {
  // Repaints only on a real change. Hiding suppresses drawing only; hit testing and dragging still
  // work.
  if (Value == FHideSelection) return;
  FHideSelection = Value;
  RepaintObject(this);
}

void TpxSelection::SetMinSize(int32_t Value) {
  if (Value == FMinSize) return;
  // Values below 1 are stored as 1 (e.g. -5 becomes 1). No repaint is needed, because the minimum
  // only takes effect in the next grip drag.
  FMinSize = std::max<int32_t>(Value, 1);
}

// Repainted before as well: smaller grips leave the larger ones' area to clear.
void TpxSelection::SetGripSize(float Value) {
  if (Value == FGripSize) return;
  RepaintObject(this);
  // Limited to 1..20, e.g. 30 becomes 20 and 0.5 becomes 1.
  FGripSize = std::max(std::min(Value, 20.0f), 1.0f);
  // The update rectangle grows with FGripSize, so it is recalculated before the new area is
  // repainted.
  RecalcUpdateRect();
  RepaintObject(this);
}

TpxRect TpxSelection::GetAbsoluteRect() {
  TpxRect R = inherited::GetAbsoluteRect();
  // Grows 5 units on each side, so the corner grips, which are centred on the frame's corners,
  // fall inside the absolute rectangle.
  RectInflate(R, 5, 5);
  return R;
}

// The absolute rectangle's margin of 5 covers small grips only; larger ones need the rest, with a
// pixel for the stroke and its smoothing.
TpxRect TpxSelection::GetUpdateRect() {
  TpxRect R = inherited::GetUpdateRect();
  // GripSize 3 gives max(1.5, -1) = 1.5. GripSize 20 gives max(10, 16) = 16, so with the inherited
  // margin the area reaches 21 past the frame, one more than the grip radius.
  const float Grow = std::max(FGripSize / 2, FGripSize + 1 - 5);
  RectInflate(R, Grow, Grow);
  return R;
}

// A square of side 2*GripSize centred on a corner in local coordinates, so part of each grip lies
// outside the frame. Example: W=100, H=40, G=3, sgBottomRight gives (97,37)-(103,43).
TpxRect TpxSelection::GripRect(TpxSelectionGrip Grip) const {
  const float W = Width(), H = Height(), G = FGripSize;
  const TpxPoint K = Grip == sgTopLeft    ? TpxPoint{0, 0}
                     : Grip == sgTopRight ? TpxPoint{W, 0}
                     : Grip == sgBottomRight ? TpxPoint{W, H}
                                             : TpxPoint{0, H};
  return TpxRect{K.X - G, K.Y - G, K.X + G, K.Y + G};
}

int TpxSelection::GripAt(const TpxPoint& P) const {
  // Checks grips in enum order, so where grips overlap on a tiny frame the earlier one wins,
  // starting with top-left.
  for (int G = sgTopLeft; G <= sgBottomLeft; ++G)
    if (PointInRect(P, GripRect(static_cast<TpxSelectionGrip>(G)))) return G;
  return -1;
}

bool TpxSelection::PointInObject(float X, float Y) {
  // The inherited test covers the frame body. The grips stick out past it, so the point is also
  // tested against each grip in local coordinates.
  if (inherited::PointInObject(X, Y)) return true;
  return GripAt(AbsoluteToLocal(TpxPoint{X, Y})) >= 0;
}

void TpxSelection::Paint() {
  if (FHideSelection) return;
  TpxCanvas* Canvas = GetCanvas();
  if (!Canvas) return;
  const float Opacity = GetAbsoluteOpacity();
  SetSolid(Canvas->Fill(), PlainColor());
  Canvas->SetStrokeThickness(1);
  SetSolid(Canvas->Stroke(), FrameColor());
  Canvas->SetStrokeDash(pnDashDash);
  TpxRect L = GetLocalRect();
  // Insetting by half a unit keeps the 1-unit stroke inside the local rectangle instead of
  // straddling its edge.
  RectInflate(L, -0.5f, -0.5f);
  Canvas->DrawRect(L, 0, 0, AllCorners, Opacity, pnCornerRound);
  // The grips get solid outlines; without this they would keep the frame's dash.
  Canvas->SetStrokeDash(pnDashSolid);
  for (TpxSelectionGrip G : {sgTopLeft, sgTopRight, sgBottomLeft, sgBottomRight}) {
    // A hovered grip is filled in the hot colour, any other in white; both are outlined in the
    // frame colour.
    Canvas->Fill()->SetSolidColor(FHovered[G] ? HotColor() : PlainColor());
    const TpxRect R = GripRect(G);
    Canvas->FillEllipse(R, Opacity);
    Canvas->DrawEllipse(R, Opacity);
  }
}

void TpxSelection::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  // The press point is kept for every button, but only a left press starts a drag.
  FDownPos = TpxPoint{X, Y};
  if (Button != mbLeft) return;
  const int G = GripAt(FDownPos);
  // A press outside every grip moves the frame; a press on a grip resizes from that corner.
  if (G < 0) {
    FDrag = dmMove;
  } else {
    FDrag = dmGrip;
    FDragGrip = static_cast<TpxSelectionGrip>(G);
  }
}

void TpxSelection::MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) {
  inherited::MouseMove(Shift, X, Y, MoveX, MoveY);
  // Hover flags are updated only when the shift state is empty, so during a drag the grips keep
  // their highlight.
  if (Shift.Empty()) {
    FMovePos = TpxPoint{X, Y};
    bool Changed = false;
    for (int G = sgTopLeft; G <= sgBottomLeft; ++G) {
      const bool Over = PointInRect(FMovePos, GripRect(static_cast<TpxSelectionGrip>(G)));
      if (Over == FHovered[G]) continue;
      FHovered[G] = Over;
      Changed = true;
    }
    // One repaint covers every grip whose flag flipped.
    if (Changed) RepaintObject(this);
  }
  // Needs the left button still down and a drag mode set by MouseDown.
  if (!Shift.Contains(ssLeft) || FDrag == dmNone) return;
  FMovePos = TpxPoint{X, Y};
  if (FDrag == dmMove) {
    TpxPosition* Pos = Position();
    // X and Y are local, so their offset from the press point is how far the frame must move to
    // keep that point under the cursor. Pressed at (10,10) and now at (14,7), the position shifts
    // by (4,-3).
    float Px = Pos->X() + FMovePos.X - FDownPos.X;
    float Py = Pos->Y() + FMovePos.Y - FDownPos.Y;
    // Left and top are clamped first, then right and bottom. A frame wider than its parent
    // therefore ends with its right edge on the parent's: width 80 in a parent 50 wide gives Px =
    // -30.
    if (TpxVisualObject* Parent = VisualParentOf(this); Parent && FParentBounds) {
      Px = std::max(Px, 0.0f);
      Py = std::max(Py, 0.0f);
      if (Px + Width() > Parent->Width()) Px = Parent->Width() - Width();
      if (Py + Height() > Parent->Height()) Py = Parent->Height() - Height();
    }
    Pos->SetX(Px);
    Pos->SetY(Py);
  } else {
    DragGrip(FMovePos);
  }
  OnTrack(this);
}

// The dragged corner lands on the mouse point; the opposite corner stays put.
void TpxSelection::DragGrip(const TpxPoint& N) {
  // The repaint before the change clears the old area; the one at the end draws the new area.
  RepaintObject(this);
  TpxVisualObject* Parent = VisualParentOf(this);
  TpxPosition* Pos = Position();
  const float W = Width(), H = Height();
  // N is in the frame's local coordinates. M is the same mouse point in the parent's coordinates,
  // the space Position uses.
  TpxPoint M = ToParent(this, N);
  if (Parent && FParentBounds) M = ClampToParent(M, Parent);
  // Turns an offset in parent space into frame-local units, so width and height follow any scale
  // or rotation of the frame.
  auto ToLocal = [&](TpxVector V) {
    if (Parent) V = Parent->LocalToAbsoluteVector(V);
    return AbsoluteToLocalVector(V);
  };
  switch (FDragGrip) {
    case sgTopLeft: {
      // Example, with no transforms: position (10,10), size 50x30, mouse at (4,6). V is (6,4), so
      // the size becomes 56x34 and the position (4,6), and the bottom-right corner stays at
      // (60,40).
      const TpxVector V = ToLocal(TpxVector{Pos->X() - M.X, Pos->Y() - M.Y, 0});
      SetWidth(W + V.X);
      SetHeight(H + V.Y);
      Pos->SetX(M.X);
      Pos->SetY(M.Y);
      break;
    }
    case sgTopRight: {
      const TpxVector V = ToLocal(TpxVector{M.X - Pos->X(), Pos->Y() - M.Y, 0});
      // The right edge follows the mouse: the width is the distance from the left edge. The height
      // grows by however far the top moved up.
      SetWidth(V.X);
      SetHeight(H + V.Y);
      Pos->SetY(M.Y);
      break;
    }
    case sgBottomRight: {
      const TpxVector V = ToLocal(TpxVector{M.X - Pos->X(), M.Y - Pos->Y(), 0});
      SetWidth(V.X);
      SetHeight(V.Y);
      break;
    }
    case sgBottomLeft: {
      const TpxVector V = ToLocal(TpxVector{Pos->X() - M.X, M.Y - Pos->Y(), 0});
      SetWidth(W + V.X);
      Pos->SetX(M.X);
      SetHeight(V.Y);
      break;
    }
  }
  if (FProportional) {
    // Makes the frame a square whose side S is the rounded mean of width and height. Continuing
    // the example, 56x34 gives S=45.
    const float S = static_cast<float>(Round((Height() + Width()) / 2));
    switch (FDragGrip) {
      case sgTopLeft:
        // These position updates read the width and height from before they are set to S, so the
        // opposite corner stays put. Here X becomes 56+4-45=15 and Y becomes 34+6-45=-5, and the
        // bottom-right corner stays at (60,40).
        Pos->SetX(Width() + Pos->X() - S);
        Pos->SetY(Height() + Pos->Y() - S);
        SetWidth(S);
        SetHeight(S);
        break;
      case sgTopRight:
        SetWidth(S);
        Pos->SetY(Height() + Pos->Y() - S);
        SetHeight(S);
        break;
      case sgBottomRight:
        SetWidth(S);
        SetHeight(S);
        break;
      case sgBottomLeft:
        SetHeight(S);
        // The X shift must use the old width, so SetWidth comes after it.
        Pos->SetX(Width() + Pos->X() - S);
        SetWidth(S);
        break;
    }
  }
  // Applied last, after the parent clamp and the squaring. It raises a width or height that is too
  // small or negative (e.g. -20 becomes 15) and leaves the position as set above.
  const float Min = static_cast<float>(FMinSize);
  if (Width() < Min) SetWidth(Min);
  if (Height() < Min) SetHeight(Min);
  RepaintObject(this);
}

void TpxSelection::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  // OnChange follows any release, by any button, once a left press has set a drag mode, even if
  // the mouse did not move.
  const bool WasDragging = FDrag != dmNone;
  // Cleared first: the handler may free the frame.
  FDrag = dmNone;
  if (WasDragging) OnChange(this);
}

void TpxSelection::MouseLeave() {
  inherited::MouseLeave();
  // Clears every grip highlight, because moves that would clear them stop arriving once the
  // pointer has left.
  for (bool& H : FHovered) H = false;
  RepaintObject(this);
}

// ---------------------------------------------------------------------------------------------
// Selection point.

void TpxSelectionPoint::Publish(TPublisher<TpxSelectionPoint>& c) {
  c.Bool("ParentBounds", &TpxSelectionPoint::ParentBounds, &TpxSelectionPoint::SetParentBounds).Default(true);
  c.Event("OnChange", &TpxSelectionPoint::OnChange);
  c.Event("OnTrack", &TpxSelectionPoint::OnTrack);
}

TpxSelectionPoint::TpxSelectionPoint(TComponent* AOwner) : TpxVisualObject(AOwner) {
  FAutoCapture = true;
  FOwnDesignGrips = true;
  SetSizeWithoutRealign(PointSize, PointSize);
}

void TpxSelectionPoint::SetHeight(float Value) {
  (void)Value;
  inherited::SetHeight(PointSize);
}

void TpxSelectionPoint::SetWidth(float Value) {
  (void)Value;
  inherited::SetWidth(PointSize);
}

// The circle spans -PointHalf..PointHalf around the local origin; widening by PointHalf keeps the
// part outside the inherited area in the update region.
TpxRect TpxSelectionPoint::GetUpdateRect() {
  TpxRect R = inherited::GetUpdateRect();
  RectInflate(R, PointHalf, PointHalf);
  return R;
}

bool TpxSelectionPoint::PointInObject(float X, float Y) {
  // The hit area is an open square of side PointSize centred on the local origin, matching the
  // drawn circle rather than the object's rectangle.
  const TpxPoint P = AbsoluteToLocal(TpxPoint{X, Y});
  return std::fabs(P.X) < PointHalf && std::fabs(P.Y) < PointHalf;
}

void TpxSelectionPoint::Paint() {
  inherited::Paint();
  TpxCanvas* Canvas = GetCanvas();
  if (!Canvas) return;
  // Hot while the mouse is over the point or while the scene reports it as the selected object.
  const bool Hot = IsMouseOver() || (Scene() && Scene()->GetSelected() == this);
  Canvas->SetStrokeThickness(1);
  SetSolid(Canvas->Stroke(), FrameColor());
  SetSolid(Canvas->Fill(), Hot ? HotColor() : PlainColor());
  const TpxRect R{-PointHalf, -PointHalf, PointHalf, PointHalf};
  const float Opacity = GetAbsoluteOpacity();
  Canvas->FillEllipse(R, Opacity);
  Canvas->DrawEllipse(R, Opacity);
}

void TpxSelectionPoint::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  // Only a left press starts a drag.
  if (Button == mbLeft) FDragging = true;
}

void TpxSelectionPoint::MouseMove(TShiftState Shift, float X, float Y, float MoveX, float MoveY) {
  inherited::MouseMove(Shift, X, Y, MoveX, MoveY);
  if (!FDragging) return;
  TpxVisualObject* Parent = VisualParentOf(this);
  // The new position is in the parent's coordinates, so without a visual parent the point does not
  // move.
  if (!Parent) return;
  // The mouse point itself, not an offset from the press, becomes the position, so the point's
  // centre jumps under the cursor.
  TpxPoint P = ToParent(this, TpxPoint{X, Y});
  if (FParentBounds) P = ClampToParent(P, Parent);
  Position()->SetPoint(P);
  OnTrack(this);
}

void TpxSelectionPoint::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  const bool WasDragging = FDragging;
  FDragging = false;
  // OnChange follows every drag that began with a left press, even one without movement.
  if (WasDragging) OnChange(this);
}

void TpxSelectionPoint::MouseEnter() {
  inherited::MouseEnter();
  // The repaint lets Paint switch to the hot colour; MouseLeave repaints to switch back.
  RepaintObject(this);
}

void TpxSelectionPoint::MouseLeave() {
  inherited::MouseLeave();
  RepaintObject(this);
}
