// The scene's design-time editing: selecting, moving, resizing and turning objects with the mouse and
// the gizmo, turning and panning the design view, and the design menu.
#include <cmath>

#include "core/design_core.h"
#include "host/delivery.h"
#include "host/dialogs.h"
#include "host/forms.h"
#include "host/scoped.h"
#include "host/streams.h"
#include "host/sysutils.h"
#include "scene3d/designer3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/scene3d.h"
#include "scene3d/shapes3d.h"

namespace {

// Added before a menu caption to form a class name in DoAddObject, and passed to ClassCaption when
// the Add menu is built.
constexpr std::string_view ClassPrefix3D = "Tol";

// The gizmo's handles. The centre is (KW * W/2 + KO.X * O, ...) in the selection's coordinates with O the
// handle offset; the box is Size times the handle unit; a drag runs in the plane through the selection
// with the normal of its axis Axis (0 X, 1 Y, 2 Z). A turn handle stands off the face centre From
// (times the half sizes) and measures its angle from Ref.
struct THandleInfo {
  // The W components are 0; HandleCentre writes W 1 itself.
  TolVector K, KO, Size;
  int Axis;
  bool Turn, CameraOnly;
  TolVector From, Ref;
};
// DesignMouseMove compares a loop index with olHandleSizeWD and olHandleTurnX/Y/Z, so each entry
// must sit at the index of its constant. For a 4×2×6 object the WD handle sits at (2, -1, 3), a
// box corner, and turn Z at (0, -1 - offset, 0), below the bottom face.
constexpr THandleInfo Handles[DesignHandleCount3D] = {
    {{1, -1, 1, 0}, {0, 0, 0, 0}, {3, 1, 3, 0}, 1, false, false, {}, {}},                          // size W, D
    {{-1, 1, 1, 0}, {0, 0, 0, 0}, {3, 3, 1, 0}, 2, false, false, {}, {}},                          // size W, H
    {{0, 0, 1, 0}, {0, 0, 1, 0}, {1.5f, 5, 1.5f, 0}, 0, true, true, {0, 0, 1, 0}, {0, 0, 1, 0}},   // turn X
    {{1, 0, 0, 0}, {1, 0, 0, 0}, {1.5f, 1.5f, 5, 0}, 1, true, true, {1, 0, 0, 0}, {1, 0, 0, 0}},   // turn Y
    {{0, -1, 0, 0}, {0, -1, 0, 0}, {5, 1.5f, 1.5f, 0}, 2, true, false, {0, -1, 0, 0}, {0, -1, 0, 0}},  // turn Z
};

// W is 0, so the result scales the unit factors in Handles without acting as a point.
TolVector HalfSize(TolVisualObject* O) { return TolVector{O->Width() / 2, O->Height() / 2, O->Depth() / 2, 0}; }

TolVector HandleCentre(TolVisualObject* O, int H) {
  const THandleInfo& I = Handles[H];
  const TolVector S = HalfSize(O);
  // DesignHandleOffset3D is set by RenderDesign, so picking uses the sizes from the last frame
  // drawn.
  const float Off = DesignHandleOffset3D;
  return TolVector{I.K.X * S.X + I.KO.X * Off, I.K.Y * S.Y + I.KO.Y * Off, I.K.Z * S.Z + I.KO.Z * Off, 1};
}

// Full extents of the handle's box; with DesignHandleSize3D 3 the WD box is 9×3×9.
TolVector HandleBox(int H) { return VectorScale3D(Handles[H].Size, DesignHandleSize3D); }

// The world-space axis that serves as a drag plane's normal.
TolVector AxisOf(TolVisualObject* O, int Axis) {
  return Axis == 0 ? O->GetAbsoluteRight() : Axis == 1 ? O->GetAbsoluteUp() : O->GetAbsoluteDirection();
}

// Resize handles need only DesignResizable; turn handles need DesignRotatable, and turn X and Y
// also need camera projection, so a screen-projected object offers turn Z alone.
bool Present(TolVisualObject* O, int H) {
  const THandleInfo& I = Handles[H];
  if (!I.Turn) return O->DesignResizable();
  return O->DesignRotatable() && (!I.CameraOnly || O->Projection() == olProjectionCamera);
}

// Null when there is no parent or the parent is not a visual object.
TolVisualObject* VisualParent(TolObject* O) { return O->Parent() ? O->Parent()->AsVisualObject() : nullptr; }


// Further carries the extra objects of a Ctrl-click selection.
void TellSelected(TComponent* Owner, TolObject* O, const std::vector<TWeak<TolVisualObject>>& Further = {}) {
  TellSelection(Designer3D.Get(), Owner, O, Further);
}

// Does nothing when no designer is attached.
void TellModified(TComponent* Owner) {
  if (Designer3D) Designer3D->Modified(Owner);
}

// Returns an empty name when no designer is attached.
std::string DesignerName(TComponent* Owner, const std::string& Base) {
  return Designer3D ? Designer3D->UniqueName(Owner, Base) : std::string();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Picking in the selection's space

void TolScene::DesignRay(const TolPoint& At, bool Local, TolVector& Pos, TolVector& Dir) {
  // With no canvas the ray stays at the origin, pointing along +Z.
  Pos = TolVector{0, 0, 0, 1};
  Dir = TolVector{0, 0, 1, 0};
  // A screen-projected selection is picked in screen space.
  const bool Screen = FSelected && FSelected->Projection() == olProjectionScreen;
  if (FCanvas) FCanvas->Pick(Screen, At.X, At.Y, Pos, Dir);
  // Local rays share the frame of HandleCentre, so handle hits can be tested without further
  // transforms.
  if (Local && FSelected) {
    Pos = FSelected->AbsoluteToLocalVector(Pos);
    Dir = FSelected->AbsoluteToLocalVector(Dir);
  }
}

// False when there is no canvas or the ray misses the plane.
bool TolScene::DesignPlanePoint(const TolPoint& At, bool Screen, const TolVector& Point, const TolVector& Normal,
                                TolVector& Out) {
  TolVector Pos{0, 0, 0, 1}, Dir{0, 0, 1, 0};
  if (!FCanvas) return false;
  FCanvas->Pick(Screen, At.X, At.Y, Pos, Dir);
  return RayCastPlaneIntersect3D(Pos, Dir, Point, Normal, Out);
}

bool TolScene::DesignDragging() const {
  return FDesignMoving || std::any_of(FDesignHandles.begin(), FDesignHandles.end(), [](bool B) { return B; });
}

void TolScene::SelectForDesign(TolVisualObject* Obj) {
  TDelivery Selecting;
  // The old selection repaints before the switch, so its gizmo is erased.
  if (FSelected) FSelected->Repaint();
  FSelected = Obj;
  // Selecting null only clears the selection after that repaint.
  if (!Obj) return;
  Obj->DesignSelect();
  // The designer hears of no selection whose free, or the scene's, a handler began.
  if (Freeing() || Obj->Freeing()) return;
  TellSelected(Owner(), Obj);
  Obj->Repaint();
}

// Returns true when the subtree held the selection or any extra selected object; drag state is
// reset only for the main selection. LetGoOfEach is the left operand, so it runs even when
// Selection is true.
bool TolScene::LetGoOfDesign(const TolObject& Subtree) {
  const bool Selection = LetGoOfLink(Subtree, FSelected);
  if (Selection) {
    FDesignMoving = false;
    FDesignHandles.fill(false);
    // The gizmo goes with it.
    RequestRepaint();
  }
  return LetGoOfEach(Subtree, FDesignSelection) || Selection;
}

// ---------------------------------------------------------------------------------------------
// Mouse

void TolScene::DesignMouseDown(TMouseButton Button, TShiftState Shift) {
  // A press in a scene with no root creates the root and does nothing else.
  if (!GetRoot()) {
    auto* R = Create<TolVisualObject>(Owner());
    NameInsertedObject(R, DesignerName(Owner(), "Root"));
    AddObject(R);
    return;
  }
  // Handle hits take precedence over picking objects; the root shows no gizmo.
  if (FSelected && FSelected != GetRoot()) {
    TolVector Pos, Dir;
    DesignRay(FLastPos, true, Pos, Dir);
    for (int H = 0; H < DesignHandleCount3D; ++H) {
      if (!Present(FSelected, H)) continue;
      // A handle is hit when the local ray passes within twice the handle size of its centre.
      if (!RayCastSphereTest3D(Pos, Dir, HandleCentre(FSelected, H), 2 * DesignHandleSize3D)) continue;
      // Telling the designer can free the selection, so FSelected is checked again before a handle
      // is marked.
      TellSelected(Owner(), FSelected);
      if (!FSelected) return;
      FDesignHandles[static_cast<size_t>(H)] = true;
      FDesignMoving = false;
      return;
    }
  }
  // Object picking uses FCurrentPos, while the rays above use FLastPos.
  TolVisualObject* Hit = ObjectByPoint(FCurrentPos.X, FCurrentPos.Y);
  // The press goes to Hit: it and its parents stay whole until the press returns.
  TDelivery Pressed;
  if (Hit && Hit == FSelected && Shift.Contains(ssDouble)) {
    Hit->DesignClick();
    // A press whose scene a handler began to free ends there.
    if (Freeing()) return;
    // If DesignClick changed the selection, Hit is dropped and the press falls through; without a
    // right button it ends by selecting the root.
    if (Hit != FSelected) Hit = nullptr;
  }
  // An interactive selection receives the press itself unless Shift is held.
  if (Hit && Hit == FSelected && Hit->DesignInteractive() && !Shift.Contains(ssShift)) {
    TolVector Pos, Dir;
    DesignRay(FLastPos, true, Pos, Dir);
    Hit->MouseDown(Button, Shift, FCurrentPos.X, FCurrentPos.Y, Pos, Dir);
    return;
  }
  // The right button shows the menu and then goes on to the selection steps below.
  if (Button == mbRight) {
    ShowDesignMenu();
    if (Freeing()) return;
  }
  // A Ctrl-click on another object passes it to CtrlClickSelect with the current selection, and
  // the designer hears of the whole set.
  if (Hit && Shift.Contains(ssCtrl) && Hit != FSelected && FSelected) {
    CtrlClickSelect(FDesignSelection, Hit, FSelected.Get());
    TellSelected(Owner(), FSelected, FDesignSelection);
    return;
  }
  // A plain click clears the extra selection; a click on the selected object starts a move unless
  // it is the root, and a click on another object selects it.
  if (Hit) {
    FDesignSelection.clear();
    if (Hit == FSelected)
      FDesignMoving = Hit != GetRoot();
    else
      SelectForDesign(Hit);
    return;
  }
  // A click on empty space selects the root.
  SelectForDesign(GetRoot());
}

void TolScene::DesignMouseMove(TShiftState Shift) {
  const bool Left = Shift.Contains(ssLeft);
  // Alt+left turns the design view: horizontal travel turns FDesignCameraZ about Z and vertical
  // travel turns FDesignCameraX about X, 0.3 per pixel, so 10 pixels to the right add 3 to the Z
  // angle.
  if (Shift.Contains(ssAlt) && Left) {
    if (FDesignCameraZ)
      FDesignCameraZ->RotateAngle()->SetZ(FDesignCameraZ->RotateAngle()->Z() + (FMousePos.X - FLastPos.X) * 0.3f);
    if (FDesignCameraX)
      FDesignCameraX->RotateAngle()->SetX(FDesignCameraX->RotateAngle()->X() + (FMousePos.Y - FLastPos.Y) * 0.3f);
    FLastPos = FMousePos;
    RequestRepaint();
    return;
  }
  // Shift+left pans the view only when no object other than the root is selected.
  if (Shift.Contains(ssShift) && Left && (!FSelected || FSelected == GetRoot())) {
    if (FDesignCameraZ) {
      const TolVector Point = FDesignCameraZ->GetAbsolutePosition();
      const TolVector Normal =
          Shift.Contains(ssCtrl) ? FDesignCameraZ->GetAbsoluteUp() : FDesignCameraZ->GetAbsoluteDirection();
      TolVector P1, P2;
      if (DesignPlanePoint(FLastPos, false, Point, Normal, P1) && DesignPlanePoint(FCurrentPos, false, Point, Normal, P2)) {
        // Position is relative to the parent, so both points move into the parent's space first.
        if (TolVisualObject* P = VisualParent(FDesignCameraZ)) {
          P1 = P->AbsoluteToLocalVector(P1);
          P2 = P->AbsoluteToLocalVector(P2);
        }
        // The camera moves by P1 - P2, against the mouse, so the scene appears to follow the
        // cursor.
        FDesignCameraZ->Position()->SetVector(
            VectorAdd3D(FDesignCameraZ->Position()->GetVector(), VectorSubtract3D(P1, P2)));
      }
    }
    FLastPos = FMousePos;
    RequestRepaint();
    return;
  }
  TolVisualObject* Sel = FSelected;
  if (Sel && Sel != GetRoot()) {
    // The drag's steps run handlers, which may free the selection: it stays whole until the move
    // returns, and the drag ends once its free has begun.
    TDelivery Dragged;
    const bool Screen = Sel->Projection() == olProjectionScreen;
    const TolVector Origin = Sel->GetAbsolutePosition();
    if (FDesignMoving && Left) {
      // A move runs in the XoY plane through the object, or XoZ with Ctrl, as the hint text says.
      const TolVector Normal = Shift.Contains(ssCtrl) ? TolVector{0, 1, 0, 0} : TolVector{0, 0, 1, 0};
      TolVector P1, P2;
      // A ray parallel to the plane has no point on it: the step is skipped.
      if (DesignPlanePoint(FLastPos, Screen, Origin, Normal, P1) && DesignPlanePoint(FCurrentPos, Screen, Origin, Normal, P2)) {
        if (TolVisualObject* P = VisualParent(Sel)) {
          P1 = P->AbsoluteToLocalVector(P1);
          P2 = P->AbsoluteToLocalVector(P2);
        }
        // The new position is the old one plus the mouse's travel in the parent's space.
        TolVector N = VectorAdd3D(Sel->Position()->GetVector(), VectorSubtract3D(P2, P1));
        // Screen-projected positions snap to whole pixels, so 10.6 becomes 11.
        if (Screen) N = TolVector{std::nearbyint(N.X), std::nearbyint(N.Y), std::nearbyint(N.Z), N.W};
        Sel->Position()->SetVector(N);
      }
    }
    // The loop stops once the selection's free has begun.
    for (int H = 0; H < DesignHandleCount3D && !Sel->Freeing(); ++H) {
      if (!FDesignHandles[static_cast<size_t>(H)] || !Left || !Present(Sel, H)) continue;
      const THandleInfo& I = Handles[H];
      const TolVector Normal = AxisOf(Sel, I.Axis);
      if (!I.Turn) {
        TolVector P1, P2;
        if (!DesignPlanePoint(FLastPos, Screen, Origin, Normal, P1) || !DesignPlanePoint(FCurrentPos, Screen, Origin, Normal, P2))
          continue;
        // The travel is measured on the selection's own axes, so its width follows its own X even
        // when it is turned.
        const TolVector D = VectorSubtract3D(Sel->AbsoluteToLocalVector(P2), Sel->AbsoluteToLocalVector(P1));
        const float W = Sel->Width(), Hh = Sel->Height(), Dp = Sel->Depth();
        // WD sits at the +X, +Z corner and grows with positive travel; WH sits at -X, so its width
        // grows as D.X falls. Dragging WH 2 units toward -X gives D.X = -2 and adds 2 to the
        // width.
        if (H == olHandleSizeWD) {
          Sel->SetWidth(W + D.X);
          Sel->SetDepth(Dp + D.Z);
        } else {
          Sel->SetWidth(W - D.X);
          Sel->SetHeight(Hh + D.Y);
        }
      } else {
        TolVector P;
        if (!DesignPlanePoint(FCurrentPos, Screen, Origin, Normal, P)) continue;
        P = Sel->AbsoluteToLocalVector(P);
        // P is in the selection's own space, where the handle always lies along Ref, so A is the
        // angle left between the handle and the cursor in degrees. Adding it turns the object
        // until the handle points at the cursor, and the cross product's sign picks the direction.
        const float A = RadToDeg(ArcCos3D(VectorAngleCosine3D(I.Ref, P)));
        const TolVector C = VectorCrossProduct3D(I.Ref, P);
        TolPosition* R = Sel->RotateAngle();
        if (H == olHandleTurnX) R->SetX(C.X >= 0 ? R->X() - A : R->X() + A);
        if (H == olHandleTurnY) R->SetY(C.Y > 0 ? R->Y() + A : R->Y() - A);
        if (H == olHandleTurnZ) R->SetZ(C.Z >= 0 ? R->Z() - A : R->Z() + A);
      }
      Sel->Repaint();
    }
    // FLastPos advances here only when a non-root selection exists; the view branches above
    // advance it themselves.
    FLastPos = FMousePos;
  }
  // An interactive selection also receives every move, with a ray taken from the FLastPos just
  // updated.
  if (TolVisualObject* S = FSelected; S && S->DesignInteractive()) {
    TolVector Pos, Dir;
    DesignRay(FLastPos, true, Pos, Dir);
    AsDelivery([&] { S->MouseMove(Shift, FCurrentPos.X, FCurrentPos.Y, 0, 0, Pos, Dir); });
  }
}

void TolScene::DesignMouseUp(TMouseButton Button, TShiftState Shift) {
  // A drag ends with the parent realigning and the designer told of the change.
  if (FSelected && DesignDragging()) {
    if (TolVisualObject* P = VisualParent(FSelected)) P->Realign();
    TellModified(Owner());
    // A release whose scene the designer began to free ends there.
    if (Freeing()) return;
    // Mouse capture is released before the scene realigns.
    SetMouseCapture(false);
    Realign();
  }
  // Drag state clears on every release, whether or not a drag was under way.
  FDesignMoving = false;
  FDesignHandles.fill(false);
  if (TolVisualObject* S = FSelected; S && S->DesignInteractive()) {
    TolVector Pos, Dir;
    DesignRay(FLastPos, true, Pos, Dir);
    AsDelivery([&] { S->MouseUp(Button, Shift, FCurrentPos.X, FCurrentPos.Y, Pos, Dir); });
  }
}

// Returns false for any key other than Delete, or when nothing is selected, so the key is not used
// here.
bool TolScene::DesignKeyUp(uint16_t& Key, TShiftState Shift) {
  if (Key != VK_DELETE || !FSelected) return false;
  TolVisualObject* O = FSelected;
  // A selection that edits a tree of its own (an object layer) deletes from that tree first, and uses
  // the key up when it does.
  if (O->DesignInteractive()) {
    char16_t C = 0;
    AsDelivery([&] { O->KeyUp(Key, C, Shift); });
    // A selection freed meanwhile is no longer FSelected.
    if (Key != VK_DELETE || FSelected != O) return true;
  }
  // FSelected clears before Free, so it never points at a freed object.
  FSelected = nullptr;
  Free(O);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Gizmo and hints

void TolScene::RenderDesign() {
  TolCanvas* C = FCanvas.get();
  TolVisualObject* Sel = FSelected;
  if (Sel && Sel != GetRoot() && C->Camera()) {
    const TolMatrix P = C->GetProjectionMatrix();
    const float Distance = VectorLength3D(VectorSubtract3D(C->Camera()->GetAbsolutePosition(), Sel->GetAbsolutePosition()));
    // The scale is distance / (m00 · m11), or 1 when that product is 0; at distance 10 with a
    // product of 2, S is 5.
    float S = P.m00 * P.m11 != 0 ? Distance / (P.m00 * P.m11) : 1;
    if (Sel->Projection() == olProjectionScreen) {
      // Screen-projected selections use fixed pixel sizes for handles.
      DesignHandleOffset3D = 10;
      DesignHandleSize3D = 3;
      C->SetState(olStateScreenProjection);
    } else {
      // The handles keep about the same size on the screen at any distance.
      S *= 0.14f;
      DesignHandleOffset3D = 1.8f;
      // With S 5 as above, S becomes 0.7 and the handle size 0.126.
      DesignHandleSize3D = S * 0.18f;
      C->SetState(olStateCameraProjection);
    }
    // Drawing in the selection's own space lets HandleCentre's coordinates be used as they are.
    C->SetMatrix(Sel->GetAbsoluteMatrix());
    C->SetState(olStateZWriteOn);
    TolMaterial* M = C->Material();
    M->SetLighting(false);
    M->Texture = nullptr;
    M->SetBitmap("");
    M->SetDiffuseColor(0xFF5B91DE);
    // The outline of the selection's bounds, centred on its origin.
    C->DrawCube(TolVector{0, 0, 0, 1}, TolVector{Sel->Width(), Sel->Height(), Sel->Depth(), 0}, 1);
    // Resize handles, then the turn handles from Z on.
    constexpr int Order[] = {olHandleSizeWD, olHandleSizeWH, olHandleTurnZ, olHandleTurnY, olHandleTurnX};
    for (int H : Order) {
      if (!Present(Sel, H)) continue;
      const THandleInfo& I = Handles[H];
      const TolVector Centre = HandleCentre(Sel, H), Box = HandleBox(H);
      const bool Dragged = FDesignHandles[static_cast<size_t>(H)];
      // A dragged handle has its own colour, and turn handles are coloured apart from resize
      // handles.
      M->SetDiffuseColor(Dragged ? 0xFFFF5010 : I.Turn ? 0xFF5BDE91 : 0xFF5B91DE);
      if (I.Turn) {
        const TolVector Half = HalfSize(Sel);
        // A turn handle's stalk runs from its face centre to the handle.
        C->DrawLine(TolVector{I.From.X * Half.X, I.From.Y * Half.Y, I.From.Z * Half.Z, 1}, Centre, 1);
      }
      // Each box is filled and then outlined.
      C->FillCube(Centre, Box, 1);
      M->SetDiffuseColor(0xAA000000);
      C->DrawCube(Centre, Box, 1);
    }
  }
  // The hints are drawn in screen space at the top left, in rows 10 pixels apart.
  C->SetState(olStateScreenProjection);
  C->SetMatrix(IdentityMatrix3D);
  C->Material()->SetDiffuse("#8091DE5B");
  C->Material()->SetLighting(false);
  C->Font()->SetSize(9);
  C->Font()->SetStyle(olFontRegular);
  C->FillText(u"Alt+mouse - rotate scene | Shift+mouse - move scene", 0, 0, 1);
  C->FillText(u"Mouse - move object in (XoY) | Ctrl + Mouse - move object in (XoZ)", 0, 10, 1);
  C->FillText(u"Shift+mouse - move layer object in (XoY)", 0, 20, 1);
}

// ---------------------------------------------------------------------------------------------
// The design menu

void TolScene::ShowDesignMenu() {
  // The menu is built once, on first show: the Hide entry exists only if something was selected
  // then, its check mark reflects that moment, and with an empty registry the menu stays empty.
  if (!FDesignMenu) {
    FDesignMenu.reset(Create<TPopupMenu>(nullptr));
    TMenuItem* Root = FDesignMenu->Items();
    const std::vector<TolCategoryClass>& Classes = ClassRegistry3D();
    if (!Classes.empty()) {
      TMenuItem* Add = AddMenuEntry(Root, "Add object", nullptr);
      // A first pass creates every category submenu, in registry order, before any entry is added.
      for (const TolCategoryClass& C : Classes) CategorySubmenu(Add, C.Category);
      for (const TolCategoryClass& C : Classes) {
        TMenuItem* E = AddMenuEntry(CategorySubmenu(Add, C.Category), ClassCaption(C.Class->Name, ClassPrefix3D),
                                    [this](TObject* S) { DoAddObject(S); });
        E->SetTag(255);
      }
      if (FSelected)
        AddMenuEntry(Root, "Hide in Design-time", [this](TObject* S) { DoHideInDesignTime(S); })
            ->SetChecked(FSelected->DesignHide());
      TMenuItem* Order = AddMenuEntry(Root, "Order", nullptr);
      AddMenuEntry(Order, "Bring to front", [this](TObject* S) { DoOrder(S); });
      AddMenuEntry(Order, "Send to back", [this](TObject* S) { DoOrder(S); });
      AddMenuEntry(Root, "Delete object", [this](TObject* S) { DoDeleteObject(S); });
      TMenuItem* Edit = AddMenuEntry(Root, "Edit", nullptr);
      AddMenuEntry(Edit, "Copy to clipboard", [this](TObject* S) { DoCopy(S); });
      AddMenuEntry(Edit, "Paste from clipboard", [this](TObject* S) { DoPaste(S); });
      AddMenuEntry(Root, "Load From File...", [this](TObject* S) { DoLoadFromFile(S); });
      AddMenuEntry(Root, "Show grid", [this](TObject* S) { DoShowGrid(S); })->SetChecked(FDesignSnapGridShow);
    }
  }
  const TPoint P = Screen->CursorPos();
  // The cursor point is kept so InsertObject can place the new object where the menu opened.
  FDesignPlacePoint = P;
  FDesignMenu->Popup(P.X, P.Y);
}

void TolScene::DoAddObject(TObject* Sender) {
  auto* Item = As<TMenuItem>(Sender);
  if (!Item) return;
  // A caption such as "&Camera" becomes "Camera" and then the class name "TolCamera".
  const std::string Caption = StripHotkey(Item->Caption());
  InsertObject(Caption.empty() ? std::string() : std::string(ClassPrefix3D) + Caption);
}

// Toggles the entry's check mark and the object's flag; hiding an object moves the selection to
// its visual parent, if it has one.
void TolScene::DoHideInDesignTime(TObject* Sender) {
  // The entry checks itself when chosen.
  if (auto* Item = As<TMenuItem>(Sender)) Item->SetChecked(!Item->Checked());
  // The root cannot be hidden.
  if (!FSelected || FSelected == GetRoot()) return;
  FSelected->SetDesignHide(!FSelected->DesignHide());
  if (FSelected->DesignHide())
    if (TolVisualObject* P = VisualParent(FSelected)) {
      FSelected = P;
    }
  RequestRepaint();
}

// Dispatch goes by caption text, so the captions here must match those in ShowDesignMenu.
void TolScene::DoOrder(TObject* Sender) {
  auto* Item = As<TMenuItem>(Sender);
  if (!Item || !FSelected) return;
  if (Item->Caption() == "Bring to front") FSelected->BringToFront();
  if (Item->Caption() == "Send to back") FSelected->SendToBack();
}

// The selection moves to the parent, or else the root, before the old object is freed; the root
// itself is never deleted here.
void TolScene::DoDeleteObject(TObject*) {
  TolVisualObject* Old = FSelected;
  if (!Old || Old == GetRoot()) return;
  TolVisualObject* Next = VisualParent(Old);
  if (!Next) Next = GetRoot();
  FSelected = Next;
  if (Next) Next->DesignSelect();
  Free(Old);
}

void TolScene::DoCopy(TObject*) {
  if (!FSelected) return;
  TMemoryStream S;
  SaveObjectToText3D(FSelected, S);
  Clipboard().SetAsText(std::string(S.Bytes().begin(), S.Bytes().end()));
}

void TolScene::DoPaste(TObject*) {
  // The wait for the clipboard runs the loop, whose handlers may free the scene (with its form) or the
  // selection to paste into: then nothing is pasted.
  TolVisualObject* Into = FSelected;
  // Target is taken before the clipboard read, which runs the message loop.
  const TEditedObject Target{Into, this};
  const std::string T = Clipboard().AsText();
  if (T.empty() || !Into || !Target.Stands()) return;
  try {
    TMemoryStream S;
    S.Write(T.data(), static_cast<int64_t>(T.size()));
    // Rewinds to the start so loading reads what was just written.
    S.Seek(0, soBeginning);
    TolObject* O = LoadObjectFromText3D(Owner(), S);
    if (!O) {
      MessageDlg("No object in clipboard");
      return;
    }
    NameInsertedObject(O, DesignerName(Owner(), O->ClassName()));
    Into->AddObject(O);
    TellSelected(Owner(), O);
    TellModified(Owner());
    // Telling the designer may free the scene, so nothing further is done if it has begun to go.
    if (Going(this)) return;
    if (TolVisualObject* V = O->AsVisualObject()) {
      SetClassCaptionText(V);
      SelectForDesign(V);
    }
  } catch (const std::exception&) {
    MessageDlg("Error paste object from clipboard");
  }
}

void TolScene::DoLoadFromFile(TObject*) {
  // The file dialog runs the loop, whose handlers may free the scene (with its form) or the object to load
  // into: then nothing is loaded.
  TolObject* Into = FSelected ? static_cast<TolObject*>(FSelected) : GetRoot();
  const TEditedObject Target{Into, this};
  TOwned<TOpenDialog> D(Create<TOpenDialog>(nullptr));
  D->SetFilter("Plenvo Files|*.plenvo");
  if (!D->Execute() || !Target.Stands()) return;
  TFileStream S(D->FileName(), fmOpenRead);
  TolObject* O = LoadObjectFromText3D(Owner(), S);
  if (!O) return;
  // With no root, the loaded object goes to the scene itself.
  if (Into)
    O->SetParent(Into);
  else
    AddObject(O);
  NameInsertedObject(O, DesignerName(Owner(), O->ClassName()));
}

void TolScene::DoShowGrid(TObject* Sender) {
  auto* Item = As<TMenuItem>(Sender);
  if (!Item) return;
  Item->SetChecked(!Item->Checked());
  // The grid is shown or hidden through its opacity, 1 or 0.
  if (FDesignGrid) FDesignGrid->SetOpacity(Item->Checked() ? 1 : 0);
  RequestRepaint();
}

void TolScene::InsertObject(const std::string& ClassName) {
  const TClassInfo* Class = GetClass(ClassName);
  // Only classes derived from TolObject can be inserted.
  if (!Class || !Class->InheritsFrom(TolObject::StaticClass())) return;
  TolVisualObject* Into = FSelected;
  // With a root but no selection nothing is inserted; with neither, the object is added to the
  // scene itself.
  if (!Into && GetRoot()) return;
  // The designer told of the insertion may free the scene (with its form): it stays whole until this
  // returns, and the insertion ends there.
  TDelivery Inserting;
  try {
    auto* O = static_cast<TolObject*>(Class->Create(Owner()));
    NameInsertedObject(O, DesignerName(Owner(), O->ClassName()));
    if (Into)
      Into->AddObject(O);
    else
      AddObject(O);
    TellSelected(Owner(), O);
    TellModified(Owner());
    if (Going(this)) return;
    TolVisualObject* V = O->AsVisualObject();
    if (!V) return;
    if (Into) SetClassCaptionText(V);
    // Placement applies only when the owner is a windowed control and the menu recorded a point.
    if (As<TWinControl>(Owner()) && FDesignPlacePoint.X > 0) {
      const TPoint Q = static_cast<TWinControl*>(Owner())->ScreenToClient(FDesignPlacePoint);
      if (!Into) {
        V->Position()->SetX(static_cast<float>(Q.X));
        V->Position()->SetY(static_cast<float>(Q.Y));
      } else if (V->Projection() == olProjectionScreen) {
        const TolPoint L = Into->AbsoluteToLocal(MakePoint3D(static_cast<float>(Q.X), static_cast<float>(Q.Y), 0));
        V->Position()->SetX(V->Width() / 2 + L.X);
        V->Position()->SetY(V->Height() / 2 + L.Y);
      }
    }
    // The point is reset to (-1, -1), so later inserts that do not come from the menu skip
    // placement.
    FDesignPlacePoint = TPoint{-1, -1};
    // The selection is set directly; the designer was already told at TellSelected.
    FSelected = V;
    V->DesignSelect();
  } catch (...) {
    // A failed insert stops quietly where it got to: what was made stays for the designer to fix or delete.
  }
}
