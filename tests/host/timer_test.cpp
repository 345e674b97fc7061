/*
 * Drives TTimer through a headless event loop whose clock the tests advance by hand, checking each
 * tick against elapsed time. The cases cover the published properties and their defaults, how
 * enabling and interval changes restart the period, handlers that free timers during a tick, a
 * self-disabling debounce, and timers created or freed as the current event loop changes. The
 * current loop is set by a TEventLoopScope, which must exist before Create<TTimer>.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/application.h"
#include "host/headless/headless_loop.h"
#include "host/timer.h"

namespace {

class TimerTest : public testing::Test {
 protected:
  // Loop is declared before Scope, so it is built first and destroyed last, and the scope never
  // points at a dead loop.
  TimerTest() : Scope(&Loop) {}
  // Subtracts 1000, the clock value the tests expect a fresh headless loop to start at.
  uint64_t Elapsed() const { return Loop.Now() - 1000; }

  THeadlessEventLoop Loop;
  TEventLoopScope Scope;
};

TEST_F(TimerTest, PublishesEnabledIntervalAndOnTimerWithTheirDefaults) {
  auto* T = Create<TTimer>(nullptr);
  const TClassInfo& C = TTimer::StaticClass();
  ASSERT_NE(C.FindProp("OnTimer"), nullptr);
  EXPECT_EQ(C.FindProp("OnTimer")->Kind, pkEvent);
  EXPECT_TRUE(C.FindProp("Enabled")->IsDefaultValue(T));
  EXPECT_TRUE(C.FindProp("Interval")->IsDefaultValue(T));
  EXPECT_EQ(GetPropText(T, "Interval"), "1000");
  EXPECT_EQ(GetPropText(T, "Enabled"), "True");

  // Writes by name go through the setters, so they restart the timer.
  std::vector<uint64_t> Fired;
  T->OnTimer = [&](TObject* Sender) {
    EXPECT_EQ(Sender, T);
    Fired.push_back(Elapsed());
  };
  Loop.Advance(10);
  SetPropText(T, "Interval", "25");
  Loop.Advance(60);
  // Restarted at 10 with a 25 ms period, the timer fires at 35 and 60; the next tick at 85 lies
  // past 70.
  EXPECT_EQ(Fired, (std::vector<uint64_t>{35, 60}));
  EXPECT_FALSE(C.FindProp("Interval")->IsDefaultValue(T));
  Free(T);
  EXPECT_EQ(Loop.TimerCount(), 0);
}

TEST_F(TimerTest, EnablingAndIntervalChangesRestartThePeriod) {
  struct TCase {
    const char* Name;
    std::function<void(TTimer*)> At400;
    std::vector<uint64_t> Fired;  // within 1200 ms of a 500 ms timer
  };
  const std::vector<TCase> Cases = {
      {"untouched", [](TTimer*) {}, {500, 1000}},
      {"disable and enable again", [](TTimer* T) { T->SetEnabled(false); T->SetEnabled(true); }, {900}},
      {"enable while enabled", [](TTimer* T) { T->SetEnabled(true); }, {500, 1000}},
      {"new interval", [](TTimer* T) { T->SetInterval(300); }, {700, 1000}},
      {"same interval", [](TTimer* T) { T->SetInterval(500); }, {500, 1000}},
      {"disable", [](TTimer* T) { T->SetEnabled(false); }, {}},
      {"interval 0", [](TTimer* T) { T->SetInterval(0); }, {}},
      {"restarted while designed",
       [](TTimer* T) {
         T->SetDesigning(true);
         T->SetEnabled(false);
         T->SetEnabled(true);
       },
       {}},
  };
  // Each case gets its own loop and scope, so its clock starts fresh and no timer of an earlier
  // case can fire; the inner scope takes over from the fixture's.
  for (const TCase& Case : Cases) {
    THeadlessEventLoop L;
    TEventLoopScope S(&L);
    auto* T = Create<TTimer>(nullptr);
    T->SetInterval(500);
    std::vector<uint64_t> Fired;
    T->OnTimer = [&](TObject*) { Fired.push_back(L.Now() - 1000); };
    L.Advance(400);
    Case.At400(T);
    L.Advance(800);
    EXPECT_EQ(Fired, Case.Fired) << Case.Name;
    Free(T);
  }
}

TEST_F(TimerTest, AHandlerMayFreeItsOwnTimerOrOthersDueInTheSameIteration) {
  struct TCase {
    const char* Name;
    bool AFreesA, AFreesB, BFreesA;
    int ATicks, BTicks;  // over 30 ms; both 10 ms timers, A fires first at each instant
  };
  const std::vector<TCase> Cases = {
      {"a frees itself", true, false, false, 1, 3},
      {"a frees b, due at the same time", false, true, false, 3, 0},
      {"b frees a, which already ran", false, false, true, 1, 3},
      {"a frees both", true, true, false, 1, 0},
  };
  for (const TCase& Case : Cases) {
    auto* Owner = Create<TComponent>(nullptr);
    TTimer* A = Create<TTimer>(Owner);
    TTimer* B = Create<TTimer>(Owner);
    int ATicks = 0, BTicks = 0;
    A->SetInterval(10);
    B->SetInterval(10);
    A->OnTimer = [&](TObject*) {
      ++ATicks;
      if (Case.AFreesB) FreeAndNil(B);
      if (Case.AFreesA) FreeAndNil(A);
    };
    B->OnTimer = [&](TObject*) {
      ++BTicks;
      if (Case.BFreesA) FreeAndNil(A);
    };
    // At 10 ms A runs first; freeing B there stops B before its first tick, while B freeing A only
    // matters from 20 ms on.
    Loop.Advance(30);
    EXPECT_EQ(ATicks, Case.ATicks) << Case.Name;
    EXPECT_EQ(BTicks, Case.BTicks) << Case.Name;
    Free(Owner);
    // Freeing the owner frees the timers it still owns, so no tick may stay behind.
    EXPECT_EQ(Loop.TimerCount(), 0) << Case.Name;
  }
}

TEST_F(TimerTest, ADebounceThatDisablesItselfFiresOnceAfterTheLastChange) {
  auto* Update = Create<TTimer>(nullptr);
  Update->SetEnabled(false);
  Update->SetInterval(500);
  std::vector<uint64_t> Renders;
  Update->OnTimer = [&](TObject*) {
    Update->SetEnabled(false);
    Renders.push_back(Elapsed());
  };
  auto Restart = [&] {
    if (Update->Enabled()) Update->SetEnabled(false);
    Update->SetEnabled(true);
  };
  for (int I = 0; I < 4; ++I) {
    Restart();
    Loop.Advance(200);
  }
  Loop.Advance(2000);
  // Restarts at 0, 200, 400 and 600 each put the 500 ms period back, so only the last counts and
  // the render comes at 1100; the handler disables the timer, so it does not fire again.
  EXPECT_EQ(Renders, std::vector<uint64_t>{1100});
  Free(Update);
}

TEST(TimerLoop, NeedsAnEventLoopAndSurvivesTheLoopGoingAway) {
  {
    TEventLoopScope None(nullptr);
    // Without a current loop a timer cannot be created.
    EXPECT_THROW(Create<TTimer>(nullptr), EInvalidOperation);
  }
  // The timer outlives its loop.
  TTimer* T = nullptr;
  {
    THeadlessEventLoop L;
    TEventLoopScope S(&L);
    T = Create<TTimer>(nullptr);
  }
  {
    TEventLoopScope None(nullptr);
    Free(T);
  }
  // The loop outlives the timer, and runs again later under another loop's reign.
  THeadlessEventLoop First;
  int Ticks = 0;
  {
    TEventLoopScope S(&First);
    T = Create<TTimer>(nullptr);
    T->OnTimer = [&](TObject*) { ++Ticks; };
  }
  {
    THeadlessEventLoop Second;
    TEventLoopScope S(&Second);
    Free(T);  // removed from the current loop only; the first one still holds the tick
  }
  EXPECT_EQ(First.TimerCount(), 1);
  First.Advance(3000);
  // The freed timer's tick is still in the first loop, yet 3000 ms at the default 1000 ms interval
  // run no handler.
  EXPECT_EQ(Ticks, 0);
}

}  // namespace
