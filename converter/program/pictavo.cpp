// The program: starts every module in order, shows the main window and runs the message loop until it
// closes, then stops the modules in reverse order.
#include <cstdio>
#include <future>
#include <memory>

#include "converter/window/converter_module.h"
#include "converter/window/main_form.h"
#include "host/application.h"
#include "host/delivery.h"
#include "host/eventloop.h"
#include "host/gtk/gtk_host.h"
#include "host/memory_pages.h"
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
  // The font configuration loads in the background while GTK opens the display, for the 2D engine's
  // start to take over; the process's locale and environment are settled before, as it reads them.
  GtkPrepareProcess();
  GpStartLoadingFonts();
  if (!GtkDisplayAvailable()) {
    GpShutdown();
    std::fprintf(stderr, "pictavo: no display to show the window on\n");
    return 1;
  }
  // The rest of the start fills some megabytes of heap, page by page: on huge pages that costs a few
  // faults. Not before GTK's start, which forks (to look for a session bus): a huge page the heap had
  // then would be split and each of its pages copied or taken back one fault at a time.
  ReserveHeapOnHugePages(StartHeapReserve);
  TGtkHost Gtk;
  int Result = 0;
  try {
    // GTK parses its theme on this thread while another starts the modules, reads the window's form and
    // paints its panels: the two reach none of each other's state (the form reaches GTK only once it is
    // shown), and that thread has ended before this one goes on.
    auto Made = std::async(std::launch::async, [] {
      PrepareDeliveryThread();
      StartModule(ResourcesModule);
      // The window's pictures decode and its first texts are drawn in the background while the modules
      // start, before anything loads there.
      DecodeStartPicturesAhead();
      PrepareStartTextAhead();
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
      auto* Form = static_cast<TfrmMain*>(CreateForm(TfrmMain::StaticClass()));
      Form->olScene1->PrepareScreenLayers();
      return Form;
    });
    GtkLoadTheme();
    frmMain = Made.get();
    frmMain->Show();
    EndIfNoDevice3D(Result);
    Application->Run();
  } catch (const Exception& E) {
    std::fprintf(stderr, "pictavo: %s\n", E.what());
    Result = 1;
  }
  frmMain = nullptr;
  StopModules();
  return Result;
}
