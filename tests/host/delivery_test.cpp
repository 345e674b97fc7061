// What a handler frees, and when it goes: outside every loop (the start-up thread making the form, a
// test) and inside the loop.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/component.h"
#include "host/delivery.h"
#include "host/eventloop.h"
#include "host/events.h"
#include "host/headless/headless_loop.h"
#include "host/modules.h"
#include "host/sysutils.h"
#include "host/weak.h"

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

// What a handler frees waits until no code that fired the event can be on the stack: outside every loop
// for DestroyDeferred or the next loop turn, inside a loop for the return of the loop's dispatch.
TEST(Delivery, WhatAHandlerFreedGoesOnlyWhereNoCodeThatFiredTheEventRuns) {
  enum TWhere { PlainCode, InsideADelivery, InTheLoopsDispatch };
  struct TCase {
    const char* Name;
    bool FreeSender;
    TWhere Where;
    int GoneAfterOperation;  // of the other object and the sender, once the code that fired it returned
  };
  const TCase Cases[] = {
      {"another object, from plain code", false, PlainCode, 0},
      {"another object and the sender, from plain code", true, PlainCode, 0},
      {"another object, inside a delivery outside the loop", false, InsideADelivery, 0},
      {"both, inside a delivery outside the loop", true, InsideADelivery, 0},
      {"another object, in the loop's dispatch", false, InTheLoopsDispatch, 1},
      {"both, in the loop's dispatch", true, InTheLoopsDispatch, 2},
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
    // The code that fires the event reads its sender after the run, whatever the handler freed.
    auto Fire = [&] {
      Sender->OnFire(Sender);
      EXPECT_EQ(Gone, 0);
      EXPECT_EQ(Sender->OnFire ? 1 : 0, 1);
    };
    if (C.Where == InTheLoopsDispatch) {
      TLoopLevel Loop;
      TDelivery Dispatch;
      Fire();
    } else {
      std::optional<TDelivery> Outer;
      if (C.Where == InsideADelivery) Outer.emplace();
      Fire();
    }
    EXPECT_EQ(Gone, C.GoneAfterOperation);
    DestroyDeferred();
    EXPECT_EQ(Gone, C.FreeSender ? 2 : 1);
    if (!C.FreeSender) Free(Sender);
  }
}

// Code that starts a nested loop reads on after it: what the loop's deliveries free is destroyed only once
// that code, and every delivery around it, has returned; its free still begins at once.
TEST(Delivery, WhatANestedLoopFreedGoesOnceTheCodeThatStartedItReturned) {
  struct TCase {
    const char* Name;
    bool InTheOuterLoop;  // the code that starts the nested loop runs in a dispatch of the outermost loop
    bool Declared;        // it declares the run (TNestedLoop), as a modal run or a dialog does
    bool GoneWhenItReturned;
  };
  const TCase Cases[] = {
      // A delivery of the outermost loop returns with nothing but the loop below it.
      {"a handler in the loop runs a loop turn (ProcessMessages)", true, false, true},
      {"a handler in the loop runs a modal run", true, true, true},
      // From plain code the free waits for the code that owns the stack.
      {"plain code runs a modal run", false, true, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    int Gone = 0;
    auto* Freed = Create<TCountedItem>(nullptr, &Gone);
    const TWeak<TCountedItem> Link = Freed;
    auto RunNested = [&] {
      std::optional<TNestedLoop> Run;
      if (C.Declared) Run.emplace();
      {
        TLoopLevel Turn;
        TDelivery Dispatch;  // a timer or posted call of the nested loop
        Free(Freed);
      }
      // The loop's turn and dispatch have returned: the free began, and the memory stays.
      EXPECT_FALSE(Link);
      EXPECT_EQ(Gone, 0);
      EXPECT_TRUE(Freed->Freeing());
    };
    if (C.InTheOuterLoop) {
      TLoopLevel Loop;
      {
        TDelivery Click;
        RunNested();
        EXPECT_EQ(Gone, 0);
      }
      EXPECT_EQ(Gone, C.GoneWhenItReturned ? 1 : 0);
    } else {
      RunNested();
      EXPECT_EQ(Gone, 0);
    }
    DestroyDeferred();
    EXPECT_EQ(Gone, 1);
  }
}

// Work that finishes what it set after firing events (TFinishFirst) holds, outside every dispatch, what
// its handlers raise until it has run to its end; then the first raise goes on to its caller. A handler
// in it that sets a property hears that property's raise, as plain code does. Inside a dispatch the
// dispatch holds the raises and the loop shows them, as ever.
TEST(Delivery, WorkThatFinishesFirstHandsItsHandlersRaiseOnOnceItEnds) {
  StartModule(HostModule);
  auto* Loop = dynamic_cast<THeadlessEventLoop*>(GetEventLoopBackend());
  ASSERT_NE(Loop, nullptr);
  Loop->ClearShownExceptions();
  std::vector<std::string> Log;
  auto Fire = [](const std::function<void()>& Handler) {
    TEvent<> E;
    E = Handler;
    E();
  };
  auto Raise = [](const char* What) { return [What] { throw EInvalidOperation(What); }; };
  // A setter: fires its event, then finishes.
  auto Set = [&](const std::function<void()>& Handler, const char* Finished) {
    const TFinishFirst Finish;
    Fire(Handler);
    Log.push_back(Finished);
  };
  // Work whose handler runs Inner, then goes on.
  auto InAHandler = [&](const std::function<void()>& Inner) {
    const TFinishFirst Finish;
    Fire([&] {
      Inner();
      Log.push_back("the handler went on");
    });
    Log.push_back("finished");
  };
  struct TRow {
    const char* Name;
    std::function<void()> Work;
    std::vector<std::string> Log;
    const char* Reaches;  // the raise that reaches the work's caller
  };
  const TRow Rows[] = {
      {"a handler raises", [&] { Set(Raise("first"), "finished"); }, {"finished"}, "first"},
      {"two handlers raise",
       [&] {
         const TFinishFirst Finish;
         Fire(Raise("first"));
         Fire(Raise("second"));
         Log.push_back("finished");
       },
       {"finished"}, "first"},
      {"the work's own raise ends it",
       [&] {
         const TFinishFirst Finish;
         Fire(Raise("held"));
         throw EInvalidOperation("own");
       },
       {}, "own"},
      {"a setter the work calls",
       [&] {
         const TFinishFirst Finish;
         Set(Raise("inner"), "inner finished");
         Log.push_back("finished");
       },
       {"inner finished", "finished"}, "inner"},
      {"a setter a handler calls", [&] { InAHandler([&] { Set(Raise("inner"), "inner finished"); }); },
       {"inner finished", "finished"}, "inner"},
      {"an event a handler fires", [&] { InAHandler([&] { Fire(Raise("deep")); }); }, {"finished"}, "deep"},
      {"no raise", [&] { Set([] {}, "finished"); }, {"finished"}, ""},
  };
  for (const TRow& R : Rows) {
    SCOPED_TRACE(R.Name);
    Log.clear();
    std::string Reached;
    try {
      R.Work();
    } catch (...) {
      Reached = ExceptionMessage(std::current_exception());
    }
    EXPECT_EQ(Log, R.Log);
    EXPECT_EQ(Reached, R.Reaches);
  }
  // Inside a dispatch the work goes on past the raise, and so does the dispatch; the loop shows it.
  Log.clear();
  Dispatch([&] {
    Set(Raise("held"), "finished");
    Log.push_back("the dispatch went on");
  });
  EXPECT_EQ(Log, (std::vector<std::string>{"finished", "the dispatch went on"}));
  EXPECT_EQ(Loop->ShownExceptions(), std::vector<std::string>{"held"});
  StopModules();
}

// A thread hands over what it made with no free of it still waiting: what a handler run freed on the
// thread goes there, with the DestroyDeferred before the hand-over.
TEST(Delivery, AThreadKeepsNoFreeOfWhatItHandsOver) {
  int Gone = 0;
  auto* Owner = Create<TComponent>(nullptr);
  auto* Sender = Create<TCountedItem>(Owner, &Gone);
  auto* Item = Create<TCountedItem>(Owner, &Gone);
  Sender->OnFire = [Item](TObject*) { Free(Item); };
  int GoneBeforeHandOver = -1;
  int GoneWhenHandedOver = -1;
  std::thread([&] {
    Sender->OnFire(Sender);
    GoneBeforeHandOver = Gone;
    DestroyDeferred();
    GoneWhenHandedOver = Gone;
  }).join();
  EXPECT_EQ(GoneBeforeHandOver, 0);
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
