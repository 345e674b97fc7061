// The event loop on the GLib main loop: posted callbacks merged by key, timers on the monotonic clock,
// nested modal loops, exceptions that reach the application's handler, and a modal form whose window
// the window system closes.
#include <string>
#include <thread>
#include <vector>

#include "controls2d/controls2d_module.h"
#include "host/application.h"
#include "host/forms.h"
#include "host/modules.h"
#include "host/timer.h"
#include "resources/resources.h"
#include "tests/gtk/gtk_env.h"

#include <gtest/gtest-spi.h>

namespace {

TEST(GtkLoop, AGLibWarningOrCriticalFailsTheWindowTestThatCausedIt) {
  REQUIRE_DISPLAY();
  EXPECT_NONFATAL_FAILURE(g_warning("a stray warning"), "GLib warning from ?: a stray warning");
  EXPECT_NONFATAL_FAILURE(gtk_widget_show(nullptr), "GLib critical from Gtk: gtk_widget_show: assertion");
}

TEST(GtkLoop, PostedCallbacksMergeByKeyAndRunInOrder) {
  REQUIRE_DISPLAY();
  std::vector<std::string> Ran;
  int Key = 0;
  EXPECT_TRUE(EventLoop().Post([&] { Ran.push_back("keyed"); }, TPostKey{&Key, 1}));
  EXPECT_TRUE(EventLoop().Post([&] { Ran.push_back("plain"); }));
  EXPECT_FALSE(EventLoop().Post([&] { Ran.push_back("merged"); }, TPostKey{&Key, 1}));
  // A callback posted while the queue runs waits for the next call.
  EXPECT_TRUE(EventLoop().Post([&] { EventLoop().Post([&] { Ran.push_back("later"); }); }));
  EventLoop().ProcessMessages();
  EXPECT_EQ(Ran, (std::vector<std::string>{"keyed", "plain"}));
  EventLoop().ProcessMessages();
  EXPECT_EQ(Ran.back(), "later");
  EXPECT_TRUE(EventLoop().Post([&] { Ran.push_back("dropped"); }, TPostKey{&Key, 2}));
  EXPECT_EQ(EventLoop().RemovePostedFor(&Key), 1);
  EventLoop().ProcessMessages();
  EXPECT_EQ(Ran.back(), "later");
}

TEST(GtkLoop, TimersRunOnTheMonotonicClockAndNeverIntoAFreedTimer) {
  REQUIRE_DISPLAY();
  const uint64_t Start = EventLoop().Now();
  int Ticks = 0;
  TTimer* T = Create<TTimer>(nullptr);
  T->SetInterval(10);
  T->OnTimer = [&](TObject*) {
    if (++Ticks == 3) FreeAndNil(T);  // a handler may free its own timer
  };
  ASSERT_TRUE(PumpUntil([&] { return Ticks == 3; }));
  EXPECT_GE(EventLoop().Now() - Start, 30u);
  PumpFor(60);
  EXPECT_EQ(Ticks, 3);
  EXPECT_EQ(T, nullptr);
}

TEST(GtkLoop, AnExceptionLeavingACallbackIsShownAndTheLoopGoesOn) {
  REQUIRE_DISPLAY();
  GtkHost()->Loop().ClearShownExceptions();
  bool After = false;
  EventLoop().Post([] { throw EInvalidOperation("posted failure"); });
  EventLoop().Post([&] { After = true; });
  ASSERT_TRUE(PumpUntil([&] { return After; }));
  ASSERT_EQ(GtkHost()->Loop().ShownExceptions().size(), 1u);
  EXPECT_EQ(GtkHost()->Loop().ShownExceptions()[0], "posted failure");
}

// GTK is the loop thread's alone: a failure met on another thread (the program reads its form on one
// while GTK starts) is shown by the loop's thread once the loop runs, not there and then.
TEST(GtkLoop, AnExceptionHandledOnAnotherThreadIsShownByTheLoop) {
  REQUIRE_DISPLAY();
  GtkHost()->Loop().ClearShownExceptions();
  std::thread([] {
    try {
      throw EInvalidOperation("failure on another thread");
    } catch (...) {
      Application->HandleException(nullptr);
    }
  }).join();
  EXPECT_TRUE(GtkHost()->Loop().ShownExceptions().empty());
  ASSERT_TRUE(PumpUntil([] { return !GtkHost()->Loop().ShownExceptions().empty(); }));
  EXPECT_EQ(GtkHost()->Loop().ShownExceptions(), (std::vector<std::string>{"failure on another thread"}));
}

TEST(GtkLoop, ModalLoopsNestAndEndWhenTheWindowSystemClosesTheForm) {
  REQUIRE_DISPLAY();
  TForm* Outer = TCustomForm::CreateNew<TForm>(nullptr);
  Outer->SetCaption("outer modal");
  TForm* Inner = TCustomForm::CreateNew<TForm>(nullptr);
  Inner->SetCaption("inner modal");
  TModalResult InnerResult = mrNone;
  // Inside the outer modal loop, the inner one runs; its window is closed the way a close box does.
  EventLoop().Post([&] {
    TTimer* Closer = Create<TTimer>(Inner);
    Closer->SetInterval(50);
    // Once: GTK sends the delete event from an idle of its own that a second close would queue again, and
    // only the last of them is dropped when the window goes.
    Closer->OnTimer = [&](TObject*) {
      if (GtkWindow* W = ToplevelTitled("inner modal")) {
        Closer->SetEnabled(false);
        gtk_window_close(W);
      }
    };
    InnerResult = Inner->ShowModal();
    Outer->SetModalResult(mrOk);
  });
  EXPECT_EQ(Outer->ShowModal(), mrOk);
  EXPECT_EQ(InnerResult, mrCancel);
  EXPECT_FALSE(Inner->Visible());
  Free(Inner);
  Free(Outer);
}

TEST(GtkLoop, ScreenFactsComeFromTheDisplayAndGtksSettings) {
  REQUIRE_DISPLAY();
  GdkRectangle Geometry, Work;
  GdkMonitor* M = gdk_display_get_monitor(gdk_display_get_default(), 0);
  gdk_monitor_get_geometry(M, &Geometry);
  gdk_monitor_get_workarea(M, &Work);
  EXPECT_EQ(Screen->Width(), Geometry.width);
  EXPECT_EQ(Screen->Height(), Geometry.height);
  EXPECT_EQ(Screen->WorkAreaRect(), (TRect{Work.x, Work.y, Work.x + Work.width, Work.y + Work.height}));
  gint Time = 0, Distance = 0;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &Time, "gtk-double-click-distance", &Distance,
               nullptr);
  EXPECT_EQ(Screen->DoubleClickTime(), static_cast<uint32_t>(Time));
  EXPECT_EQ(Screen->DoubleClickDistance(), Distance);
  ASSERT_TRUE(XDoTool("mousemove --sync 321 123"));
  EXPECT_EQ(Screen->CursorPos(), (TPoint{321, 123}));
}

TEST(GtkLoop, TerminateEndsTheApplicationsRun) {
  REQUIRE_DISPLAY();
  TTimer* T = Create<TTimer>(nullptr);
  T->SetInterval(20);
  T->OnTimer = [](TObject*) { Application->Terminate(); };
  Application->Run();
  EXPECT_TRUE(Application->Terminated());
  Free(T);
  // A fresh application for the tests that follow, with the program's resources as the environment has them.
  StopModules();
  StartModule(ResourcesModule);
  StartModule(Controls2DModule);
}

}  // namespace
