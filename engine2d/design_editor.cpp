/*
 * Turns mouse input into design edits of a 2D object tree and paints what the editing shows. Press
 * looks for a grip of the selection first, then for an object under the mouse. It records the
 * chosen drag in DragModes. Move reads DragModes to move, turn or resize the selection, and it
 * pushes DownPos forward. Release clears the drag and realigns and reports. Snapping against
 * siblings fills SnapObjects, which Move, Paint and the repaint requests share. After each call
 * that can run outside handlers, the step checks HostGoing (and whether Selected still holds an
 * object) before it touches anything more.
 */
#include "engine2d/design_editor.h"

#include <algorithm>
#include <cmath>

#include "core/design_core.h"
#include "core/host_links.h"
#include "engine2d/brushes.h"
#include "engine2d/canvas.h"
#include "engine2d/designer.h"
#include "engine2d/registry.h"
#include "engine2d/visual_object.h"
#include "host/delivery.h"
#include "host/menus.h"
#include "host/streaming.h"
#include "host/streams.h"
#include "host/utf.h"

namespace {

// Where each grip sits on the frame rectangle (as fractions of its width and height, the rotation grip
// 10 above), which sides a drag of it moves, and how it is drawn.
struct TGripInfo {
  // FX and FY are fractions of the frame's width and height; DY is added after scaling, so the
  // rotation grip sits 10 units above the top edge at any size.
  float FX, FY, DY;
  bool Left, Top, Right, Bottom;
  bool Corner;
  bool Square;     // an edge grip, drawn only when the object is longer than 12 along it
  bool AlongWidth;
};
// Indexed by TpxDesignDrag, so the rows must stay in the enum's order; pnDragMove has no row.
constexpr TGripInfo Grips[GripCount] = {
    {0.5f, 0, -10, false, false, false, false, false, false, false},  // rotation
    {0, 0, 0, true, true, false, false, true, false, false},          // top-left
    {1, 0, 0, false, true, true, false, true, false, false},          // top-right
    {0, 1, 0, true, false, false, true, true, false, false},          // bottom-left
    {1, 1, 0, false, false, true, true, true, false, false},          // bottom-right
    {0.5f, 0, 0, false, true, false, false, false, true, true},       // top
    {0.5f, 1, 0, false, false, false, true, false, true, true},       // bottom
    {0, 0.5f, 0, true, false, false, false, false, true, false},      // left
    {1, 0.5f, 0, false, false, true, false, false, true, false},      // right
};

// Example: for a frame (0,0,100,40), the rotation grip gives (50, -10) and the bottom-right grip
// gives (100, 40).
TpxPoint GripCentre(const TpxRect& R, int G) {
  const TGripInfo& I = Grips[G];
  return TpxPoint{R.Left + (R.Right - R.Left) * I.FX, R.Top + (R.Bottom - R.Top) * I.FY + I.DY};
}

// A square of half-size D around C; with D = 3, a grip is a 6 by 6 box.
TpxRect Around(const TpxPoint& C, float D) { return TpxRect{C.X - D, C.Y - D, C.X + D, C.Y + D}; }

// The selection's and a sibling's box in the parent's coordinates.
struct TBox {
  float X, Y, W, H;
};
// Position and size only; X and Y are in the parent's coordinates because Position is.
TBox BoxOf(TpxVisualObject* O) { return TBox{O->Position()->X(), O->Position()->Y(), O->Width(), O->Height()}; }
// nearbyint uses the current rounding mode; under the default, ties go to even, so Size 13 gives 6
// and Size 15 gives 8.
float Half(float Size) { return std::nearbyint(Size / 2); }

// The snapping rules in the order they are tried: on one axis, a term of the sibling C against the
// same kind of term of the selection S. The selection moves by the difference of the two terms.
enum TTerm { tmStart, tmHalf, tmEnd };
struct TSnapRule {
  bool Vertical;
  TTerm CTerm, STerm;
};
// CollectSnapObjects takes only the first rule that matches a sibling, so centres win over edges
// and vertical centres win over horizontal ones.
constexpr TSnapRule SnapRules[] = {
    {true, tmHalf, tmHalf},   // centres, vertical
    {false, tmHalf, tmHalf},  // centres, horizontal
    {false, tmStart, tmStart}, {true, tmStart, tmStart},  // left, top edges
    {false, tmStart, tmEnd}, {true, tmStart, tmEnd},      // C's left or top against S's right or bottom
    {false, tmEnd, tmStart}, {true, tmEnd, tmStart},      // C's right or bottom against S's left or top
    {false, tmEnd, tmEnd}, {true, tmEnd, tmEnd},          // right, bottom edges
};
// Example: for X = 10 and W = 30, start is 10, half is 25 and end is 40.
float Term(const TBox& B, bool Vertical, TTerm T) {
  const float P = Vertical ? B.Y : B.X, S = Vertical ? B.H : B.W;
  return T == tmStart ? P : T == tmHalf ? P + Half(S) : P + S;
}

// The guide lines that may join a sibling C and the selection S, in the parent's coordinates.
struct TGuideLine {
  // Holds is true only when the two terms are exactly equal, which is the state snapping leaves
  // them in.
  bool Holds;
  TpxPoint From, To;
};
// Nine candidate lines. Paint draws only those that hold. InvalidateSnapLines repaints all nine,
// so a line that stopped holding is erased too. Centre lines are placed at the truncated centre,
// while Holds compares centres rounded by Half.
std::array<TGuideLine, 9> GuideLines(const TBox& C, const TBox& S) {
  const float SMidY = std::trunc(S.Y + S.H / 2), SMidX = std::trunc(S.X + S.W / 2);
  const float CMidX = std::trunc(C.X + C.W / 2);
  return {{
      {C.Y + Half(C.H) == S.Y + Half(S.H), {C.X, SMidY}, {S.X, SMidY}},
      {C.X + Half(C.W) == S.X + Half(S.W), {CMidX, C.Y}, {SMidX, S.Y}},
      {C.X == S.X || C.Y == S.Y, {C.X, C.Y}, {S.X, S.Y}},
      {C.X == S.X + S.W, {C.X, C.Y}, {C.X, S.Y}},
      {C.Y == S.Y + S.H, {C.X, C.Y}, {S.X, C.Y}},
      {S.X == C.X + C.W, {C.X + C.W, C.Y}, {C.X + C.W, S.Y}},
      {S.Y == C.Y + C.H, {C.X, C.Y + C.H}, {S.X, C.Y + C.H}},
      {S.X + S.W == C.X + C.W, {C.X + C.W, C.Y}, {C.X + C.W, S.Y}},
      {S.Y + S.H == C.Y + C.H, {C.X, C.Y + C.H}, {S.X, C.Y + C.H}},
  }};
}

// Walks up from O itself, so O counts as inside itself.
bool IsInside(TpxObject* O, TpxObject* Ancestor) {
  for (; O; O = O->Parent())
    if (O == Ancestor) return true;
  return false;
}

// ARGB: opaque blue for the frame, grips and guides, and a lighter blue for the Alt-drag target.
constexpr TpxColor FrameColor = 0xFF1072C5;
constexpr TpxColor PlaceColor = 0xFF5B91DE;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Helpers

TComponent* TpxDesignEditor::Owner() { return FHost.DesignScene()->GetOwner(); }
TComponent* TpxDesignEditor::HostComponent() { return FHost.DesignScene()->GetComponent(); }

bool TpxDesignEditor::HostGoing() { return Going(HostComponent()); }

float TpxDesignEditor::Snap(float V) const { return SnapToGridStep(V, GridSize, SnapToGrid); }

// True for any drag, including rotation and move.
bool TpxDesignEditor::Dragging() const {
  return std::any_of(DragModes.begin(), DragModes.end(), [](bool B) { return B; });
}

// Each flag is read as stored, but a design-only flag stays false when Designed() says the host is
// not designed. Only the shown grid is design-only.
void TpxDesignEditor::DefineSnapProperties(TFiler* Filer, std::function<bool()> Designed) {
  auto Flag = [&](const char* Name, bool& Field, bool DesignOnly) {
    Filer->DefineProperty(
        Name, [&Field, DesignOnly, Designed](TReader& R) { Field = R.ReadBoolean() && (!DesignOnly || Designed()); },
        [&Field](TWriter& W) { W.WriteBoolean(Field); }, true);
  };
  Flag("DesignSnapGridShow", ShowSnapGrid, true);
  Flag("DesignSnapToGrid", SnapToGrid, false);
  Flag("DesignSnapToLines", SnapToLines, false);
}

// In the object's local coordinates, like GetFrameRect; callers convert the mouse with
// AbsoluteToLocal before they test it.
TpxRect TpxDesignEditor::GripRect(TpxVisualObject* O, int Grip) const {
  return Around(GripCentre(O->GetFrameRect(), Grip), 3);
}

// A 65535 square from the origin stands for the whole scene.
void TpxDesignEditor::RepaintAll() {
  IpnScene* S = FHost.DesignScene();
  S->AddUpdateRect(TpxRect{0, 0, 65535, 65535});
}

void TpxDesignEditor::TellSelected(TpxVisualObject* Object, const std::vector<TWeak<TpxVisualObject>>& Further) {
  TellSelection(Designer(), Owner(), Object, Further);
}

void TpxDesignEditor::TellModified() {
  if (TpxDesigner* D = Designer()) D->Modified(Owner());
}

// ---------------------------------------------------------------------------------------------
// Mouse

void TpxDesignEditor::Press(TMouseButton Button, TShiftState Shift) {
  // After creating a root, the press goes on and may select it.
  if (!FHost.DesignScene()->GetRoot()) {
    FHost.DesignCreateRoot();
    if (HostGoing()) return;
  }
  // The popup shows first; the right press then selects like a left one.
  if (Button == mbRight) {
    FHost.DesignShowPopup();
    if (HostGoing()) return;
  }
  // Grips are tested in enum order before objects, so a grip that overlaps another object still
  // wins; the rotation grip is tried first.
  if (Selected && !Selected->OwnDesignGrips()) {
    const TpxPoint L = Selected->AbsoluteToLocal(MousePos);
    for (int G = 0; G < GripCount; ++G) {
      if (!PointInRect(L, GripRect(Selected, G))) continue;
      // The designer's handler may free the selection, which empties the weak Selected, so it is
      // tested again before the drag mode is set.
      TellSelected(Selected, {});
      if (HostGoing()) return;
      FHost.DesignSelectionChanged();
      if (HostGoing() || !Selected) return;
      DragModes[G] = true;
      DragModes[pnDragMove] = false;
      return;
    }
  }
  TpxVisualObject* Obj = FHost.DesignObjectAt(MousePos);
  // The press goes to Obj: it stays whole until the press returns.
  TDelivery Pressed;
  // A double press on the selected object runs its DesignClick; a handler that frees the object
  // ends the press.
  if (Obj && Obj == Selected && Shift.Contains(ssDouble)) {
    Obj->DesignClick();
    if (HostGoing() || Obj->Freeing()) return;
  }
  if (!Obj) return;
  // A Ctrl press keeps the primary selection and changes only the further selection.
  if (Shift.Contains(ssCtrl) && Selected && Obj != Selected) {
    CtrlClickSelect(MultiSelection, Obj, Selected.Get());
    TellSelected(Selected, MultiSelection);
    return;
  }
  MultiSelection.clear();
  ChangeSelection(Obj);
  // A handler may have redirected or cleared the selection, so the move drag starts only if Obj
  // really became selected.
  if (Selected == Obj) DragModes[pnDragMove] = true;
}

void TpxDesignEditor::MoveSelection(TpxVisualObject* Obj) {
  // The frame and grips widen an object's repaint area while it is selected.
  TpxVisualObject* Old = Selected;
  if (Old) {
    Old->RecalcUpdateRect();
    RepaintObject(Old);
  }
  Selected = Obj;
  if (Old) Old->RecalcUpdateRect();
  if (Obj) {
    Obj->RecalcUpdateRect();
    RepaintObject(Obj);
  }
}

void TpxDesignEditor::ChangeSelection(TpxVisualObject* Obj) {
  TDelivery Selecting;
  MoveSelection(Obj);
  Obj->DesignSelect();
  // The designer hears of no selection whose free, or whose host's, a handler began.
  if (HostGoing() || Obj->Freeing()) return;
  TellSelected(Obj, {});
  if (HostGoing()) return;
  FHost.DesignSelectionChanged();
}

void TpxDesignEditor::Move(TShiftState Shift) {
  IpnScene* S = FHost.DesignScene();
  if (Selected && !Selected->OwnDesignGrips()) {
    const TpxPoint L = Selected->AbsoluteToLocal(MousePos);
    // Only grips whose hot state changed are repainted. Their local corners are mapped to scene
    // coordinates and widened by 2 to cover the outline.
    for (int G = 0; G < GripCount; ++G) {
      const TpxRect R = GripRect(Selected, G);
      const bool Hot = PointInRect(L, R);
      if (Hot == HotGrips[G]) continue;
      HotGrips[G] = Hot;
      TpxRect A = RectNormalize(TpxRect{Selected->LocalToAbsolute(TpxPoint{R.Left, R.Top}).X,
                                        Selected->LocalToAbsolute(TpxPoint{R.Left, R.Top}).Y,
                                        Selected->LocalToAbsolute(TpxPoint{R.Right, R.Bottom}).X,
                                        Selected->LocalToAbsolute(TpxPoint{R.Right, R.Bottom}).Y});
      RectInflate(A, 2, 2);
      S->AddUpdateRect(A);
    }
  }
  // Dragging needs the left button held.
  if (!Shift.Contains(ssLeft) || !Selected) return;
  TpxVisualObject* Sel = Selected;
  if (DragModes[pnDragMove]) {
    TpxVisualObject* Parent = Sel->Parent() ? Sel->Parent()->AsVisualObject() : nullptr;
    // W = 0 makes the delta a direction, so translations in the matrices do not shift it. It is
    // taken into the parent's space because Position lives there.
    const TpxVector Delta = MakeVector(MousePos.X - DownPos.X, MousePos.Y - DownPos.Y, 0);
    const TpxVector V = Parent ? Parent->AbsoluteToLocalVector(Delta) : Sel->AbsoluteToLocalVector(Delta);
    // Grid snapping comes first; CollectSnapObjects(true) may then shift the selection by less
    // than 2 more.
    Sel->Position()->SetX(Snap(Sel->Position()->X() + V.X));
    Sel->Position()->SetY(Snap(Sel->Position()->Y() + V.Y));
    CollectSnapObjects(true);
    // Locked keeps the selection itself from being found; it ends unlocked whatever it was.
    Sel->SetLocked(true);
    TpxVisualObject* Target = FHost.DesignObjectAt(MousePos);
    Sel->SetLocked(false);
    // The selection's own descendants cannot take it in.
    if (Target && Target != Sel && Target != Parent && !IsInside(Target, Sel)) {
      // The target's old and new areas are repainted only when the target changes.
      if (PlaceObject != Target) {
        if (PlaceObject) RepaintObject(PlaceObject);
        PlaceObject = Target;
        Target->RecalcUpdateRect();
        RepaintObject(Target);
      }
      // With Alt, the selection is re-parented and its local origin keeps its place on screen.
      if (Shift.Contains(ssAlt)) {
        const TpxPoint P = Sel->LocalToAbsolute(TpxPoint{0, 0});
        Sel->SetParent(Target);
        Sel->Position()->SetPoint(Target->AbsoluteToLocal(P));
      }
    } else if (PlaceObject) {
      TpxVisualObject* Old = PlaceObject;
      RepaintObject(Old);
      PlaceObject = nullptr;
      Old->RecalcUpdateRect();
    }
  } else if (DragModes[pnGripRotate]) {
    // The angle is measured between the last and the current mouse point around the centre.
    // Because DownPos moves on every Move, each call adds only the turn since the last one.
    const TpxPoint C{Sel->Width() / 2, Sel->Height() / 2};
    const TpxPoint PA = Sel->AbsoluteToLocal(DownPos), PB = Sel->AbsoluteToLocal(SnappedMousePos);
    const TpxVector A = MakeVector(PA.X - C.X, PA.Y - C.Y, 0), B = MakeVector(PB.X - C.X, PB.Y - C.Y, 0);
    // A point on the centre has no direction to turn by.
    if ((A.X != 0 || A.Y != 0) && (B.X != 0 || B.Y != 0)) {
      // Rounding can push the cosine just past 1 or -1, where acos gives NaN. Example: A = (10,0)
      // and B = (0,10) have cosine 0, which gives 90 degrees; the sign of the cross product picks
      // the direction.
      const float Angle = RadToDeg(std::acos(std::clamp(VectorAngleCosine(B, A), -1.0f, 1.0f)));
      Sel->SetRotateAngle(VectorCrossProductZ(B, A) < 0 ? Sel->RotateAngle() + Angle : Sel->RotateAngle() - Angle);
    }
  } else {
    // Starts after the rotation grip; only the first active grip is applied.
    for (int G = pnGripTopLeft; G < GripCount; ++G) {
      if (!DragModes[G]) continue;
      const TpxPoint P = SnapPointToLines(Sel->AbsoluteToLocal(SnappedMousePos));
      // Snapping may run outside code, so the drag stops if the host is going or Sel is no longer
      // selected.
      if (HostGoing() || Selected != Sel) return;
      // A corner sets two sides and an edge sets one. Example: the bottom-right grip dropped at
      // (120, 50) gives Right 120 and Bottom 50.
      TpxRect R = Sel->GetFrameRect();
      const TGripInfo& I = Grips[G];
      if (I.Left) R.Left = P.X;
      if (I.Top) R.Top = P.Y;
      if (I.Right) R.Right = P.X;
      if (I.Bottom) R.Bottom = P.Y;
      Sel->SetBoundsRect(R);
      break;
    }
  }
  // The next Move measures from here, so deltas are incremental.
  if (Selected) DownPos = SnappedMousePos;
}

void TpxDesignEditor::Release() {
  if (TpxVisualObject* Old = PlaceObject) {
    RepaintObject(Old);
    PlaceObject = nullptr;
    Old->RecalcUpdateRect();
  }
  // Must run before DragModes and SnapObjects are cleared, because it repaints only while a drag
  // is on and siblings are known.
  InvalidateSnapLines();
  SnapObjects.clear();
  const bool Moved = DragModes[pnDragMove];
  const bool Corner = DragModes[pnGripTopLeft] || DragModes[pnGripTopRight] || DragModes[pnGripBottomLeft] ||
                      DragModes[pnGripBottomRight];
  DragModes.fill(false);
  // A move and a corner resize each end with a realign and a report; edges and rotation do not.
  for (int Pass = 0; Pass < int(Moved) + int(Corner); ++Pass) {
    if (!Selected) return;
    if (TpxVisualObject* P = Selected->Parent() ? Selected->Parent()->AsVisualObject() : nullptr) P->Realign();
    TellModified();
    if (HostGoing()) return;
    // An object without a parent is the root, which only the host can realign.
    if (Selected && !Selected->Parent()) FHost.DesignRealignRoot();
  }
}

bool TpxDesignEditor::DeleteKey() {
  TpxVisualObject* O = Selected;
  if (!O) return false;
  Selected = nullptr;
  Free(O);
  return true;
}

void TpxDesignEditor::EndGripDrag() {
  DragModes.fill(false);
  HotGrips.fill(false);
  SnapObjects.clear();
}

// Prunes expired links in place, so later loops see only objects that still exist.
const std::vector<TWeak<TpxVisualObject>>& TpxDesignEditor::LiveSnapObjects() {
  std::erase_if(SnapObjects, [](const TWeak<TpxVisualObject>& O) { return !O; });
  return SnapObjects;
}

// Objects of another host's tree are ignored. Unlike a press, this does not tell the designer.
void TpxDesignEditor::SetSelected(TpxObject* Object) {
  TpxVisualObject* V = Object ? Object->AsVisualObject() : nullptr;
  if (!V || !V->Scene() || V->Scene()->GetComponent() != HostComponent()) return;
  MoveSelection(V);
  V->DesignSelect();
}

bool TpxDesignEditor::LetGoOf(const TpxObject& Subtree) {
  // Kept before LetGoOfLink may clear Selected, so the old object can still be recalculated.
  TpxVisualObject* Old = Selected;
  const bool Selection = LetGoOfLink(Subtree, Selected);
  if (Selection) {
    EndGripDrag();
    // Its repaint area no longer takes the frame and grips in.
    Old->RecalcUpdateRect();
  }
  const bool Further = LetGoOfEach(Subtree, MultiSelection);
  const bool Place = LetGoOfLink(Subtree, PlaceObject);
  const bool Snaps = LetGoOfEach(Subtree, SnapObjects);
  // All four links are checked even after one matches, so none keeps a link into the subtree.
  if (!Selection && !Further && !Place && !Snaps) return false;
  RepaintAll();
  return true;
}

bool TpxDesignEditor::WantsMouse(const TpxPoint& P) {
  if (!FHost.DesignScene()->GetRoot()) return true;
  // A move or corner-grip drag keeps the mouse wherever it goes.
  if (DragModes[pnDragMove] || DragModes[pnGripTopLeft] || DragModes[pnGripTopRight] || DragModes[pnGripBottomLeft] ||
      DragModes[pnGripBottomRight])
    return true;
  if (FHost.DesignObjectAt(P)) return true;
  return Selected && PointInRect(P, Selected->GetAbsoluteRect());
}

// ---------------------------------------------------------------------------------------------
// Snapping

TpxPoint TpxDesignEditor::SnapPointToLines(TpxPoint P) {
  // Works only with snapping to lines on and a visual parent, because the siblings' boxes are in
  // the parent's space.
  if (!SnapToLines || !Selected) return P;
  TpxVisualObject* Parent = Selected->Parent() ? Selected->Parent()->AsVisualObject() : nullptr;
  if (!Parent) return P;
  CollectSnapObjects(false);
  // Only siblings already lined up within 2 become candidates; collecting does not move the
  // selection.
  if (SnapObjects.empty() || !Selected) return P;
  P = Parent->AbsoluteToLocal(Selected->LocalToAbsolute(P));
  // Each of the four edges snaps within 4. Example: P.X = 98 next to a sibling at X = 100 becomes
  // 100. A later sibling can override an earlier one.
  for (TpxVisualObject* C : LiveSnapObjects()) {
    const TBox B = BoxOf(C);
    if (std::fabs(P.X - B.X) < 4) P.X = B.X;
    if (std::fabs(P.Y - B.Y) < 4) P.Y = B.Y;
    if (std::fabs(P.X - (B.X + B.W)) < 4) P.X = B.X + B.W;
    if (std::fabs(P.Y - (B.Y + B.H)) < 4) P.Y = B.Y + B.H;
  }
  return Selected->AbsoluteToLocal(Parent->LocalToAbsolute(P));
}

void TpxDesignEditor::CollectSnapObjects(bool Apply) {
  if (!SnapToLines || !Selected || !Selected->Parent()) return;
  TpxObject* Parent = Selected->Parent();
  // The selection's box is read again for each sibling, so it includes shifts already applied for
  // earlier ones.
  for (TpxVisualObject* C : Parent->VisualChildren()) {
    if (C == Selected) continue;
    const TBox CB = BoxOf(C), SB = BoxOf(Selected);
    for (const TSnapRule& R : SnapRules) {
      const float D = Term(CB, R.Vertical, R.CTerm) - Term(SB, R.Vertical, R.STerm);
      // D is the sibling's term minus the selection's. Example: left edges 100 and 101.5 give D =
      // -1.5, which moves the selection to 100 and shifts SnappedMousePos by -1.5 so the pointer
      // stays in step.
      if (std::fabs(D) >= 2) continue;
      if (Apply) {
        if (R.Vertical) {
          Selected->Position()->SetY(SB.Y + D);
          SnappedMousePos.Y += D;
        } else {
          Selected->Position()->SetX(SB.X + D);
          SnappedMousePos.X += D;
        }
      }
      // SnapObjects only grows during a drag, with no duplicates; Release or EndGripDrag empties
      // it.
      if (std::find(SnapObjects.begin(), SnapObjects.end(), C) == SnapObjects.end()) SnapObjects.push_back(C);
      break;
    }
  }
  InvalidateSnapLines();
}

void TpxDesignEditor::InvalidateSnapLines() {
  IpnScene* S = FHost.DesignScene();
  // Nothing is drawn for an object that paints its own grips, so nothing is repainted for it
  // either.
  if (!S->GetDesignTime() || !Selected || Selected->OwnDesignGrips() || SnapObjects.empty()) return;
  // Rotation does not count here; only a move or a resize grip draws guides.
  const bool Editing = DragModes[pnDragMove] || std::any_of(DragModes.begin() + pnGripTopLeft,
                                                            DragModes.begin() + GripCount, [](bool B) { return B; });
  TpxVisualObject* Parent = Selected->Parent() ? Selected->Parent()->AsVisualObject() : nullptr;
  if (!Editing || !Parent) return;
  const TBox SB = BoxOf(Selected);
  for (TpxVisualObject* C : LiveSnapObjects())
    for (const TGuideLine& L : GuideLines(BoxOf(C), SB)) {
      // The lines lie in the parent's coordinates; the scene repaints in its own.
      const TpxPoint A = Parent->LocalToAbsolute(L.From), B = Parent->LocalToAbsolute(L.To);
      TpxRect R = RectNormalize(TpxRect{A.X, A.Y, B.X, B.Y});
      RectInflate(R, 1, 1);
      S->AddUpdateRect(R);
    }
}

// ---------------------------------------------------------------------------------------------
// Painting

void TpxDesignEditor::Paint(TpxCanvas* C) {
  if (!C) return;
  if (Selected && !Selected->OwnDesignGrips()) {
    C->Fill()->SetStyle(pnBrushSolid);
    C->Fill()->SetSolidColor(0xFFFFFFFF);
    C->SetStrokeThickness(1);
    C->Stroke()->SetStyle(pnBrushSolid);
    C->Stroke()->SetSolidColor(FrameColor);
    C->SetMatrix(Selected->GetAbsoluteMatrix());
    TpxRect R = Selected->GetFrameRect();
    // Drawn half a unit inside so the 1-unit stroke falls on whole pixels within the frame.
    RectInflate(R, -0.5f, -0.5f);
    C->SetStrokeDash(pnDashDash);
    C->DrawRect(R, 0, 0, AllCorners, 1, pnCornerRound);
    C->SetStrokeDash(pnDashSolid);
    const TpxPoint Top = GripCentre(R, pnGripTop);
    // The stem joins the top edge to the rotation grip 10 above it.
    C->DrawLine(Top, TpxPoint{Top.X, Top.Y - 10}, 1);
    for (int G = 0; G < GripCount; ++G) {
      const TGripInfo& I = Grips[G];
      // Example: at a width of 10, the top and bottom grips are hidden.
      if (I.Square && (I.AlongWidth ? Selected->Width() : Selected->Height()) <= 12) continue;
      // A grip under the mouse is filled red.
      C->Fill()->SetSolidColor(HotGrips[G] ? 0xFFFF0000 : 0xFFFFFFFF);
      const TpxRect B = Around(GripCentre(R, G), 3);
      // Opacity 2 keeps the grips opaque whatever the object's own opacity.
      if (I.Square) {
        C->FillRect(B, 0, 0, AllCorners, 2, pnCornerRound);
        C->DrawRect(B, 0, 0, AllCorners, 2, pnCornerRound);
      } else {
        C->FillEllipse(B, 2);
        C->DrawEllipse(B, 2);
      }
    }
  }
  // Guides are drawn during a move or resize only, not during rotation.
  const bool Editing = Dragging() && !DragModes[pnGripRotate];
  TpxVisualObject* Parent = Selected && Selected->Parent() ? Selected->Parent()->AsVisualObject() : nullptr;
  if (Editing && Parent && !SnapObjects.empty()) {
    C->SetMatrix(Parent->GetAbsoluteMatrix());
    C->Stroke()->SetStyle(pnBrushSolid);
    C->Stroke()->SetSolidColor(FrameColor);
    C->SetStrokeThickness(1);
    C->SetStrokeDash(pnDashDash);
    const TBox SB = BoxOf(Selected);
    for (TpxVisualObject* O : LiveSnapObjects())
      for (const TGuideLine& L : GuideLines(BoxOf(O), SB))
        if (L.Holds)
          C->DrawLine(TpxPoint{L.From.X + 0.5f, L.From.Y + 0.5f}, TpxPoint{L.To.X + 0.5f, L.To.Y + 0.5f}, 1);
    C->SetStrokeDash(pnDashSolid);
  }
  if (PlaceObject) {
    // GetAbsoluteRect is already in scene coordinates.
    C->SetMatrix(IdentityMatrix);
    const TpxRect A = PlaceObject->GetAbsoluteRect();
    C->Stroke()->SetStyle(pnBrushSolid);
    C->Stroke()->SetSolidColor(PlaceColor);
    C->SetStrokeThickness(1);
    C->DrawRect(A, 0, 0, AllCorners, 1, pnCornerRound);
    // A label box 160 wide and 19 high sits on the target's top edge.
    TpxRect Box{A.Left, A.Top - 19, A.Left + 160, A.Top};
    C->Fill()->SetStyle(pnBrushSolid);
    C->Fill()->SetSolidColor(PlaceColor);
    C->FillRect(Box, 0, 0, AllCorners, 1, pnCornerRound);
    RectInflate(Box, -2, -2);
    C->Fill()->SetSolidColor(0xFFFFFFFF);
    C->Font()->SetFamily("Tahoma");
    C->Font()->SetStyle(pnFontRegular);
    C->Font()->SetSize(9);
    // An unnamed target shows its class name.
    const std::string Name = PlaceObject->Name().empty() ? PlaceObject->ClassName() : PlaceObject->Name();
    C->FillText(Box, Box, Utf8ToUtf16("ALT-drag to place into [" + Name + "]"), false, 1, pnTextAlignNear,
                pnTextAlignCenter);
  }
}
