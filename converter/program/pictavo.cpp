// The program: starts every module in order, shows the main window and runs the message loop until it
// closes, then stops the modules in reverse order.
#include <cstdio>
#include <memory>

#include "converter/window/converter_module.h"
#include "converter/window/main_form.h"
#include "engine2d/engine2d_module.h"
#include "host/application.h"
#include "host/eventloop.h"
#include "host/gtk/gtk_host.h"
#include "host/modules.h"
#include "host/sysutils.h"
#include "platform/gdiplus/text.h"
#include "render3d/canvas_directx.h"
#include "resources/resources.h"
#include "scene3d/canvas3d.h"
#include "scene3d/scene3d.h"
#include "widgets3d/gl_loaders.h"
#include "widgets3d/widgets3d.h"

namespace {

// Every panel of the window is drawn through the 3D device: without one the window would stay empty.
// Once the driver's load has ended in the background, a program without a device says why and ends.
void EndIfNoDevice3D(int& Result) {
  TEventLoopBackend* Loop = GetEventLoopBackend();
  if (!Loop) return;
  auto Watch = std::make_shared<TTimerId>(0);
  *Watch = Loop->AddTimer(20, [Loop, Watch, Out = &Result] {
    if (DefaultCanvasClass3D && DefaultCanvasClass3D->Ready && !DefaultCanvasClass3D->Ready()) return;
    // Removing the timer may free this handler: what it needs after is taken first.
    int* const Outcome = Out;
    Loop->RemoveTimer(*Watch);
    if (Direct3D9Object()) return;
    *Outcome = 1;
    Application->ShowException("No 3D device could be opened (OpenGL through EGL): Pictavo cannot draw its window.");
    Application->Terminate();
  });
}

}  // namespace

int main() {
  // GTK opens the display on a thread of its own while this one starts the modules and makes the form.
  // First of all: GTK sets the locale and reads the environment here, before any thread reads them.
  GtkStartOpeningDisplay();
  // The loop first: the modules and the form set timers, which are GLib's and may be set while GTK starts.
  TGtkHost Gtk(TGtkHost::TLoopFirst{});
  bool Display = true;
  int Result = 0;
  try {
    StartModule(ResourcesModule);
    // The window's pictures decode in the background while the modules start, first there: the form waits
    // for them.
    DecodeStartPicturesAhead();
    // The font configuration loads behind them, about as long as GTK's start. Nothing before the window's
    // first picture draws or measures text: the fonts are taken over once the form is made.
    GpStartLoadingFonts();
    FontsTakenOverLater = true;
    // The OpenGL loaders come last: their libraries load in the background behind the 3D driver, which
    // the window's first picture waits for, and once the start-up thread runs (a thread made while a
    // library loads waits for the load).
    StartModule(Widgets3DModule);
    StartModule(ConverterModule);
    StartModule(MesaCanvasModule);
    Application->SetTitle("Pictavo");
    Application->Initialize();
    // The window shows its panels while the 3D driver still loads, and the view once it is there.
    ShowLayersBeforeDevice3D = true;
    frmMain = static_cast<TfrmMain*>(CreateForm(TfrmMain::StaticClass()));
    GpStartup();
    // The threads meet here. Up to this point nothing of ours calls GTK, GDK or X, nor runs the main
    // context: no module's start, no handler of the form's creation asks the screen or the widget set,
    // and no window exists before the form shows (the window layer makes its widgets then). The 3D
    // driver loads through EGL's display of its own, never GDK's.
    Display = Gtk.AwaitDisplay();
    if (Display) {
      frmMain->Show();
      EndIfNoDevice3D(Result);
      Application->Run();
    }
  } catch (const Exception& E) {
    // Without a display the program could not have started at all: that is what it says then.
    Display = Gtk.AwaitDisplay();
    if (Display) {
      std::fprintf(stderr, "pictavo: %s\n", E.what());
      Result = 1;
    }
  }
  frmMain = nullptr;
  StopModules();
  // The fonts' load, when the 2D engine never started.
  GpShutdown();
  if (!Display) {
    std::fprintf(stderr, "pictavo: no display to show the window on\n");
    return 1;
  }
  return Result;
}
