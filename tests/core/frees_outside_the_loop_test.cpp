// Operations that a program calls outside the loop (a form's set-up, a test, anything before the loop
// runs) and that fire events: a handler that frees the operation's object, its parent, a part of it, the
// host of its tree or the whole form leaves the operation to finish over objects still whole. Nothing of
// what the handler freed is destroyed while the operation runs; DestroyDeferred, called afterwards by the
// code that owns the stack, destroys all of it. The sanitizers watch every read in between, in both hosts
// of a 2D tree (a scene window, an object layer of a 3D scene), and in the 3D tree.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "controls2d/combo_boxes.h"
#include "controls2d/list_box.h"
#include "controls2d/popups.h"
#include "controls2d/string_lists.h"
#include "controls2d/tab_control.h"
#include "controls2d/tree_view.h"
#include "engine2d/animations.h"
#include "engine2d/bitmap.h"
#include "engine2d/effects.h"
#include "engine2d/registry.h"
#include "host/delivery.h"
#include "host/streams.h"
#include "scene3d/animation3d.h"
#include "scene3d/dynamics3d.h"
#include "scene3d/object_text3d.h"
#include "tests/handler_free_world.h"
#include "widgets3d/widgets3d.h"

namespace {

using TWorld = THandlerFreeWorld;

// Owned by what a row frees: its destruction shows that the free was carried out, not only begun.
class TGoneProbe : public TComponent {
  DECLARE_CLASS(TGoneProbe, TComponent)
 public:
  TGoneProbe(TComponent* AOwner, int* Gone) : TComponent(AOwner), FGone(Gone) {}
  ~TGoneProbe() override { ++*FGone; }

 private:
  int* FGone;
};

// What the handler of a row frees.
enum TVictim { Itself, ItsParent, APart, TheHost, TheForm };
const char* const VictimNames[] = {"itself", "its parent", "a part of it", "the host", "the form"};

struct TRow {
  const char* Name;
  std::function<TpxVisualObject*(TComponent*)> Make;
  // A part of the subject that the operation reads, for the row's APart.
  std::function<TComponent*(TWorld&)> Part;
  // Sets a handler on an event the operation fires; Act is what the handler does.
  std::function<void(TWorld&, std::function<void()> Act)> Arm;
  std::function<void(TWorld&)> Operation;
  // The operation's own result, where the subject survived.
  std::function<void(TWorld&)> Whole;
  std::vector<THostKind> Hosts = {InScene, InLayer};
};

TpxVisualObject* MakeList(TComponent* Owner) { return MakeListOfThree(Owner, Owner, 2); }

TpxVisualObject* MakeTextList(TComponent* Owner) {
  auto* L = Create<TpxStringListBox>(Owner);
  L->Items()->SetTextStr(u"a\r\nb\r\nc");
  return L;
}

TpxVisualObject* MakeTextCombo(TComponent* Owner) {
  auto* C = Create<TpxStringComboBox>(Owner);
  C->Items()->SetTextStr(u"a\r\nb\r\nc");
  C->SetItemIndex(2);
  return C;
}

TpxVisualObject* MakeTabs(TComponent* Owner) {
  auto* T = Create<TpxTabControl>(Owner);
  for (int I = 0; I < 3; ++I) {
    auto* Tab = Create<TpxTabItem>(Owner);
    Tab->SetText(u"tab");
    Tab->SetParent(T);
  }
  T->SetItemIndex(2);
  return T;
}

// A tree of two top items, the first holding two children, folded.
TpxVisualObject* MakeTree(TComponent* Owner) {
  auto* T = Create<TpxTreeView>(Owner);
  for (int I = 0; I < 2; ++I) {
    auto* Top = Create<TpxTreeViewItem>(Owner);
    Top->SetText(u"top");
    Top->SetParent(T);
    if (I > 0) continue;
    for (int J = 0; J < 2; ++J) {
      auto* Child = Create<TpxTreeViewItem>(Owner);
      Child->SetText(u"child");
      Child->SetParent(Top);
    }
    Top->SetIsExpanded(false);
  }
  return T;
}

TpxTreeViewItem* TreeItem(TWorld& W, int Top, int Child = -1) {
  TpxTreeViewItem* Item = As<TpxTreeView>(W.Subject)->GetItem(Top);
  return Child < 0 || !Item ? Item : Item->GetItem(Child);
}

// A rectangle that holds a rectangle, to be painted; the inner one fires the paint handler.
TpxVisualObject* MakeFramed(TComponent* Owner) {
  auto* Outer = Create<TpxRectangle>(Owner);
  auto* Inner = Create<TpxRectangle>(Owner);
  Inner->SetBounds(5, 5, 20, 20);
  Inner->SetParent(Outer);
  return Outer;
}

TpxVisualObject* MakeShadowed(TComponent* Owner) {
  TpxVisualObject* Outer = MakeFramed(Owner);
  auto* Shadow = Create<TpxShadowEffect>(Owner);
  Shadow->SetParent(Outer);
  return Outer;
}

TpxVisualObject* Inner(TWorld& W) { return W.Subject->GetChild(0)->AsVisualObject(); }

// Paints the subject into a bitmap of its own, as a program makes a picture of a control.
void PaintIntoABitmap(TWorld& W) {
  TpxBitmap* Image = Create<TpxBitmap>(60, 40);
  W.Subject->PaintTo(Image->GetCanvas(), TpxRect{0, 0, 60, 40}, nullptr);
  Free(Image);
}

void ArmInnerPaint(TWorld& W, std::function<void()> Act) {
  Inner(W)->OnPaint = [Act](TObject*, TpxCanvas*, const TpxRect&) { Act(); };
}

void ArmOnChange(TWorld& W, std::function<void()> Act) {
  auto Handler = [Act](TObject*) { Act(); };
  if (auto* L = As<TpxListBox>(W.Subject))
    L->OnChange = Handler;
  else if (auto* C = As<TpxComboBox>(W.Subject))
    C->OnChange = Handler;
  else if (auto* T = As<TpxTabControl>(W.Subject))
    T->OnChange = Handler;
  else if (auto* V = As<TpxTreeView>(W.Subject))
    V->OnChange = Handler;
}

const std::vector<TRow>& Rows() {
  static const std::vector<TRow> Table = {
      {"a list cleared with its last item selected", MakeList,
       [](TWorld& W) { return As<TpxListBox>(W.Subject)->Content(); }, ArmOnChange,
       [](TWorld& W) { As<TpxListBox>(W.Subject)->Clear(); },
       [](TWorld& W) {
         auto* L = As<TpxListBox>(W.Subject);
         EXPECT_EQ(L->GetCount(), 0);
         EXPECT_EQ(L->ItemIndex(), -1);
       }},
      {"a list's selected last item freed", MakeList,
       [](TWorld& W) { return As<TpxListBox>(W.Subject)->Content(); }, ArmOnChange,
       [](TWorld& W) { Free(As<TpxListBox>(W.Subject)->GetItem(2)); },
       [](TWorld& W) {
         auto* L = As<TpxListBox>(W.Subject);
         EXPECT_EQ(L->GetCount(), 2);
         EXPECT_EQ(L->ItemIndex(), 1);
       }},
      {"a list's ItemIndex set", MakeList, [](TWorld& W) { return As<TpxListBox>(W.Subject)->GetItem(2); },
       ArmOnChange, [](TWorld& W) { As<TpxListBox>(W.Subject)->SetItemIndex(0); },
       [](TWorld& W) { EXPECT_EQ(As<TpxListBox>(W.Subject)->ItemIndex(), 0); }},
      {"a line added to a text list's lines", MakeTextList,
       [](TWorld& W) { return As<TpxListBox>(W.Subject)->Content(); },
       [](TWorld& W, std::function<void()> Act) {
         // Styling the list made its items anew, which leaves the index where it was not.
         As<TpxListBox>(W.Subject)->SetItemIndex(2);
         ArmOnChange(W, Act);
       },
       [](TWorld& W) { As<TpxStringListBox>(W.Subject)->Items()->Add(u"d"); },
       [](TWorld& W) {
         auto* L = As<TpxListBox>(W.Subject);
         EXPECT_EQ(L->GetCount(), 4);
         EXPECT_EQ(L->ItemIndex(), -1);
       }},
      {"a text combo box's index set", MakeTextCombo,
       [](TWorld& W) { return As<TpxComboBox>(W.Subject)->ListBox(); }, ArmOnChange,
       [](TWorld& W) { As<TpxComboBox>(W.Subject)->SetItemIndex(0); },
       [](TWorld& W) { EXPECT_EQ(As<TpxComboBox>(W.Subject)->ItemIndex(), 0); }},
      {"a tab control's index set", MakeTabs,
       [](TWorld& W) { return As<TpxTabControl>(W.Subject)->GetTabItem(2); }, ArmOnChange,
       [](TWorld& W) { As<TpxTabControl>(W.Subject)->SetItemIndex(0); },
       [](TWorld& W) {
         auto* T = As<TpxTabControl>(W.Subject);
         EXPECT_EQ(T->ItemIndex(), 0);
         EXPECT_TRUE(T->GetTabItem(0)->IsSelected());
       }},
      {"a tree view's folded child selected", MakeTree, [](TWorld& W) { return TreeItem(W, 0); }, ArmOnChange,
       [](TWorld& W) { As<TpxTreeView>(W.Subject)->SetSelected(TreeItem(W, 0, 1)); },
       [](TWorld& W) {
         EXPECT_TRUE(TreeItem(W, 0)->IsExpanded());
         EXPECT_EQ(As<TpxTreeView>(W.Subject)->Selected(), TreeItem(W, 0, 1));
       }},
      {"a combo box painted into a bitmap", MakeTextCombo,
       [](TWorld& W) { return As<TpxComboBox>(W.Subject)->ListBox(); },
       [](TWorld& W, std::function<void()> Act) {
         // The box lends its selected item its face to paint it; the item's text fires the handler.
         As<TpxComboBox>(W.Subject)->SetItemIndex(2);
         TpxListBoxItem* Item = As<TpxComboBox>(W.Subject)->ListBox()->GetItem(2);
         ASSERT_GT(Item->GetChildrenCount(), 0);
         Item->GetChild(0)->AsVisualObject()->OnPaint = [Act](TObject*, TpxCanvas*, const TpxRect&) { Act(); };
       },
       PaintIntoABitmap, nullptr},
      {"a shape with a shadow painted into a bitmap", MakeShadowed,
       [](TWorld& W) { return W.Subject->GetChild(1); }, ArmInnerPaint, PaintIntoABitmap, nullptr},
      {"a rectangle filled with a visual brush painted into a bitmap",
       [](TComponent* Owner) {
         auto* R = Create<TpxRectangle>(Owner);
         TpxVisualObject* Shown = MakeFramed(Owner);
         Shown->SetBounds(0, 0, 30, 30);
         Shown->SetParent(R);
         Shown->SetVisible(false);
         R->Fill()->SetStyle(pnBrushVisual);
         R->Fill()->Visual()->SetVisualObject(Shown);
         return R;
       },
       [](TWorld& W) { return W.Subject->GetChild(0); },
       [](TWorld& W, std::function<void()> Act) {
         W.Subject->GetChild(0)->GetChild(0)->AsVisualObject()->OnPaint =
             [Act](TObject*, TpxCanvas*, const TpxRect&) { Act(); };
       },
       PaintIntoABitmap, nullptr},
      {"a 3D scene rendered with an object layer", MakeFramed, [](TWorld& W) { return Inner(W); }, ArmInnerPaint,
       [](TWorld& W) {
         RepaintObject(W.Subject);
         if (auto* S = As<TolScene>(W.Window.Get())) S->Render();
       },
       nullptr, {InLayer}},
      {"an animation started",
       [](TComponent* Owner) {
         TpxVisualObject* R = MakeFramed(Owner);
         auto* A = Create<TpxFloatAnimation>(Owner);
         A->SetPropertyName("Opacity");
         A->SetStartValue(1);
         A->SetStopValue(0.5f);
         A->SetDuration(0);
         A->SetParent(R);
         return R;
       },
       [](TWorld& W) { return W.Subject->GetChild(1); },
       [](TWorld& W, std::function<void()> Act) {
         As<TpxAnimation>(W.Subject->GetChild(1))->OnFinish = [Act](TObject*) { Act(); };
       },
       [](TWorld& W) { As<TpxAnimation>(W.Subject->GetChild(1))->Start(); },
       [](TWorld& W) { EXPECT_FLOAT_EQ(W.Subject->Opacity(), 0.5f); }},
      {"the owner of a list's items freed, the last one selected",
       // The items' owner is a component of the form's, not the list.
       [](TComponent* Owner) -> TpxVisualObject* { return MakeListOfThree(Owner, Create<TComponent>(Owner), 2); },
       [](TWorld& W) { return As<TpxListBox>(W.Subject)->Content(); }, ArmOnChange,
       [](TWorld& W) { Free(As<TpxListBox>(W.Subject)->GetItem(0)->Owner()); },
       [](TWorld& W) {
         auto* L = As<TpxListBox>(W.Subject);
         EXPECT_EQ(L->GetCount(), 0);
         EXPECT_EQ(L->ItemIndex(), -1);
       }},
  };
  return Table;
}

class FreesOutsideTheLoop : public HandlerFreeTest {};

TComponent* VictimOf(TWorld& W, const TRow& R, TVictim V) {
  switch (V) {
    case Itself: return W.Subject;
    case ItsParent: return W.Panel;
    case APart: return R.Part(W);
    case TheHost: return W.Host;
    case TheForm: return W.Form;
  }
  return nullptr;
}

TEST_F(FreesOutsideTheLoop, AnOperationFinishesOverWhatItsHandlersFreedWhichGoesWithDestroyDeferred) {
  for (const TRow& R : Rows()) {
    for (THostKind Kind : R.Hosts) {
      for (TVictim V : {Itself, ItsParent, APart, TheHost, TheForm}) {
        SCOPED_TRACE(std::string(R.Name) + (Kind == InScene ? " in a scene" : " in a layer") + ", the handler frees " +
                     VictimNames[V]);
        Build(Kind, R.Make);
        TComponent* Victim = VictimOf(W, R, V);
        ASSERT_NE(Victim, nullptr);
        int Gone = 0;
        Create<TGoneProbe>(Victim, &Gone);
        const TWeak<TComponent> VictimLink = Victim;
        const TWeak<TpxVisualObject> Subject = W.Subject;
        const TWeak<TForm> Form = W.Form;
        int Calls = 0;
        R.Arm(W, [&Calls, VictimLink] {
          if (Calls++ == 0) Free(VictimLink.Get());
        });
        R.Operation(W);
        EXPECT_GE(Calls, 1) << "the operation fires the event";
        EXPECT_EQ(VictimLink.Get(), nullptr);
        EXPECT_EQ(Gone, 0) << "destroyed while the operation ran";
        DestroyDeferred();
        EXPECT_EQ(Gone, 1) << "still waiting after DestroyDeferred";
        if (Subject && V != APart && R.Whole) R.Whole(W);
        Free(Form.Get());
        W.Form = nullptr;
        Settle();
      }
    }
  }
}


// ---------------------------------------------------------------------------------------------
// Trees read from a stream: a class whose Loaded fires an event, in both trees.

// What a loaded object's handler does, as the copy that fires it has no handler of its own.
std::function<void(TComponent* Loaded)> GLoadedAct;

class TLoadedRectangle : public TpxRectangle {
  DECLARE_CLASS(TLoadedRectangle, TpxRectangle)
 public:
  using TpxRectangle::TpxRectangle;
  void Loaded() override {
    TpxRectangle::Loaded();
    OnLoaded = [](TObject* Sender) {
      if (GLoadedAct) GLoadedAct(static_cast<TComponent*>(Sender));
    };
    OnLoaded(this);
  }
  TNotifyEvent OnLoaded;
};

class TLoadedDummy : public TolDummy {
  DECLARE_CLASS(TLoadedDummy, TolDummy)
 public:
  using TolDummy::TolDummy;
  void Loaded() override {
    TolDummy::Loaded();
    OnLoaded = [](TObject* Sender) {
      if (GLoadedAct) GLoadedAct(static_cast<TComponent*>(Sender));
    };
    OnLoaded(this);
  }
  TNotifyEvent OnLoaded;
};

template <class N>
struct TStreamTree;

template <>
struct TStreamTree<TpxObject> {
  using Plain = TpxRectangle;
  using Loading = TLoadedRectangle;
  static TpxObject* Clone(TpxObject* Source, TComponent* Owner) { return CloneObject(Source, Owner); }
  static TpxObject* Load(TpxObject* Source, TComponent* Owner) {
    TMemoryStream Text;
    SaveObjectToText(Source, Text);
    Text.SetPosition(0);
    return LoadObjectFromText(Owner, Text);
  }
};

template <>
struct TStreamTree<TolObject> {
  using Plain = TolDummy;
  using Loading = TLoadedDummy;
  static TolObject* Clone(TolObject* Source, TComponent* Owner) { return CloneObject3D(Source, Owner); }
  static TolObject* Load(TolObject* Source, TComponent* Owner) {
    TMemoryStream Text;
    SaveObjectToText3D(Source, Text);
    Text.SetPosition(0);
    return LoadObjectFromText3D(Owner, Text);
  }
};

template <class N>
class TreeReadFreesOutsideTheLoop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartModule(ResourcesModule);
    StartModule(Controls2DModule);
    StartModule(PnLayer3DModule);
    RegisterClasses<TLoadedRectangle, TLoadedDummy>();
  }
  static void TearDownTestSuite() {
    UnRegisterClasses<TLoadedRectangle, TLoadedDummy>();
    StopModules();
  }
};
using TBothTrees = ::testing::Types<TpxObject, TolObject>;
TYPED_TEST_SUITE(TreeReadFreesOutsideTheLoop, TBothTrees);

// The source: a root holding M, which holds a loading object L (with a plain child) and a plain sibling.
// The copy's L fires its event once the copy is read; its handler frees one object of the copy. A copy
// whose root went is not made: the clone says so, the load gives nil.
TYPED_TEST(TreeReadFreesOutsideTheLoop, AHandlerOfALoadedObjectMayFreeAnyPartOfTheCopy) {
  using T = TStreamTree<TypeParam>;
  enum TWhat { TheLoaded, ItsParent, TheCopysRoot, ASibling, AChild };
  const struct {
    const char* Name;
    TWhat What;
  } Victims[] = {{"the loaded object", TheLoaded},
                 {"its parent", ItsParent},
                 {"the copy's root", TheCopysRoot},
                 {"its sibling", ASibling},
                 {"its child", AChild}};
  for (bool ByText : {false, true}) {
    for (const auto& V : Victims) {
      SCOPED_TRACE(std::string(ByText ? "loaded from text, " : "cloned, ") + "the handler frees " + V.Name);
      auto* Source = Create<typename T::Plain>(nullptr);
      auto* M = Create<typename T::Plain>(Source);
      M->SetParent(Source);
      auto* L = Create<typename T::Loading>(Source);
      L->SetParent(M);
      Create<typename T::Plain>(Source)->SetParent(L);
      Create<typename T::Plain>(Source)->SetParent(M);
      TComponent* Owner = Create<TComponent>(nullptr);
      int Calls = 0;
      TWeak<TComponent> Victim;
      int Gone = 0;
      GLoadedAct = [&](TComponent* Loaded) {
        if (Calls++ > 0) return;
        auto* Node = static_cast<TypeParam*>(Loaded);
        TypeParam* Parent = Node->Parent();
        TComponent* Target = nullptr;
        switch (V.What) {
          case TheLoaded: Target = Node; break;
          case ItsParent: Target = Parent; break;
          case TheCopysRoot: Target = Parent ? Parent->Parent() : nullptr; break;
          case ASibling: Target = Parent ? Parent->GetChild(1) : nullptr; break;
          case AChild: Target = Node->GetChild(0); break;
        }
        ASSERT_NE(Target, nullptr);
        Create<TGoneProbe>(Target, &Gone);
        Victim = Target;
        Free(Target);
      };
      TypeParam* Copy = nullptr;
      bool Refused = false;
      try {
        Copy = ByText ? T::Load(Source, Owner) : T::Clone(Source, Owner);
      } catch (const Exception&) {
        Refused = true;
      }
      GLoadedAct = nullptr;
      EXPECT_EQ(Calls, 1);
      EXPECT_EQ(Victim.Get(), nullptr);
      EXPECT_EQ(Gone, 0) << "destroyed while the copy was read";
      const bool RootGone = V.What == TheCopysRoot;
      EXPECT_EQ(Refused, RootGone && !ByText);
      EXPECT_EQ(Copy == nullptr, RootGone);
      DestroyDeferred();
      EXPECT_EQ(Gone, 1);
      if (Copy) {
        // What was not freed stands as it was copied.
        ASSERT_EQ(Copy->GetChildrenCount(), V.What == ItsParent ? 0 : 1);
        if (V.What != ItsParent) {
          EXPECT_EQ(Copy->GetChild(0)->GetChildrenCount(), V.What == AChild ? 2 : 1);
        }
      }
      Free(Owner);
      Free(Source);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The 3D tree: a radio group checked from plain code, and real-time frames run from plain code.

class Frees3DOutsideTheLoop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartModule(ResourcesModule);
    StartModule(Widgets3DModule);
  }
  static void TearDownTestSuite() { StopModules(); }
};

// A holder of two buttons of one group, the first checked, in a scene; the first one's OnChange, fired as
// checking the second unchecks it, frees one of them, the holder or the scene.
TEST_F(Frees3DOutsideTheLoop, ARadioButtonCheckedFromPlainCodeFinishesOverWhatTheGroupsHandlerFreed) {
  enum TWhat { TheOther, TheChecked, TheHolder, TheScene };
  const struct {
    const char* Name;
    TWhat What;
  } Victims[] = {{"the button being checked", TheChecked},
                 {"the button it unchecks", TheOther},
                 {"the group's holder", TheHolder},
                 {"the scene", TheScene}};
  for (const auto& V : Victims) {
    SCOPED_TRACE(std::string("the handler frees ") + V.Name);
    auto* Scene = Create<TolScene>(nullptr);
    auto* Holder = Create<TolDummy>(Scene);
    Scene->AddObject(Holder);
    TolRadioButton* R[2];
    for (auto*& B : R) {
      B = Create<TolRadioButton>(Scene);
      B->SetGroupName("g");
      B->SetParent(Holder);
    }
    R[0]->SetIsChecked(true);
    TComponent* Targets[] = {R[0], R[1], Holder, Scene};
    TComponent* Target = Targets[V.What];
    int Gone = 0;
    Create<TGoneProbe>(Target, &Gone);
    const TWeak<TComponent> Victim = Target;
    const TWeak<TolScene> SceneLink = Scene;
    const TWeak<TolRadioButton> Checked = R[1];
    int Calls = 0;
    R[0]->OnChange = [&](TObject*) {
      if (Calls++ == 0) Free(Victim.Get());
    };
    R[1]->SetIsChecked(true);
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(Victim.Get(), nullptr);
    EXPECT_EQ(Gone, 0);
    DestroyDeferred();
    EXPECT_EQ(Gone, 1);
    if (Checked) {
      EXPECT_TRUE(Checked->IsChecked());
    }
    Free(SceneLink.Get());
  }
}

// A scene whose root group holds a ticking object, its sibling and a particle emitter; a frame run from
// plain code (as a program's own loop would) reaches a handler that frees the object, its group, a
// sibling or the scene.
TEST_F(Frees3DOutsideTheLoop, ARealTimeFrameFromPlainCodeFinishesOverWhatATickHandlerFreed) {
  enum TWhat { Itself, TheGroup, ASibling, TheScene };
  const char* const WhatNames[] = {"itself", "its group", "a sibling", "the scene"};
  for (const bool ByEmitter : {false, true}) {
    for (TWhat What : {Itself, TheGroup, ASibling, TheScene}) {
      SCOPED_TRACE(std::string(ByEmitter ? "a new particle's handler frees " : "a tick handler frees ") +
                   WhatNames[What]);
      auto* Loop = dynamic_cast<THeadlessEventLoop*>(GetEventLoopBackend());
      ASSERT_NE(Loop, nullptr);
      auto* Scene = Create<TolScene>(nullptr);
      // Its frames come from RealTimeFrame alone, not from the animation timer.
      Scene->SetRealTime(true);
      auto* Group = Create<TolDummy>(Scene);
      Scene->AddObject(Group);
      auto* Sibling = Create<TolDummy>(Scene);
      Sibling->SetParent(Group);
      auto* Ticker = Create<TolDummy>(Scene);
      Ticker->SetParent(Group);
      auto* Emitter = Create<TolParticleEmitter>(Scene);
      Emitter->SetParticlePerSecond(1000);
      Emitter->SetParent(Group);
      TolObject* Subject = ByEmitter ? static_cast<TolObject*>(Emitter) : Ticker;
      TComponent* Targets[] = {Subject, Group, Sibling, Scene};
      int Gone = 0;
      Create<TGoneProbe>(Targets[What], &Gone);
      const TWeak<TComponent> Victim = Targets[What];
      const TWeak<TolScene> SceneLink = Scene;
      int Calls = 0;
      auto Act = [&] {
        if (Calls++ == 0) Free(Victim.Get());
      };
      if (ByEmitter)
        Emitter->OnCreateParticle = [Act](TObject*, TolParticle*) { Act(); };
      else
        Ticker->OnTick = [Act](TObject*, float, float) { Act(); };
      // The first frame starts the clock; the clock moves until a frame fires the handler. Moving it is a
      // turn of the loop, which would take what the handler freed.
      Scene->RealTimeFrame();
      for (int I = 0; I < 3 && Calls == 0; ++I) {
        Loop->Advance(20);
        if (TolScene* S = SceneLink.Get()) S->RealTimeFrame();
      }
      EXPECT_GE(Calls, 1);
      EXPECT_EQ(Victim.Get(), nullptr);
      EXPECT_EQ(Gone, 0);
      DestroyDeferred();
      EXPECT_EQ(Gone, 1);
      Free(SceneLink.Get());
    }
  }
}

// ---------------------------------------------------------------------------------------------
// A removal from plain code: the host lets go of the focused object it takes out, whose focus trigger
// runs an animation that ends at once; the animation's end frees the object, its former parent or the
// host. Both trees.

template <class N>
struct TRemovalTree;

template <>
struct TRemovalTree<TpxObject> {
  using Visual = TpxVisualObject;
  using Animation = TpxFloatAnimation;
  using Host = TpxScene;
  static Host* MakeHost(TForm* Form) {
    auto* S = Create<TpxScene>(Form);
    S->SetParent(Form);
    S->SetAlign(alClient);
    return S;
  }
  static Visual* MakeVisual(TComponent* Owner) { return Create<TpxVisualObject>(Owner); }
  static bool Focused(Visual* V) { return V->IsFocused(); }
};

template <>
struct TRemovalTree<TolObject> {
  using Visual = TolVisualObject;
  using Animation = TolFloatAnimation;
  using Host = TolScene;
  static Host* MakeHost(TForm* Form) {
    auto* S = Create<TolScene>(Form);
    S->SetParent(Form);
    S->SetAlign(alClient);
    return S;
  }
  static Visual* MakeVisual(TComponent* Owner) { return Create<TolDummy>(Owner); }
  static bool Focused(Visual* V) { return V->IsFocused(); }
};

template <class N>
class RemovalFreesOutsideTheLoop : public HandlerFreeTest {};
TYPED_TEST_SUITE(RemovalFreesOutsideTheLoop, TBothTrees);

TYPED_TEST(RemovalFreesOutsideTheLoop, AFocusedObjectTakenOutFinishesOverWhatItsFocusTriggerFreed) {
  using T = TRemovalTree<TypeParam>;
  enum TWhat { Itself, ItsParent, TheHost, TheForm };
  const char* const WhatNames[] = {"itself", "its former parent", "the host", "the form"};
  for (TWhat What : {Itself, ItsParent, TheHost, TheForm}) {
    SCOPED_TRACE(std::string("the focus trigger's end frees ") + WhatNames[What]);
    TForm* Form = TCustomForm::CreateNew<TForm>(nullptr);
    Form->SetBounds(100, 100, 300, 200);
    auto* Host = T::MakeHost(Form);
    auto* Parent = T::MakeVisual(Form);
    Host->AddObject(Parent);
    auto* Subject = T::MakeVisual(Form);
    Subject->SetCanFocused(true);
    Subject->SetParent(Parent);
    auto* A = Create<typename T::Animation>(Form);
    A->SetPropertyName("Opacity");
    A->SetStartValue(1);
    A->SetStopValue(0.5f);
    A->SetDuration(0);
    A->SetTrigger("IsFocused=false");
    A->SetParent(Subject);
    Form->Show();
    this->Settle();
    Subject->SetFocus();
    ASSERT_TRUE(T::Focused(Subject));
    TComponent* Targets[] = {Subject, Parent, Host, Form};
    int Gone = 0;
    Create<TGoneProbe>(Targets[What], &Gone);
    const TWeak<TComponent> Victim = Targets[What];
    const TWeak<TForm> FormLink = Form;
    int Calls = 0;
    A->OnFinish = [&](TObject*) {
      if (Calls++ == 0) Free(Victim.Get());
    };
    Parent->RemoveObject(Subject);
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(Victim.Get(), nullptr);
    EXPECT_EQ(Gone, 0) << "destroyed while the removal ran";
    DestroyDeferred();
    EXPECT_EQ(Gone, 1);
    if (FormLink && What != Itself) {
      EXPECT_FALSE(T::Focused(Subject));
      EXPECT_EQ(Subject->Parent(), nullptr);
      Free(Subject);
    }
    Free(FormLink.Get());
    this->Settle();
  }
}

}  // namespace
