// Handlers that free: a small random tree of the registered 2D classes (and timers) in a 2D scene window
// and on two object layers of a 3D scene window (one laid out in the window's plane, one standing before
// the camera), with a handler on every published event of every object, of the layers and of the
// windows. Each handler does what the input says: nothing (most of them), or free its object, its
// parent, its root, a sibling, its scene or layer, move its object to another parent, empty its parent,
// close an open popup, or open a nested loop. Input arrives as the window system gives it, through the
// windows' mouse, wheel, key, character, focus and leave entry points (to the window that holds the mouse
// capture, as a real pointer grab does); the clock of the headless loop runs the timers and the
// animations, and Boolean properties are turned over (Visible, Enabled, IsOpen, an animation's Enabled).
// No sanitizer fault, and nothing is left once a run has freed its windows.
//
// Each step comes either as the loop gives it (a loop level around it, as the window system's dispatch)
// or from plain code outside every loop, as a program calls the libraries before its loop runs; plain
// code also calls operations that fire events (a list cleared or its index set, a tab or combo box
// index set, a tree view cleared, an object painted into a bitmap or cloned, an animation started or
// stopped, a 3D scene's frame, a radio button checked). What the handlers freed outside the loop goes
// with the next turn of the loop.
//
// A nested loop a handler opens is a modal form (a scene with an object of its own), ProcessMessages
// waited in, a common dialog or message box whose scripted answer waits in the loop meanwhile, or a
// modal popup. The steps that follow run inside it, one at each fire of a timer the loop keeps; besides
// input they end the loop, or free (at once or from a posted call) the handler's object, the modal form,
// popup or dialog, its owner, a form or a scene. When the loop returns, the handler reads on through
// plain pointers taken before it (its object, the object's parent, the form, the modal form or dialog)
// as a caller of a modal run does, and writes only into what still stands. A dialog whose free began
// while it ran answers false.
//
// The input, read by a byte reader that gives 0 past its end:
//   the object count, then per object its class, its parent, its bounds and its owner;
//   the handler count, then per handler its object, its event (or all of its events), its action, a
//   choice and how many deliveries it lets pass before it acts;
//   then input steps until the bytes run out. A handler that opens a nested loop reads what the loop
//   needs from there (the modal form's or popup's owner, its object and that object's handlers; the
//   dialog's kind, owner and answer).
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
#include "host/application.h"
#include "host/delivery.h"
#include "host/dialogs.h"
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
  acNestedLoop
};

// The four highest bytes open a nested loop, one kind each; the others pick the plain actions evenly
// (252 = 28 x 9), so that the seeds made before the nested loops keep their meaning.
enum TLoopKind { lkModalForm, lkProcessMessages, lkDialog, lkModalPopup };
constexpr uint8_t FirstLoopByte = 252;
TAction ActionOf(uint8_t Byte) {
  return Byte >= FirstLoopByte ? acNestedLoop : static_cast<TAction>(Byte % acNestedLoop);
}

// A nested loop a handler opened, while it runs. Its steps come one at each fire of its pump, a timer of
// the loop itself that nothing in the run can free.
struct TNestedRun {
  TLoopKind Kind = lkModalForm;
  TWeak<TComponent> Anchor;  // the object whose handler opened the loop
  TWeak<TCustomForm> Form;   // the modal form
  TWeak<TpxScene> Scene;     // the modal form's scene
  TWeak<TpxPopup> Popup;
  TWeak<TComponent> Dialog;
  bool Ended = false;  // a step, or the end of the input, ended it
  TTimerId Pump = 0;
};

class TRun;

// The object a handler is bound to: the method of every published event calls Fire.
class THandler : public TObject {
 public:
  THandler(TRun& Run, TComponent* Anchor) : FRun(Run), FAnchor(Anchor) {}
  void Fire();
  TAction Action = acNothing;
  uint8_t Kind = 0;  // of the nested loop it opens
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

  static constexpr int MaxSteps = 256;
  static constexpr size_t MaxNesting = 3;

  void Build();
  bool MoreSteps() const { return FSteps < MaxSteps && !FIn.Done(); }
  void Step();
  void TearDown();
  // An operation a program calls on one of the objects, which fires events.
  void Operate(uint8_t Which, uint8_t Choice);
  void Act(TComponent* Anchor, TAction Action, uint8_t Choice);
  // A handler's nested loop, with what its caller reads on after it.
  void RunNested(TComponent* Anchor, TLoopKind Kind);
  void Settle();

 private:
  // A handler that does nothing on every published event of Obj, to be armed by the input.
  void Attach(TComponent* Obj);
  void Arm(const std::vector<THandler*>& Handlers, size_t Event, uint8_t ActionByte, uint8_t Choice, uint8_t Skip);
  // Arms one event of the handlers, or all of them, as the input says.
  void ArmFromInput(const std::vector<THandler*>& Handlers);
  void AddObject(int Index);
  void ArmHandlers();
  void SetAutoAdvance(bool Value) {
    FAutoAdvance = Value;
    FLoop.SetAutoAdvance(Value);
  }
  // The owner the input picks for what a nested loop makes: nothing, the handler's object, one of the
  // forms, or the modal form of the loop around.
  TComponent* PickOwner(TComponent* Anchor);
  void ModalForm(TNestedRun& L, TComponent* Owner);
  void Dialog(TNestedRun& L, TComponent* Owner);
  void ModalPopup(TNestedRun& L, TComponent* Owner);
  // Runs the steps until the loop is ended, as code that waits for something calls ProcessMessages.
  void Wait(TNestedRun& L);
  // The step at a fire of the loop's pump.
  void Pump(TNestedRun& L);
  void EndLoop(TNestedRun& L, uint8_t How);
  void FreeFromLoop(uint8_t Which, bool Posted);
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
  bool FAutoAdvance = false;
  int FSteps = 0;
  size_t FRead = 0;  // what callers read after their nested loops
  std::vector<TNestedRun*> FNested;  // innermost last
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
  if (Action == acNestedLoop)
    FRun.RunNested(FAnchor, static_cast<TLoopKind>(Kind));
  else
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

// One past the last event arms every event of the object alike.
void TRun::Arm(const std::vector<THandler*>& Handlers, size_t Event, uint8_t ActionByte, uint8_t Choice,
               uint8_t Skip) {
  for (size_t E = 0; E < Handlers.size(); ++E) {
    if (E != Event && Event != Handlers.size()) continue;
    Handlers[E]->Action = ActionOf(ActionByte);
    Handlers[E]->Kind = ActionByte >= FirstLoopByte ? static_cast<uint8_t>(ActionByte - FirstLoopByte) : 0;
    Handlers[E]->Choice = Choice;
    Handlers[E]->Skip = Skip;
  }
}

void TRun::ArmFromInput(const std::vector<THandler*>& Handlers) {
  const auto Event = static_cast<size_t>(FIn.Pick(Handlers.size() + 1));
  const uint8_t ActionByte = FIn.Byte(), Choice = FIn.Byte(), Skip = FIn.Byte() % 4;
  Arm(Handlers, Event, ActionByte, Choice, Skip);
}

void TRun::ArmHandlers() {
  const int Count = FIn.Pick(16) + 1;
  for (int I = 0; I < Count; ++I) ArmFromInput(FArmable[static_cast<size_t>(FIn.Pick(FArmable.size()))]);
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
  for (const TNestedRun* L : FNested)
    if (L->Scene) Out.push_back(L->Scene);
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

// ---------------------------------------------------------------------------------------------
// Nested loops

// The object's parent, or where it stands: its scene, its window's parent, its owner.
TComponent* ParentOf(TComponent* C) {
  if (auto* O = As<TpxObject>(C)) return O->Parent() ? O->Parent() : O->Scene() ? O->Scene()->GetComponent() : nullptr;
  if (auto* O = As<TolObject>(C)) return O->Parent();
  if (auto* W = As<TWinControl>(C)) return W->Parent();
  return C->Owner();
}

// What a caller reads of an object after a modal run, whether its free began meanwhile or not.
size_t ReadOn(TComponent* C) {
  size_t Sum = C->Name().size() + static_cast<size_t>(C->Tag());
  for (int I = 0; I < C->ComponentCount(); ++I) Sum += C->Components(I)->Name().size();
  if (auto* V = As<TpxVisualObject>(C)) Sum += static_cast<size_t>(V->Width()) + V->Visible();
  if (auto* O = As<TpxObject>(C)) Sum += O->GetChildrenCount();
  if (auto* O = As<TolObject>(C)) Sum += O->GetChildrenCount();
  if (auto* S = As<TpxCustomScene>(C)) Sum += static_cast<size_t>(S->RootCount());
  if (auto* F = As<TCustomForm>(C)) Sum += F->Caption().size() + static_cast<size_t>(F->ModalResult());
  if (auto* D = As<TOpenDialog>(C)) Sum += D->FileName().size();
  if (auto* D = As<TColorDialog>(C)) Sum += D->Color();
  if (auto* P = As<TpxPopup>(C)) Sum += P->IsOpen();
  return Sum;
}

TComponent* TRun::PickOwner(TComponent* Anchor) {
  std::vector<TComponent*> Owners = {nullptr, Anchor};
  for (TComponent* F : {static_cast<TComponent*>(FForm2D.Get()), static_cast<TComponent*>(FForm3D.Get())})
    if (F) Owners.push_back(F);
  if (!FNested.empty() && FNested.back()->Form) Owners.push_back(FNested.back()->Form);
  return Owners[static_cast<size_t>(FIn.Pick(Owners.size()))];
}

void TRun::RunNested(TComponent* Anchor, TLoopKind Kind) {
  if (FNested.size() >= MaxNesting) return;
  TNestedRun L;
  L.Kind = Kind;
  L.Anchor = Anchor;
  // Plain pointers, taken before the loop, through which the caller reads on after it.
  const TComponent* Before[] = {Anchor, ParentOf(Anchor), FForm2D.Get(), FForm3D.Get(), FScene2D.Get(),
                                FScene3D.Get()};
  FNested.push_back(&L);
  L.Pump = FLoop.AddTimer(1, [this, &L] { Pump(L); });
  struct TLeave {
    TRun& Run;
    TNestedRun& L;
    ~TLeave() {
      Run.FLoop.RemoveTimer(L.Pump);
      Run.FNested.pop_back();
    }
  } Leave{*this, L};
  try {
    switch (Kind) {
      case lkModalForm: ModalForm(L, PickOwner(Anchor)); break;
      case lkProcessMessages: Wait(L); break;
      case lkDialog: Dialog(L, PickOwner(Anchor)); break;
      case lkModalPopup: ModalPopup(L, PickOwner(Anchor)); break;
    }
  } catch (const Exception&) {
  }
  for (const TComponent* C : Before)
    if (C) FRead += ReadOn(const_cast<TComponent*>(C));
  // Writes only into what stands.
  if (L.Anchor) L.Anchor->SetTag(L.Anchor->Tag() + 1);
}

void TRun::ModalForm(TNestedRun& L, TComponent* Owner) {
  const auto& Classes = CategoryClasses();
  const int ClassIndex = FIn.Pick(Classes.size());
  auto* F = TCustomForm::CreateNew<TForm>(Owner);
  L.Form = F;
  F->SetBounds(40, 40, 120, 100);
  auto* S = Create<TpxScene>(F);
  L.Scene = S;
  S->SetParent(F);
  S->SetAlign(alClient);
  auto* O = static_cast<TpxObject*>(Classes[static_cast<size_t>(ClassIndex)].Class->Create(F));
  if (TpxVisualObject* V = O->AsVisualObject()) V->SetBounds(10, 10, 80, 40);
  S->AddObject(O);
  for (TComponent* C : std::initializer_list<TComponent*>{S, O}) {
    Attach(C);
    ArmFromInput(FArmable.back());
  }
  const TModalResult Result = F->ShowModal();
  FRead += ReadOn(F);
  if (L.Form && Result == mrOk) F->SetCaption("Done");
  Free(F);
}

void TRun::Dialog(TNestedRun& L, TComponent* Owner) {
  // What % 5 picks the kind, its bit 3 the answer: confirmed, or cancelled.
  const uint8_t What = FIn.Byte();
  const int Kind = What % 5;  // open, save, colour, font, message box
  TCommonDialog* D = nullptr;
  switch (Kind) {
    case 0: D = Create<TOpenDialog>(Owner); break;
    case 1: D = Create<TSaveDialog>(Owner); break;
    case 2: D = Create<TColorDialog>(Owner); break;
    case 3: D = Create<TFontDialog>(Owner); break;
    default: break;
  }
  if (!(What & 8)) {
    DialogScript().Cancel();
  } else {
    switch (Kind) {
      case 0:
      case 1: DialogScript().File("/nonexistent/nested.txt"); break;
      case 2: DialogScript().Color(0x336699); break;
      case 3: DialogScript().Font("Sans", 12); break;
      default: DialogScript().Button(mrYes); break;
    }
  }
  DialogScript().Meanwhile([this, &L] { Wait(L); });
  if (!D) {
    MessageDlg("Nested", mbYesNo);
    return;
  }
  L.Dialog = D;
  const bool Ok = D->Execute();
  // A dialog whose free began while it ran answers false.
  fuzz::Require(!Ok || !D->IsDestroying());
  FRead += ReadOn(D);
  Free(D);
}

void TRun::ModalPopup(TNestedRun& L, TComponent* Owner) {
  const uint8_t What = FIn.Byte();
  TpxPopup* P = What & 1 ? Create<TpxMessagePopup>(Owner) : Create<TpxPopup>(Owner);
  P->SetBounds(0, 0, 60, 30);
  // Under the handler's object when that is a 2D object in a scene, else a root of the 2D scene.
  if (auto* O = As<TpxObject>(L.Anchor.Get()); O && O->Scene())
    P->SetParent(O);
  else if (FScene2D)
    FScene2D->AddObject(P);
  Attach(P);
  ArmFromInput(FArmable.back());
  L.Popup = P;
  const TModalResult Result = P->PopupModal();
  FRead += ReadOn(P);
  if (L.Popup && Result == mrOk) P->SetTag(Result);
  Free(P);
}

void TRun::Wait(TNestedRun& L) {
  const bool WasAdvancing = FAutoAdvance;
  SetAutoAdvance(true);
  while (!L.Ended) Application->ProcessMessages();
  SetAutoAdvance(WasAdvancing);
}

void TRun::Pump(TNestedRun& L) {
  if (MoreSteps() && !L.Ended)
    Step();
  else
    EndLoop(L, 0);
}

void TRun::EndLoop(TNestedRun& L, uint8_t How) {
  L.Ended = true;
  if (L.Form) {
    if (How & 1)
      L.Form->Close();
    else
      L.Form->SetModalResult(How & 2 ? mrOk : mrCancel);
  }
  if (L.Popup) {
    if (How & 1)
      L.Popup->ClosePopup();
    else if (TpxPopupForm* F = L.Popup->PopupForm())
      F->SetModalResult(How & 2 ? mrOk : mrCancel);
  }
}

void TRun::FreeFromLoop(uint8_t Which, bool Posted) {
  const TNestedRun& L = *FNested.back();
  std::vector<TComponent*> Targets;
  TComponent* Made = L.Form ? static_cast<TComponent*>(L.Form.Get())
                     : L.Popup ? static_cast<TComponent*>(L.Popup.Get())
                               : L.Dialog.Get();
  for (TComponent* C : {L.Anchor.Get(), L.Anchor ? ParentOf(L.Anchor) : nullptr, Made, Made ? Made->Owner() : nullptr,
                        static_cast<TComponent*>(L.Scene.Get()), static_cast<TComponent*>(FForm2D.Get()),
                        static_cast<TComponent*>(FForm3D.Get()), static_cast<TComponent*>(FScene2D.Get()),
                        static_cast<TComponent*>(FScene3D.Get())})
    if (C) Targets.push_back(C);
  if (Targets.empty()) return;
  TComponent* Target = Targets[Which % Targets.size()];
  if (Posted)
    FLoop.Post([Link = TWeak<TComponent>(Target)] {
      if (Link) Free(Link.Get());
    });
  else
    Free(Target);
}

// The loop runs what is due now; the clock stays where it is.
void TRun::Settle() {
  SetAutoAdvance(false);
  for (int I = 0; I < 64 && FLoop.ProcessMessages(); ++I) {
  }
  // A wait for an animation inside a handler lets the clock run.
  SetAutoAdvance(true);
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
  ++FSteps;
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
      // Inside a nested loop: end it, or free something from a timer of the loop or a posted call.
      if (!FNested.empty() && A % 4 == 1)
        EndLoop(*FNested.back(), C);
      else if (!FNested.empty() && A % 4 >= 2)
        FreeFromLoop(B, A % 4 == 3);
      else if (Link)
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
  SetAutoAdvance(false);
  Free(FForm2D);
  Free(FForm3D);
  // Forms made meanwhile (open popups) go too.
  for (int Pass = 0; Pass < 4; ++Pass) {
    Settle();
    SetAutoAdvance(false);
    for (int I = Screen->FormCount() - 1; I >= 0; --I)
      if (I < Screen->FormCount() && !FFormsBefore.count(Screen->Forms(I))) Free(Screen->Forms(I));
  }
  Settle();
  SetAutoAdvance(false);
  fuzz::Require(Screen->FormCount() == static_cast<int>(FFormsBefore.size()));
  // Every dialog took the answer given for it.
  fuzz::Require(DialogScript().Empty());
  DialogScript().Clear();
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
  while (Run.MoreSteps()) Run.Step();
  Run.TearDown();
  return 0;
}
