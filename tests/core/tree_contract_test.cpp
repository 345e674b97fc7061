// The contract both object trees keep (core/tree_node.h, core/tree_lists.h), stated once and run on the
// 2D tree (TpxObject in a scene window) and the 3D tree (TolObject in a 3D scene): parents and children,
// cycles refused, a node standing in one place (a parent's list or one host's roots), every route of a
// move leaving the node where it stood when the move is refused, every route out of a host (a move to
// another host, a removal by the parent, an ancestor or the host) taking the old host's focus and capture
// along, the teardown, a node whose free has begun taking no place, and the index of named style objects.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <utility>

#include "engine2d/object.h"
#include "engine2d/scene.h"
#include "engine2d/visual_object.h"
#include "host/delivery.h"
#include "host/modules.h"
#include "host/scoped.h"
#include "host/streaming.h"
#include "host/streams.h"
#include "scene3d/object3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/scene3d.h"

namespace {

template <class N>
struct TTree;

template <>
struct TTree<TpxObject> {
  using Host = TpxScene;
  using SceneIntf = IpnScene;
  static TpxObject* Make(TComponent* Owner = nullptr) { return Create<TpxObject>(Owner); }
  static Host* MakeHost(TComponent* Owner = nullptr) { return Create<TpxScene>(Owner); }
  static int RootCount(Host* H) { return H->RootCount(); }
  static TpxObject* Root(Host* H, int I) { return H->Root(I); }
  static TpxObject* FindStyle(const char* Name) { return FindStyleResource(Name); }
  using Visual = TpxVisualObject;
  static Visual* MakeVisual(TComponent* Owner) { return Create<TpxVisualObject>(Owner); }
  static Visual* Focused(Host* H) { return H->GetFocused(); }
  static Visual* Captured(Host* H) { return H->GetCaptured(); }
};

template <>
struct TTree<TolObject> {
  using Host = TolScene;
  using SceneIntf = IolScene;
  static TolObject* Make(TComponent* Owner = nullptr) { return Create<TolObject>(Owner); }
  static Host* MakeHost(TComponent* Owner = nullptr) { return Create<TolScene>(Owner); }
  static int RootCount(Host* H) { return H->GetRootCount(); }
  static TolObject* Root(Host* H, int I) { return H->GetRootObject(I); }
  static TolObject* FindStyle(const char* Name) { return FindStyleResource3D(Name); }
  using Visual = TolVisualObject;
  static Visual* MakeVisual(TComponent* Owner) { return Create<TolDummy>(Owner); }
  static Visual* Focused(Host* H) { return H->Focused(); }
  static Visual* Captured(Host* H) { return H->Captured(); }
};

// Nodes named by one letter, all weak, and two hosts, all owned by a form and named there as here.
// Before each row: a holds b and c, b holds d; e is free; the host H holds the roots r and s, the host G
// none.
template <class N>
struct TForest {
  using T = TTree<N>;
  using THost = typename T::Host;
  std::map<char, TWeak<N>> K;
  TComponent* Form = Create<TComponent>(nullptr);
  THost* H = Named(T::MakeHost(Form), "H");
  THost* G = Named(T::MakeHost(Form), "G");

  TForest() {
    for (char C : std::string("abcders")) K[C] = Named(T::Make(Form), std::string(1, C));
    K['a']->AddObject(K['b']);
    K['a']->AddObject(K['c']);
    K['b']->AddObject(K['d']);
    H->AddObject(K['r']);
    H->AddObject(K['s']);
  }
  ~TForest() {
    // The hosts first, as a form may free its scene before the objects it owns.
    Free(H);
    Free(G);
    for (auto& [Name, Link] : K)
      if (Link && !Link->Parent()) Free(Link);
    Free(Form);
  }
  template <class C>
  static C* Named(C* Component, const std::string& Name) {
    Component->SetName(Name);
    return Component;
  }
  N* operator[](char C) { return K[C]; }
  // Each node's children by name, the nodes in the order of their names, then each host's roots:
  // "a(bc) b(d) | H(rs) G()". Every child is checked to name its parent and its place, every root its
  // place in its host.
  std::string Shape() {
    std::string S;
    for (auto& [Name, Link] : K) {
      if (!Link || !Link->HasChildren()) continue;
      S += std::string(1, Name) + "(";
      for (N* C : Link->Children()) {
        S += NameOf(C);
        if (C->Parent() != Link.Get() || Link->GetChild(C->Place()) != C) S += '!';
      }
      S += ") ";
    }
    S += "|";
    for (auto [HostName, Host] : {std::pair{'H', H}, {'G', G}}) {
      S += std::string(" ") + HostName + "(";
      for (int I = 0; I < T::RootCount(Host); ++I) {
        N* R = T::Root(Host, I);
        if (NameOf(R) == "?") continue;  // the host's own (a 3D scene's design camera and grid)
        S += NameOf(R);
        if (R->Place() != I || R->Parent()) S += '!';
      }
      S += ")";
    }
    return S;
  }
  std::string NameOf(N* O) {
    for (auto& [Name, Link] : K)
      if (Link.Get() == O) return std::string(1, Name);
    return "?";
  }
  // The host each node's scene names: "a- bH ...", '-' for none, '?' for one that is neither host (a
  // host that went). The scene is compared, never read.
  std::string Scenes() {
    std::string S;
    for (auto& [Name, Link] : K) {
      if (!Link) continue;
      const auto* Scene = Link->Scene();
      S += std::string(1, Name);
      S += !Scene                                                    ? "- "
           : Scene == static_cast<const typename T::SceneIntf*>(H) ? "H "
           : Scene == static_cast<const typename T::SceneIntf*>(G) ? "G "
                                                                   : "? ";
    }
    return S;
  }
  // Reads component text into the form, as a form is read over the objects it already has.
  void ReadIntoForm(const std::string& Text) {
    TReadOnlyMemoryStream In(Text.data(), static_cast<int64_t>(Text.size()));
    TMemoryStream Binary;
    ObjectTextToBinary(In, Binary);
    Binary.SetPosition(0);
    TReader(Binary).ReadRootComponent(Form);
  }
};

template <class N>
class TreeContract : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartModule(Scene3DModule); }
  static void TearDownTestSuite() { StopModules(); }
};
using Trees = ::testing::Types<TpxObject, TolObject>;
TYPED_TEST_SUITE(TreeContract, Trees);

TYPED_TEST(TreeContract, EachStepLeavesEveryNodeInOnePlace) {
  using F = TForest<TypeParam>;
  const struct {
    const char* Step;
    std::function<void(F&)> Do;
    const char* Shape;
    char Gone = 0;  // a node whose link then reads nil
  } Rows[] = {
      {"as built", [](F&) {}, "a(bc) b(d) | H(rs) G()"},
      {"the parent it has", [](F& f) { f['b']->SetParent(f['a']); }, "a(bc) b(d) | H(rs) G()"},
      {"to another parent, appended", [](F& f) { f['b']->SetParent(f['e']); }, "a(c) b(d) e(b) | H(rs) G()"},
      {"out of its parent", [](F& f) { f['c']->SetParent(nullptr); }, "a(b) b(d) | H(rs) G()"},
      {"no parent for a root, which has none", [](F& f) { f['r']->SetParent(nullptr); }, "a(bc) b(d) | H(rs) G()"},
      {"a root under a node", [](F& f) { f['d']->AddObject(f['r']); }, "a(bc) b(d) d(r) | H(s) G()"},
      {"a child made a root", [](F& f) { f.H->AddObject(f['c']); }, "a(b) b(d) | H(rsc) G()"},
      {"a root into another host", [](F& f) { f.G->AddObject(f['s']); }, "a(bc) b(d) | H(r) G(s)"},
      {"a root added again keeps its place", [](F& f) { f.H->AddObject(f['r']); }, "a(bc) b(d) | H(rs) G()"},
      {"removing a non-child", [](F& f) { f['a']->RemoveObject(f['d']); }, "a(bc) b(d) | H(rs) G()"},
      {"a host removing a node it does not hold", [](F& f) { f.H->RemoveObject(f['c']); }, "a(bc) b(d) | H(rs) G()"},
      // Cycles: the node itself or one of its descendants as its parent.
      {"itself as parent", [](F& f) { f['b']->SetParent(f['b']); }, "a(bc) b(d) | H(rs) G()"},
      {"its grandchild as parent", [](F& f) { f['a']->SetParent(f['d']); }, "a(bc) b(d) | H(rs) G()"},
      {"its parent as child", [](F& f) { f['d']->AddObject(f['b']); }, "a(bc) b(d) | H(rs) G()"},
      {"itself as child", [](F& f) { f['a']->AddObject(f['a']); }, "a(bc) b(d) | H(rs) G()"},
      {"nil as child", [](F& f) { f['a']->AddObject(nullptr); }, "a(bc) b(d) | H(rs) G()"},
      // The teardown: the subtree goes, first to last, and the node leaves where it stood.
      {"a child freed", [](F& f) { Free(f.K['b'].Get()); }, "a(c) | H(rs) G()", 'd'},
      {"a root freed", [](F& f) { Free(f.K['r'].Get()); }, "a(bc) b(d) | H(s) G()", 'r'},
      {"a host freed with its roots", [](F& f) { FreeAndNil(f.H); f.H = TTree<TypeParam>::MakeHost(); },
       "a(bc) b(d) | H() G()", 's'},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Step);
    F Forest;
    R.Do(Forest);
    EXPECT_EQ(Forest.Shape(), R.Shape);
    if (R.Gone) {
      EXPECT_EQ(Forest.K[R.Gone].Get(), nullptr);
    }
  }
}

// Freed while a delivery runs, a node leaves its place at once and can take no new one until it goes.
TYPED_TEST(TreeContract, ANodeFreedDuringADeliveryStandsNowhere) {
  using F = TForest<TypeParam>;
  F Forest;
  TypeParam* B = Forest['b'];
  {
    TDelivery D;
    Free(B);
    EXPECT_EQ(Forest.K['b'].Get(), nullptr);
    EXPECT_EQ(Forest.K['d'].Get(), nullptr);
    EXPECT_EQ(Forest.Shape(), "a(c) | H(rs) G()");
    // Still whole in memory: code of the delivery may read it and try to place it again.
    EXPECT_TRUE(B->Freeing());
    EXPECT_EQ(B->Parent(), nullptr);
    B->SetParent(Forest['e']);
    Forest['a']->AddObject(B);
    Forest.H->AddObject(B);
    EXPECT_EQ(B->Parent(), nullptr);
    EXPECT_EQ(Forest.Shape(), "a(c) | H(rs) G()");
  }
}

// Every route that moves a node asks first whether the move will be accepted, and a refused one changes
// nothing: each node keeps its parent, its place, its standing among a host's roots and its scene. Before
// each row, a with its subtree is a root of H as well (H holds r, s, a), so that a node that left its
// place would keep naming a scene it no longer stands in, and the forest frees H before the objects.
TYPED_TEST(TreeContract, ARefusedMoveLeavesEveryNodeWhereItStood) {
  using F = TForest<TypeParam>;
  using N = TypeParam;
  using T = TTree<N>;
  // A new node or host freed inside the row's delivery, which keeps it whole while the move names it.
  const auto Going = [](auto* Object) {
    Free(Object);
    return Object;
  };
  const std::string Obj = N::StaticClass().Name, Scene = T::Host::StaticClass().Name;
  // The form as written from the forest, all but one entry inherited as they stand; inside d, b's own
  // child, stands b once more.
  const std::string CycleText = "inherited Form: TComponent\n"
                                "  inherited H: " + Scene + "\n"
                                "    inherited a: " + Obj + "\n"
                                "      inherited b: " + Obj + "\n"
                                "        inherited d: " + Obj + "\n"
                                "          inherited b: " + Obj + "\n"
                                "          end\n"
                                "        end\n"
                                "      end\n"
                                "      inherited c: " + Obj + "\n"
                                "      end\n"
                                "    end\n"
                                "  end\n"
                                "end\n";
  const struct {
    const char* Route;
    const char* Refusal;
    std::function<void(F&)> Do;
  } Rows[] = {
      {"SetParent", "its child as parent", [](F& f) { f['b']->SetParent(f['d']); }},
      {"SetParent", "a parent whose free has begun",
       [&](F& f) {
         TDelivery D;
         f['b']->SetParent(Going(T::Make()));
       }},
      {"AddObject", "its child as parent", [](F& f) { f['d']->AddObject(f['b']); }},
      {"AddObject", "a parent whose free has begun",
       [&](F& f) {
         TDelivery D;
         Going(T::Make())->AddObject(f['b']);
       }},
      {"a host's AddObject", "a host whose free has begun",
       [&](F& f) {
         TDelivery D;
         Going(T::MakeHost())->AddObject(f['b']);
       }},
      {"SetParentComponent", "its child as parent", [](F& f) { f['b']->SetParentComponent(f['d']); }},
      {"SetParentComponent", "a parent whose free has begun",
       [&](F& f) {
         TDelivery D;
         f['b']->SetParentComponent(Going(T::Make()));
       }},
      {"SetParentComponent", "a host whose free has begun",
       [&](F& f) {
         TDelivery D;
         f['b']->SetParentComponent(Going(T::MakeHost()));
       }},
      {"SetParentComponent", "a component that holds no nodes", [](F& f) { f['b']->SetParentComponent(f.Form); }},
      {"a streamed form", "its child as parent", [&](F& f) { f.ReadIntoForm(CycleText); }},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(std::string(R.Route) + ": " + R.Refusal);
    F Forest;
    Forest.H->AddObject(Forest['a']);
    const std::string Shape = "a(bc) b(d) | H(rsa) G()", Scenes = "aH bH cH dH e- rH sH ";
    ASSERT_EQ(Forest.Shape(), Shape);
    ASSERT_EQ(Forest.Scenes(), Scenes);
    R.Do(Forest);
    EXPECT_EQ(Forest.Shape(), Shape);
    EXPECT_EQ(Forest.Scenes(), Scenes);
  }
}

// A node that leaves its host, for another host or for none, by any route (a move, or a removal by its
// parent, by an ancestor or by the host), takes the host's focus and capture with it when the object that
// holds them stands in its subtree: the host focuses and captures nothing, a key typed into its window
// reaches nobody, the object no longer names the host it left, and, told that it lost the focus, takes
// the focus where it goes next. A move within the host, and a refused one, leave both links where they
// were. Before each row, a with its subtree is a root of H and e one of G; under d stands v, the object H
// focuses and that holds H's capture. The forest frees H before the objects that left it.
TYPED_TEST(TreeContract, ANodeLeavingItsHostTakesTheHostsFocusAndCaptureAlong) {
  using F = TForest<TypeParam>;
  using T = TTree<TypeParam>;
  const struct {
    const char* Route;
    std::function<void(F&, typename T::Visual*)> Do;
    char Host;  // the host v stands in afterwards: 'H', 'G' or '-'
  } Rows[] = {
      {"SetParent to an object of another host", [](F& f, auto*) { f['b']->SetParent(f['e']); }, 'G'},
      {"SetParent of a root to an object of another host", [](F& f, auto*) { f['a']->SetParent(f['e']); }, 'G'},
      {"SetParent of the focused object itself", [](F& f, auto* v) { v->SetParent(f['e']); }, 'G'},
      {"AddObject of an object of another host", [](F& f, auto*) { f['e']->AddObject(f['b']); }, 'G'},
      {"another host's AddObject", [](F& f, auto*) { f.G->AddObject(f['b']); }, 'G'},
      {"another host's AddObject of a root", [](F& f, auto*) { f.G->AddObject(f['a']); }, 'G'},
      {"SetParent(nil)", [](F& f, auto*) { f['b']->SetParent(nullptr); }, '-'},
      {"the parent's RemoveObject", [](F& f, auto* v) { f['d']->RemoveObject(v); }, '-'},
      {"the grandparent's RemoveObject", [](F& f, auto*) { f['b']->RemoveObject(f['d']); }, '-'},
      {"an ancestor's RemoveObject", [](F& f, auto*) { f['a']->RemoveObject(f['b']); }, '-'},
      {"the host's RemoveObject of the root", [](F& f, auto*) { f.H->RemoveObject(f['a']); }, '-'},
      {"streaming into an object of another host", [](F& f, auto*) { f['b']->SetParentComponent(f['e']); }, 'G'},
      {"streaming into another host", [](F& f, auto*) { f['b']->SetParentComponent(f.G); }, 'G'},
      {"SetParent within the host", [](F& f, auto*) { f['b']->SetParent(f['c']); }, 'H'},
      {"the host's AddObject", [](F& f, auto*) { f.H->AddObject(f['b']); }, 'H'},
      {"a refused move", [](F& f, auto*) { f['b']->SetParent(f['d']); }, 'H'},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Route);
    F Forest;
    Forest.H->AddObject(Forest['a']);
    Forest.G->AddObject(Forest['e']);
    typename T::Visual* V = T::MakeVisual(Forest.Form);
    V->SetCanFocused(true);
    int Keys = 0;
    V->OnKeyDown = [&Keys](uint16_t&, char16_t&, TShiftState) { ++Keys; };
    Forest['d']->AddObject(V);
    Forest.H->SetFocused(V);
    Forest.H->SetCaptured(V);
    ASSERT_EQ(T::Focused(Forest.H), V);
    ASSERT_EQ(T::Captured(Forest.H), V);
    R.Do(Forest, V);
    DestroyDeferred();
    const bool Stayed = R.Host == 'H';
    EXPECT_EQ(T::Focused(Forest.H), Stayed ? V : nullptr);
    EXPECT_EQ(T::Captured(Forest.H), Stayed ? V : nullptr);
    EXPECT_EQ(V->IsFocused(), Stayed);
    using TScene = const typename T::SceneIntf*;
    const TScene Names = R.Host == 'H' ? TScene(Forest.H) : R.Host == 'G' ? TScene(Forest.G) : nullptr;
    EXPECT_EQ(V->Scene(), Names);
    Forest.H->WMChar(U'k');
    EXPECT_EQ(Keys, Stayed ? 1 : 0);
    if (Stayed) continue;
    // Where it went, or into G when it went nowhere, it takes the focus and hears the keys typed there.
    if (R.Host == '-') {
      TypeParam* Top = V;
      while (Top->Parent()) Top = Top->Parent();
      Forest.G->AddObject(Top);
    }
    V->SetFocus();
    EXPECT_EQ(T::Focused(Forest.G), V);
    EXPECT_TRUE(V->IsFocused());
    Forest.G->WMChar(U'k');
    EXPECT_EQ(Keys, 1);
  }
}

// Taken out of its host by a removal, a subtree names the host no longer, to its leaves: the host may go
// first (as a form frees its scene before the objects it owns) and the subtree after it. Before each row,
// a with its subtree is a root of H, which the forest frees first.
TYPED_TEST(TreeContract, ASubtreeTakenOutOfItsHostNamesItNoLonger) {
  using F = TForest<TypeParam>;
  const struct {
    const char* Route;
    std::function<void(F&)> Do;
    const char* Scenes;
  } Rows[] = {
      {"the parent's RemoveObject", [](F& f) { f['a']->RemoveObject(f['b']); }, "aH b- cH d- e- rH sH "},
      {"the grandparent's RemoveObject", [](F& f) { f['b']->RemoveObject(f['d']); }, "aH bH cH d- e- rH sH "},
      {"the host's RemoveObject of the root", [](F& f) { f.H->RemoveObject(f['a']); }, "a- b- c- d- e- rH sH "},
      {"SetParent(nil)", [](F& f) { f['b']->SetParent(nullptr); }, "aH b- cH d- e- rH sH "},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Route);
    F Forest;
    Forest.H->AddObject(Forest['a']);
    R.Do(Forest);
    EXPECT_EQ(Forest.Scenes(), R.Scenes);
  }
}

TYPED_TEST(TreeContract, NamedStyleObjectsAreFoundByNameInAnyCaseUntilTheyGo) {
  using T = TTree<TypeParam>;
  TOwned<TypeParam> A(T::Make()), B(T::Make());
  A->SetResourceName("panelstyle");
  EXPECT_EQ(T::FindStyle("PanelStyle"), A.get());
  EXPECT_EQ(T::FindStyle("other"), nullptr);
  B->SetResourceName("PANELSTYLE");
  // Two of one name: the 2D tree takes the newest made, the 3D tree the first named.
  TypeParam* Expected = std::is_same_v<TypeParam, TpxObject> ? B.get() : A.get();
  EXPECT_EQ(T::FindStyle("panelstyle"), Expected);
  B->SetResourceName("");
  EXPECT_EQ(T::FindStyle("panelstyle"), A.get());
  A.reset();
  EXPECT_EQ(T::FindStyle("panelstyle"), nullptr);
}

}  // namespace
