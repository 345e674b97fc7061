// The growth benchmark (bench/growth.h) over every collection of both libraries that a user fills: 2D
// and 3D children, the roots of a 2D scene, a 3D scene and an object layer, list boxes, combo boxes, the
// text lists, memo lines, a popup box's lines, the tree view, tab pages, menu items, the object list, the
// 3D bitmap list, a style's resources, the animations of both libraries and the designer's selection.
// The 2D controls stand alone in a scene that merges its repaint requests as a window does; the windows
// are display-free.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/growth.h"
#include "controls2d/combo_boxes.h"
#include "controls2d/controls2d_module.h"
#include "controls2d/expanders.h"
#include "controls2d/image_lists.h"
#include "controls2d/list_box.h"
#include "controls2d/memo.h"
#include "controls2d/string_lists.h"
#include "controls2d/tab_control.h"
#include "controls2d/tree_view.h"
#include "engine2d/animation.h"
#include "engine2d/animations.h"
#include "engine2d/object_list.h"
#include "engine2d/registry.h"
#include "engine2d/scene.h"
#include "engine2d/shapes.h"
#include "host/delivery.h"
#include "host/forms.h"
#include "host/headless/headless_loop.h"
#include "host/menus.h"
#include "host/streams.h"
#include "render3d/object_layer.h"
#include "resources/resources.h"
#include "scene3d/animation3d.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/object_text3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/scene3d.h"
#include "scene3d/scene3d_module.h"
#include "bench/bounded_scene.h"
#include "tests/engine2d/fake_scene.h"
#include "tests/scene3d/fake_scene3d.h"

namespace {

THeadlessEventLoop* Loop = nullptr;

void Settle() {
  while (Loop->PostedCount() > 0) Loop->ProcessMessages();
  DestroyDeferred();
}

std::u16string LineText(int I) { return u"Line " + std::u16string(1, char16_t(u'0' + I % 10)); }

// One 2D object of class T in a scene of its own, 200 x 300.
template <class T>
struct TInScene {
  TBoundedScene Scene;
  T* Obj = Create<T>(nullptr);
  TInScene() {
    Scene.AddObject(Obj);
    Obj->SetBounds(0, 0, 200, 300);
  }
  ~TInScene() { Free(Obj); }
  // The holder written as component text and read back.
  void SaveLoad() {
    TMemoryStream S;
    SaveObjectToText(Obj, S);
    S.SetPosition(0);
    Free(LoadObjectFromText(nullptr, S));
  }
};

// --- Object trees: children of one parent, found by their place.

template <class TParent, class TChild, void (*Save)(TParent*)>
struct TChildren {
  TParent* Parent = Create<TParent>(nullptr);
  ~TChildren() { Free(Parent); }
  void Add(int) { Create<TChild>(nullptr)->SetParent(Parent); }
  void InsertFront(int) {
    auto* C = Create<TChild>(nullptr);
    C->SetParent(Parent);
    C->SendToBack();
  }
  int Count() { return Parent->GetChildrenCount(); }
  void FreeFirst() { Free(Parent->GetChild(0)); }
  void FreeLast() { Free(Parent->GetChild(Parent->GetChildrenCount() - 1)); }
  void Clear() { Parent->DeleteChildren(); }
  void SaveLoad() { Save(Parent); }
};

void SaveLoad2D(TpxRectangle* O) {
  TMemoryStream S;
  SaveObjectToText(O, S);
  S.SetPosition(0);
  Free(LoadObjectFromText(nullptr, S));
}
void SaveLoad3D(TolDummy* O) {
  TMemoryStream S;
  SaveObjectToText3D(O, S);
  S.SetPosition(0);
  Free(LoadObjectFromText3D(nullptr, S));
}
using TChildren2D = TChildren<TpxRectangle, TpxRectangle, SaveLoad2D>;
using TChildren3D = TChildren<TolDummy, TolDummy, SaveLoad3D>;

// --- Roots of a host: a 2D scene window, a 3D scene window, an object layer.

template <class THost, class TRoot>
struct TRoots {
  TForm* Form = TCustomForm::CreateNew<TForm>(nullptr);
  THost* Host = Create<THost>(Form);
  TRoots() {
    Form->SetBounds(0, 0, 400, 300);
    Host->SetParent(Form);
  }
  ~TRoots() { Free(Form); }
  void Add(int) { Host->AddObject(Create<TRoot>(nullptr)); }
  void FreeFirst() { Free(RootAt(0)); }
  void FreeLast() { Free(RootAt(Count() - 1)); }
  int Count() {
    if constexpr (requires { Host->GetRootCount(); })
      return Host->GetRootCount();
    else
      return Host->RootCount();
  }
  TObject* RootAt(int I) {
    if constexpr (requires { Host->GetRootObject(I); })
      return Host->GetRootObject(I);
    else
      return Host->Root(I);
  }
  void Clear() {
    if constexpr (requires { Host->DeleteRoots(); })
      Host->DeleteRoots();
    else
      Host->DeleteChildren();
  }
};
using TSceneRoots2D = TRoots<TpxScene, TpxRectangle>;
using TSceneRoots3D = TRoots<TolScene, TolDummy>;

// The 2D roots of an object layer in 3D space.
struct TLayerRoots {
  TolObjectLayer* Layer = Create<TolObjectLayer>(nullptr);
  ~TLayerRoots() { Free(Layer); }
  void Add(int) { Layer->AddObject(Create<TpxRectangle>(nullptr)); }
  int Count() { return Layer->RootCount(); }
  void FreeFirst() { Free(Layer->Root(0)); }
  void FreeLast() { Free(Layer->Root(Layer->RootCount() - 1)); }
};

// --- List boxes and their kin, items made and found as a user does.

template <class L, class I>
struct TListItems : TInScene<L> {
  using TInScene<L>::Obj;
  void Add(int) { Create<I>(nullptr)->SetParent(Obj); }
  void InsertFront(int) {
    auto* It = Create<I>(nullptr);
    It->SetParent(Obj);
    It->SendToBack();
  }
  void Fill(int N) {
    Obj->BeginUpdate();
    for (int K = 0; K < N; ++K) Add(K);
    Obj->EndUpdate();
  }
  int Count() { return Obj->GetCount(); }
  void FreeFirst() { Free(Obj->GetItem(0)); }
  void FreeLast() { Free(Obj->GetItem(Obj->GetCount() - 1)); }
  void Clear() { Obj->Clear(); }
  void Select(int K) { Obj->SetItemIndex(K); }
  void Read() { benchmark::DoNotOptimize(Obj->GetItem(Obj->GetCount() - 1)->Position()->Y()); }
};
using TListBoxItems = TListItems<TpxListBox, TpxListBoxItem>;
using TImageListItems = TListItems<TpxImageListBox, TpxImageListBoxItem>;

// A combo box's items live in its list.
struct TComboItems : TInScene<TpxComboBox> {
  TpxListBox* List() { return Obj->ListBox(); }
  void Add(int) { Create<TpxListBoxItem>(nullptr)->SetParent(Obj); }
  void Fill(int N) {
    List()->BeginUpdate();
    for (int K = 0; K < N; ++K) Add(K);
    List()->EndUpdate();
  }
  int Count() { return List()->GetCount(); }
  void FreeFirst() { Free(List()->GetItem(0)); }
  void FreeLast() { Free(List()->GetItem(Count() - 1)); }
  void Clear() { Obj->Clear(); }
  void Select(int K) { Obj->SetItemIndex(K); }
  void Read() { benchmark::DoNotOptimize(List()->GetItem(Count() - 1)->Position()->Y()); }
};

// A control's text lines (a string list box, a string combo box, a memo).
template <class T>
struct TLines : TInScene<T> {
  using TInScene<T>::Obj;
  TpxWideStrings* Lines() {
    if constexpr (requires { Obj->Items(); })
      return Obj->Items();
    else
      return Obj->Lines();
  }
  void Add(int K) { Lines()->Add(LineText(K)); }
  void InsertFront(int K) { Lines()->Insert(0, LineText(K)); }
  void Fill(int N) {
    Lines()->BeginUpdate();
    for (int K = 0; K < N; ++K) Add(K);
    Lines()->EndUpdate();
  }
  int Count() { return Lines()->Count(); }
  void FreeFirst() { Lines()->Delete(0); }
  void FreeLast() { Lines()->Delete(Count() - 1); }
  void Clear() { Lines()->Clear(); }
  void Select(int K) {
    if constexpr (requires { Obj->SetItemIndex(K); })
      Obj->SetItemIndex(K);
    else
      Obj->SetCaretPos(TpxTextPos{K, 0});
  }
};
using TStringListLines = TLines<TpxStringListBox>;
using TStringComboLines = TLines<TpxStringComboBox>;
using TMemoLines = TLines<TpxMemo>;

// A text list on its own.
struct TTextList {
  TpxWideStringList List;
  void Add(int K) { List.Add(LineText(K)); }
  void InsertFront(int K) { List.Insert(0, LineText(K)); }
  int Count() { return List.Count(); }
  void FreeFirst() { List.Delete(0); }
  void FreeLast() { List.Delete(Count() - 1); }
  void Clear() { List.Clear(); }
  void SaveLoad() {
    TMemoryStream S;
    List.SaveToStream(S);
    S.SetPosition(0);
    TpxWideStringList Back;
    Back.LoadFromStream(S);
  }
};

// A popup box's lines, shown in its menu when it pops up.
using TPopupBoxLines = TLines<TpxPopupBox>;

// A tree view's top-level nodes; it selects an item rather than an index.
struct TTreeItems : TListItems<TpxTreeView, TpxTreeViewItem> {
  void Select(int K) { Obj->SetSelected(Obj->GetItem(K)); }
};

struct TTabPages : TInScene<TpxTabControl> {
  int Tabs = 0;
  void Add(int) {
    Create<TpxTabItem>(nullptr)->SetParent(Obj);
    ++Tabs;
  }
  int Count() { return Tabs; }
  void Take(int K) {
    if (TpxTabItem* T = Obj->GetTabItem(K)) {
      Free(T);
      --Tabs;
    }
  }
  void FreeFirst() { Take(0); }
  // The last tab among the children, found from the end: the control numbers its tabs at its next layout.
  void FreeLast() {
    for (int I = Obj->GetChildrenCount() - 1; I >= 0; --I)
      if (auto* T = As<TpxTabItem>(Obj->GetChild(I))) {
        Free(T);
        --Tabs;
        return;
      }
  }
  void Select(int K) { Obj->SetItemIndex(K); }
};

struct TMenuItems {
  TPopupMenu* Menu = Create<TPopupMenu>(nullptr);
  ~TMenuItems() { Free(Menu); }
  TMenuItem* Make(int K) {
    auto* It = Create<TMenuItem>(Menu);
    It->SetCaption("Item " + std::to_string(K % 10));
    return It;
  }
  void Add(int K) { Menu->Items()->Add(Make(K)); }
  void InsertFront(int K) { Menu->Items()->Insert(0, Make(K)); }
  int Count() { return Menu->Items()->Count(); }
  void FreeFirst() { Free(Menu->Items()->Items(0)); }
  void FreeLast() { Free(Menu->Items()->Items(Count() - 1)); }
  void Clear() { Menu->Items()->Clear(); }
};

struct TObjectListItems {
  TpxObjectList List;
  TObject Item;
  void Add(int) { List.Add(&Item); }
  void InsertFront(int) { List.Insert(0, &Item); }
  int Count() { return List.Count; }
  void FreeFirst() { List.Delete(0); }
  void FreeLast() { List.Delete(List.Count - 1); }
  void Clear() { List.Clear(); }
};

struct TBitmapListItems {
  TolBitmapList* List = Create<TolBitmapList>(nullptr);
  ~TBitmapListItems() { Free(List); }
  void Add(int) { List->Bitmaps()->Add(); }
  int Count() { return List->Bitmaps()->Count(); }
  void FreeFirst() { List->Bitmaps()->Delete(0); }
  void FreeLast() { List->Bitmaps()->Delete(Count() - 1); }
  void Clear() { List->Bitmaps()->Clear(); }
};

// A style's templates, each named, and a control's look found among them by its name.
struct TStyleResources {
  TpxObject* Style = Create<TpxObject>(nullptr);
  ~TStyleResources() { Free(Style); }
  static std::string NameOf(int K) { return "style" + std::to_string(K); }
  void Add(int K) {
    auto* R = Create<TpxRectangle>(nullptr);
    R->SetResourceName(NameOf(K));
    R->SetParent(Style);
  }
  int Count() { return Style->GetChildrenCount(); }
  void Select(int K) { benchmark::DoNotOptimize(Style->FindResource(NameOf(K))); }
  void SaveLoad() {
    TMemoryStream S;
    SaveObjectToText(Style, S);
    S.SetPosition(0);
    Free(LoadObjectFromText(nullptr, S));
  }
};

// Running animations of one object (Target), each started as it comes, of either library.
template <class Animation, class Object>
struct TRunningAnimations {
  Object* Target;
  const char* Property;
  void Add(int) {
    auto* A = Create<Animation>(nullptr);
    A->SetParent(Target);
    A->SetPropertyName(Property);
    A->SetStartValue(0);
    A->SetStopValue(1);
    A->SetDuration(100);
    A->Start();
  }
  int Count() { return Target->GetChildrenCount(); }
  void FreeFirst() { Free(Target->GetChild(0)); }
  void FreeLast() { Free(Target->GetChild(Target->GetChildrenCount() - 1)); }
  void Clear() { Target->DeleteChildren(); }
};

struct TAnimations : TInScene<TpxRectangle>, TRunningAnimations<TpxFloatAnimation, TpxRectangle> {
  TAnimations() : TRunningAnimations{Obj, "Opacity"} {}
  void Tick() {
    if (TAniThread* T = AniThread()) T->TimerTick(T);
  }
};

struct TAnimations3D : TRunningAnimations<TolFloatAnimation, TolDummy> {
  TFakeScene3D Scene;
  TAnimations3D() : TRunningAnimations{nullptr, "Position.Y"} { Target = Scene.Add(Create<TolDummy>(nullptr)); }
  void Tick() {
    if (TolAniThread* T = AnimationTimer3D()) T->TimerTick(T);
  }
};

// The designer's selection moved across the objects of a designed scene.
struct TDesignSelection {
  TForm* Form = TCustomForm::CreateNew<TForm>(nullptr);
  TpxScene* Scene = Create<TpxScene>(Form);
  TpxVisualObject* Root = Create<TpxVisualObject>(Form);
  TDesignSelection() {
    Form->SetBounds(0, 0, 400, 300);
    Scene->SetParent(Form);
    Scene->SetAlign(alClient);
    Scene->SetDesignTime(true);
    Scene->AddObject(Root);
    Root->SetBounds(0, 0, 400, 300);
  }
  ~TDesignSelection() { Free(Form); }
  void Add(int K) {
    auto* R = Create<TpxRectangle>(nullptr);
    R->SetBounds(static_cast<float>(K % 40 * 10), static_cast<float>(K / 40 % 30 * 10), 8, 8);
    R->SetParent(Root);
  }
  int Count() { return Root->GetChildrenCount(); }
  void Select(int K) { Scene->SelectObject(Root->GetChild(K)); }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  THeadlessEventLoop L;
  TEventLoopScope Scope(&L);
  Loop = &L;
  GrowthSettle = Settle;
  GrowthStepEnd = DestroyDeferred;
  StartModule(ResourcesModule);
  StartModule(Controls2DModule);
  StartModule(Scene3DModule);
  StartModule(PnLayer3DModule);

  RegisterGrowth<TChildren2D>("Children2D");
  RegisterGrowth<TChildren3D>("Children3D");
  RegisterGrowth<TSceneRoots2D>("SceneRoots2D");
  RegisterGrowth<TSceneRoots3D>("SceneRoots3D");
  RegisterGrowth<TLayerRoots>("LayerRoots");
  RegisterGrowth<TListBoxItems>("ListBox");
  RegisterGrowth<TImageListItems>("ImageListBox");
  RegisterGrowth<TComboItems>("ComboBox");
  RegisterGrowth<TStringListLines>("StringListBox");
  RegisterGrowth<TStringComboLines>("StringComboBox");
  RegisterGrowth<TTextList>("TextList");
  RegisterGrowth<TMemoLines>("MemoLines");
  RegisterGrowth<TPopupBoxLines>("PopupBox");
  RegisterGrowth<TTreeItems>("TreeView");
  RegisterGrowth<TTabPages>("TabControl");
  RegisterGrowth<TMenuItems>("MenuItems");
  RegisterGrowth<TObjectListItems>("ObjectList");
  RegisterGrowth<TBitmapListItems>("BitmapList3D");
  RegisterGrowth<TStyleResources>("StyleResources");
  RegisterGrowth<TAnimations>("Animations");
  RegisterGrowth<TAnimations3D>("Animations3D");
  RegisterGrowth<TDesignSelection>("DesignSelection");

  TGrowthReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  StopModules();
  return 0;
}
