/*
 * Tests for the component ownership tree, notifications, name lookup, state flags, persistent
 * assignment and module start-up order. Each test builds a small tree with Create, checks it, and
 * releases it with Free on the root or on any component still unowned. Four helper components
 * watch from inside: TListener records the notifications it gets, TCounted counts destructions,
 * TQuietlyNamed renames itself through ChangeName without validation, and TDestroyProbe reads
 * IsDestroying from its own destructor.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/component.h"
#include "host/modules.h"

namespace {

// Records the notifications that reach it.
class TListener : public TComponent {
  DECLARE_CLASS(TListener, TComponent)
 public:
  using TComponent::TComponent;
  // Entries are appended in arrival order, so the tests compare the whole sequence, not just its
  // contents.
  std::vector<std::pair<TComponent*, TOperation>> Log;
  void Notification(TComponent* AComponent, TOperation Operation) override {
    // Passes the notification on to the base class before recording it, so the base class still
    // handles it.
    inherited::Notification(AComponent, Operation);
    Log.push_back({AComponent, Operation});
  }
};

// Counts its destructions into a shared counter.
class TCounted : public TComponent {
  DECLARE_CLASS(TCounted, TComponent)
 public:
  TCounted(TComponent* AOwner, int* Counter) : TComponent(AOwner), FCounter(Counter) {}
  // The counter is shared by every TCounted in a test and must outlive all of them.
  ~TCounted() override { ++*FCounter; }

 private:
  int* FCounter;
};

// Three TCounted exist: two owned by Root and one owned by A. Root is a plain TComponent and is
// not counted, so freeing Root must reach the grandchild for Freed to be 3. ComponentCount counts
// only direct children, so it is 2.
TEST(Component, OwnerFreesOwnedComponentsDepthFirst) {
  int Freed = 0;
  auto* Root = Create<TComponent>(nullptr);
  auto* A = Create<TCounted>(Root, &Freed);
  Create<TCounted>(A, &Freed);
  Create<TCounted>(Root, &Freed);
  EXPECT_EQ(Root->ComponentCount(), 2);
  EXPECT_EQ(A->Owner(), Root);
  EXPECT_EQ(A->ComponentIndex(), 0);
  Free(Root);
  EXPECT_EQ(Freed, 3);
}

TEST(Component, FreeingAnOwnedComponentRemovesItFromItsOwner) {
  auto* Root = Create<TComponent>(nullptr);
  auto* A = Create<TComponent>(Root);
  Create<TComponent>(Root);
  Free(A);
  EXPECT_EQ(Root->ComponentCount(), 1);
  Free(Root);
}

TEST(Component, AnOwnerHearsOfItsOwnComponentsAndSiblingsHearNothing) {
  auto* Owner = Create<TListener>(nullptr);
  auto* Sibling = Create<TListener>(Owner);
  auto* B = Create<TComponent>(Owner);
  auto* Elsewhere = Create<TComponent>(nullptr);
  Owner->InsertComponent(Elsewhere);
  Free(B);
  Owner->RemoveComponent(Elsewhere);
  using TLog = std::vector<std::pair<TComponent*, TOperation>>;
  // Sibling's and B's creation, the explicit insert, B's free and the explicit removal each reach
  // Owner, in that order.
  EXPECT_EQ(Owner->Log, (TLog{{Sibling, opInsert}, {B, opInsert}, {Elsewhere, opInsert}, {B, opRemove},
                              {Elsewhere, opRemove}}));
  // Sibling is a TListener too, yet it hears nothing of B, which it does not own.
  EXPECT_TRUE(Sibling->Log.empty());
  // What the owner frees itself goes without a word.
  Owner->Log.clear();
  Owner->DestroyComponents();
  EXPECT_TRUE(Owner->Log.empty());
  // RemoveComponent left Elsewhere without an owner, so it needs its own Free.
  Free(Elsewhere);
  Free(Owner);
}

TEST(Component, NamesAreValidatedAndUniqueAmongSiblings) {
  auto* Root = Create<TComponent>(nullptr);
  auto* A = Create<TComponent>(Root);
  auto* B = Create<TComponent>(Root);
  A->SetName("btnLoad");
  EXPECT_EQ(Root->FindComponent("BTNLOAD"), A);
  // Names clash regardless of case. After both rejected calls, B still has the empty name.
  EXPECT_THROW(B->SetName("BtnLoad"), EComponentError);
  EXPECT_THROW(B->SetName("1abc"), EComponentError);
  EXPECT_EQ(B->Name(), "");
  A->SetName("");
  // Clearing A's name makes the empty string match nothing, which frees "btnLoad" for B.
  EXPECT_EQ(Root->FindComponent(""), nullptr);
  B->SetName("btnLoad");
  EXPECT_EQ(Root->FindComponent("btnload"), B);
  Free(Root);
}

// A component that renames itself without validation, as tree cloning does.
class TQuietlyNamed : public TComponent {
  DECLARE_CLASS(TQuietlyNamed, TComponent)
 public:
  using TComponent::TComponent;
  void Rename(const std::string& Value) { ChangeName(Value); }
};

TEST(Component, ComponentsLeaveInAnyOrderAndOrderIndexAndNamesStayRight) {
  // Few components are searched name by name, many through the name index: both sizes, each emptied
  // from the front, from the back and every third first.
  enum TOrder { oFront, oBack, oEveryThird };
  for (int Count : {5, 40})
    for (TOrder Order : {oFront, oBack, oEveryThird}) {
      SCOPED_TRACE(testing::Message() << Count << " components, order " << Order);
      auto* Owner = Create<TComponent>(nullptr);
      std::vector<TComponent*> Live;
      for (int I = 0; I < Count; ++I) {
        Live.push_back(Create<TComponent>(Owner));
        Live.back()->SetName("C" + std::to_string(I));
      }
      std::vector<TComponent*> Order_(Live);
      if (Order == oBack) std::reverse(Order_.begin(), Order_.end());
      if (Order == oEveryThird)
        std::stable_partition(Order_.begin(), Order_.end(), [&](TComponent* C) { return C->ComponentIndex() % 3 == 0; });
      for (TComponent* Gone : Order_) {
        std::string GoneName = Gone->Name();
        Free(Gone);
        // Live mirrors the owner's expected list, so later components must shift down one index
        // after each free.
        Live.erase(std::find(Live.begin(), Live.end(), Gone));
        ASSERT_EQ(Owner->ComponentCount(), static_cast<int>(Live.size()));
        EXPECT_EQ(Owner->FindComponent(GoneName), nullptr);
        for (size_t I = 0; I < Live.size(); ++I) {
          EXPECT_EQ(Owner->Components(static_cast<int>(I)), Live[I]);
          EXPECT_EQ(Live[I]->ComponentIndex(), static_cast<int>(I));
          // Searching by the lowercased name checks that lookup ignores case on whichever path
          // Count selects.
          EXPECT_EQ(Owner->FindComponent(LowerCase(Live[I]->Name())), Live[I]);
        }
      }
      Free(Owner);
    }
}

TEST(Component, ARepeatedNameFindsTheFirstInOrder) {
  for (int Count : {3, 40}) {
    SCOPED_TRACE(Count);
    auto* Owner = Create<TComponent>(nullptr);
    std::vector<TQuietlyNamed*> C;
    for (int I = 0; I < Count; ++I) C.push_back(Create<TQuietlyNamed>(Owner));
    EXPECT_EQ(Owner->FindComponent("x"), nullptr);  // builds the index when there are many
    C[2]->Rename("Twin");
    C[1]->Rename("TWIN");
    // Both C[1] and C[2] are now named twin in different case. C[1] wins because it comes first in
    // order, even though it was renamed last.
    EXPECT_EQ(Owner->FindComponent("twin"), C[1]);
    C[1]->Rename("Other");
    EXPECT_EQ(Owner->FindComponent("twin"), C[2]);
    EXPECT_EQ(Owner->FindComponent("OTHER"), C[1]);
    // Removal takes C[2]'s name out of the lookup at once. C[2] is no longer owned, so it is freed
    // on its own.
    Owner->RemoveComponent(C[2]);
    EXPECT_EQ(Owner->FindComponent("twin"), nullptr);
    Free(C[2]);
    Free(Owner);
  }
}

TEST(Component, StatesPropagateToOwnedComponents) {
  auto* Root = Create<TComponent>(nullptr);
  auto* A = Create<TComponent>(Root);
  Root->SetLoading(true);
  EXPECT_TRUE(A->IsLoading());
  // Loaded clears the loading state on A alone.
  A->Loaded();
  EXPECT_FALSE(A->IsLoading());
  Root->SetDesigning(true);
  // B is created after SetDesigning and still picks up the owner's state.
  auto* B = Create<TComponent>(Root);
  EXPECT_TRUE(B->IsDesigning());
  Free(Root);
}

// Notes whether it was marked as destroying when its own destructor ran.
class TDestroyProbe : public TComponent {
  DECLARE_CLASS(TDestroyProbe, TComponent)
 public:
  using TComponent::TComponent;
  bool* Seen = nullptr;
  ~TDestroyProbe() override { *Seen = IsDestroying(); }
};

TEST(Component, DestroyingIsSetBeforeAnyDestructorRuns) {
  bool Seen = false;
  auto* Root = Create<TComponent>(nullptr);
  auto* P = Create<TDestroyProbe>(Root);
  P->Seen = &Seen;
  // The probe is destroyed through its owner's free. Seen being true shows the destroying state
  // was set before the destructor ran.
  Free(Root);
  EXPECT_TRUE(Seen);
}

TEST(Persistent, AssignWithoutSupportRaisesCannotAssign) {
  auto* A = Create<TPersistent>();
  auto* B = Create<TComponent>(nullptr);
  try {
    A->Assign(B);
    FAIL();
  } catch (const EConvertError& E) {
    // The message names the source class first and the target class second.
    EXPECT_STREQ(E.what(), "Cannot assign a TComponent to a TPersistent");
  }
  EXPECT_THROW(A->Assign(nullptr), EConvertError);
  Free(A);
  Free(B);
}

TEST(Modules, StartInDependencyOrderAndStopInReverse) {
  // Log is static because the captureless lambdas in TModuleInfo cannot capture it.
  static std::vector<std::string> Log;
  Log.clear();
  static const TModuleInfo A = {"a", [] { Log.push_back("+a"); }, [] { Log.push_back("-a"); }, {}};
  static const TModuleInfo B = {"b", [] { Log.push_back("+b"); }, [] { Log.push_back("-b"); }, {&A}};
  static const TModuleInfo C = {"c", [] { Log.push_back("+c"); }, [] { Log.push_back("-c"); }, {&A, &B}};
  // Starting C first starts A and B, its dependencies. Starting B afterwards adds nothing, since
  // it is already running.
  StartModule(C);
  StartModule(B);
  StopModules();
  EXPECT_EQ(Log, (std::vector<std::string>{"+a", "+b", "+c", "-c", "-b", "-a"}));
}

}  // namespace
