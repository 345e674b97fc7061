// Handlers that free: a small random tree of the registered 2D classes (and timers) in a 2D scene window
// and on two object layers of a 3D scene window (one laid out in the window's plane, one standing before
// the camera), with a handler on every published event of every object, of the layers and of the
// windows. Each handler does what the input says: nothing (most of them), or free its object, its
// parent, its root, a sibling, its scene or layer, move its object to another parent, empty its parent,
// or close an open popup. Input arrives as the window system gives it, through the windows' mouse,
// wheel, key, character, focus and leave entry points (to the window that holds the mouse capture, as a
// real pointer grab does); the clock of the headless loop runs the timers and the animations, and
// Boolean properties are turned over (Visible, Enabled, IsOpen, an animation's Enabled). No sanitizer
// fault, and nothing is left once a run has freed its windows.
//
// Each step comes either as the loop gives it (a loop level around it, as the window system's dispatch)
// or from plain code outside every loop, as a program calls the libraries before its loop runs; plain
// code also calls operations that fire events (a list cleared or its index set, a tab or combo box
// index set, a tree view cleared, an object painted into a bitmap or cloned, an animation started or
// stopped, a 3D scene's frame, a radio button checked). What the handlers freed outside the loop goes
// with the next turn of the loop.
//
// The input, read by a byte reader that gives 0 past its end:
//   the object count, then per object its class, its parent, its bounds and its owner;
//   the handler count, then per handler its object, its event (or all of its events), its action, a
//   choice and how many deliveries it lets pass before it acts;
//   then input steps until the bytes run out.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "controls2d/combo_boxes.h"
#include "controls2d/list_box.h"
#include "controls2d/popups.h"
#include "controls2d/tab_control.h"
#include "controls2d/tree_view.h"
#include "engine2d/animation.h"
#include "engine2d/bitmap.h"
#include "engine2d/paint_box.h"
#include "engine2d/registry.h"
#include "engine2d/scene.h"
#include "engine2d/visual_object.h"
#include "fuzz/scene_classes.h"
#include "host/delivery.h"
#include "host/forms.h"
#include "host/headless/headless_loop.h"
#include "host/timer.h"
#include "render3d/gui_controls.h"
#include "render3d/object_layer.h"
#include "scene3d/dynamics3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/scene3d.h"
#include "widgets3d/widgets3d.h"

namespace {

class TBytes {
 public:
  TBytes(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
  uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
  // 0 .. Count - 1; 0 for an empty choice.
  int Pick(size_t Count) { return Count ? static_cast<int>(Byte() % Count) : 0; }
  bool Done() const { return FPos >= FSize; }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

enum TAction {
  acNothing,
  acFreeSelf,
  acFreeParent,
  acFreeRoot,
  acFreeSibling,
  acFreeHost,
  acMove,
  acClearParent,
  acClosePopup,
  acCount
};

class TRun;

// The object a handler is bound to: the method of every published event calls Fire.
class THandler : public TObject {
 public:
  THandler(TRun& Run, TComponent* Anchor) : FRun(Run), FAnchor(Anchor) {}
  void Fire();
  TAction Action = acNothing;
  uint8_t Choice = 0;
  uint8_t Skip = 0;

 private:
  TRun& FRun;
  TWeak<TComponent> FAnchor;
  int FCount = 0;
};

template <class... Args>
TMethodInfo HandlerMethod(TEvent<Args...>*) {
  TMethodInfo M;
  M.Name = "FuzzHandler";
  M.Signature = &typeid(std::function<void(Args...)>);
  M.Bind = [](TObject* Instance) -> std::any {
    auto* H = static_cast<THandler*>(Instance);
    return std::function<void(Args...)>([H](Args...) { H->Fire(); });
  };
  return M;
}
template <class E>
TMethodInfo HandlerFor() {
  return HandlerMethod(static_cast<E*>(nullptr));
}

// One method for every kind of event the objects, layers and windows publish.
const std::vector<TMethodInfo>& HandlerMethods() {
  static const std::vector<TMethodInfo> Methods = {
      HandlerFor<TNotifyEvent>(),          HandlerFor<TpxMouseEvent>(),      HandlerFor<TpxMouseMoveEvent>(),
      HandlerFor<TpxMouseWheelEvent>(),    HandlerFor<TpxKeyEvent>(),        HandlerFor<TpxDragEnterEvent>(),
      HandlerFor<TpxDragOverEvent>(),      HandlerFor<TOnPaintEvent>(),      HandlerFor<TpxPaintEvent>(),
      HandlerFor<TMouseEvent>(),           HandlerFor<TMouseMoveEvent>(),    HandlerFor<TKeyEvent>(),
      HandlerFor<TMouseWheelEvent>(),      HandlerFor<TDragOverEvent>(),     HandlerFor<TDragDropEvent>(),
      HandlerFor<TDropFilesEvent>(),       HandlerFor<TolMouseEvent>(),      HandlerFor<TolMouseMoveEvent>(),
      HandlerFor<TolMouseWheelEvent>(),    HandlerFor<TolPaintEvent>(),      HandlerFor<TolDragEnterEvent>(),
      HandlerFor<TolDragOverEvent>(),      HandlerFor<TolProcessTickEvent>(), HandlerFor<TCanvasPaintEvent>(),
      HandlerFor<TolCollisionEvent>(),     HandlerFor<TolCreateParticleEvent>()};
  return Methods;
}

const TMethodInfo* MethodFor(const TPropInfo& P) {
  for (const TMethodInfo& M : HandlerMethods())
    if (*M.Signature == *P.EventType) return &M;
  return nullptr;
}

std::vector<const TPropInfo*> EventsOf(const TObject* Obj) {
  std::vector<const TPropInfo*> Events;
  for (const TPropInfo* P : Obj->ClassType().Props())
    if (P->Kind == pkEvent && P->SetMethod) Events.push_back(P);
  return Events;
}

template <class T>
T* TopOf(T* O) {
  while (O->Parent()) O = O->Parent();
  return O;
}

class TRun {
 public:
  TRun(TBytes& In, THeadlessEventLoop& Loop) : FIn(In), FLoop(Loop) {}

  void Build();
  void Step();
  void TearDown();
  // An operation a program calls on one of the objects, which fires events.
  void Operate(uint8_t Which, uint8_t Choice);
  void Act(TComponent* Anchor, TAction Action, uint8_t Choice);
  void Settle();

 private:
  // A handler that does nothing on every published event of Obj, to be armed by the input.
  void Attach(TComponent* Obj);
  void AddObject(int Index);
  void ArmHandlers();
  std::vector<TpxObject*> Live2D() const;
  std::vector<TolObject*> Live3D() const;
  std::vector<TpxPopup*> OpenPopups() const;
  std::vector<TWinControl*> Windows() const;
  IpnScene* HostAt(int Index) const;
  void Free2D(TpxObject* O, TAction Action, uint8_t Choice);
  void Free3D(TolObject* O, TAction Action, uint8_t Choice);
  void FreeWindow(TWinControl* W, TAction Action, uint8_t Choice);
  void MoveTo(TpxObject* O, uint8_t Choice);
  TWinControl* MouseTarget(TWinControl* Chosen) const;
  TWinControl* KeyTarget(TWinControl* Chosen) const;

  TBytes& FIn;
  THeadlessEventLoop& FLoop;
  std::set<TCustomForm*> FFormsBefore;
  TWeak<TForm> FForm2D, FForm3D;
  TWeak<TpxScene> FScene2D;
  TWeak<TolScene> FScene3D;
  TWeak<TolGUIObjectLayer> FGuiLayer;
  TWeak<TolObjectLayer> FStandingLayer;
  std::vector<TWeak<TComponent>> FObjects;
  std::vector<std::unique_ptr<THandler>> FHandlers;
  std::vector<std::vector<THandler*>> FArmable;  // each object's handlers, in the order of FObjects
};

void THandler::Fire() {
  if (Action == acNothing || !FAnchor) return;
  if (FCount < Skip) {
    ++FCount;
    return;
  }
  FRun.Act(FAnchor, Action, Choice);
}

void TRun::Attach(TComponent* Obj) {
  std::vector<THandler*>& Handlers = FArmable.emplace_back();
  for (const TPropInfo* P : EventsOf(Obj)) {
    const TMethodInfo* M = MethodFor(*P);
    fuzz::Require(M != nullptr);
    auto H = std::make_unique<THandler>(*this, Obj);
    fuzz::Require(P->SetMethod(Obj, TMethodRef{H.get(), M}));
    Handlers.push_back(H.get());
    FHandlers.push_back(std::move(H));
  }
  FObjects.emplace_back(Obj);
}

IpnScene* TRun::HostAt(int Index) const {
  switch (Index) {
    case 0: return FScene2D.Get();
    case 1: return FGuiLayer.Get();
    default: return FStandingLayer.Get();
  }
}

void TRun::AddObject(int Index) {
  const auto& Classes = CategoryClasses();
  const int ClassIndex = FIn.Pick(Classes.size() + 1);
  const int ParentPick = FIn.Byte();
  const float X = FIn.Byte() % 140, Y = FIn.Byte() % 140;
  const float W = 8 + FIn.Byte() % 100, H = 8 + FIn.Byte() % 60;
  const bool Owned = FIn.Byte() & 1;
  // Parents: the three hosts' roots, or an object made before.
  TpxObject* Parent = nullptr;
  IpnScene* Host = nullptr;
  if (ParentPick < 3 || Index == 0) {
    Host = HostAt(ParentPick % 3);
  } else {
    Parent = As<TpxObject>(FObjects[FObjects.size() - 1 - (ParentPick % Index)].Get());
    if (!Parent) Host = HostAt(0);
  }
  TComponent* Owner = Owned ? static_cast<TComponent*>(FForm2D.Get()) : nullptr;
  if (ClassIndex == static_cast<int>(Classes.size())) {
    // A timer, owned by the parent object (or the form).
    auto* T = Create<TTimer>(Parent ? static_cast<TComponent*>(Parent) : FForm2D.Get());
    T->SetInterval(10 + (static_cast<uint32_t>(X) % 90));
    Attach(T);
    return;
  }
  auto* O = static_cast<TpxObject*>(Classes[static_cast<size_t>(ClassIndex)].Class->Create(Owner));
  if (TpxVisualObject* V = O->AsVisualObject()) V->SetBounds(X, Y, W, H);
  if (Parent)
    O->SetParent(Parent);
  else
    Host->AddObject(O);
  Attach(O);
}

void TRun::Build() {
  for (int I = 0; I < Screen->FormCount(); ++I) FFormsBefore.insert(Screen->Forms(I));
  TForm* F2 = TCustomForm::CreateNew<TForm>(nullptr);
  FForm2D = F2;
  F2->SetBounds(0, 0, 160, 160);
  auto* S2 = Create<TpxScene>(F2);
  FScene2D = S2;
  S2->SetParent(F2);
  S2->SetAlign(alClient);

  TForm* F3 = TCustomForm::CreateNew<TForm>(nullptr);
  FForm3D = F3;
  F3->SetBounds(200, 0, 200, 160);
  auto* S3 = Create<TolScene>(F3);
  FScene3D = S3;
  S3->SetParent(F3);
  S3->SetAlign(alClient);
  S3->SetUsingDesignCamera(false);
  auto* Camera = Create<TolCamera>(F3);
  S3->AddObject(Camera);
  S3->SetCamera(Camera);
  Camera->Position()->SetPoint(MakePoint3D(0, -10, 0));
  auto* World = Create<TolDummy>(F3);
  S3->AddObject(World);
  auto* Gui = Create<TolGUIObjectLayer>(F3);
  FGuiLayer = Gui;
  Gui->SetParent(World);
  Gui->SetHeight(60);
  Gui->SetLayerAlign(olLayerTop);
  auto* Standing = Create<TolObjectLayer>(F3);
  FStandingLayer = Standing;
  Standing->SetParent(World);
  Standing->SetWidth(4);
  Standing->SetDepth(3);
  Standing->SetResolution(30);

  for (TComponent* C : std::initializer_list<TComponent*>{S2, S3, Camera, World, Gui, Standing}) Attach(C);
  const int Count = 1 + FIn.Pick(24);
  for (int I = 0; I < Count; ++I) AddObject(I);
  F2->Show();
  F3->Show();
  Settle();
  ArmHandlers();
}

void TRun::ArmHandlers() {
  const int Count = FIn.Pick(16) + 1;
  for (int I = 0; I < Count; ++I) {
    const std::vector<THandler*>& Handlers = FArmable[static_cast<size_t>(FIn.Pick(FArmable.size()))];
    // One past the last event arms every event of the object alike.
    const size_t Event = static_cast<size_t>(FIn.Pick(Handlers.size() + 1));
    const auto Action = static_cast<TAction>(FIn.Pick(acCount));
    const uint8_t Choice = FIn.Byte(), Skip = FIn.Byte() % 4;
    for (size_t E = 0; E < Handlers.size(); ++E) {
      if (E != Event && Event != Handlers.size()) continue;
      Handlers[E]->Action = Action;
      Handlers[E]->Choice = Choice;
      Handlers[E]->Skip = Skip;
    }
  }
}

std::vector<TpxObject*> TRun::Live2D() const {
  std::vector<TpxObject*> Out;
  for (const TWeak<TComponent>& W : FObjects)
    if (auto* O = As<TpxObject>(W.Get())) Out.push_back(O);
  return Out;
}

std::vector<TolObject*> TRun::Live3D() const {
  std::vector<TolObject*> Out;
  for (const TWeak<TComponent>& W : FObjects)
    if (auto* O = As<TolObject>(W.Get())) Out.push_back(O);
  return Out;
}

std::vector<TpxPopup*> TRun::OpenPopups() const {
  std::vector<TpxPopup*> Out;
  for (int I = 0; I < Screen->FormCount(); ++I)
    if (auto* F = As<TpxPopupForm>(Screen->Forms(I)); F && F->Popup()) Out.push_back(F->Popup());
  return Out;
}

std::vector<TWinControl*> TRun::Windows() const {
  std::vector<TWinControl*> Out;
  if (FScene2D) Out.push_back(FScene2D);
  if (FScene3D) Out.push_back(FScene3D);
  for (TpxPopup* P : OpenPopups())
    if (P->PopupScene()) Out.push_back(P->PopupScene());
  return Out;
}

void TRun::MoveTo(TpxObject* O, uint8_t Choice) {
  std::vector<TpxObject*> Targets;
  for (TpxObject* T : Live2D())
    if (!O->IsInSubtree(T)) Targets.push_back(T);
  const size_t Pick = Choice % (Targets.size() + 3);
  if (Pick < Targets.size()) {
    O->SetParent(Targets[Pick]);
    return;
  }
  IpnScene* Host = HostAt(static_cast<int>(Pick - Targets.size()));
  if (!Host) return;
  if (O->Parent())
    O->SetParent(nullptr);
  else if (O->Scene())
    O->Scene()->RemoveObject(O);
  Host->AddObject(O);
}

void TRun::Free2D(TpxObject* O, TAction Action, uint8_t Choice) {
  TComponent* Host = O->Scene() ? O->Scene()->GetComponent() : nullptr;
  switch (Action) {
    case acFreeSelf: Free(O); break;
    case acFreeParent: Free(O->Parent() ? static_cast<TComponent*>(O->Parent()) : Host); break;
    case acFreeRoot: Free(TopOf(O)); break;
    case acFreeSibling:
      if (TpxObject* P = O->Parent()) {
        Free(P->GetChild(Choice % P->GetChildrenCount()));
      } else if (auto* S = As<TpxCustomScene>(Host); S && S->RootCount()) {
        Free(S->Root(Choice % S->RootCount()));
      } else if (auto* L = As<TolCustomObjectLayer>(Host); L && L->RootCount()) {
        Free(L->Root(Choice % L->RootCount()));
      }
      break;
    case acFreeHost: Free(Host); break;
    case acMove: MoveTo(O, Choice); break;
    case acClearParent:
      if (TpxObject* P = O->Parent()) {
        P->DeleteChildren();
      } else if (auto* S = As<TpxCustomScene>(Host)) {
        S->DeleteChildren();
      } else if (auto* L = As<TolCustomObjectLayer>(Host)) {
        std::vector<TWeak<TpxObject>> Roots;
        for (int I = 0; I < L->RootCount(); ++I) Roots.emplace_back(L->Root(I));
        for (TpxObject* R : Roots) Free(R);
      }
      break;
    default: break;
  }
}

void TRun::Free3D(TolObject* O, TAction Action, uint8_t Choice) {
  switch (Action) {
    case acFreeSelf: Free(O); break;
    case acFreeParent: Free(O->Parent() ? static_cast<TComponent*>(O->Parent()) : FScene3D.Get()); break;
    case acFreeRoot: Free(TopOf(O)); break;
    case acFreeSibling:
      if (TolObject* P = O->Parent())
        Free(P->GetChild(Choice % P->GetChildrenCount()));
      else if (FScene3D && FScene3D->GetRootCount())
        Free(FScene3D->GetRootObject(Choice % FScene3D->GetRootCount()));
      break;
    case acFreeHost: Free(FScene3D); break;
    case acMove: {
      std::vector<TolObject*> Targets;
      for (TolObject* T : Live3D())
        if (!O->IsInSubtree(T)) Targets.push_back(T);
      if (!Targets.empty()) O->SetParent(Targets[Choice % Targets.size()]);
      break;
    }
    case acClearParent:
      if (TolObject* P = O->Parent()) P->DeleteChildren();
      break;
    default: break;
  }
}

void TRun::FreeWindow(TWinControl* W, TAction Action, uint8_t Choice) {
  switch (Action) {
    case acFreeSelf:
    case acFreeHost: Free(W); break;
    case acFreeParent:
    case acFreeRoot: Free(W->ParentForm()); break;
    case acFreeSibling: {
      std::vector<TWinControl*> All = Windows();
      if (!All.empty()) Free(All[Choice % All.size()]);
      break;
    }
    default: break;
  }
}

void TRun::Act(TComponent* Anchor, TAction Action, uint8_t Choice) {
  if (Action == acClosePopup) {
    std::vector<TpxPopup*> Open = OpenPopups();
    if (!Open.empty()) Open[Choice % Open.size()]->ClosePopup();
    return;
  }
  if (auto* O = As<TpxObject>(Anchor))
    Free2D(O, Action, Choice);
  else if (auto* O3 = As<TolObject>(Anchor))
    Free3D(O3, Action, Choice);
  else if (auto* W = As<TWinControl>(Anchor))
    FreeWindow(W, Action, Choice);
  else if (Action == acFreeSelf)
    Free(Anchor);
  else if (Action == acFreeParent || Action == acFreeRoot)
    Free(Anchor->Owner());
}

// The loop runs what is due now; the clock stays where it is.
void TRun::Settle() {
  FLoop.SetAutoAdvance(false);
  for (int I = 0; I < 64 && FLoop.ProcessMessages(); ++I) {
  }
  // A wait for an animation inside a handler lets the clock run.
  FLoop.SetAutoAdvance(true);
}

// While a window holds the mouse, the mouse goes to it, as under a pointer grab.
TWinControl* TRun::MouseTarget(TWinControl* Chosen) const {
  TWinControl* Captured = GetCaptureControl();
  for (TWinControl* W : Windows())
    if (W == Captured) return W;
  return Chosen;
}

// Keys go to the focused window.
TWinControl* TRun::KeyTarget(TWinControl* Chosen) const {
  for (TWinControl* W : Windows())
    if (W->Focused()) return W;
  return Chosen;
}

constexpr uint16_t StepKeys[] = {VK_RETURN, VK_ESCAPE, VK_SPACE, VK_LEFT, VK_RIGHT, VK_UP,     VK_DOWN,
                                 VK_HOME,   VK_END,    VK_PRIOR, VK_NEXT, VK_DELETE, VK_BACK, VK_APPS,
                                 VK_F1,     'A',       'C',      'V',     'X',      'Z',      '1'};
constexpr char32_t StepChars[] = {U'a', U'Z', U'5', U' ', U'.', U'-', 3, 22, 24, 26, 8, 13, U'\u00e9', U'\u4e2d'};

void TRun::Step() {
  // As the loop dispatches it (a level, and a delivery around the step), or from plain code outside every
  // loop.
  std::optional<TLoopLevel> AsTheLoop;
  std::optional<TDelivery> Dispatch;
  if (FIn.Byte() & 1) {
    AsTheLoop.emplace();
    Dispatch.emplace();
  }
  const int Op = FIn.Pick(15);
  std::vector<TWinControl*> All = Windows();
  if (All.empty()) return;
  TWinControl* Chosen = All[static_cast<size_t>(FIn.Pick(All.size()))];
  const uint8_t A = FIn.Byte(), B = FIn.Byte(), C = FIn.Byte();
  const int32_t X = A * Chosen->Width() / 255, Y = B * Chosen->Height() / 255;
  const TMouseButton Button = static_cast<TMouseButton>(C % 3);
  const TShiftState Shift = TShiftState::FromBits(C >> 2 & 0x7);
  constexpr TShiftStateItem ButtonFlag[] = {ssLeft, ssRight, ssMiddle};
  const TShiftState Held = Shift + TShiftState{ButtonFlag[Button]};
  // A window freed by a handler is not used again.
  const TWeak<TWinControl> Link = Chosen;
  switch (Op) {
    case 0: MouseTarget(Chosen)->WMMouseDown(Button, Held, X, Y); break;
    case 1: MouseTarget(Chosen)->WMMouseMove((C & 1) ? Held : Shift, X, Y); break;
    case 2: MouseTarget(Chosen)->WMMouseUp(Button, Shift, X, Y); break;
    case 3:  // a click
      MouseTarget(Chosen)->WMMouseDown(Button, Held, X, Y);
      if (Link) MouseTarget(Chosen)->WMMouseUp(Button, Shift, X, Y);
      break;
    case 4:  // a double click
      for (TShiftState S : {Held, Held + TShiftState{ssDouble}}) {
        if (!Link) break;
        MouseTarget(Chosen)->WMMouseDown(Button, S, X, Y);
        if (!Link) break;
        MouseTarget(Chosen)->WMMouseUp(Button, Shift, X, Y);
      }
      break;
    case 5: MouseTarget(Chosen)->WMMouseWheel(Shift, (C & 1 ? 120 : -120) * (1 + C % 3), X, Y); break;
    case 6: {
      const uint16_t Key = StepKeys[A % std::size(StepKeys)];
      TWinControl* T = KeyTarget(Chosen);
      const TWeak<TWinControl> KeyLink = T;
      T->WMKeyDown(Key, Shift);
      if (KeyLink) T->WMKeyUp(Key, Shift);
      break;
    }
    case 7: KeyTarget(Chosen)->WMChar(StepChars[A % std::size(StepChars)]); break;
    case 8: {  // Tab, Shift+Tab
      TWinControl* T = KeyTarget(Chosen);
      const TWeak<TWinControl> KeyLink = T;
      T->WMKeyDown(VK_TAB, Shift);
      if (KeyLink) T->WMKeyUp(VK_TAB, Shift);
      break;
    }
    case 9: Chosen->WMMouseLeave(); break;
    case 10: Chosen->SetFocus(); break;
    case 11: FLoop.Advance(1 + A % 64 * 5); break;
    case 12: {  // a published Boolean property turned over (Visible, Enabled, IsOpen, an animation's Enabled)
      std::vector<TComponent*> Objects;
      for (const TWeak<TComponent>& W : FObjects)
        if (W) Objects.push_back(W);
      if (Objects.empty()) break;
      TComponent* O = Objects[(A << 8 | B) % Objects.size()];
      std::vector<const TPropInfo*> Bools;
      for (const TPropInfo* P : O->ClassType().Props())
        if (P->Kind == pkBool && P->SetOrd) Bools.push_back(P);
      if (Bools.empty()) break;
      const TPropInfo* P = Bools[C % Bools.size()];
      try {
        P->SetOrd(O, !P->GetOrd(O));
      } catch (const Exception&) {
      }
      break;
    }
    case 13: Operate(A, C); break;
    default:
      Chosen->Invalidate();
      break;
  }
  Dispatch.reset();
  AsTheLoop.reset();
  Settle();
}

void TRun::Operate(uint8_t Which, uint8_t Choice) {
  std::vector<TComponent*> Objects;
  for (const TWeak<TComponent>& W : FObjects)
    if (W) Objects.push_back(W);
  if (Objects.empty()) return;
  TComponent* O = Objects[Which % Objects.size()];
  const int Index = Choice % 4 - 1;
  try {
    if (auto* L = As<TpxListBox>(O)) {
      if (Choice & 1)
        L->Clear();
      else
        L->SetItemIndex(Index);
    } else if (auto* C = As<TpxComboBox>(O)) {
      C->SetItemIndex(Index);
    } else if (auto* T = As<TpxTabControl>(O)) {
      T->SetItemIndex(Index);
    } else if (auto* V = As<TpxTreeView>(O)) {
      V->Clear();
    } else if (auto* A = As<TpxAnimation>(O)) {
      if (Choice & 1)
        A->Start();
      else
        A->Stop();
    } else if (auto* S = As<TolScene>(O)) {
      if (Choice & 1)
        S->RealTimeFrame();
      else
        S->Render();
    } else if (auto* R = As<TolRadioButton>(O)) {
      R->SetIsChecked(true);
    } else if (auto* P = As<TpxObject>(O)) {
      if (Choice & 1) {
        Free(CloneObject(P, nullptr));
      } else if (TpxVisualObject* Vis = P->AsVisualObject()) {
        TpxBitmap* Image = Create<TpxBitmap>(64, 48);
        Vis->PaintTo(Image->GetCanvas(), TpxRect{0, 0, 64, 48}, nullptr);
        Free(Image);
      }
    }
  } catch (const Exception&) {
  }
}

void TRun::TearDown() {
  FLoop.SetAutoAdvance(false);
  Free(FForm2D);
  Free(FForm3D);
  // Forms made meanwhile (open popups) go too.
  for (int Pass = 0; Pass < 4; ++Pass) {
    Settle();
    FLoop.SetAutoAdvance(false);
    for (int I = Screen->FormCount() - 1; I >= 0; --I)
      if (I < Screen->FormCount() && !FFormsBefore.count(Screen->Forms(I))) Free(Screen->Forms(I));
  }
  Settle();
  FLoop.SetAutoAdvance(false);
  fuzz::Require(Screen->FormCount() == static_cast<int>(FFormsBefore.size()));
}

// Every event a class of the registry publishes has a handler method; a new kind of event stops the
// target here rather than in the run that first makes such an object.
void CheckHandlerMethods() {
  std::vector<const TClassInfo*> Classes = {&ClassOf<TTimer>(),    &ClassOf<TpxScene>(),         &ClassOf<TolScene>(),
                                            &ClassOf<TolCamera>(), &ClassOf<TolDummy>(),         &ClassOf<TolObjectLayer>(),
                                            &ClassOf<TolGUIObjectLayer>()};
  for (const TpxCategoryClass& C : CategoryClasses()) Classes.push_back(C.Class);
  for (const TClassInfo* C : Classes)
    for (const TPropInfo* P : C->Props())
      if (P->Kind == pkEvent && !MethodFor(*P)) {
        std::fprintf(stderr, "no handler for %s.%s\n", C->Name.c_str(), P->Name.c_str());
        std::abort();
      }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TD3DFake& Fake = []() -> TD3DFake& {
    TD3DFake& F = fuzz::Start3DClasses();
    CheckHandlerMethods();
    return F;
  }();
  // The device's record is not checked here; kept across runs, it grew by every frame ever drawn.
  Fake->Calls.clear();
  Fake->Draws.clear();
  static THeadlessEventLoop* Loop = dynamic_cast<THeadlessEventLoop*>(GetEventLoopBackend());
  fuzz::Require(Loop != nullptr);
  TBytes In(Data, Size);
  TRun Run(In, *Loop);
  Run.Build();
  for (int Steps = 0; Steps < 256 && !In.Done(); ++Steps) Run.Step();
  Run.TearDown();
  return 0;
}
