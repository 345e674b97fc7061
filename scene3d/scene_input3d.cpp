// The scene's input: the object under the mouse and the point it is told of, for the pointer routing
// (core/pointer_routing.h); keys and hints; drags of objects inside the program and of files and text
// from other programs.
#include <algorithm>

#include "host/delivery.h"
#include "host/forms.h"
#include "host/sysutils.h"
#include "host/utf.h"
#include "scene3d/objects3d.h"
#include "scene3d/scene3d.h"

namespace {

constexpr float PickDistance = 65535;

// The hidden control that carries a drag of a 3D object through the program's drag manager, and the
// dragged object (nil once the drag ended).
class TolObjectDragControl : public TWinControl {
  DECLARE_CLASS(TolObjectDragControl, TWinControl)
 public:
  using TWinControl::TWinControl;
  TWeak<TolVisualObject> Carried;
};

// The drag-over state is shared by every scene (one drag runs at a time).
TWeak<TolVisualObject> GCurrentDragTarget;
TWeak<TolObjectDragControl> GObjectDragControl;

TolDragObject MakeDragObject(const TExternalDragData& Data) {
  TolDragObject D;
  for (const std::string& F : Data.Files) D.Files.push_back(Utf8ToUtf16(F));
  if (!D.Files.empty())
    D.Data = TVariant(D.Files.front());
  else if (!Data.Text.empty())
    D.Data = TVariant(Utf8ToUtf16(Data.Text));
  return D;
}

}  // namespace

TolVisualObject* CurrentDragTarget3D() { return GCurrentDragTarget; }

// ---------------------------------------------------------------------------------------------
// The object under the mouse

TolVisualObject* TolScene::ObjectByPoint(float X, float Y) {
  bool Examined = false;
  for (int I = FRoots.Count(); I-- > 0;) {
    TolVisualObject* Root = FRoots[I]->AsVisualObject();
    // A root that is not a visual object ends the walk.
    if (!Root) break;
    if (Root->Tag() == SceneAuxiliaryTag3D) continue;
    if (!Root->Visible() && !FDesignTime) continue;
    if (Root->Locked() && FDesignTime) continue;
    Examined = true;
    float Distance = PickDistance;
    TolVisualObject* R = Root->ObjectByPoint(olProjectionScreen, Distance, X, Y);
    if (!R) {
      Distance = PickDistance;
      R = Root->ObjectByPoint(olProjectionCamera, Distance, X, Y);
      if (R == GetRoot()) R = nullptr;
    }
    if (R) return R;
  }
  if (!Examined) return nullptr;
  // Empty space: the root takes it (the converter orbits its model that way), unless the form moves.
  TolVisualObject* Root = GetRoot();
  return Root && Root->IsHitTestable() && !FDesignTime && !FAllowDrag ? Root : nullptr;
}

void TolScene::LocalInput(TolVisualObject* O, float X, float Y, float& LX, float& LY, TolVector& RayPos,
                          TolVector& RayDir) {
  const TolPoint P = O->AbsoluteToLocal(MakePoint3D(X, Y, 0));
  LX = P.X;
  LY = P.Y;
  TolVector Pos{0, 0, 0, 1}, Dir{0, 0, 1, 0};
  if (FCanvas) FCanvas->Pick(O->Projection() == olProjectionScreen, X, Y, Pos, Dir);
  RayPos = O->AbsoluteToLocalVector(Pos);
  RayDir = O->AbsoluteToLocalVector(Dir);
}

void TolScene::SetMousePoints(int32_t X, int32_t Y) {
  FCurrentPos = MakePoint3D(static_cast<float>(X), static_cast<float>(Y), 0);
  FMousePos = MakePoint3D(SnapToGrid(static_cast<float>(X)), SnapToGrid(static_cast<float>(Y)), 0);
}

void TolScene::PointerHold(bool Hold) {
  if (!IsDestroying() || !Hold) SetMouseCapture(Hold);
}

void TolScene::PointerDown(TolVisualObject& O, TMouseButton Button, TShiftState Shift) {
  float LX, LY;
  TolVector Pos, Dir;
  LocalInput(&O, FCurrentPos.X, FCurrentPos.Y, LX, LY, Pos, Dir);
  O.MouseDown(Button, Shift, LX, LY, Pos, Dir);
}

void TolScene::PointerMove(TolVisualObject& O, TShiftState Shift) {
  float LX, LY;
  TolVector Pos, Dir;
  LocalInput(&O, FCurrentPos.X, FCurrentPos.Y, LX, LY, Pos, Dir);
  O.MouseMove(Shift, LX, LY, 0, 0, Pos, Dir);
}

void TolScene::PointerUp(TolVisualObject& O, TMouseButton Button, TShiftState Shift) {
  float LX, LY;
  TolVector Pos, Dir;
  LocalInput(&O, FCurrentPos.X, FCurrentPos.Y, LX, LY, Pos, Dir);
  O.MouseUp(Button, Shift, LX, LY, Pos, Dir);
}

bool TolScene::StartFormMove() {
  FMoving = true;
  SetMouseCapture(true);
  return MouseCapture();
}

bool TolScene::StartFormResize() {
  FResizing = true;
  if (TCustomForm* F = OwnerForm(this)) {
    FFormWidth = F->Width();
    FFormHeight = F->Height();
  }
  SetMouseCapture(true);
  return MouseCapture();
}

// ---------------------------------------------------------------------------------------------
// Mouse

void TolScene::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (!FCanvas) return;
  if (!FDesignTime && HandleAllocated() && !Focused()) SetFocus();
  SetMousePoints(X, Y);
  FLastPos = FMousePos;
  if (FDesignTime) {
    DesignMouseDown(Button, Shift);
    return;
  }
  // Empty space moves the form.
  if (!FPointer.Press(Button, Shift) && FAllowDrag && Button == mbLeft) StartFormMove();
}

void TolScene::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  if (!FCanvas) return;
  if (FMoving || FResizing) {
    if (TCustomForm* F = OwnerForm(this)) {
      const TPoint P = F->ScreenToClient(TWinControl::ClientToScreen(TPoint{X, Y}));
      if (FMoving) {
        F->SetBounds(F->Left() + Trunc(static_cast<float>(P.X) - FLastPos.X),
                     F->Top() + Trunc(static_cast<float>(P.Y) - FLastPos.Y), F->Width(), F->Height());
      } else {
        FFormWidth += Trunc(static_cast<float>(P.X) - FCurrentPos.X);
        FFormHeight += Trunc(static_cast<float>(P.Y) - FCurrentPos.Y);
        F->SetBounds(F->Left(), F->Top(), FFormWidth, FFormHeight);
        FCurrentPos = MakePoint3D(static_cast<float>(X), static_cast<float>(Y), 0);
      }
    }
    return;
  }
  SetMousePoints(X, Y);
  if (FDesignTime) {
    DesignMouseMove(Shift);
    return;
  }
  const TPointerMoved<TolVisualObject> Moved = FPointer.Move(Shift);
  if (Moved.Captured) return;
  FLastPos = FMousePos;
  SetCursor(Moved.Target ? Moved.Target->Cursor() : FSavedCursor);
}

void TolScene::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  if (!FCanvas) return;
  if (FMoving || FResizing) {
    FMoving = false;
    FResizing = false;
    SetMouseCapture(false);
  }
  if (FDesignTime) {
    DesignMouseUp(Button, Shift);
    return;
  }
  // At the last point a press or move saw, which the release itself may not repeat.
  FPointer.Release(Button, Shift);
}

void TolScene::MouseLeave() {
  inherited::MouseLeave();
  FPointer.Leave();
}

// No release comes: a move or resize of the form ends, and so does the press of the object holding the
// capture, with no click.
void TolScene::CaptureLost() {
  FMoving = false;
  FResizing = false;
  FPointer.LoseCapture();
}

bool TolScene::DoMouseWheel(TShiftState Shift, int32_t Delta, TPoint MousePos) {
  bool Handled = inherited::DoMouseWheel(Shift, Delta, MousePos);
  // The design camera moves also at run time; it only shows while it is the view.
  if (FDesignCamera)
    FDesignCamera->Position()->SetVector(
        VectorAdd3D(FDesignCamera->Position()->GetVector(), TolVector{0, static_cast<float>(Delta) / 120, 0, 0}));
  if (FDesignTime) return Handled;
  FPointer.Wheel(Shift, Delta, Handled);
  return Handled;
}

// ---------------------------------------------------------------------------------------------
// Keys

namespace {
constexpr TKeyRules<TolVisualObject> SceneKeyRules3D{3, nullptr};
}  // namespace

void TolScene::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  FKeyShift = Shift;
  RouteWindowKeyDown(KeyHost(), SceneKeyRules3D, Key, Shift);
}

void TolScene::KeyUp(uint16_t& Key, TShiftState Shift) {
  inherited::KeyUp(Key, Shift);
  FKeyShift = TShiftState{};
  RouteWindowKeyUp(KeyHost(), Key, Shift);
}

void TolScene::KeyPress(char32_t& Char) {
  inherited::KeyPress(Char);
  RouteWindowTyped(KeyHost(), SceneKeyRules3D, Char, FKeyShift);
}

// ---------------------------------------------------------------------------------------------
// Hints

bool TolScene::HintAt(TPoint P, std::string& Text, TRect& Area) {
  Text.clear();
  TolVisualObject* R = ObjectByPoint(static_cast<float>(P.X), static_cast<float>(P.Y));
  if (!R || !R->ShowHint()) return false;
  TolHintInfo Info;
  Info.CursorPos = P;
  if (!R->GetHintInfo(Info)) Info = TolHintInfo{R->Hint(), TRect{P.X - 10, P.Y - 10, P.X + 10, P.Y + 10}, P};
  Text = Utf16ToUtf8(Info.HintStr);
  Area = Info.CursorRect;
  return !Text.empty();
}

// ---------------------------------------------------------------------------------------------
// Drags of 3D objects inside the program

void TolScene::BeginObjectDrag(TolVisualObject* AObject) {
  if (!GObjectDragControl) {
    GObjectDragControl = Create<TolObjectDragControl>(this);
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks): owned by the scene, which frees it
    GObjectDragControl->SetVisible(false);
    GObjectDragControl->OnEndDrag = [](TObject* Sender, TObject*, int32_t, int32_t) {
      static_cast<TolObjectDragControl*>(Sender)->Carried = nullptr;
    };
  }
  // The carrier sits in the scene that starts the drag, whose window then follows the mouse.
  GObjectDragControl->SetParent(this);
  GObjectDragControl->Carried = AObject;
  GObjectDragControl->BeginDrag(true);
}

TolVisualObject* TolScene::FindDropTarget(const TolPoint& Point, const TolDragObject& Data) {
  TolVisualObject* Root = GetRoot();
  if (!Root) return nullptr;
  float Distance = PickDistance;
  TolVisualObject* T = Root->ObjectByDragPoint(Point, olProjectionScreen, Distance, Data);
  if (!T) {
    Distance = PickDistance;
    T = Root->ObjectByDragPoint(Point, olProjectionCamera, Distance, Data);
  }
  return T;
}

namespace {

// The carrier stands for what it carries: nothing once the object left its scene or the drag ended.
TolDragObject ControlDragObject(TObject* Source) {
  TolDragObject D;
  if (GObjectDragControl && Source == GObjectDragControl)
    D.Source = GObjectDragControl->Carried;
  else
    D.Source = Source;
  return D;
}

}  // namespace

void TolScene::DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) {
  Accept = false;
  if (State == dsDragLeave) {
    // Leaving the window: nothing of the scene shows the drag any longer.
    if (GCurrentDragTarget) {
      TolVisualObject* Old = GCurrentDragTarget;
      GCurrentDragTarget = nullptr;
      Old->DragLeave();
    }
    return;
  }
  if (!GetRoot()) return;
  const TolDragObject Data = ControlDragObject(Source);
  const TolPoint Point = MakePoint3D(static_cast<float>(X), static_cast<float>(Y), 0);
  TolVisualObject* T = FindDropTarget(Point, Data);
  if (T && T == Data.Source) return;
  if (TolVisualObject* C = GCurrentDragTarget) C->DragOver(Data, C->AbsoluteToLocal(Point), Accept);
  if (T != GCurrentDragTarget) {
    TolVisualObject* Old = GCurrentDragTarget;
    GCurrentDragTarget = T;
    if (Old) Old->DragLeave();
    if (T && GCurrentDragTarget == T) T->DragEnter(Data, T->AbsoluteToLocal(Point));
  }
  if (!GCurrentDragTarget) Accept = false;
}

void TolScene::DragDrop(TObject* Source, int32_t X, int32_t Y) {
  if (TolVisualObject* T = GCurrentDragTarget) {
    const TolDragObject Data = ControlDragObject(Source);
    T->DragDrop(Data, T->AbsoluteToLocal(MakePoint3D(static_cast<float>(X), static_cast<float>(Y), 0)));
  }
  if (GObjectDragControl) GObjectDragControl->Carried = nullptr;
  GCurrentDragTarget = nullptr;
}

bool TolScene::LetGoOfDrags(const TolObject& Subtree) {
  const bool Carried = GObjectDragControl && LetGoOfLink(Subtree, GObjectDragControl->Carried);
  return LetGoOfDropTarget(Subtree, GCurrentDragTarget) || Carried;
}

// ---------------------------------------------------------------------------------------------
// Drags of files and text from other programs

void TolScene::ExternalDragOver(int32_t X, int32_t Y, const TExternalDragData& Data, bool& Accept) {
  Accept = false;
  if (!GetRoot()) return;
  const TolDragObject D = MakeDragObject(Data);
  const TolPoint Point = MakePoint3D(static_cast<float>(X), static_cast<float>(Y), 0);
  TolVisualObject* T = FindDropTarget(Point, D);
  if (T != GCurrentDragTarget) {
    TolVisualObject* Old = GCurrentDragTarget;
    GCurrentDragTarget = T;
    if (Old) Old->DragLeave();
    if (T && GCurrentDragTarget == T) T->DragEnter(D, T->AbsoluteToLocal(Point));
  }
  Accept = T != nullptr;
}

void TolScene::ExternalDragLeave() {
  if (TolVisualObject* T = GCurrentDragTarget) {
    GCurrentDragTarget = nullptr;
    T->DragLeave();
  }
}

void TolScene::ExternalDrop(int32_t X, int32_t Y, const TExternalDragData& Data) {
  // The drop ends the drag: the next drag over the same object enters it afresh.
  TolVisualObject* T = GCurrentDragTarget;
  if (!T) return;
  GCurrentDragTarget = nullptr;
  T->DragDrop(MakeDragObject(Data), T->AbsoluteToLocal(MakePoint3D(static_cast<float>(X), static_cast<float>(Y), 0)));
}
