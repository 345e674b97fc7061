#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/application.h"
#include "host/headless/headless_loop.h"
#include "host/timer.h"
#include "tests/scope_guards.h"

namespace {

// A fresh manual-clock loop and a fresh application object for every test.
class EventLoopTest : public testing::Test {
 protected:
  EventLoopTest() : Scope(&Loop) {}
  void SetUp() override {
    FSavedApplication = Application;
    Application = Create<TApplication>(nullptr);
  }
  void TearDown() override {
    Free(Application);
    Application = FSavedApplication;
  }

  THeadlessEventLoop Loop;
  TEventLoopScope Scope;

 private:
  TApplication* FSavedApplication = nullptr;
};

using TLog = std::vector<std::pair<uint64_t, std::string>>;

TEST(EventLoopClock, FollowsTheInstalledLoopAndWrapsIn32Bits) {
  THeadlessEventLoop Loop(0xFFFFFFF0ull);
  {
    TEventLoopScope Scope(&Loop);
    EXPECT_EQ(TimeGetTime(), 0xFFFFFFF0u);
    Loop.Advance(0x20);
    EXPECT_EQ(TimeGetTime64(), 0x100000010ull);
    EXPECT_EQ(TimeGetTime(), 0x10u);
    EXPECT_EQ(&EventLoop(), &Loop);
  }
  TEventLoopScope None(nullptr);
  EXPECT_THROW(EventLoop(), EInvalidOperation);
  EXPECT_NE(TimeGetTime64(), 0u);  // 0 stays free to mean "not started"
  EXPECT_NE(THeadlessEventLoop(0).Now(), 0u);
}

TEST(EventLoopTimers, FireOncePerIntervalInDueOrderWhateverTheSteps) {
  const std::vector<std::vector<uint64_t>> StepPatterns = {
      {50}, {24, 26}, {10, 15, 0, 25}, std::vector<uint64_t>(50, 1)};
  for (const auto& Steps : StepPatterns) {
    THeadlessEventLoop L;
    TLog Log;
    auto Add = [&](uint32_t Interval, std::string Name) {
      L.AddTimer(Interval, [&L, &Log, Name] { Log.emplace_back(L.Now() - 1000, Name); });
    };
    Add(25, "a");
    Add(10, "b");
    Add(25, "c");
    for (uint64_t S : Steps) L.Advance(S);
    EXPECT_EQ(L.Now(), 1050u);
    EXPECT_EQ(Log, (TLog{{10, "b"}, {20, "b"}, {25, "a"}, {25, "c"}, {30, "b"}, {40, "b"},
                         {50, "a"}, {50, "b"}, {50, "c"}}))
        << "steps: " << Steps.size();
  }
}

TEST_F(EventLoopTest, PostedCallbacksRunInOrderAndKeyedOnesMerge) {
  std::string Log;
  int Target = 0;
  const TPostKey Paint{&Target, 1147};
  EXPECT_TRUE(Loop.Post([&] { Log += "1"; }));
  EXPECT_TRUE(Loop.Post([&] { Log += "p"; }, Paint));
  EXPECT_TRUE(Loop.Post([&] { Log += "2"; }));
  EXPECT_FALSE(Loop.Post([&] { Log += "P"; }, Paint));  // absorbed by the queued one
  EXPECT_TRUE(Loop.Post([&] { Log += "x"; }, {&Target, 7}));
  EXPECT_EQ(Loop.PostedCount(), 4);
  Application->ProcessMessages();
  EXPECT_EQ(Log, "1p2x");
  EXPECT_FALSE(Loop.ProcessMessages());

  // Once the merged callback has run, the key can be posted again; removal by key or by target.
  EXPECT_TRUE(Loop.Post([&] { Log += "p"; }, Paint));
  EXPECT_TRUE(Loop.Post([&] { Log += "x"; }, {&Target, 7}));
  EXPECT_TRUE(Loop.Post([&] { Log += "3"; }));
  EXPECT_EQ(Loop.RemovePosted(Paint), 1);
  EXPECT_TRUE(Loop.Post([&] { Log += "q"; }, Paint));
  EXPECT_EQ(Loop.RemovePostedFor(&Target), 2);
  Loop.ProcessMessages();
  EXPECT_EQ(Log, "1p2x3");
}

TEST_F(EventLoopTest, ProcessMessagesEndsEvenWhenACallbackRepostsItself) {
  int Runs = 0;
  std::function<void()> Again = [&] {
    ++Runs;
    Loop.Post(Again);
  };
  Loop.Post(Again);
  Loop.ProcessMessages();
  EXPECT_EQ(Runs, 1);
  Loop.ProcessMessages();
  EXPECT_EQ(Runs, 2);
  Loop.RemovePostedFor(nullptr);  // nil target: nothing
  EXPECT_EQ(Loop.PostedCount(), 1);
}

TEST_F(EventLoopTest, AdvanceRunsWhatTimersPostBeforeTheNextTick) {
  // A 25 ms tick that asks for a repaint each time: every tick is followed by its own repaint.
  std::string Log;
  int Scene = 0;
  Loop.AddTimer(25, [&] {
    Log += "t";
    Loop.Post([&] { Log += "d"; }, {&Scene, 1147});
  });
  Loop.Post([&] { Log += "q"; });
  Loop.Advance(75);
  EXPECT_EQ(Log, "qtdtdtd");
  EXPECT_EQ(Loop.PostedCount(), 0);
}

TEST_F(EventLoopTest, NestedLoopsDoNotReenterTheRunningCallback) {
  int Scene = 0;
  const TPostKey Paint{&Scene, 1147};
  std::string Log;
  int Depth = 0, MaxDepth = 0;
  std::function<void()> Draw = [&] {
    MaxDepth = std::max(MaxDepth, ++Depth);
    Log += "d";
    if (Log.size() < 3) {
      // Painting asks for another paint and waits in a nested loop: the request waits for this one.
      Loop.Post(Draw, Paint);
      Loop.Post([&] { Log += "o"; });
      Application->ProcessMessages();
    }
    --Depth;
  };
  Loop.Post(Draw, Paint);
  Loop.ProcessMessages();
  EXPECT_EQ(Log, "do");
  EXPECT_EQ(MaxDepth, 1);
  Loop.ProcessMessages();
  EXPECT_EQ(Log, "dod");

  // A timer that waits in a nested loop while time passes skips its own ticks meanwhile; the ticks it
  // missed do not come in a burst afterwards.
  Loop.SetAutoAdvance(true);
  int Ticks = 0, OtherTicks = 0;
  Depth = MaxDepth = 0;
  TTimerId Id = Loop.AddTimer(10, [&] {
    MaxDepth = std::max(MaxDepth, ++Depth);
    if (++Ticks == 1)
      for (int I = 0; I < 5; ++I) Loop.ProcessMessages();
    --Depth;
  });
  Loop.AddTimer(5, [&] { ++OtherTicks; });
  Loop.Advance(10);
  EXPECT_EQ(Ticks, 1);
  EXPECT_EQ(MaxDepth, 1);
  EXPECT_EQ(OtherTicks, 6);  // 1005, then 1010 to 1030 inside the nested loops
  EXPECT_EQ(Loop.Now(), 1030u);
  Loop.Advance(0);
  EXPECT_EQ(Ticks, 2);
  EXPECT_EQ(Loop.TimerDue(Id), 1040u);
}

TEST_F(EventLoopTest, AutoAdvanceLetsAWaitLoopReachItsTimer) {
  bool Finished = false;
  Loop.AddTimer(400, [&] { Finished = true; });
  EXPECT_FALSE(Loop.ProcessMessages());  // time stands still by default
  Loop.SetAutoAdvance(true);
  int Passes = 0;
  while (!Finished && Passes < 10) {
    Application->ProcessMessages();
    ++Passes;
  }
  EXPECT_TRUE(Finished);
  EXPECT_EQ(Passes, 1);
  EXPECT_EQ(Loop.Now(), 1400u);
}

TEST_F(EventLoopTest, ExceptionsLeavingCallbacksAreShownAndTheLoopGoesOn) {
  Application->SetTitle("Pictavo");
  int Ticks = 0;
  Loop.AddTimer(10, [&] {
    ++Ticks;
    throw EFCreateError("Cannot create file \"x.ico\"");
  });
  Loop.Post([] { throw EConvertError("bad"); });
  Loop.Post([] { throw 42; });
  bool After = false;
  Loop.Post([&] { After = true; });
  Loop.Advance(20);
  EXPECT_TRUE(After);
  EXPECT_EQ(Ticks, 2);
  EXPECT_EQ(Loop.ShownExceptions(),
            (std::vector<std::string>{"bad", "Unknown exception", "Cannot create file \"x.ico\"",
                                      "Cannot create file \"x.ico\""}));

  // Without an application object the loop shows the message itself.
  Loop.ClearShownExceptions();
  {
    const TScopedGlobal NoApplication(Application, nullptr);
    Loop.Post([] { throw EConvertError("alone"); });
    Loop.ProcessMessages();
  }
  EXPECT_EQ(Loop.ShownExceptions(), std::vector<std::string>{"alone"});
}

// Callbacks another thread hands over run on the loop's thread after what was posted before they were
// taken, in the order handed over, merged by key as posts are; a removal for their target drops those
// not run yet.
TEST_F(EventLoopTest, CallbacksHandedOverByAnotherThreadRunOnTheLoopsThreadInOrder) {
  std::vector<std::string> Ran;
  std::vector<std::thread::id> On;
  int Target = 0;
  auto Record = [&](std::string Name) {
    return [&Ran, &On, Name] {
      Ran.push_back(Name);
      On.push_back(std::this_thread::get_id());
    };
  };
  Loop.Post(Record("posted"));
  std::thread([&] {
    Loop.PostFromThread(Record("a"), TPostKey{&Target, 1});
    Loop.PostFromThread(Record("a again"), TPostKey{&Target, 1});
    Loop.PostFromThread(Record("b"));
  }).join();
  Loop.ProcessMessages();
  EXPECT_EQ(Ran, (std::vector<std::string>{"posted", "a", "b"}));
  for (const std::thread::id& Id : On) EXPECT_EQ(Id, std::this_thread::get_id());

  std::thread([&] { Loop.PostFromThread(Record("dropped"), TPostKey{&Target, 2}); }).join();
  EXPECT_EQ(Loop.RemovePostedFor(&Target), 1);
  Loop.ProcessMessages();
  EXPECT_EQ(Ran.size(), 3u);
}

TEST_F(EventLoopTest, IdleRunsWhenNothingIsReadyAndAgainWhileNotDone) {
  int IdleCalls = 0, Frames = 0;
  Application->OnIdle = [&](TObject* Sender, bool& Done) {
    EXPECT_EQ(Sender, Application);
    EXPECT_TRUE(Done);
    ++IdleCalls;
    if (++Frames < 3) Done = false;  // real-time rendering: keep the idle cycles coming
  };
  bool Posted = false;
  Loop.Post([&] { Posted = true; });
  Application->HandleMessage();
  EXPECT_TRUE(Posted);
  EXPECT_EQ(IdleCalls, 0);
  EXPECT_FALSE(Loop.RunOnce(true, [] { return false; }));  // not done: no wait

  int Ticks = 0;
  Loop.AddTimer(100, [&] { ++Ticks; });
  Application->HandleMessage();
  Application->HandleMessage();
  EXPECT_EQ(IdleCalls, 2);
  EXPECT_EQ(Loop.Now(), 1000u);  // no wait while the idle handler is not done
  Application->HandleMessage();  // done: waits, and the wait ends at the timer
  EXPECT_EQ(IdleCalls, 3);
  EXPECT_EQ(Ticks, 1);
  EXPECT_EQ(Loop.Now(), 1100u);

  // A failing idle handler is shown and counts as done.
  Application->OnIdle = [](TObject*, bool& Done) {
    Done = false;
    throw EConvertError("idle");
  };
  Application->HandleMessage();
  EXPECT_EQ(Ticks, 2);
  EXPECT_EQ(Loop.ShownExceptions(), std::vector<std::string>{"idle"});

  // An idle handler that posts work is not followed by a wait.
  bool Ran = false;
  Application->OnIdle = [&](TObject*, bool&) {
    Loop.Post([&] { Ran = true; });
    Application->OnIdle.Clear();
  };
  Application->HandleMessage();
  EXPECT_FALSE(Ran);
  Application->HandleMessage();
  EXPECT_TRUE(Ran);
  EXPECT_EQ(Loop.Now(), 1200u);
}

TEST_F(EventLoopTest, RunEndsAtTerminateAndAWaitForNothingFails) {
  // A 500 ms debounce started by a posted change; its expiry ends the program.
  auto* Debounce = Create<TTimer>(Application);
  Debounce->SetEnabled(false);
  Debounce->SetInterval(500);
  int Renders = 0;
  Debounce->OnTimer = [&](TObject*) {
    Debounce->SetEnabled(false);
    ++Renders;
    Application->Terminate();
  };
  Loop.Post([&] { Debounce->SetEnabled(true); });
  Application->Run();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Renders, 1);
  EXPECT_EQ(Loop.Now(), 1500u);
  Application->Run();  // already terminated: returns at once
  EXPECT_EQ(Renders, 1);

  // Terminating from the idle handler ends the run without a wait.
  auto* App = Create<TApplication>(nullptr);
  App->OnIdle = [App](TObject*, bool&) { App->Terminate(); };
  App->Run();
  EXPECT_TRUE(App->Terminated());
  // Nothing queued, no timer, no wake: waiting would never end.
  App->OnIdle.Clear();
  EXPECT_THROW(App->HandleMessage(), EInvalidOperation);
  Free(App);
}

TEST_F(EventLoopTest, AModalLoopEndsWhenAHandlerSetsItsResultEvenIfItsOwnerIsFreed) {
  // A modal loop in the manner of a popup: one message at a time until a result is set.
  auto* Other = Create<TTimer>(nullptr);
  Other->SetInterval(100);
  int OtherTicks = 0;
  Other->OnTimer = [&](TObject*) { ++OtherTicks; };
  auto* Form = Create<TComponent>(nullptr);
  int ModalResult = 0;
  auto* Close = Create<TTimer>(Form);
  Close->SetInterval(300);
  Close->OnTimer = [&](TObject*) {
    ModalResult = 2;
    FreeAndNil(Form);  // the form, and with it this timer, goes away inside the handler
  };
  while (ModalResult == 0) Application->HandleMessage();
  EXPECT_EQ(Form, nullptr);
  EXPECT_EQ(OtherTicks, 3);  // timers of the rest of the program kept running
  EXPECT_EQ(Loop.TimerCount(), 1);
  Free(Other);
  EXPECT_EQ(Loop.TimerCount(), 0);
}

TEST_F(EventLoopTest, BackendRunEndsTheInnermostRunAtQuit) {
  std::string Log;
  Loop.Post([&] {
    Log += "<";
    Loop.Post([&] {
      Log += "q";
      Loop.Quit();
    });
    Loop.Run();
    Log += ">";
    Loop.Post([&] { Loop.Quit(); });
  });
  Loop.Run();
  EXPECT_EQ(Log, "<q>");
  Loop.Wake();
  EXPECT_FALSE(Loop.RunOnce(true, nullptr));  // a wake ends a wait without dispatching
  EXPECT_THROW(Loop.RunOnce(true, nullptr), EInvalidOperation);
}

TEST(EventLoopModule, InstallsAHeadlessLoopOnlyWhenNoneIsSetAndRegistersTheClasses) {
  // The shut-down takes the classes out: they are back for the tests after this one, which run with the
  // application object that was there.
  const bool HadApplication = Application != nullptr;
  const TAtScopeEnd Reregister([HadApplication] {
    if (HadApplication) RegisterClasses<TTimer, TApplication>();
  });
  const TScopedGlobal NoApplication(Application, nullptr);
  {
    TEventLoopScope None(nullptr);
    InitializeEventLoop();
    ASSERT_NE(Application, nullptr);
    EXPECT_NE(dynamic_cast<THeadlessEventLoop*>(GetEventLoopBackend()), nullptr);
    EXPECT_EQ(GetClass("TTimer"), &TTimer::StaticClass());
    EXPECT_EQ(GetClass("TApplication"), &TApplication::StaticClass());
    FinalizeEventLoop();
    EXPECT_EQ(Application, nullptr);
    EXPECT_EQ(GetEventLoopBackend(), nullptr);
    EXPECT_EQ(GetClass("TTimer"), nullptr);

    THeadlessEventLoop Mine;
    TEventLoopScope Scope(&Mine);
    InitializeEventLoop();
    EXPECT_EQ(GetEventLoopBackend(), &Mine);
    FinalizeEventLoop();
    EXPECT_EQ(GetEventLoopBackend(), &Mine);
  }
}

}  // namespace
