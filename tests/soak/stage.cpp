/*
 * Runs on the user-interface thread beside each session of the program. It builds two forms under
 * its own form designer (2D and 3D objects), an inspector form and a form of plain controls, and
 * serves the input thread's requests through SoakRequestHandler, while a 50 ms GLib timer drives
 * Tick. Tick keeps the paint heartbeat the watchdog reads, publishes the controls' places, logs
 * the messages the loop showed, and answers the file chooser an armed request waits for. Check and
 * the quiet pair judge what each action left behind: open text paints, animations without a step,
 * stale capture, or repaints while the input rested; any of them ends the run through SoakFail.
 */
#include "tests/soak/stage.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <unordered_set>
#include <utility>

#include "controls2d/buttons.h"
#include "controls2d/colour_controls.h"
#include "controls2d/combo_boxes.h"
#include "controls2d/expanders.h"
#include "controls2d/layouts.h"
#include "controls2d/list_box.h"
#include "controls2d/memo.h"
#include "controls2d/popups.h"
#include "controls2d/range_controls.h"
#include "controls2d/string_lists.h"
#include "controls2d/tab_control.h"
#include "controls2d/text_box.h"
#include "controls2d/text_control.h"
#include "controls2d/toggles.h"
#include "controls2d/tree_view.h"
#include "designers/brush_designer.h"
#include "designers/design_forms.h"
#include "designers/inspector.h"
#include "designers/material_designer.h"
#include "designers/property_editors.h"
#include "engine2d/animation.h"
#include "engine2d/animations.h"
#include "engine2d/control.h"
#include "engine2d/image_shapes.h"
#include "engine2d/resources.h"
#include "engine2d/scene.h"
#include "engine2d/shapes.h"
#include "host/application.h"
#include "host/eventloop.h"
#include "host/forms.h"
#include "host/gtk/gtk_host.h"
#include "host/timer.h"
#include "host/widgetset.h"
#include "platform/gdiplus/text.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/dynamics3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/primitives3d.h"
#include "scene3d/scene3d.h"
#include "scene3d/shapes3d.h"
#include "tests/soak/soak_main.h"

namespace {

// The stage of the running session: set once construction is done and cleared first in the
// destructor, so callbacks that outlive a stage find nil and do nothing.
TStage* TheStage = nullptr;

// A form under the form designer at Bounds.
TForm* DesignForm(const std::string& Caption, TRect Bounds, IFormDesigner* Designer, bool Designing) {
  // Created with no owner: the stage frees it itself, in FreeDesigns or the destructor.
  TForm* F = TCustomForm::CreateNew<TForm>(nullptr);
  F->SetDesigning(Designing);
  F->SetCaption(Caption);
  F->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
  // Only designing forms get the stage as their designer; the inspector and controls forms are
  // plain forms placed the same way.
  if (Designing) AttachFormDesigner(F, Designer);
  return F;
}

// A component of the form named as a form designer names it: the class without its prefix, numbered.
template <class T>
T* Named(TComponent* Form) {
  T* C = Create<T>(Form);
  // The first three characters of the class name are dropped: for a class named TpxRectangle the
  // base is Rectangle, and the name is Rectangle1, or Rectangle2 when Rectangle1 is already on the
  // form.
  std::string Base = C->ClassName().substr(3);
  for (int N = 1;; ++N)
    if (!Form->FindComponent(Base + std::to_string(N))) {
      C->SetName(Base + std::to_string(N));
      return C;
    }
}

template <class T>
T* Add2D(TForm* Form, TpxObject* Parent, float X, float Y, float W, float H) {
  // Owner and parent differ: the form owns it (for naming and freeing) while the parent object
  // holds it in its tree.
  T* O = Named<T>(Form);
  O->SetBounds(X, Y, W, H);
  Parent->AddObject(O);
  return O;
}

template <class T>
T* Add3D(TForm* Form, TolObject* Parent, float X, float Y, float Z) {
  T* O = Named<T>(Form);
  // 3D objects join their parent through SetParent, and their place is set on the position's three
  // axes.
  O->SetParent(Parent);
  O->Position()->SetX(X);
  O->Position()->SetY(Y);
  O->Position()->SetZ(Z);
  return O;
}

// A dialog that exists but is not on the screen does not count.
bool DialogMapped(GtkWidget* W) { return GTK_IS_DIALOG(W) && gtk_widget_get_mapped(W); }

// A handler that raises the first time it runs, and does nothing after.
auto RaisingOnce(std::string What) {
  // The flag is shared by every copy of the handler, so copying it into an event still raises only
  // once: std::exchange returns true the first time and leaves false.
  return [Left = std::make_shared<bool>(true), What = std::move(What)](auto&&...) {
    if (std::exchange(*Left, false)) throw EInvalidOperation("a handler of the soak raised: " + What);
  };
}

// Every part of every form, once each: what the forms own, and the trees' children (style parts too).
template <class F>
void ForEachPart(F&& Do) {
  // Seen keeps a part that is both owned by a form and a child in a tree from being visited twice,
  // and stops cycles.
  std::unordered_set<const TComponent*> Seen;
  std::function<void(TComponent*)> Walk = [&](TComponent* C) {
    if (!C || !Seen.insert(C).second) return;
    Do(C);
    for (int I = 0; I < C->ComponentCount(); ++I) Walk(C->Components(I));
    if (auto* O = As<TpxObject>(C))
      for (TpxObject* Child : O->Children()) Walk(Child);
    if (auto* O = As<TolObject>(C))
      for (TolObject* Child : O->Children()) Walk(Child);
  };
  for (int I = 0; I < Screen->FormCount(); ++I) Walk(Screen->Forms(I));
}

std::vector<TAnimationCore*> RunningAnimations() {
  std::vector<TAnimationCore*> R;
  ForEachPart([&R](TComponent* C) {
    // Only running animations; whether each has a step scheduled is judged by LeftOpen.
    if (auto* A = dynamic_cast<TAnimationCore*>(C); A && A->Running()) R.push_back(A);
  });
  return R;
}

// The form an animation shows in: up its owners, or its parents where it has no owner.
TCustomForm* FormOf(TComponent* C) {
  while (C && !As<TCustomForm>(C)) C = C->Owner() ? C->Owner() : C->GetParentComponent();
  return As<TCustomForm>(C);
}

// The repaints asked of the windows of a control and of every control in it.
uint64_t RepaintsAskedIn(const TWinControl* W) {
  // The widget set's count for W's own window, then its windowed children recursively; controls
  // without a window add nothing.
  uint64_t N = TGtkWidgetSet::RepaintsAsked(W);
  for (int I = 0; I < W->ControlCount(); ++I)
    if (auto* C = As<TWinControl>(W->Controls(I))) N += RepaintsAskedIn(C);
  return N;
}

std::string NameOf(const TObject* O) {
  const auto* C = dynamic_cast<const TComponent*>(O);
  // For example "TpxButton Button1", or the class name alone when the object is not a component or
  // has no name.
  return O->ClassName() + (C && !C->Name().empty() ? " " + C->Name() : "");
}

// Ways to make a handler raise once: what each names, and what does it.
using TRaiseChoices = std::vector<std::pair<std::string, std::function<void()>>>;

// An event of an object of class O, by name.
template <class O, class E>
std::pair<const char*, E O::*> Ev(const char* Name, E O::*Event) {
  // Deducing O and E per call lets AddRaising take events of different types and classes in one
  // call.
  return {Name, Event};
}

// Each of Events of Obj made to raise once, as a choice.
template <class T, class... O, class... E>
void AddRaising(TRaiseChoices& Choices, T* Obj, std::pair<const char*, E O::*>... Events) {
  (Choices.emplace_back(NameOf(Obj) + "." + Events.first,
                        [Obj, Event = Events.second, Label = NameOf(Obj) + "." + Events.first] {
                          // Assigning the event replaces any handler already there with the one
                          // that raises once.
                          Obj->*Event = RaisingOnce(Label);
                        }),
   ...);
}

template <class F>
void ForEachToplevel(F&& Do) {
  // The list is new and its widgets are not referenced by it, so only the list is freed
  // afterwards.
  GList* L = gtk_window_list_toplevels();
  for (GList* I = L; I; I = I->next) Do(GTK_WIDGET(I->data));
  g_list_free(L);
}

}  // namespace

TStage* TStage::Current() { return TheStage; }

TStage::TStage(TSoakShared& Shared, TActionLog& Log, const TSoakFiles& Files)
    : FShared(Shared), FLog(Log), FFiles(Files) {
  // Registered before BuildDesigns, which hands FPalette to the inspector.
  Register(FPalette);
  // Messages the loop showed before this session are skipped; Tick logs only those past FMessages.
  if (auto* Loop = dynamic_cast<TGtkEventLoop*>(&EventLoop())) FMessages = Loop->ShownExceptions().size();
  BuildDesigns();
  // Set only after the designs exist, and the handler is installed after it, so no request reaches
  // a half-built stage.
  TheStage = this;
  SoakRequestHandler = [](const TSoakRequest& R) {
    if (TheStage) TheStage->Handle(R);
  };
  // The stage's 50 ms clock; removed in the destructor before anything Tick touches is freed.
  FTimer = g_timeout_add(50, [](gpointer Self) -> gboolean {
    static_cast<TStage*>(Self)->Tick();
    return G_SOURCE_CONTINUE;
  }, this);
}

TStage::~TStage() {
  // Cleared before the forms are freed: a request or a timer callback that runs later finds no
  // stage.
  SoakRequestHandler = nullptr;
  TheStage = nullptr;
  g_source_remove(FTimer);
  FAnswer.reset();
  FreeDesigns();
  // The inspector form is made once per stage and kept across rebuilds, so only the destructor
  // frees it.
  if (FInspectorForm) Free(FInspectorForm);
}

// ---------------------------------------------------------------------------------------------
// The designed forms

void TStage::BuildDesigns() {
  // Counts builds: one at construction and one more for each rebuild request served.
  ++FBuilds;
  FDesign2D = DesignForm("Soak 2D Design", TRect{0, 0, 520, 420}, this, true);
  auto* Scene = Named<TpxScene>(FDesign2D);
  Scene->SetParent(FDesign2D);
  Scene->SetAlign(alClient);
  auto* Root = Named<TpxBackground>(FDesign2D);
  Scene->AddObject(Root);
  auto* R = Add2D<TpxRectangle>(FDesign2D, Root, 20, 20, 110, 70);
  R->Fill()->SetStyle(pnBrushGradient);
  Add2D<TpxEllipse>(FDesign2D, Root, 150, 20, 90, 70);
  auto* Text = Add2D<TpxText>(FDesign2D, Root, 260, 20, 160, 40);
  Text->SetText(u"Soak text");
  auto* Image = Add2D<TpxImage>(FDesign2D, Root, 20, 110, 64, 64);
  Image->Bitmap()->SetSize(16, 16);
  auto* Path = Add2D<TpxPath>(FDesign2D, Root, 110, 110, 80, 80);
  Path->Data()->SetData("M0,0 L40,0 L20,40 Z");
  Add2D<TpxButton>(FDesign2D, Root, 210, 110, 90, 28);
  Add2D<TpxCheckBox>(FDesign2D, Root, 320, 110, 120, 22);
  Add2D<TpxTrackBar>(FDesign2D, Root, 210, 160, 200, 24);
  auto* Memo = Add2D<TpxMemo>(FDesign2D, Root, 20, 210, 180, 90);
  Memo->Lines()->SetText(u"one\ntwo");
  auto* List = Add2D<TpxStringListBox>(FDesign2D, Root, 220, 210, 140, 90);
  List->Items()->SetText(u"first\nsecond\nthird");
  Add2D<TpxGradientEdit>(FDesign2D, Root, 20, 320, 240, 40);
  Add2D<TpxColorQuad>(FDesign2D, Root, 380, 210, 100, 100);
  // The style resources and the brush dialog are owned by the form and shown nowhere: they are
  // there to be inspected, edited and freed.
  auto* Style = Named<TpxResources>(FDesign2D);
  (void)Style;
  Named<TpxBrushDialog>(FDesign2D);

  FDesign3D = DesignForm("Soak 3D Design", TRect{0, 450, 520, 830}, this, true);
  // On a new form Named gives this scene the name Scene1, which RunEdit looks up to give the
  // material designer its scene.
  auto* Scene3 = Named<TolScene>(FDesign3D);
  Scene3->SetParent(FDesign3D);
  Scene3->SetAlign(alClient);
  auto* Root3 = Named<TolDummy>(FDesign3D);
  Scene3->AddObject(Root3);
  auto* Light = Add3D<TolLight>(FDesign3D, Root3, 0, 0, 0);
  Light->RotateAngle()->SetX(-60);
  Add3D<TolCube>(FDesign3D, Root3, -2, 0, 0);
  Add3D<TolCube>(FDesign3D, Root3, 2.5f, 0, 0);
  Add3D<TolSphere>(FDesign3D, Root3, 0, 0, 2);
  Add3D<TolParticleEmitter>(FDesign3D, Root3, 0, 0, -2);
  auto* Bitmap = Named<TolBitmapObject>(FDesign3D);
  Bitmap->SetParent(Root3);
  Named<TolMaterialDialog>(FDesign3D);
  Named<TolParticleDialog>(FDesign3D);

  // Built only on the first pass: a rebuild keeps the inspector and only points it at a new
  // selection.
  if (!FInspectorForm) {
    FInspectorForm = DesignForm("Soak Inspector", TRect{900, 0, 1280, 640}, this, false);
    auto* IScene = Create<TpxScene>(FInspectorForm);
    IScene->SetParent(FInspectorForm);
    IScene->SetAlign(alClient);
    auto* IRoot = Create<TpxBackground>(FInspectorForm);
    IScene->AddObject(IRoot);
    FInspector = Create<TpxInspector>(FInspectorForm);
    FInspector->SetBounds(0, 0, 380, 640);
    FInspector->SetAlign(vaClient);
    IRoot->AddObject(FInspector);
    FInspector->SetFormDesigner(this, &FPalette);
    FInspectorForm->Show();
  }
  BuildControls();
  FDesign2D->Show();
  FDesign3D->Show();
  // The gradient rectangle starts selected, so the inspector shows something from the first
  // action.
  Select(R);
}

void TStage::BuildControls() {
  FControls = DesignForm("Soak Controls", TRect{540, 640, 1280, 1020}, this, false);
  auto* Scene = Named<TpxScene>(FControls);
  Scene->SetParent(FControls);
  Scene->SetAlign(alClient);
  auto* Root = Named<TpxBackground>(FControls);
  Scene->AddObject(Root);
  // Two panels parted by a splitter, which resizes the one before it.
  auto* Split = Add2D<TpxLayout>(FControls, Root, 10, 10, 300, 140);
  // Left, left and client alignment put the splitter between the two panels, the right one taking
  // what the left leaves.
  Add2D<TpxPanel>(FControls, Split, 0, 0, 110, 140)->SetAlign(vaLeft);
  Add2D<TpxSplitter>(FControls, Split, 110, 0, 6, 140)->SetAlign(vaLeft);
  Add2D<TpxPanel>(FControls, Split, 116, 0, 184, 140)->SetAlign(vaClient);
  Add2D<TpxStringComboBox>(FControls, Root, 330, 10, 160, 24)->Items()->SetText(u"first\nsecond\nthird");
  Add2D<TpxPopupBox>(FControls, Root, 330, 44, 160, 24)->Items()->SetText(u"one\ntwo\nthree");
  auto* Tabs = Add2D<TpxTabControl>(FControls, Root, 10, 170, 300, 150);
  for (const char16_t* Text : {u"Model", u"Shadow"}) {
    auto* Tab = Named<TpxTabItem>(FControls);
    Tab->SetParent(Tabs);
    Tab->SetWidth(70);
    Tab->SetText(Text);
    auto* Page = Named<TpxLabel>(FControls);
    Page->SetParent(Tabs);
    Page->SetText(Text);
    Tab->SetLayout(Page);
  }
  Tabs->SetItemIndex(0);
  auto* Tree = Add2D<TpxTreeView>(FControls, Root, 330, 80, 160, 160);
  for (const char16_t* Text : {u"Meshes", u"Lights"}) {
    auto* Item = Named<TpxTreeViewItem>(FControls);
    Item->SetText(Text);
    Item->SetParent(Tree);
    auto* Child = Named<TpxTreeViewItem>(FControls);
    Child->SetText(u"one");
    Child->SetParent(Item);
  }
  Add2D<TpxStringListBox>(FControls, Root, 510, 10, 200, 120)->Items()->SetText(u"a\nb\nc\nd\ne\nf\ng\nh\ni");
  Add2D<TpxTextBox>(FControls, Root, 510, 150, 200, 24);
  auto* Track = Add2D<TpxTrackBar>(FControls, Root, 510, 190, 200, 24);
  Add2D<TpxGradientEdit>(FControls, Root, 510, 230, 200, 40);
  // Animations that a hover starts and the pointer's leave reverses: a fading rectangle, and the track's
  // value, whose change handler runs at every step.
  auto* Glow = Add2D<TpxRectangle>(FControls, Root, 330, 250, 160, 40);
  // For each property two animations: one triggered by the pointer entering, going to Over, and
  // one by it leaving, going to Out, both from the current value over 0.3 s. The rectangle fades
  // to 0.4 opacity and back to 1; the track goes to 0.9 and to 0.1.
  auto Hover = [&](TpxObject* Parent, const char* Property, float Over, float Out) {
    for (const bool In : {true, false}) {
      auto* A = Named<TpxFloatAnimation>(FControls);
      Parent->AddObject(A);
      A->SetPropertyName(Property);
      A->SetStartFromCurrent(true);
      A->SetStopValue(In ? Over : Out);
      A->SetDuration(0.3f);
      A->SetTrigger(In ? "IsMouseOver=true" : "IsMouseOver=false");
    }
  };
  Hover(Glow, "Opacity", 0.4f, 1);
  Hover(Track, "Value", 0.9f, 0.1f);
  FControls->Show();
}

void TStage::FreeDesigns() {
  // The controls form has no designer to detach, unlike the two designed forms.
  if (FControls) Free(FControls);
  FControls = nullptr;
  for (TForm** F : {&FDesign2D, &FDesign3D}) {
    if (!*F) continue;
    DetachFormDesigner(*F);
    Free(*F);
    *F = nullptr;
  }
}

// What the two designed forms own directly, in their order; the inspector and controls forms are
// not included.
std::vector<TComponent*> TStage::DesignedComponents() const {
  std::vector<TComponent*> R;
  for (TForm* F : {FDesign2D, FDesign3D})
    if (F)
      for (int I = 0; I < F->ComponentCount(); ++I) R.push_back(F->Components(I));
  return R;
}

// The controls form's components are added, so free and raise requests also reach plain controls
// while inspect and edit stay on designed ones.
std::vector<TComponent*> TStage::FreeableComponents() const {
  std::vector<TComponent*> R = DesignedComponents();
  if (FControls)
    for (int I = 0; I < FControls->ComponentCount(); ++I) R.push_back(FControls->Components(I));
  return R;
}

TComponent* TStage::FirstSelected() { return FSelection; }

void TStage::SelectComponent(TPersistent* Instance) {
  if (auto* C = As<TComponent>(Instance)) Select(C);
}

void TStage::Select(TComponent* C) {
  if (FSelection == C) return;
  FSelection = C;
  if (FInspector) FInspector->SetSelectedObject(C);
}

void TStage::SelectionFreed() {
  if (FInspector) FInspector->SetSelectedObject(nullptr);
}

std::string TStage::UniqueName(const std::string& BaseName) {
  // Only a leading T is dropped, and only from a name longer than one character: TpxButton gives
  // pxButton1, or pxButton2 when either designed form already has pxButton1.
  const std::string Base = BaseName.size() > 1 && BaseName[0] == 'T' ? BaseName.substr(1) : BaseName;
  for (int N = 1;; ++N) {
    const std::string Name = Base + std::to_string(N);
    bool Taken = false;
    for (TForm* F : {FDesign2D, FDesign3D}) Taken = Taken || (F && F->FindComponent(Name));
    if (!Taken) return Name;
  }
}

// The first reason found, in this order: a modal form, a mapped dialog, a grab other than a
// GtkLayout's; empty when nothing blocks.
std::string TStage::Blocked() const {
  for (int I = 0; I < Screen->FormCount(); ++I)
    if (Screen->Forms(I)->Modal()) return "'" + Screen->Forms(I)->Caption() + "' is modal";
  std::string Dialog;
  ForEachToplevel([&](GtkWidget* W) {
    if (DialogMapped(W)) Dialog = "a dialog is open";
  });
  if (!Dialog.empty()) return Dialog;
  // A control holding the pointer for a drag is no modal window: a key may still free what it drags.
  if (GtkWidget* G = gtk_grab_get_current(); G && !GTK_IS_LAYOUT(G))
    return std::string("a ") + G_OBJECT_TYPE_NAME(G) + " holds the input";
  return {};
}

// ---------------------------------------------------------------------------------------------
// The grid's editors

void TStage::CollectEditTargets(TComponent* Owner, TObject* Instance, const std::string& Path, int Depth,
                                std::vector<TEditTarget>& Out) {
  // A property with an editor whose attributes include paDialog becomes a target; the editor is
  // built here only to read its attributes.
  for (const TPropInfo* P : Instance->ClassType().Props()) {
    if (const auto* B = FPalette.FindEditor(Instance, *P)) {
      auto E = B->Factory(*this, Owner, Instance, *P);
      if (E && E->GetAttributes().Contains(paDialog))
        Out.push_back({Owner, Instance, P, B->EditorName, Path + "." + P->Name + " (" + B->EditorName + ")"});
    }
    // Object values that are not components are followed, two levels deep at most from depth 0,
    // giving labels such as Rectangle1.Fill followed by the nested property's name; components
    // have their own entries.
    if (Depth < 2 && P->Kind == pkObject && P->GetObj)
      if (TObject* V = P->GetObj(Instance); V && !As<TComponent>(V))
        CollectEditTargets(Owner, V, Path + "." + P->Name, Depth + 1, Out);
  }
}

std::vector<TStage::TEditTarget> TStage::EditTargets() {
  std::vector<TEditTarget> R;
  for (TComponent* C : DesignedComponents()) {
    CollectEditTargets(C, C, C->Name(), 0, R);
    // The dialogs' own objects, which they do not publish.
    if (auto* D = As<TolParticleDialog>(C)) CollectEditTargets(C, D->Emitter(), C->Name() + ".Emitter", 1, R);
    if (auto* D = As<TolMaterialDialog>(C)) {
      CollectEditTargets(C, D->Material(), C->Name() + ".Material", 1, R);
      // A target with no property: RunEdit shows the shared material designer for it instead of a
      // grid editor.
      R.push_back({C, D->Material(), nullptr, "material designer", C->Name() + ".Material (material designer)"});
    }
  }
  return R;
}

void TStage::RunEdit(uint64_t Seq, uint64_t Pick) {
  // Skipped, with a note, while a modal form, a dialog or a grab holds the input.
  if (const std::string Held = Blocked(); !Held.empty()) {
    FLog.Note(Seq, "edit skipped: " + Held);
    return;
  }
  const std::vector<TEditTarget> T = EditTargets();
  if (T.empty()) {
    FLog.Note(Seq, "nothing to edit");
    return;
  }
  // Each editor as often as the others, whatever number of properties it serves.
  std::vector<std::string> Editors;
  for (const TEditTarget& E : T)
    if (std::find(Editors.begin(), Editors.end(), E.Editor) == Editors.end()) Editors.push_back(E.Editor);
  std::sort(Editors.begin(), Editors.end());
  // Editors are sorted so the same Pick always gives the same one. With three editors and Pick 7,
  // editor 7 % 3 = 1 (the second); if it serves four targets, target (7 / 3) % 4 = 2 (the third).
  const std::string& Editor = Editors[Pick % Editors.size()];
  std::vector<const TEditTarget*> Of;
  for (const TEditTarget& E : T)
    if (E.Editor == Editor) Of.push_back(&E);
  const TEditTarget& E = *Of[(Pick / Editors.size()) % Of.size()];
  // Selected first, so the inspector shows the component whose editor opens.
  Select(E.Owner);
  FLog.Note(Seq, "edit " + E.Label);
  if (!E.Prop) {
    TfrmMaterialDesign* D = SharedMaterialDesigner();
    D->SetMaterial(static_cast<TolMaterial*>(E.Instance));
    if (FDesign3D)
      if (auto* Scene = As<TolScene>(FDesign3D->FindComponent("Scene1"))) D->SetDesignScene(Scene);
    // Modeless: the call returns and the designer stays up among the windows the input reaches.
    ShowModeless(D);
    return;
  }
  // CreateEditor can give nothing, and then nothing opens.
  if (auto Editor = FPalette.CreateEditor(*this, E.Owner, E.Instance, *E.Prop)) Editor->DoEdit();
}

// ---------------------------------------------------------------------------------------------
// Requests

void TStage::Handle(const TSoakRequest& R) {
  // Dropped outside the running phase: while a session starts or stops, the forms may be half made
  // or on their way out.
  if (FShared.Phase != spRunning) return;
  switch (R.Kind) {
    case rqAnswerDialog:
      AnswerTop(R.Seq, R.A, R.B);
      break;
    case rqArmOpen:
    case rqArmSave:
      // The next file chooser is armed for 4 s; a newer arming replaces an older one. Tick answers
      // a chooser of the wanted kind, or drops the arming once the time is past.
      FArmed = std::make_unique<TArmed>(TArmed{R.Kind == rqArmSave, R.Seq, R.B, SoakNow() + 4000});
      break;
    case rqEdit: {
      const uint64_t Seq = R.Seq, Pick = R.A;
      // Posted to the loop rather than run here, and the stage is looked up again when it runs,
      // since a session may have ended in between.
      EventLoop().Post([Seq, Pick] {
        if (TStage* S = Current()) S->RunEdit(Seq, Pick);
      });
      break;
    }
    case rqInspect: {
      const std::vector<TComponent*> C = DesignedComponents();
      if (C.empty()) break;
      // The drawn number picks by modulo, so any value lands on a component: A = 10 over four
      // components picks the third.
      TComponent* Pick = C[R.A % C.size()];
      FLog.Note(R.Seq, "inspect " + Pick->Name());
      Select(Pick);
      break;
    }
    case rqDelete: {
      if (const std::string Held = Blocked(); !Held.empty()) {
        FLog.Note(R.Seq, "free skipped: " + Held);
        break;
      }
      const std::vector<TComponent*> C = FreeableComponents();
      if (C.empty()) break;
      TComponent* Pick = C[R.A % C.size()];
      FLog.Note(R.Seq, "free " + Pick->ClassName() + " " + Pick->Name());
      Free(Pick);
      break;
    }
    case rqRebuild:
      if (const std::string Held = Blocked(); !Held.empty()) {
        FLog.Note(R.Seq, "rebuild skipped: " + Held);
        break;
      }
      FLog.Note(R.Seq, "the designed forms freed and made again");
      FreeDesigns();
      BuildDesigns();
      break;
    case rqReopen:
      // Forms that were closed are shown again; none is made anew.
      for (TForm* F : {FDesign2D, FDesign3D, FControls, FInspectorForm})
        if (F && !F->Visible()) {
          FLog.Note(R.Seq, "show '" + F->Caption() + "'");
          F->Show();
        }
      break;
    case rqRaise:
      ArmRaise(R.Seq, R.A);
      break;
    case rqCheck:
      Check(R.Seq);
      break;
    case rqQuietBegin:
      QuietBegin(R.Seq);
      break;
    case rqQuietEnd:
      QuietEnd(R.Seq);
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Handlers that raise, and what nothing may leave open

void TStage::ArmRaise(uint64_t Seq, uint64_t Pick) {
  TRaiseChoices Choices;
  // A component adds one set of choices for each class it matches, so a track that is also a 2D
  // visual object offers both sets.
  for (TComponent* C : FreeableComponents()) {
    using V2 = TpxVisualObject;
    using V3 = TolVisualObject;
    if (auto* V = As<V2>(C))
      AddRaising(Choices, V, Ev("OnMouseDown", &V2::OnMouseDown), Ev("OnMouseMove", &V2::OnMouseMove),
                 Ev("OnMouseUp", &V2::OnMouseUp), Ev("OnMouseEnter", &V2::OnMouseEnter),
                 Ev("OnMouseLeave", &V2::OnMouseLeave), Ev("OnMouseWheel", &V2::OnMouseWheel),
                 Ev("OnClick", &V2::OnClick), Ev("OnKeyDown", &V2::OnKeyDown), Ev("OnPaint", &V2::OnPaint));
    if (auto* T = As<TpxCustomTrack>(C))
      AddRaising(Choices, T, Ev("OnChange", &TpxCustomTrack::OnChange), Ev("OnTracking", &TpxCustomTrack::OnTracking));
    if (auto* B = As<TpxComboBox>(C)) AddRaising(Choices, B, Ev("OnChange", &TpxComboBox::OnChange));
    if (auto* B = As<TpxListBox>(C)) AddRaising(Choices, B, Ev("OnChange", &TpxListBox::OnChange));
    if (auto* A = As<TpxAnimation>(C)) AddRaising(Choices, A, Ev("OnFinish", &TpxAnimation::OnFinish));
    if (auto* V = As<V3>(C))
      AddRaising(Choices, V, Ev("OnMouseDown", &V3::OnMouseDown), Ev("OnMouseMove", &V3::OnMouseMove),
                 Ev("OnMouseUp", &V3::OnMouseUp), Ev("OnClick", &V3::OnClick), Ev("OnPaint", &V3::OnPaint));
    if (auto* W = As<TWinControl>(C))
      AddRaising(Choices, W, Ev("OnMouseDown", &TWinControl::OnMouseDown), Ev("OnMouseMove", &TWinControl::OnMouseMove),
                 Ev("OnMouseUp", &TWinControl::OnMouseUp), Ev("OnMouseWheel", &TWinControl::OnMouseWheel));
  }
  for (TForm* F : {FDesign2D, FDesign3D, FControls})
    if (F) AddRaising(Choices, static_cast<TCustomForm*>(F), Ev("OnResize", &TCustomForm::OnResize));
  if (Choices.empty()) return;
  // Chosen by modulo over the choices in the order built, so the same seed over the same forms
  // picks the same handler.
  const auto& [Label, Arm] = Choices[Pick % Choices.size()];
  FLog.Note(Seq, "raises once: " + Label);
  Arm();
}

std::string TStage::LeftOpen() const {
  // The first problem found is returned; empty means nothing was left open.
  if (const int Open = GpTextPaintsOpen(); Open != 0) return std::to_string(Open) + " paint(s) of the text layer left open";
  for (TAnimationCore* A : RunningAnimations())
    if (!A->Stepped()) return "the animation " + NameOf(dynamic_cast<TObject*>(A)) + " runs with no step scheduled";
  // Capture is reported only with no button held and nothing blocking; capture under a modal form,
  // dialog or grab is not reported.
  if (TWinControl* C = GetCaptureControl(); C && !WidgetSet().MouseButtonHeld() && Blocked().empty())
    return "the mouse captured by " + NameOf(C) + (C->ParentForm() ? " of '" + C->ParentForm()->Caption() + "'" : "") +
           " with no button held";
  return {};
}

void TStage::Check(uint64_t Seq) {
  if (LeftOpen().empty()) {
    // Checked is what the input thread waits on before its next action.
    FShared.Checked = Seq;
    return;
  }
  // Input the loop had not taken yet may still close it: looked at again a little later.
  g_timeout_add(300, [](gpointer Data) -> gboolean {
    // The action number travels in the callback's pointer, since a GLib timeout takes a plain
    // function with no captures.
    const uint64_t S = GPOINTER_TO_SIZE(Data);
    if (TStage* Stage = Current()) {
      if (const std::string Open = Stage->LeftOpen(); !Open.empty())
        SoakFail("after action #" + std::to_string(S) + ": " + Open);
      Stage->FShared.Checked = S;
    }
    return G_SOURCE_REMOVE;
  }, GSIZE_TO_POINTER(Seq));
}

std::vector<TStage::TQuiet::TResting> TStage::RestingForms() const {
  std::vector<TQuiet::TResting> R;
  // Nothing is measured while something blocks, an answer is under way or a chooser is armed; an
  // empty list leaves QuietEnd nothing to compare.
  if (!Blocked().empty() || FAnswer || FArmed) return R;
  std::unordered_set<const TCustomForm*> Animating;
  // Forms with a running animation are left out, since an animation asks repaints as it steps.
  for (TAnimationCore* A : RunningAnimations()) Animating.insert(FormOf(dynamic_cast<TComponent*>(A)));
  for (int I = 0; I < Screen->FormCount(); ++I)
    if (TCustomForm* F = Screen->Forms(I); !Animating.contains(F)) R.push_back({F, RepaintsAskedIn(F)});
  return R;
}

namespace {

// The longest interval of the timers armed in the forms, at most a second: a timer that an earlier action
// armed (the previews' render after a load or a change) asks its repaints as it fires, which is no fault
// of the rest; a timer armed again and again (text standing in for good) still fires within the rest.
guint ArmedTimersReach() {
  guint Reach = 0;
  ForEachPart([&Reach](TComponent* C) {
    // Only enabled timers count; intervals of 200 and 5000 ms give 5000, cut to 1000 below.
    if (auto* T = dynamic_cast<TTimer*>(C); T && T->Enabled()) Reach = std::max<guint>(Reach, T->Interval());
  });
  return std::min<guint>(Reach, 1000);
}

}  // namespace

// Once what the last action started had time to end (a hover's animation, text that stood in painted
// again, a timer it armed), the repaints asked of each form in which nothing animates are counted; none
// may come.
void TStage::QuietBegin(uint64_t Seq) {
  // A new rest replaces any earlier one; Since stays 0 until the forms are counted, and QuietEnd
  // drops a rest that was never counted.
  FQuiet = std::make_unique<TQuiet>();
  FQuiet->Seq = Seq;
  // The stage whose rest Data names, while that rest lasts.
  static constexpr auto Resting = [](gpointer Data) -> TStage* {
    TStage* S = Current();
    // A callback left from an earlier rest finds a different Seq and does nothing.
    return S && S->FQuiet && S->FQuiet->Seq == GPOINTER_TO_SIZE(Data) ? S : nullptr;
  };
  // Two waits: QuietSettleMs for what the action started, then the longest armed timer plus 50 ms
  // (1050 ms when the reach is 1000), and only then the forms' repaint counts are recorded.
  g_timeout_add(QuietSettleMs, [](gpointer Data) -> gboolean {
    if (!Resting(Data)) return G_SOURCE_REMOVE;
    // The timers armed now fire before the rest begins: a later deadline comes later.
    g_timeout_add(ArmedTimersReach() + 50, [](gpointer Data) -> gboolean {
      if (TStage* S = Resting(Data)) {
        S->FQuiet->Since = SoakNow();
        S->FQuiet->Forms = S->RestingForms();
      }
      return G_SOURCE_REMOVE;
    }, Data);
    return G_SOURCE_REMOVE;
  }, GSIZE_TO_POINTER(Seq));
}

void TStage::QuietEnd(uint64_t Seq) {
  // Moved out, so the rest ends whatever follows.
  const std::unique_ptr<TQuiet> Q = std::move(FQuiet);
  // A rest begun for another action, or one never counted, ends without a check.
  if (!Q || Q->Seq != Seq || Q->Since == 0) return;
  // Only forms in both lists are compared, so a form that began animating or appeared meanwhile is
  // skipped; counts of 12 then 14 report 2 repaints.
  for (const TQuiet::TResting& Now : RestingForms())
    for (const TQuiet::TResting& Then : Q->Forms)
      if (Then.Form == Now.Form && Now.Asked != Then.Asked)
        SoakFail("after action #" + std::to_string(Seq) + ": " + std::to_string(Now.Asked - Then.Asked) +
                 " repaint(s) asked of '" + Now.Form->Caption() + "' in " + std::to_string(SoakNow() - Q->Since) +
                 " ms while the input rested and nothing in it animated");
}

// ---------------------------------------------------------------------------------------------
// The clock of the stage

void TStage::Tick() {
  ++FTicks;
  // While stopping, each tick only closes dialogs and menus and asks the application to end, until
  // the session's loop returns.
  if (FShared.Phase == spStopping) {
    StopSession();
    return;
  }
  Heartbeat();
  // Every fourth tick, about every 200 ms.
  if (FTicks % 4 == 0) PublishTargets();
  if (auto* Loop = dynamic_cast<TGtkEventLoop*>(&EventLoop())) {
    const std::vector<std::string>& Shown = Loop->ShownExceptions();
    // Each new message is noted under the last action whose input was dispatched.
    for (; FMessages < Shown.size(); ++FMessages) FLog.Note(FShared.Acked, "message: " + Shown[FMessages]);
  }
  // An arming past its time is dropped before the search.
  if (FArmed && SoakNow() > FArmed->Until) FArmed.reset();
  // No chooser is answered while another answer is under way.
  if (FArmed && !FAnswer) {
    const GtkFileChooserAction Want = FArmed->Save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkWidget* Found = nullptr;
    ForEachToplevel([&](GtkWidget* W) {
      if (DialogMapped(W) && GTK_IS_FILE_CHOOSER(W) && gtk_file_chooser_get_action(GTK_FILE_CHOOSER(W)) == Want)
        Found = W;
    });
    if (Found) {
      Answer(GTK_DIALOG(Found), FArmed->Seq, 1, FArmed->B);
      // An arming is used for one dialog only.
      FArmed.reset();
    }
  }
  StepAnswer();
  CancelStaleDialogs();
}

void TStage::Heartbeat() {
  const uint64_t Count = TGtkWidgetSet::PaintCount(), Now = SoakNow();
  // A new paint count moves the shared time the driver's watchdog reads.
  if (Count != FLastPaintCount) {
    FLastPaintCount = Count;
    FShared.LastPaint = Now;
    return;
  }
  // Less than a second since the last paint: nothing is asked yet.
  if (Now < FShared.LastPaint + 1000) return;
  // Nothing painted for a second: every shown window of ours is asked to, so that a loop that still
  // runs paints and one that is stuck does not.
  bool Shown = false;
  ForEachToplevel([&](GtkWidget* W) {
    // Unmapped windows, dialogs and windows holding a menu are not asked to draw.
    if (!gtk_widget_get_mapped(W) || GTK_IS_DIALOG(W) || GTK_IS_MENU(gtk_bin_get_child(GTK_BIN(W)))) return;
    gtk_widget_queue_draw(W);
    Shown = true;
  });
  // With no window of ours shown nothing has to paint, so the time moves on and the watchdog does
  // not count it as a hang.
  if (!Shown) FShared.LastPaint = Now;
}

void TStage::StopSession() {
  // Run at every tick while stopping, so a dialog or menu that opens meanwhile is closed at the
  // next one.
  ForEachToplevel([](GtkWidget* W) {
    if (DialogMapped(W)) gtk_dialog_response(GTK_DIALOG(W), GTK_RESPONSE_CANCEL);
    if (GtkWidget* C = gtk_bin_get_child(GTK_BIN(W)); C && GTK_IS_MENU(C) && gtk_widget_get_mapped(W))
      gtk_menu_popdown(GTK_MENU(C));
  });
  if (Application) Application->Terminate();
}
