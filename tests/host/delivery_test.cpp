// What a handler frees, and when it goes, for handler runs that no other delivery encloses (code that
// fires an event outside the loop: the start-up thread making the form, a test).
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "host/component.h"
#include "host/delivery.h"
#include "host/events.h"

namespace {

// Counts its destructions into a shared counter.
class TCountedItem : public TComponent {
  DECLARE_CLASS(TCountedItem, TComponent)
 public:
  TCountedItem(TComponent* AOwner, int* Counter) : TComponent(AOwner), FCounter(Counter) {}
  ~TCountedItem() override { ++*FCounter; }
  TEvent<TObject*> OnFire;

 private:
  int* FCounter;
};

// A run outside every delivery is one of its own: what its handler freed is gone once it returns, all
// but its sender, which the code that fired the event may still read; that goes with the next delivery to
// return. Inside a delivery, everything waits for the delivery.
TEST(Delivery, AHandlerRunOutsideEveryDeliveryFreesWhatItFreedWhenItReturns) {
  struct TCase {
    const char* Name;
    bool FreeSender, InsideDelivery;
    int GoneAfterRun;  // of the other object and the sender
  };
  const TCase Cases[] = {
      {"another object, outside", false, false, 1},
      {"another object and the sender, outside", true, false, 1},  // the sender stays whole
      {"another object, inside a delivery", false, true, 0},
      {"both, inside a delivery", true, true, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    int Gone = 0;
    auto* Sender = Create<TCountedItem>(nullptr, &Gone);
    auto* Other = Create<TCountedItem>(nullptr, &Gone);
    Sender->OnFire = [&](TObject* S) {
      Free(Other);
      if (C.FreeSender) Free(S);
    };
    int AfterRun = -1;
    {
      std::optional<TDelivery> Outer;
      if (C.InsideDelivery) Outer.emplace();
      Sender->OnFire(Sender);
      AfterRun = Gone;
      // The code that fired the event reads its sender after the run, whatever the handler freed.
      EXPECT_EQ(Sender->OnFire ? 1 : 0, 1);
    }
    EXPECT_EQ(AfterRun, C.GoneAfterRun);
    DestroyDeferred();
    EXPECT_EQ(Gone, C.FreeSender ? 2 : 1);
    if (!C.FreeSender) Free(Sender);
  }
}

// A thread hands over what it made with no free of it still waiting: the objects a handler run frees on
// a thread of its own are destroyed on that thread, before the run returns.
TEST(Delivery, AThreadKeepsNoFreeOfWhatItHandsOver) {
  int Gone = 0;
  auto* Owner = Create<TComponent>(nullptr);
  auto* Sender = Create<TCountedItem>(Owner, &Gone);
  auto* Item = Create<TCountedItem>(Owner, &Gone);
  Sender->OnFire = [Item](TObject*) { Free(Item); };
  int GoneWhenHandedOver = -1;
  std::thread([&] {
    Sender->OnFire(Sender);
    GoneWhenHandedOver = Gone;
  }).join();
  EXPECT_EQ(GoneWhenHandedOver, 1);
  EXPECT_EQ(Owner->ComponentCount(), 1);
  Free(Owner);
}

#ifndef NDEBUG
// A free still waiting when its thread ends would run on a thread that no longer owns the object: the
// kernel reports it.
TEST(DeliveryDeathTest, AThreadThatEndsWithAFreeStillWaitingIsReported) {
  EXPECT_DEATH(
      {
        std::thread([] {
          int Gone = 0;
          // A delivery left open on purpose, as a thread that ended inside one would leave it.
          auto* Open = new TDelivery;
          Free(Create<TCountedItem>(nullptr, &Gone));
          (void)Open;
        }).join();
      },
      "ends with 1 free still waiting");
}
#endif

}  // namespace
