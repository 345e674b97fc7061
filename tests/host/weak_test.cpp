#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/component.h"
#include "host/weak.h"

namespace {

// Runs a step at the start of its own free, while links to it already read nil.
class TDying : public TComponent {
  DECLARE_CLASS(TDying, TComponent)
 public:
  using TComponent::TComponent;
  std::function<void(TDying*)> OnBeforeDestruction;
  void BeforeDestruction() override {
    if (OnBeforeDestruction) OnBeforeDestruction(this);
    inherited::BeforeDestruction();
  }
};

// Owns a link that tells it of its target's free.
class THolder : public TComponent {
  DECLARE_CLASS(THolder, TComponent)
 public:
  using TComponent::TComponent;
  TWeakNotify<TComponent> Link{[this](TComponent* Gone) {
    ++Heard;
    GoneWasWhole = Gone && !Gone->IsDestroying();
    if (auto F = OnGone) F(this);  // a copy: it may free this holder
  }};
  int Heard = 0;
  bool GoneWasWhole = false;
  std::function<void(THolder*)> OnGone;
};

TEST(WeakLink, ReadsTheTargetUntilItsFreeBegins) {
  auto* Target = Create<TDying>(nullptr);
  TWeak<TComponent> Link = Target;
  TWeak<TComponent> Copy = Link;
  TWeak<TComponent> Moved = TWeak<TComponent>(Copy);
  TWeak<TComponent> Other;
  Other = Moved;
  std::vector<TComponent*> SeenInsideFree;
  Target->OnBeforeDestruction = [&](TDying* Self) {
    SeenInsideFree = {Link, Copy, Moved, Other};
    // Set, copied or moved inside the free, a link to the dying object reads nil at once.
    Other = Self;
    SeenInsideFree.push_back(Other);
    TWeak<TComponent> Late(Self);
    SeenInsideFree.push_back(Late);
  };
  EXPECT_EQ(Link.Get(), Target);
  EXPECT_EQ(Copy.Get(), Target);
  EXPECT_EQ(Moved.Get(), Target);
  EXPECT_EQ(Other.Get(), Target);
  Free(Target);
  EXPECT_EQ(SeenInsideFree, (std::vector<TComponent*>(6, nullptr)));
  for (TComponent* C : {Link.Get(), Copy.Get(), Moved.Get(), Other.Get()}) EXPECT_EQ(C, nullptr);
}

TEST(WeakLink, MovedFromReadsNilAndLinksSurviveAGrowingVector) {
  auto* A = Create<TComponent>(nullptr);
  auto* B = Create<TComponent>(nullptr);
  std::vector<TWeak<TComponent>> Links;
  for (int I = 0; I < 100; ++I) Links.emplace_back(I % 2 ? A : B);  // reallocations move the links
  TWeak<TComponent> Source = A;
  TWeak<TComponent> Target = std::move(Source);
  EXPECT_EQ(Source.Get(), nullptr);
  EXPECT_EQ(Target.Get(), A);
  Links.erase(Links.begin(), Links.begin() + 10);  // links left behind by erase are dropped
  Free(A);
  for (size_t I = 0; I < Links.size(); ++I) EXPECT_EQ(Links[I].Get(), I % 2 ? nullptr : B) << I;
  EXPECT_EQ(Target.Get(), nullptr);
  Links.clear();
  Free(B);
}

TEST(WeakLink, ALinkThatGoesFirstIsNotTouchedByTheFree) {
  auto* Target = Create<TComponent>(nullptr);
  {
    auto Link = std::make_unique<TWeak<TComponent>>(Target);
    TWeak<TComponent> Stays = Target;
    Link.reset();  // the sanitizer sees any later write through the freed link
    EXPECT_EQ(Stays.Get(), Target);
  }
  Free(Target);
}

TEST(WeakLink, AnObjectDestroyedWithoutFreeCutsItsLinks) {
  TWeak<TComponent> Link;
  {
    TComponent Local(nullptr);
    Link = &Local;
    EXPECT_EQ(Link.Get(), &Local);
  }
  EXPECT_EQ(Link.Get(), nullptr);
}

TEST(WeakLink, TheOwnerHearsOnceWhenTheTargetGoes) {
  // What a handler does: nothing; free the link's own owner; drop another link to the same target;
  // free the target again; link the holder to another object.
  enum TAction { aNothing, aFreeHolder, aFreeOtherHolder, aFreeTargetAgain, aRelink };
  for (TAction Action : {aNothing, aFreeHolder, aFreeOtherHolder, aFreeTargetAgain, aRelink}) {
    SCOPED_TRACE(Action);
    auto* Target = Create<TComponent>(nullptr);
    auto* Spare = Create<TComponent>(nullptr);
    TWeak<THolder> First = Create<THolder>(nullptr);
    TWeak<THolder> Second = Create<THolder>(nullptr);
    First->Link = Target;
    Second->Link = Target;
    bool LinkWasNil = false;
    int Heard = 0;
    for (THolder* H : {First.Get(), Second.Get()})
      H->OnGone = [&, Target](THolder* Self) {
        ++Heard;
        LinkWasNil = Self->Link.Get() == nullptr;
        THolder* Other = Self == First.Get() ? Second.Get() : First.Get();
        if (Action == aFreeHolder) Free(Self);
        if (Action == aFreeOtherHolder) Free(Other);
        if (Action == aFreeTargetAgain) Free(Target);
        if (Action == aRelink) Self->Link = Spare;
      };
    Free(Target);
    EXPECT_TRUE(LinkWasNil);
    if (First) {
      EXPECT_TRUE(First->GoneWasWhole);
    }
    EXPECT_EQ(Heard, Action == aFreeOtherHolder ? 1 : 2);
    if (Action == aRelink) {
      EXPECT_EQ(First->Link.Get(), Spare);
      EXPECT_EQ(Second->Link.Get(), Spare);
    }
    Free(Spare);  // a relinked holder hears of it too
    if (First) {
      EXPECT_EQ(First->Heard, Action == aRelink ? 2 : 1);
    }
    Free(First);
    Free(Second);
  }
}

}  // namespace
