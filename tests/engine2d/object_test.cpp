/*
 * Tests the TpxObject tree: parent changes and the ParentChanged calls they cause, scene
 * membership of roots and their descendants, the order children die with their parent, and how
 * owner and parent free objects independently. It also covers child reordering, case-insensitive
 * depth-first lookup of resources and bindings, and the Stored flag, which spreads to descendants
 * and decides style lookup and streaming. TProbe counts ParentChanged calls and logs its name when
 * destroyed. TFakeScene records its roots and the objects removed from it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "engine2d/object.h"
#include "fake_scene.h"

namespace {

// Counts ParentChanged calls and logs destruction order.
class TProbe : public TpxObject {
  DECLARE_CLASS(TProbe, TpxObject)
 public:
  using TpxObject::TpxObject;
  int ParentChanges = 0;
  std::vector<std::string>* DestroyLog = nullptr;
  // The counts expected below show two calls for each real change of parent.
  void ParentChanged() override { ++ParentChanges; }
  ~TProbe() override {
    if (DestroyLog) DestroyLog->push_back(Name());
  }
};

TEST(TpxObject, SetParentMovesBetweenParentsAndCallsParentChangedTwice) {
  auto* A = Create<TpxObject>(nullptr);
  auto* B = Create<TpxObject>(nullptr);
  auto* C = Create<TProbe>(nullptr);
  C->SetParent(A);
  EXPECT_EQ(C->ParentChanges, 2);
  // Setting the same parent again produces no calls.
  C->SetParent(A);  // unchanged: nothing
  EXPECT_EQ(C->ParentChanges, 2);
  // Moving C from A to B takes it out of A and adds two more calls.
  C->SetParent(B);
  EXPECT_EQ(A->GetChildrenCount(), 0);
  ASSERT_EQ(B->GetChildrenCount(), 1);
  EXPECT_EQ(B->GetChild(0), C);
  EXPECT_EQ(C->ParentChanges, 4);
  // Asking for the child at an index equal to the count returns nullptr.
  EXPECT_EQ(B->GetChild(1), nullptr);  // index equal to the count
  C->SetParent(nullptr);
  EXPECT_EQ(B->GetChildrenCount(), 0);
  EXPECT_EQ(C->Parent(), nullptr);
  Free(A);
  Free(B);
  Free(C);
}

TEST(TpxObject, RootsLeaveTheirSceneAndTreesShareIt) {
  TFakeScene Scene;
  auto* Root = Create<TpxObject>(nullptr);
  auto* Child = Create<TpxObject>(nullptr);
  Child->SetParent(Root);
  // Adding the root to the scene also gives the child that scene.
  Scene.AddObject(Root);
  EXPECT_EQ(Child->Scene(), &Scene);
  auto* Late = Create<TpxObject>(nullptr);
  // A child added after the root joined the scene gets the same scene.
  Root->AddObject(Late);
  EXPECT_EQ(Late->Scene(), &Scene);
  Root->SetParent(nullptr);  // already no parent: nothing
  EXPECT_EQ(Scene.Roots.size(), 1u);
  // Freeing a root takes it out of Roots and records it in Removed.
  Free(Root);
  EXPECT_TRUE(Scene.Roots.empty());
  ASSERT_FALSE(Scene.Removed.empty());
  EXPECT_EQ(Scene.Removed.front(), Root);
}

TEST(TpxObject, DestroyingAParentFreesChildrenFirstToLast) {
  std::vector<std::string> Log;
  auto* P = Create<TpxObject>(nullptr);
  for (const char* N : {"a", "b", "c"}) {
    auto* C = Create<TProbe>(nullptr);
    C->SetName(N);
    C->DestroyLog = &Log;
    C->SetParent(P);
  }
  Free(P);
  // The children are destroyed in the order they were added.
  EXPECT_EQ(Log, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(TpxObject, OwnerAndParentAreIndependent) {
  auto* Form = Create<TComponent>(nullptr);
  auto* Layout = Create<TpxObject>(Form);
  auto* Child = Create<TpxObject>(Form);
  Child->SetParent(Layout);
  // Layout frees Child as its parent, so Form, its owner, must drop it from its component list.
  Free(Layout);  // frees the child too; the form must forget it
  EXPECT_EQ(Form->ComponentCount(), 0);
  Free(Form);

  auto* Form2 = Create<TComponent>(nullptr);
  auto* L2 = Create<TpxObject>(nullptr);
  auto* C2 = Create<TpxObject>(Form2);
  C2->SetParent(L2);
  // Form2 frees C2 as its owner, so L2 must drop it from its children.
  Free(Form2);  // the owner frees the child; the parent must forget it
  EXPECT_EQ(L2->GetChildrenCount(), 0);
  Free(L2);
}

TEST(TpxObject, DeleteChildrenThenAddMakesANewList) {
  auto* P = Create<TpxObject>(nullptr);
  Create<TpxObject>(nullptr)->SetParent(P);
  // After DeleteChildren, HasChildren is false; a later AddObject builds a new child list.
  P->DeleteChildren();
  EXPECT_EQ(P->GetChildrenCount(), 0);
  EXPECT_FALSE(P->HasChildren());
  P->AddObject(Create<TpxObject>(nullptr));
  EXPECT_EQ(P->GetChildrenCount(), 1);
  Free(P);
}

TEST(TpxObject, BringToFrontAndSendToBack) {
  auto* P = Create<TpxObject>(nullptr);
  TpxObject* K[3];
  for (auto& C : K) {
    C = Create<TpxObject>(nullptr);
    C->SetParent(P);
  }
  // BringToFront moves a child to the last index, and SendToBack moves it to index 0.
  K[0]->BringToFront();
  EXPECT_EQ(P->GetChild(2), K[0]);
  K[2]->SendToBack();
  EXPECT_EQ(P->GetChild(0), K[2]);
  EXPECT_EQ(P->GetChild(1), K[1]);
  Free(P);
}

TEST(TpxObject, ChildrenLeaveAndMoveInAnyOrderAndTheOthersKeepTheirPlaces) {
  // Each child knows its place in the list; the steps take children out and move them everywhere in
  // it.
  auto* P = Create<TpxObject>(nullptr);
  std::map<char, TpxObject*> K;
  for (char C : std::string("abcdef")) {
    K[C] = Create<TpxObject>(nullptr);
    K[C]->SetResourceName(std::string(1, C));
    K[C]->SetParent(P);
  }
  auto Order = [P] {
    std::string S;
    for (int I = 0; I < P->GetChildrenCount(); ++I) S += P->GetChild(I)->ResourceName();
    return S;
  };
  const struct {
    const char* Step;
    std::function<void()> Do;
    const char* Order;
  } Steps[] = {
      {"free c", [&] { Free(K['c']); }, "abdef"},
      {"a to the front", [&] { K['a']->BringToFront(); }, "bdefa"},
      {"e to the back", [&] { K['e']->SendToBack(); }, "ebdfa"},
      {"f detached", [&] { K['f']->SetParent(nullptr); }, "ebda"},
      {"e and a exchanged", [&] { P->ExchangeChildren(0, 3); }, "abde"},
      {"free e", [&] { Free(K['e']); }, "abd"},
      {"free a", [&] { Free(K['a']); }, "bd"},
      {"f back in", [&] { K['f']->SetParent(P); }, "bdf"},
  };
  for (const auto& S : Steps) {
    S.Do();
    EXPECT_EQ(Order(), S.Order) << S.Step;
  }
  Free(P);
}

TEST(TpxObject, FindResourceAndBindingSearchDescendantsDepthFirstButNotSelf) {
  auto* Root = Create<TpxObject>(nullptr);
  Root->SetResourceName("target");
  auto* A = Create<TpxObject>(nullptr);
  auto* A1 = Create<TpxObject>(nullptr);
  auto* B = Create<TpxObject>(nullptr);
  A->SetParent(Root);
  A1->SetParent(A);
  B->SetParent(Root);
  A1->SetResourceName("Target");
  B->SetResourceName("TARGET");
  // Case is ignored and the root's own name is never matched. A1 is reached through A's subtree
  // before B, although B also matches.
  EXPECT_EQ(Root->FindResource("target"), A1);  // A's subtree comes before B
  // A1 has no children and is not matched itself, so the result is nullptr.
  EXPECT_EQ(A1->FindResource("target"), nullptr);

  B->SetBindingName("value");
  B->SetName("bee");
  EXPECT_EQ(Root->FindBinding("VALUE"), B);
  // GetBinding yields the found object's Name, "bee"; an unknown binding yields an empty string.
  EXPECT_EQ(Root->GetBinding("value").AsString(), "bee");
  EXPECT_EQ(Root->GetBinding("missing").AsString(), "");
  Free(Root);
}

TEST(TpxObject, SetStoredReachesTheSubtree) {
  auto* Root = Create<TpxObject>(nullptr);
  auto* C = Create<TpxObject>(nullptr);
  auto* G = Create<TpxObject>(nullptr);
  C->SetParent(Root);
  G->SetParent(C);
  // SetStored(false) on the root reaches the grandchild.
  Root->SetStored(false);
  EXPECT_FALSE(G->Stored());
  Free(Root);
}

TEST(TpxObject, StyleResourcesAreFoundNewestFirstAndOnlyWhenStored) {
  auto* Old = Create<TpxObject>(nullptr);
  auto* New = Create<TpxObject>(nullptr);
  auto* Clone = Create<TpxObject>(nullptr);
  Old->SetResourceName("buttonstyle");
  New->SetResourceName("ButtonStyle");
  Clone->SetResourceName("buttonstyle");
  Clone->SetStored(false);
  // New was created after Old, so it wins. Clone is newer still, but it is not stored and is
  // skipped.
  EXPECT_EQ(FindStyleResource("BUTTONSTYLE"), New);
  // Newest by construction, not by naming; a new name takes the object from under the old one.
  Old->SetResourceName("other");
  Old->SetResourceName("buttonstyle");
  EXPECT_EQ(FindStyleResource("buttonstyle"), New);
  // Once New has left "buttonstyle", Old is found there, and New is found under its new name
  // regardless of case.
  New->SetResourceName("renamed");
  EXPECT_EQ(FindStyleResource("buttonstyle"), Old);
  EXPECT_EQ(FindStyleResource("Renamed"), New);
  // A freed object is no longer found.
  Free(New);
  EXPECT_EQ(FindStyleResource("renamed"), nullptr);
  EXPECT_EQ(FindStyleResource("buttonstyle"), Old);
  Free(Old);
  EXPECT_EQ(FindStyleResource("buttonstyle"), nullptr);
  Free(Clone);
}

TEST(TpxObject, ManyObjectsComeAndGoWithoutStaleSlotsInTheList) {
  std::vector<TpxObject*> Many;
  for (int I = 0; I < 500; ++I) Many.push_back(Create<TpxObject>(nullptr));
  // Every second object is freed before the last one is named and looked up.
  for (size_t I = 0; I < Many.size(); I += 2) Free(Many[I]);
  Many.back()->SetResourceName("last");
  EXPECT_EQ(FindStyleResource("last"), Many.back());
  for (size_t I = 1; I < Many.size(); I += 2) Free(Many[I]);
}

TEST(TpxObject, StreamingHooksNestUnderTheParentAndSkipUnstored) {
  auto* Root = Create<TpxObject>(nullptr);
  auto* A = Create<TpxObject>(nullptr);
  auto* Hidden = Create<TpxObject>(nullptr);
  A->SetParent(Root);
  Hidden->SetParent(Root);
  Hidden->SetStored(false);
  std::vector<TComponent*> Listed;
  // Only stored children are passed to the callback, so Hidden is left out.
  Root->GetChildren([&](TComponent* C) { Listed.push_back(C); }, Root);
  EXPECT_EQ(Listed, (std::vector<TComponent*>{A}));
  EXPECT_EQ(A->GetParentComponent(), Root);
  EXPECT_TRUE(A->HasParent());

  auto* Other = Create<TpxObject>(nullptr);
  // Setting a TpxObject as parent component reparents A, which leaves Root with only Hidden.
  A->SetParentComponent(Other);
  EXPECT_EQ(A->Parent(), Other);
  EXPECT_EQ(Root->GetChildrenCount(), 1);

  TFakeScene Scene;
  auto* Top = Create<TpxObject>(nullptr);
  // Setting the scene as parent component makes Top the scene's root.
  Top->SetParentComponent(&Scene);
  EXPECT_EQ(Scene.GetRoot(), Top);
  EXPECT_EQ(Top->GetParentComponent(), &Scene);
  Free(Top);
  Free(Other);
  Free(Root);
}

}  // namespace
