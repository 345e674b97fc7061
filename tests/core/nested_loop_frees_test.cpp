// Code that starts a nested loop (a common dialog, a design menu's load from a file, a modal form, a
// modal popup, an animation's wait) from a handler of the loop, while a posted call inside the nested loop
// frees the code's own object, what it reads or writes afterwards, its form, its scene or the main form,
// or ends the application; the loop ends with OK, Cancel or the close box. The code after the loop is as
// plain as a program's: it reads whole memory (the sanitizers watch), and what it is given says what
// happened (a dialog whose form went answers false, a load into a going tree adds nothing).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "controls2d/controls2d_module.h"
#include "controls2d/popups.h"
#include "engine2d/registry.h"
#include "engine2d/resources.h"
#include "engine2d/scene.h"
#include "engine2d/shapes.h"
#include "host/application.h"
#include "host/delivery.h"
#include "host/dialogs.h"
#include "host/forms.h"
#include "host/headless/headless_loop.h"
#include "host/menus.h"
#include "host/modules.h"
#include "host/streams.h"
#include "render3d/object_layer.h"
#include "resources/resources.h"
#include "scene3d/object_text3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/primitives3d.h"
#include "tests/arriving_objects.h"
#include "tests/loop_rows.h"
#include "tests/recording_designer.h"

void RegisterProgramResources();  // generated with the program's resources

namespace {

enum TVictim { Nothing, TheCaller, TheTarget, TheForm, TheScene, TheMainForm, Terminate };
const char* NameOf(TVictim V) {
  const char* const Names[] = {"NothingFreed", "CallerFreed",   "TargetFreed", "FormFreed",
                               "SceneFreed",   "MainFormFreed", "Terminated"};
  return Names[V];
}
enum TEnd { Ok, Cancel, Closed, RunsOut };
const char* NameOf(TEnd E) {
  const char* const Names[] = {"Ok", "Cancel", "Closed", "RunsOut"};
  return Names[E];
}

struct TWorld {
  TForm* Main = nullptr;         // the main form
  TForm* Form = nullptr;         // the form whose handler starts the loop
  TComponent* Caller = nullptr;  // the object whose code runs the loop
  TComponent* Target = nullptr;  // what that code reads or writes after the loop
  TComponent* Scene = nullptr;   // the scene window (of a layer: the 3D scene)
  TpxVisualObject* Root = nullptr;
  std::string File2D, File3D;    // files of component text of an arriving object of either tree
};

TComponent* ObjectOf(const TWorld& W, TVictim V) {
  switch (V) {
    case TheCaller: return W.Caller;
    case TheTarget: return W.Target;
    case TheForm: return W.Form;
    case TheScene: return W.Scene;
    case TheMainForm: return W.Main;
    default: return nullptr;
  }
}

std::string ResultName(TModalResult R) { return R == mrOk ? "mrOk" : R == mrCancel ? "mrCancel" : std::to_string(R); }

// --- Worlds.

// The root of a 2D tree, and the object in it that a row writes into (or waits for).
TpxVisualObject* NewRoot2D(TWorld& W) {
  W.Root = Create<TpxRectangle>(W.Form);
  W.Root->SetName("Root");
  W.Root->SetBounds(0, 0, 300, 200);
  return W.Root;
}

TpxRectangle* AddTarget2D(TWorld& W) {
  auto* T = Create<TpxRectangle>(W.Form);
  T->SetName("Target");
  T->SetBounds(10, 10, 50, 50);
  W.Root->AddObject(T);
  return T;
}

void AddScene2D(TWorld& W) {
  auto* S = Create<TpxScene>(W.Form);
  S->SetParent(W.Form);
  S->SetAlign(alClient);
  S->AddObject(NewRoot2D(W));
  W.Scene = S;
}

// A form with a 2D scene and a root.
void PlainForm(TWorld& W) {
  W.Form = TCustomForm::CreateNew<TForm>(nullptr);
  W.Form->SetBounds(100, 100, 400, 300);
  AddScene2D(W);
  W.Form->Show();
}

// A form in a form designer with a 2D scene whose selection is the target.
void DesignedScene2D(TWorld& W) {
  auto* S = DesignedScene<TpxScene>(W.Form, TRect{100, 100, 500, 400});
  S->AddObject(NewRoot2D(W));
  W.Scene = W.Caller = S;
  W.Form->Show();
  TpxRectangle* T = AddTarget2D(W);
  W.Target = T;
  S->SetSelected(T);
}

// A form in a form designer with a 3D scene and an object layer, whose 2D selection is the target.
void DesignedLayer(TWorld& W) {
  auto* S = DesignedScene<TolScene>(W.Form, TRect{100, 100, 500, 400});
  W.Scene = S;
  auto* Layer = Create<TolGUIObjectLayer>(W.Form);
  S->AddObject(Layer);
  Layer->SetWidth(200);
  Layer->SetLayerAlign(olLayerLeft);
  W.Caller = Layer;
  Layer->AddObject(NewRoot2D(W));
  W.Form->Show();
  TpxRectangle* T = AddTarget2D(W);
  W.Target = T;
  Layer->SetSelected(T);
}

// A form in a form designer with a 3D scene whose root, inserted from its menu, is the selection.
void DesignedScene3D(TWorld& W) {
  auto* S = DesignedScene<TolScene>(W.Form, TRect{100, 100, 500, 400});
  W.Scene = W.Caller = S;
  W.Form->Show();
  S->InsertObject("TolCube");
  W.Target = S->Selected();
  if (W.Target) W.Target->SetName("Target");
}

// --- What runs the loops, and what the user does meanwhile.

// Queues the user's answer to the next dialog, given once Act has run from a posted call of the
// dialog's loop.
void AnswerAfter(TDialogAnswer A, const std::function<void()>& Act) {
  A.Meanwhile = [Act] {
    EventLoop().Post(Act);
    EventLoop().ProcessMessages();
  };
  DialogScript().Push(A);
}

TDialogAnswer FileOrCancel(TEnd End, const std::string& File) {
  TDialogAnswer A;
  if (End == Ok) {
    A.Kind = TDialogAnswer::akFile;
    A.Text = File;
  }
  return A;
}

// A dialog of class D owned by the form, run by the form's handler as a program does: the form takes the
// answer when the dialog says it was confirmed.
template <class D>
void DialogOwnedByTheForm(TWorld& W) {
  PlainForm(W);
  W.Caller = Create<D>(W.Form);
}

std::string Confirmed(bool Answer) { return Answer ? "confirmed" : "not confirmed"; }

std::string RunOpenDialog(TWorld& W, TEnd End, const std::function<void()>& Act) {
  auto* D = static_cast<TOpenDialog*>(W.Caller);
  AnswerAfter(FileOrCancel(End, W.File2D), Act);
  if (!D->Execute()) return Confirmed(false);
  W.Form->SetCaption(D->FileName());
  return Confirmed(true);
}

// The file exists: the save dialog asks whether to replace it, and the free comes while it asks. A "no"
// shows the dialog again, which is cancelled.
std::string RunReplaceQuestion(TWorld& W, TEnd End, const std::function<void()>& Act) {
  auto* D = static_cast<TSaveDialog*>(W.Caller);
  D->SetOptions({ofOverwritePrompt});
  DialogScript().File(W.File2D);
  AnswerAfter(TDialogAnswer{TDialogAnswer::akButton, {}, 0, End == Ok ? mrYes : mrNo, {}}, Act);
  DialogScript().Cancel();
  if (!D->Execute()) return Confirmed(false);
  W.Form->SetCaption(D->FileName());
  return Confirmed(true);
}

std::string RunColorDialog(TWorld& W, TEnd End, const std::function<void()>& Act) {
  auto* D = static_cast<TColorDialog*>(W.Caller);
  TDialogAnswer A;
  if (End == Ok) A = TDialogAnswer{TDialogAnswer::akColor, {}, 0x123456, 0, {}};
  AnswerAfter(A, Act);
  if (!D->Execute()) return Confirmed(false);
  W.Form->SetCaption(std::to_string(D->Color()));
  return Confirmed(true);
}

std::string RunFontDialog(TWorld& W, TEnd End, const std::function<void()>& Act) {
  auto* D = static_cast<TFontDialog*>(W.Caller);
  TDialogAnswer A;
  if (End == Ok) A = TDialogAnswer{TDialogAnswer::akFont, "Serif", 0, 12, {}};
  AnswerAfter(A, Act);
  if (!D->Execute()) return Confirmed(false);
  W.Form->SetCaption(D->FontName());
  return Confirmed(true);
}

// "Load From File..." of a design menu, clicked: the menu is shown first, as a right click shows it.
std::string ClickLoad(TPopupMenu* Menu, TEnd End, const std::string& File, const std::function<void()>& Act) {
  TMenuItem* Load = Menu ? MenuEntry(Menu->Items(), "Load From File...") : nullptr;
  if (!Load) return "no menu entry";
  AnswerAfter(FileOrCancel(End, File), Act);
  Load->Click();
  return Arrivals();
}

std::string RunSceneLoad2D(TWorld& W, TEnd End, const std::function<void()>& Act) {
  auto* S = static_cast<TpxScene*>(W.Caller);
  S->ShowDesignPopup();
  return ClickLoad(S->DesignPopup(), End, W.File2D, Act);
}

std::string RunLayerLoad(TWorld& W, TEnd End, const std::function<void()>& Act) {
  auto* L = static_cast<TolGUIObjectLayer*>(W.Caller);
  L->ShowDesignPopup();
  return ClickLoad(L->DesignPopup(), End, W.File2D, Act);
}

std::string RunSceneLoad3D(TWorld& W, TEnd End, const std::function<void()>& Act) {
  auto* S = static_cast<TolScene*>(W.Caller);
  S->ShowDesignMenu();
  return ClickLoad(S->DesignMenu(), End, W.File3D, Act);
}

// Posts the end of a modal run after the free: Form reads the form that ends it, once it stands.
void PostEnd(TEnd End, std::function<TCustomForm*()> Form) {
  EventLoop().Post([End, Form] {
    TCustomForm* F = Form();
    if (!F) return;
    if (End == Ok)
      F->SetModalResult(mrOk);
    else if (End == Cancel)
      F->SetModalResult(mrCancel);
    else
      F->WMClose();
  });
}

// A modal form owned by Owner, opened by the form's handler, which takes the result when it was OK.
void ModalForm(TWorld& W, TComponent* Owner) {
  W.Caller = TCustomForm::CreateNew<TForm>(Owner);
}

std::string RunShowModal(TWorld& W, TEnd End, const std::function<void()>& Act) {
  auto* M = static_cast<TForm*>(W.Caller);
  EventLoop().Post(Act);
  PostEnd(End, [L = TWeak<TForm>(M)] { return L.Get(); });
  const TModalResult R = M->ShowModal();
  if (R == mrOk) W.Form->SetCaption("confirmed");
  return ResultName(R);
}

// A popup of class P owned by the form, in its scene.
template <class P>
void PopupInTheForm(TWorld& W) {
  PlainForm(W);
  auto* Popup = Create<P>(W.Form);
  Popup->SetBounds(0, 0, 100, 40);
  W.Root->AddObject(Popup);
  W.Caller = Popup;
}

std::string RunPopupModal(TWorld& W, TEnd End, const std::function<void()>& Act) {
  auto* P = static_cast<TpxPopup*>(W.Caller);
  const TWeak<TpxVisualObject> Root = W.Root;
  EventLoop().Post(Act);
  PostEnd(End, [L = TWeak<TpxPopup>(P)]() -> TCustomForm* { return L ? L->PopupForm() : nullptr; });
  const TModalResult R = P->PopupModal();
  if (R == mrOk) W.Form->SetCaption("confirmed");
  // A message popup locks the rest of its scene while it shows.
  return ResultName(R) + (Root && !Root->Enabled() ? ", the scene left locked" : "");
}

void ObjectInTheForm2D(TWorld& W) {
  PlainForm(W);
  W.Caller = AddTarget2D(W);
}

void ObjectInTheForm3D(TWorld& W) {
  W.Form = TCustomForm::CreateNew<TForm>(nullptr);
  W.Form->SetBounds(100, 100, 400, 300);
  auto* S = Create<TolScene>(W.Form);
  S->SetParent(W.Form);
  S->SetAlign(alClient);
  W.Scene = S;
  auto* Cube = Create<TolCube>(W.Form);
  S->AddObject(Cube);
  W.Caller = Cube;
  W.Form->Show();
}

// The object, a visual object of class V, fades to half its opacity and the code waits for it; Act is
// posted first, so that the wait's first turn of the loop runs it.
template <class V>
std::string RunAnimationWait(TWorld& W, TEnd, const std::function<void()>& Act) {
  auto* O = static_cast<V*>(W.Caller);
  EventLoop().Post(Act);
  O->AnimateFloatWait("Opacity", 0.5f, 0.2f);
  return O->Freeing() ? "went meanwhile" : "faded to " + std::to_string(O->Opacity());
}

// --- The sites, with what their caller sees.

struct TSite {
  const char* Name;
  std::vector<TVictim> Victims;
  std::vector<TEnd> Ends;
  std::function<void(TWorld&)> Build;
  std::function<std::string(TWorld&, TEnd, const std::function<void()>&)> Run;
  std::function<std::string(TVictim, TEnd)> Expected;
};

// A dialog whose free, or its form's, began while it ran answers false; Terminate leaves a dialog alone.
std::string DialogAnswer(TVictim V, TEnd End) {
  return Confirmed(End == Ok && V != TheCaller && V != TheForm);
}

// A load whose editor's host or target went while the file was picked loads nothing; it goes under the
// target otherwise.
std::string LoadAnswer(TVictim V, TEnd End) {
  return End == Ok && (V == Nothing || V == Terminate) ? "arrived in Target" : "nothing arrived";
}

// A modal run ends with mrCancel once the free of what runs, or Terminate, has begun; with how the user
// ended it otherwise.
std::function<std::string(TVictim, TEnd)> ModalAnswer(std::vector<TVictim> EndTheRun) {
  return [EndTheRun](TVictim V, TEnd End) {
    const bool Ended = V == Terminate || std::find(EndTheRun.begin(), EndTheRun.end(), V) != EndTheRun.end();
    return ResultName(!Ended && End == Ok ? mrOk : mrCancel);
  };
}

std::string WaitAnswer(TVictim V, TEnd) { return V == Nothing ? "faded to 0.500000" : "went meanwhile"; }

const std::vector<TSite>& Sites() {
  const std::vector<TVictim> DialogVictims = {Nothing, TheCaller, TheForm, TheMainForm, Terminate};
  const std::vector<TEnd> OkCancel = {Ok, Cancel}, Modal = {Ok, Cancel, Closed};
  static const std::vector<TSite> Table = {
      {"OpenDialog", DialogVictims, OkCancel, DialogOwnedByTheForm<TOpenDialog>, RunOpenDialog, DialogAnswer},
      {"SaveDialog", DialogVictims, OkCancel, DialogOwnedByTheForm<TSaveDialog>, RunOpenDialog, DialogAnswer},
      {"SaveDialogsReplaceQuestion", DialogVictims, OkCancel, DialogOwnedByTheForm<TSaveDialog>, RunReplaceQuestion,
       DialogAnswer},
      {"ColorDialog", DialogVictims, OkCancel, DialogOwnedByTheForm<TColorDialog>, RunColorDialog, DialogAnswer},
      {"FontDialog", DialogVictims, OkCancel, DialogOwnedByTheForm<TFontDialog>, RunFontDialog, DialogAnswer},
      {"SceneDesignMenuLoad2D", {Nothing, TheCaller, TheTarget, TheForm, Terminate}, OkCancel, DesignedScene2D,
       RunSceneLoad2D, LoadAnswer},
      {"LayerDesignMenuLoad", {Nothing, TheCaller, TheTarget, TheScene, TheForm}, OkCancel, DesignedLayer,
       RunLayerLoad, LoadAnswer},
      {"SceneDesignMenuLoad3D", {Nothing, TheCaller, TheTarget, TheForm}, OkCancel, DesignedScene3D, RunSceneLoad3D,
       LoadAnswer},
      // Owned by the form that opens it: the opener's free is its owner's.
      {"ShowModalOwnedByTheOpener", {Nothing, TheCaller, TheForm, TheMainForm, Terminate}, Modal,
       [](TWorld& W) {
         PlainForm(W);
         ModalForm(W, W.Form);
       },
       RunShowModal, ModalAnswer({TheCaller, TheForm})},
      {"ShowModalOwnedByTheMainForm", {Nothing, TheCaller, TheForm, TheMainForm, Terminate}, Modal,
       [](TWorld& W) {
         PlainForm(W);
         ModalForm(W, W.Main);
       },
       RunShowModal, ModalAnswer({TheCaller, TheMainForm})},
      {"PopupModal", {Nothing, TheCaller, TheForm, TheScene, Terminate}, Modal, PopupInTheForm<TpxPopup>,
       RunPopupModal, ModalAnswer({TheCaller, TheForm})},
      {"MessagePopupModal", {Nothing, TheCaller, TheForm, TheScene, Terminate}, Modal,
       PopupInTheForm<TpxMessagePopup>, RunPopupModal, ModalAnswer({TheCaller, TheForm})},
      {"AnimationWait2D", {Nothing, TheCaller, TheScene, TheForm}, {RunsOut}, ObjectInTheForm2D,
       RunAnimationWait<TpxVisualObject>, WaitAnswer},
      {"AnimationWait3D", {Nothing, TheCaller, TheScene, TheForm}, {RunsOut}, ObjectInTheForm3D,
       RunAnimationWait<TolVisualObject>, WaitAnswer},
  };
  return Table;
}

using TRow = TLoopRow<TSite>;

class NestedLoopFrees : public ::testing::TestWithParam<TRow> {
 public:
  static void StartModules() {
    StartModule(ResourcesModule);
    StartModule(Controls2DModule);
    StartModule(PnLayer3DModule);
    RegisterClasses<TArriving2D, TArriving3D>();
  }
  static void SetUpTestSuite() {
    StartModules();
    const auto Dir = std::filesystem::temp_directory_path();
    const std::string Stem = "nested_loop_" + std::to_string(::getpid());
    Files[0] = (Dir / (Stem + "_2d.plenvo")).string();
    Files[1] = (Dir / (Stem + "_3d.plenvo")).string();
    TMemoryStream Text2D, Text3D;
    auto* P2 = Create<TArriving2D>(nullptr);
    SaveObjectToText(P2, Text2D);
    Free(P2);
    auto* P3 = Create<TArriving3D>(nullptr);
    SaveObjectToText3D(P3, Text3D);
    Free(P3);
    Text2D.SaveToFile(Files[0]);
    Text3D.SaveToFile(Files[1]);
    GArrivals = TArrivals{};
  }
  static void TearDownTestSuite() {
    for (const std::string& F : Files) std::filesystem::remove(F);
    UnRegisterClasses<TArriving2D, TArriving3D>();
    StopModules();
  }
  void SetUp() override {
    RegisterProgramResources();
    FreeDefaultStyle();
    Loop = dynamic_cast<THeadlessEventLoop*>(GetEventLoopBackend());
    ASSERT_NE(Loop, nullptr);
    // Waits for animations move the clock on.
    Loop->SetAutoAdvance(true);
  }
  void TearDown() override {
    for (TWeak<TForm>* F : {&MainLink, &FormLink}) Free(F->Get());
    Settle();
    DestroyDeferred();
    DialogScript().Clear();
    GArrivals = TArrivals{};
    FreeDefaultStyle();
    if (Application->Terminated()) {
      // A fresh application for the rows that follow.
      ::StopModules();
      StartModules();
    }
  }
  void Settle() {
    while (Loop->ProcessMessages()) {
    }
  }

  static std::string Files[2];
  THeadlessEventLoop* Loop = nullptr;
  TWeak<TForm> MainLink, FormLink;
};

std::string NestedLoopFrees::Files[2];

TEST_P(NestedLoopFrees, TheCodeAfterTheLoopReadsWholeMemoryAndIsToldWhatWent) {
  const TRow& R = GetParam();
  TWorld W;
  W.Main = static_cast<TForm*>(CreateForm(TForm::StaticClass()));
  ASSERT_EQ(MainForm(), W.Main);
  MainLink = W.Main;
  W.File2D = Files[0];
  W.File3D = Files[1];
  R.Site->Build(W);
  FormLink = W.Form;
  Settle();
  ASSERT_EQ(R.Victim == Nothing || R.Victim == Terminate, ObjectOf(W, R.Victim) == nullptr);
  const TWeak<TComponent> Victim = ObjectOf(W, R.Victim);
  const bool Ends = R.Victim == Terminate;
  const std::function<void()> Act = [Victim, Ends] {
    if (Ends)
      Application->Terminate();
    else
      Free(Victim.Get());
  };
  // The handler of the loop that starts the nested loop, as a click's is.
  std::string Seen = "not run";
  Loop->Post([&] { Seen = R.Site->Run(W, R.End, Act); });
  Settle();
  EXPECT_EQ(Victim.Get(), nullptr);
  EXPECT_EQ(Seen, R.Site->Expected(R.Victim, R.End));
}

INSTANTIATE_TEST_SUITE_P(Rows, NestedLoopFrees, ::testing::ValuesIn(LoopRows(Sites())), LoopRowName<TSite>);

}  // namespace
