// The contract both object trees keep (core/tree_node.h, core/tree_lists.h), stated once and run on the
// 2D tree (TpxObject in a scene window) and the 3D tree (TolObject in a 3D scene): parents and children,
// cycles refused, a node standing in one place (a parent's list or one host's roots), the teardown, a
// node whose free has begun taking no place, and the index of named style objects.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <utility>

#include "engine2d/object.h"
#include "engine2d/scene.h"
#include "host/delivery.h"
#include "host/modules.h"
#include "host/scoped.h"
#include "scene3d/object3d.h"
#include "scene3d/scene3d.h"

namespace {

template <class N>
struct TTree;

template <>
struct TTree<TpxObject> {
  using Host = TpxScene;
  static TpxObject* Make() { return Create<TpxObject>(nullptr); }
  static Host* MakeHost() { return Create<TpxScene>(nullptr); }
  static int RootCount(Host* H) { return H->RootCount(); }
  static TpxObject* Root(Host* H, int I) { return H->Root(I); }
  static TpxObject* FindStyle(const char* Name) { return FindStyleResource(Name); }
};

template <>
struct TTree<TolObject> {
  using Host = TolScene;
  static TolObject* Make() { return Create<TolObject>(nullptr); }
  static Host* MakeHost() { return Create<TolScene>(nullptr); }
  static int RootCount(Host* H) { return H->GetRootCount(); }
  static TolObject* Root(Host* H, int I) { return H->GetRootObject(I); }
  static TolObject* FindStyle(const char* Name) { return FindStyleResource3D(Name); }
};

// Nodes named by one letter, all weak, and two hosts. Before each row: a holds b and c, b holds d; e is
// free; the host H holds the roots r and s, the host G none.
template <class N>
struct TForest {
  using T = TTree<N>;
  using THost = typename T::Host;
  std::map<char, TWeak<N>> K;
  THost* H = T::MakeHost();
  THost* G = T::MakeHost();

  TForest() {
    for (char C : std::string("abcders")) K[C] = T::Make();
    K['a']->AddObject(K['b']);
    K['a']->AddObject(K['c']);
    K['b']->AddObject(K['d']);
    H->AddObject(K['r']);
    H->AddObject(K['s']);
  }
  ~TForest() {
    Free(H);
    Free(G);
    for (auto& [Name, Link] : K)
      if (Link && !Link->Parent()) Free(Link);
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
