/*
 * Holds the root objects of a scene tree. It joins and removes roots, finds the object under a
 * point, and sends mouse and key input either to Design, while designing, or to FPointer and the
 * key routing functions. PaintTree walks the roots in order, repainting those whose update rect
 * meets a pending UpdateRects entry, each time from a reset canvas stroke state. Timers created on
 * the scene's component ask for later repaints after loading, or after a paint that needs to
 * settle. A TpxTreeHostRules value fixes focus, key, cursor, file filter and change reach
 * behaviour per kind of tree.
 */
#include "engine2d/tree_host.h"

#include <algorithm>

#include "engine2d/brushes.h"
#include "engine2d/canvas.h"
#include "engine2d/object_list.h"
#include "engine2d/resources.h"
#include "engine2d/visual_object.h"
#include "host/delivery.h"
#include "host/dialogs.h"
#include "host/eventloop.h"
#include "host/forms.h"
#include "host/menus.h"
#include "host/sysutils.h"
#include "host/timer.h"
#include "platform/gdiplus/text.h"

// What the user cannot see or use takes no focus; an object layer passes over hidden objects only, and
// moves the focus, as the 3D scene it stands in, only in trees of three or more objects. A layer's change
// shows one pixel further, where filtering its buffer reaches.
const TpxTreeHostRules SceneTreeRules{
    {1, [](TpxVisualObject& V) { return V.IsParentedVisible() && V.GetAbsoluteEnabled(); }},
    true,
    true,
    {false},
    "Plenvo Files|*.plenvo;*.pn",
    0,
};

// Differs from SceneTreeRules only in the values that the comment above describes.
const TpxTreeHostRules ObjectLayerTreeRules{
    {3, [](TpxVisualObject& V) { return V.IsParentedVisible(); }},
    false,
    false,
    {true},
    "Plenvo Files|*.plenvo",
    1,
};

// Up to 20 rects are kept as they are. Beyond that, all of them fold into their union in Rects[0]:
// 21 small rects at two far corners become one rect spanning everything between them.
void MergeUpdateRects(std::vector<TpxRect>& Rects) {
  if (Rects.size() <= 20) return;
  for (size_t I = 1; I < Rects.size(); ++I) Rects[0] = RectUnion(Rects[0], Rects[I]);
  Rects.resize(1);
}

// A fill clears when it paints nothing: style none, or a solid color whose top byte is zero. Every
// other brush style counts as painting.
bool FillClears(const TpxBrush* Fill) {
  const TpxBrushStyle S = Fill->Style();
  return S == pnBrushNone || (S == pnBrushSolid && (Fill->GetSolidColor() >> 24) == 0);
}

TpxTreeHost::TpxTreeHost(IpnScene& Scene, IpnTreeHostSite& Site, IpnDesignHost& DesignHost,
                         const TpxTreeHostRules& Rules)
    : Design(DesignHost), FScene(Scene), FSite(Site), FRules(Rules), FPointer(*this, Rules.Pointer) {}

// The roots are freed last, after capture is forgotten and the style no longer links to the scene.
TpxTreeHost::~TpxTreeHost() {
  // The host has gone past its own part: nothing calls back into it any more.
  FPointer.ForgetCapture();
  if (FStyle) FStyle->RemoveSceneLink(&FScene);
  FStyle = nullptr;
  DeleteRoots();
}

// While the scene's component is being destroyed, the methods below skip repaints, resource
// updates and timers.
bool TpxTreeHost::HostDestroying() const { return FScene.GetComponent()->IsDestroying(); }

// ---------------------------------------------------------------------------------------------
// Root objects

int TpxTreeHost::RootCount() const { return FRoots.Count(); }

TpxObject* TpxTreeHost::Root(int Index) const { return FRoots[Index]; }

void TpxTreeHost::AddRoot(TpxObject* AObject) {
  // When Join declines the object, nothing changes. Otherwise the object takes this scene and, if
  // it is visual, is repainted unless the host is going away.
  if (!FRoots.Join(FScene.GetComponent(), AObject)) return;
  AObject->SetScene(&FScene);
  if (AObject->IsVisual() && !HostDestroying()) RepaintObject(AObject->AsVisualObject());
}

void TpxTreeHost::RemoveRoot(TpxObject* AObject) {
  if (!FRoots.Holds(AObject)) return;
  // The whole tree is repainted before the root leaves, because the area it covered must be drawn
  // again. Objects not held as roots are ignored.
  FSite.TreeRepaintAll();
  // The subtree forgets the host: an object moved into another tree takes that tree's host.
  AObject->SetScene(nullptr);
  FRoots.TakeOut(AObject);
  AObject->TakenOutOf(&FScene);
}

void TpxTreeHost::DeleteRoots() {
  // Each root loses its scene before it is freed.
  FRoots.TakeAll([](TpxObject* O) {
    O->SetScene(nullptr);
    Free(O);
  });
}

void TpxTreeHost::StoredRoots(const std::function<void(TComponent*)>& Proc) const {
  for (int I = 0; I < RootCount(); ++I)
    if (TpxObject* O = Root(I); O && O->Stored()) Proc(O);
}

TpxVisualObject* TpxTreeHost::ObjectAt(const TpxPoint& P) const {
  // Scans from the last root to the first, so roots painted later, on top, are hit first. Hidden
  // roots are tested only while designing.
  for (int I = RootCount() - 1; I >= 0; --I) {
    TpxObject* O = Root(I);
    if (!O || !O->IsVisual()) break;
    TpxVisualObject* V = O->AsVisualObject();
    if (!V->Visible() && !Designing()) continue;
    if (TpxVisualObject* Hit = V->ObjectByPoint(P.X, P.Y)) return Hit;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Capture, hover and focus

void TpxTreeHost::SetCaptured(TpxVisualObject* Value) { FPointer.SetCaptured(Value); }

void TpxTreeHost::SetFocused(TpxVisualObject* Value) { FPointer.SetFocused(Value); }

void TpxTreeHost::LetGo() {
  FPointer.LetGo();
  // Besides the pointer state, any design popup menu is freed.
  FDesignPopup.reset();
}

bool TpxTreeHost::LetGoOfDesign(const TpxObject& Subtree) {
  // Design.LetGoOf runs first, on its own line, so the short-circuit cannot skip it. The result is
  // true if either the selection or the double-click link held something of Subtree.
  const bool Selection = Design.LetGoOf(Subtree);
  return LetGoOfLink(Subtree, FDesignDblClickObject) || Selection;
}

// ---------------------------------------------------------------------------------------------
// Mouse

void TpxTreeHost::SetMousePos(float X, float Y) {
  Design.MousePos = TpxPoint{X, Y};
  // The raw and the snapped positions are both kept. Presses and all pointer handlers use the
  // snapped one.
  Design.SnappedMousePos = TpxPoint{Design.Snap(X), Design.Snap(Y)};
}

void TpxTreeHost::Press(TMouseButton Button, TShiftState Shift, bool AllowDrag) {
  Design.DownPos = Design.SnappedMousePos;
  Design.SnapObjects.clear();
  if (Designing()) {
    Design.Press(Button, Shift);
    return;
  }
  // Empty space drags what shows the tree.
  if (!FPointer.Press(Button, Shift) && AllowDrag) FScene.StartWindowDrag();
}

// A size grip resizes what shows the tree; any other object takes the press.
void TpxTreeHost::PointerDown(TpxVisualObject& O, TMouseButton Button, TShiftState Shift) {
  // The press goes to the window only. The grip's own MouseDown is not called.
  if (dynamic_cast<IpnSizeGrip*>(&O)) {
    FScene.StartWindowResize();
    return;
  }
  const TpxPoint L = O.AbsoluteToLocal(Design.SnappedMousePos);
  O.MouseDown(Button, Shift, L.X, L.Y);
}

void TpxTreeHost::PointerMove(TpxVisualObject& O, TShiftState Shift) {
  const TpxPoint L = O.AbsoluteToLocal(Design.SnappedMousePos);
  // The step goes in the object's own units, as its point does.
  const TpxPoint From = FRules.MoveReportsStep ? O.AbsoluteToLocal(FPreviousPos) : L;
  O.MouseMove(Shift, L.X, L.Y, L.X - From.X, L.Y - From.Y);
}

void TpxTreeHost::PointerUp(TpxVisualObject& O, TMouseButton Button, TShiftState Shift) {
  const TpxPoint L = O.AbsoluteToLocal(Design.SnappedMousePos);
  O.MouseUp(Button, Shift, L.X, L.Y);
}

bool TpxTreeHost::Move(TShiftState Shift, float X, float Y, TCursor Default, TCursor& Cursor) {
  // Must run before SetMousePos overwrites the snapped position, because PointerMove reads it as
  // the start of the step. False means Cursor was left untouched.
  FPreviousPos = Design.SnappedMousePos;
  SetMousePos(X, Y);
  if (Designing()) {
    Design.Move(Shift);
    return false;
  }
  const TPointerMoved<TpxVisualObject> Moved = FPointer.Move(Shift);
  if (Moved.Captured) return false;
  Cursor = Default;
  if (TpxVisualObject* Obj = Moved.Target)
    Cursor = FRules.GripShowsSizeCursor && dynamic_cast<IpnSizeGrip*>(Obj) ? crSizeNWSE : Obj->Cursor();
  // DownPos follows the mouse on every move that no capture holds.
  Design.DownPos = Design.SnappedMousePos;
  return true;
}

bool TpxTreeHost::Release(TMouseButton Button, TShiftState Shift) {
  // Runs in both modes. Release always reports true.
  Design.Release();
  if (Designing()) return true;
  FPointer.Release(Button, Shift);
  return true;
}

void TpxTreeHost::LoseMouse() {
  Design.Release();
  // Capture is dropped only outside design mode. The design state is released in both modes.
  if (!Designing()) FPointer.LoseCapture();
}

void TpxTreeHost::Leave() { FPointer.Leave(); }

void TpxTreeHost::Wheel(TShiftState Shift, int32_t Delta, bool& Handled) {
  // While designing, the wheel is ignored and Handled keeps its value.
  if (Designing()) return;
  FPointer.Wheel(Shift, Delta, Handled);
}

TpxVisualObject* TpxTreeHost::HintObject(const TpxPoint& P) const {
  TpxVisualObject* Obj = ObjectAt(P);
  return Obj && Obj->ShowHint() ? Obj : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Keys

bool TpxTreeHost::KeyDeleteSelection(uint16_t& Key, TShiftState Shift) {
  (void)Key;
  (void)Shift;
  // Removes the design selection only while designing. Otherwise it returns false.
  return Designing() && Design.DeleteKey();
}

void TpxTreeHost::KeyDown(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {
  // Key-down routing takes FRules.Keys, and key-up routing takes no rules. The window variants
  // below pair up the same way.
  RouteKeyDown<TpxObject, TpxVisualObject>(*this, FRules.Keys, Key, KeyChar, Shift);
}

void TpxTreeHost::KeyUp(uint16_t& Key, char16_t& KeyChar, TShiftState Shift) {
  RouteKeyUp<TpxObject, TpxVisualObject>(*this, Key, KeyChar, Shift);
}

void TpxTreeHost::WindowKeyDown(uint16_t& Key, TShiftState Shift) {
  RouteWindowKeyDown<TpxObject, TpxVisualObject>(*this, FRules.Keys, Key, Shift);
}

void TpxTreeHost::WindowKeyUp(uint16_t& Key, TShiftState Shift) {
  RouteWindowKeyUp<TpxObject, TpxVisualObject>(*this, Key, Shift);
}

void TpxTreeHost::WindowTyped(char32_t& Char, TShiftState Shift) {
  RouteWindowTyped<TpxObject, TpxVisualObject>(*this, FRules.Keys, Char, Shift);
}

// ---------------------------------------------------------------------------------------------
// Repaints

bool TpxTreeHost::Widened(const TpxRect& R, const TpxRect& Area, TpxRect& W) const {
  if (DisableUpdate) return false;
  // Left and top are truncated, and right and bottom go one past their truncation. R {10.4, 5.7,
  // 20.2, 8.9} becomes {10, 5, 21, 9}.
  W = TpxRect{static_cast<float>(Trunc(R.Left)), static_cast<float>(Trunc(R.Top)),
              static_cast<float>(Trunc(R.Right)) + 1, static_cast<float>(Trunc(R.Bottom)) + 1};
  return RectsOverlap(W, Area);
}

TRect TpxTreeHost::ShownRect(const TpxRect& W, const TpxRect& Area) const {
  // Within Area first: W may come from a stream and lie anywhere a float reaches.
  auto Within = [](float V, float Low, float High) { return static_cast<double>(std::min(std::max(V, Low), High)); };
  // For example, W.Left -50 in Area {0, 0, 800, 600} clamps to 0, and a reach of 1 makes it -1.
  const double D = FRules.ChangeReach;
  return TRect{Trunc(Within(W.Left, Area.Left, Area.Right) - D), Trunc(Within(W.Top, Area.Top, Area.Bottom) - D),
               Trunc(Within(W.Right, Area.Left, Area.Right) + D), Trunc(Within(W.Bottom, Area.Top, Area.Bottom) + D)};
}

void TpxTreeHost::PaintTree(TpxCanvas* Canvas) {
  // A paint of the whole canvas after a stream was read is the repaint the load timer would ask for.
  const TpxRect Whole{0, 0, static_cast<float>(Canvas->Width()), static_cast<float>(Canvas->Height())};
  // The load timer is freed early only when some update rect covers the whole canvas.
  if (FLoadTimer && std::any_of(UpdateRects.begin(), UpdateRects.end(), [&](const TpxRect& R) {
        return R.Left <= Whole.Left && R.Top <= Whole.Top && R.Right >= Whole.Right && R.Bottom >= Whole.Bottom;
      })) {
    TTimer* T = FLoadTimer;
    FLoadTimer = nullptr;
    Free(T);
  }
  // Read before painting and compared afterwards. A change during the paint asks SettleLater for
  // another repaint of the same area.
  const uint64_t StandIns = GpTextStandIns();
  // The stroke settings and brush styles are reset, so each root starts from the same canvas
  // state, whatever the last paint left.
  Canvas->SetStrokeThickness(1);
  Canvas->SetStrokeCap(pnCapFlat);
  Canvas->SetStrokeJoin(pnJoinMiter);
  Canvas->SetStrokeDash(pnDashSolid);
  Canvas->Stroke()->SetStyle(pnBrushSolid);
  Canvas->Fill()->SetStyle(pnBrushSolid);
  // A root may free later roots while it paints: index and count are read afresh.
  for (int I = 0; I < FRoots.Count(); ++I) {
    TpxObject* O = FRoots[I];
    if (!O->IsVisual()) continue;
    TpxVisualObject* V = O->AsVisualObject();
    if (!V->Visible()) continue;
    const TpxRect U = V->GetUpdateRect();
    // Roots whose update rect meets no pending rect are skipped.
    if (std::none_of(UpdateRects.begin(), UpdateRects.end(), [&](const TpxRect& R) { return RectsOverlap(R, U); }))
      continue;
    Canvas->SetMatrix(V->GetAbsoluteMatrix());
    V->BeforePaint();
    V->Paint();
    V->AfterPaint();
    V->PaintChildren();
    if (V->OnPaint) {
      // The matrix is set again, because painting the object and its children may have changed it.
      Canvas->SetMatrix(V->GetAbsoluteMatrix());
      V->OnPaint(V, Canvas, V->GetLocalRect());
    }
  }
  // The design overlay is painted after all roots, so it stays on top.
  if (Designing()) Design.Paint(Canvas);
  if (GpTextStandIns() != StandIns) SettleLater();
}

void TpxTreeHost::SettleLater() {
  if (UpdateRects.empty() || HostDestroying() || !GetEventLoopBackend()) return;
  // A pending timer keeps its area and grows it. Otherwise the union starts from the first rect.
  TpxRect Area = FSettleTimer ? FSettleArea : UpdateRects.front();
  for (const TpxRect& R : UpdateRects) Area = RectUnion(Area, R);
  FSettleArea = Area;
  if (TTimer* T = FSettleTimer) {
    // Disabling and then enabling the timer restarts its interval, so repeated calls postpone one
    // settle repaint instead of queueing more.
    T->SetEnabled(false);
    T->SetEnabled(true);
  } else {
    RepaintLater(FSettleTimer, SettleDelayMs, [this] { return FSettleArea; });
  }
}

// ---------------------------------------------------------------------------------------------
// Style

void TpxTreeHost::SetStyle(TpxResources* Value) {
  // Setting the same style again does nothing. Otherwise the scene link moves from the old style
  // to the new one.
  if (Value == FStyle) return;
  if (FStyle) FStyle->RemoveSceneLink(&FScene);
  FStyle = Value;
  if (FStyle) FStyle->AddSceneLink(&FScene);
  if (!HostDestroying()) FScene.UpdateResource();
}

void TpxTreeHost::StyleFreed() {
  // The style takes its links along: it is only forgotten.
  if (!HostDestroying()) FScene.UpdateResource();
}

void TpxTreeHost::UpdateStyle() {
  if (TpxObject* R = First()) R->UpdateStyle();
}

// ---------------------------------------------------------------------------------------------
// Design time

TPopupMenu* TpxTreeHost::NewDesignPopup() {
  // A new popup replaces and frees the previous one.
  FDesignPopup.reset(Create<TPopupMenu>(nullptr));
  Design.FillMenu(FDesignPopup->Items());
  return FDesignPopup.get();
}

std::string TpxTreeHost::PickFile() const {
  TOwned<TOpenDialog> D(Create<TOpenDialog>(nullptr));
  D->SetFilter(FRules.DesignFileFilter);
  // A cancelled dialog gives an empty string.
  return D->Execute() ? D->FileName() : std::string();
}

void TpxTreeHost::Loaded() {
  // Snapping to lines turns snapping to the grid off.
  if (Design.SnapToLines) Design.SnapToGrid = false;
  if (FLoadTimer || !GetEventLoopBackend()) return;
  // A repaint of a 65535-pixel square covers any canvas up to that size. PaintTree frees this
  // timer if a full paint comes first.
  RepaintLater(FLoadTimer, 1, [] { return TpxRect{0, 0, 65535, 65535}; });
}

// The timer is owned by the scene's component, and Slot is taken by reference. When it fires, it
// clears Slot, adds the area Area returns, and frees itself.
void TpxTreeHost::RepaintLater(TWeak<TTimer>& Slot, uint32_t Ms, std::function<TpxRect()> Area) {
  auto* T = Create<TTimer>(FScene.GetComponent());
  Slot = T;
  T->SetInterval(Ms);
  T->OnTimer = [this, &Slot, Area = std::move(Area)](TObject* Sender) {
    Slot = nullptr;
    auto* Timer = static_cast<TTimer*>(Sender);
    Timer->SetEnabled(false);
    FScene.AddUpdateRect(Area());
    Free(Timer);
  };
}
