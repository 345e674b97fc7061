// The start sequence in this process, as the program runs it and the start benchmark opens the window
// through it: every plan shows the same window, its panels whole at the first paint; what fails on the
// start-up thread comes out of ShowWindow, and a start given up at any point leaves nothing behind.
#include "converter/program/start_sequence.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "converter/window/converter_module.h"
#include "converter/window/main_form.h"
#include "host/gtk/gtk_host.h"
#include "host/modules.h"
#include "host/resources.h"
#include "resources/resources.h"
#include "widgets3d/gl_loaders.h"
#include "tests/display_required.h"
#include "tests/event_pump.h"
#include "tests/glib_warnings.h"

namespace {

// The display opened once, the GTK host installed for the whole program (before its first test: a
// display that its last client leaves resets, and a program started then finds none); nil without a
// display.
TGtkHost* Host() {
  static std::unique_ptr<TGtkHost> H = [] {
    FailTestsOnGLibWarnings();
    std::unique_ptr<TGtkHost> Made(GtkDisplayAvailable() ? new TGtkHost() : nullptr);
    if (Made) Made->Loop().SetQuiet(true);
    return Made;
  }();
  return H.get();
}

class TDisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { Host(); }
};
[[maybe_unused]] ::testing::Environment* const Env = ::testing::AddGlobalTestEnvironment(new TDisplayEnvironment);

#define REQUIRE_DISPLAY() REQUIRE_DISPLAY_FOR(Host(), "the start tests")

// The pixels of the program's window as the display holds them, bytes B, G, R, A; empty when none shows.
struct TPicture {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
};
TPicture WindowPicture() {
  TPicture P;
  GList* Tops = gtk_window_list_toplevels();
  for (GList* I = Tops; I; I = I->next) {
    GtkWidget* W = GTK_WIDGET(I->data);
    if (!gtk_widget_get_mapped(W) || std::string(gtk_window_get_title(GTK_WINDOW(W)) ?: "") != "Pictavo") continue;
    GdkWindow* G = gtk_widget_get_window(W);
    gdk_display_sync(gdk_window_get_display(G));
    P.Width = gdk_window_get_width(G);
    P.Height = gdk_window_get_height(G);
    GdkPixbuf* Buf = gdk_pixbuf_get_from_window(G, 0, 0, P.Width, P.Height);
    if (!Buf) break;
    const int Stride = gdk_pixbuf_get_rowstride(Buf), Channels = gdk_pixbuf_get_n_channels(Buf);
    const guchar* Bytes = gdk_pixbuf_read_pixels(Buf);
    for (int Y = 0; Y < P.Height; ++Y)
      for (int X = 0; X < P.Width; ++X) {
        const guchar* Px = Bytes + Y * Stride + X * Channels;
        P.Pixels.push_back(0xFF000000u | uint32_t(Px[0]) << 16 | uint32_t(Px[1]) << 8 | Px[2]);
      }
    g_object_unref(Buf);
    break;
  }
  g_list_free(Tops);
  return P;
}

// Pixels of the tool bar (across the window) and the left panel (below it) that differ from Settled's by
// more than two levels in a channel.
int PanelPixelsApart(const TPicture& First, const TPicture& Settled) {
  constexpr int ToolBarHeight = 62, PanelWidth = 256;
  int Apart = 0;
  for (int Y = 0; Y < First.Height; ++Y)
    for (int X = 0; X < (Y < ToolBarHeight ? First.Width : PanelWidth); ++X) {
      const uint32_t A = First.Pixels[size_t(Y) * First.Width + X], B = Settled.Pixels[size_t(Y) * First.Width + X];
      for (int S : {0, 8, 16})
        if (std::abs(int((A >> S) & 0xFF) - int((B >> S) & 0xFF)) > 2) {
          ++Apart;
          break;
        }
    }
  return Apart;
}

// Every plan shows the panels at the window's first paint as the window shows them once its previews are
// there, and the previews come: the plan's choices make the start faster, never the window different.
TEST(StartSequence, EveryPlanShowsThePanelsWholeAtTheFirstPaint) {
  REQUIRE_DISPLAY();
  struct TCase {
    const char* Name;
    TStartPlan Plan;
  };
  const TCase Cases[] = {
      {"the program's", TStartPlan{}},
      {"not beside GTK", TStartPlan{.BesideGtk = false}},
      {"panels not painted ahead", TStartPlan{.PaintPanelsAhead = false}},
      {"waiting for the device", TStartPlan{.PanelsBeforeDevice = false}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TStartSequence Start(C.Plan);
    const uint64_t Painted = TGtkWidgetSet::PaintCount();
    TfrmMain* Form = Start.ShowWindow();
    ASSERT_TRUE(PumpUntil([&] { return TGtkWidgetSet::PaintCount() != Painted; }, 30000));
    const TPicture First = WindowPicture();
    ASSERT_FALSE(First.Pixels.empty());
    // Without a device (no EGL here) the view never comes, nor do the previews; the panels do.
    if (Direct3D9Object()) {
      ASSERT_TRUE(PumpUntil([&] { return Form->RenderCount() > 0; }, 30000));
    }
    PumpFor(300);
    const TPicture Settled = WindowPicture();
    ASSERT_EQ(Settled.Pixels.size(), First.Pixels.size());
    EXPECT_EQ(PanelPixelsApart(First, Settled), 0);
    Start.Stop();
    EXPECT_FALSE(ModuleStarted(ConverterModule));
  }
}

// From the hand-over on, the start-up thread touches nothing of the program's: the main thread reads the
// form's components and the module list, as its own work does, while that thread opens the driver and
// loads the libraries and until it has ended. The ThreadSanitizer build fails on a race between them.
TEST(StartSequence, AfterTheHandOverTheStartUpThreadTouchesNothingTheMainThreadReads) {
  REQUIRE_DISPLAY();
  TStartSequence Start;
  TfrmMain* Form = Start.ShowWindow();
  size_t Read = 0;
  auto ReadWhatTheMainThreadOwns = [&] {
    for (int I = 0; I < Form->ComponentCount(); ++I) Read += Form->Components(I)->Name().size();
    Read += ModuleStarted(MesaCanvasModule) ? 1 : 0;
  };
  // The libraries' module starts with the start-up thread's last result; its end follows.
  EXPECT_TRUE(PumpUntil(
      [&] {
        ReadWhatTheMainThreadOwns();
        return ModuleStarted(MesaCanvasModule);
      },
      30000));
  for (int I = 0; I < 50; ++I) {
    ReadWhatTheMainThreadOwns();
    PumpFor(10);
  }
  EXPECT_GT(Read, 0u);
  Start.Stop();
}

// A form that cannot be read fails the start-up thread: ShowWindow raises what failed, and the modules
// it started stop again. A start given up before its window (no display) stops the same way. The
// sanitizer's leak check at the program's end shows that nothing stays behind.
TEST(StartSequence, AStartThatFailsOrIsGivenUpStopsWhatItStarted) {
  REQUIRE_DISPLAY();
  {
    // The form's text, registered in place of the program's, breaks off inside its first object.
    static const std::string Broken = "object frmMain: TfrmMain\n  Caption = 'cut";
    StartModule(ResourcesModule);
    RegisterResource("TfrmMain", "FORMTEXT", reinterpret_cast<const uint8_t*>(Broken.data()), Broken.size());
    TStartSequence Start;
    EXPECT_THROW(Start.ShowWindow(), std::exception);
    Start.Stop();
    EXPECT_FALSE(ModuleStarted(ResourcesModule));
  }
  {
    TStartSequence Start;
    Start.Stop();
    EXPECT_FALSE(ModuleStarted(ResourcesModule));
  }
  // And the next start shows its window as ever.
  TStartSequence Start;
  EXPECT_NE(Start.ShowWindow(), nullptr);
}

}  // namespace
