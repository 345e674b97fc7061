#include "converter/program/start_sequence.h"

#include <cstdio>
#include <string>

#include "converter/window/converter_module.h"
#include "converter/window/main_form.h"
#include "host/application.h"
#include "host/delivery.h"
#include "host/eventloop.h"
#include "host/gtk/gtk_host.h"
#include "host/modules.h"
#include "host/sysutils.h"
#include "platform/d3d9/d3d9.h"
#include "platform/gdiplus/text.h"
#include "resources/resources.h"
#include "scene3d/scene3d.h"
#include "widgets3d/gl_loaders.h"
#include "widgets3d/widgets3d.h"

namespace {
// The start-up thread's posted callbacks, keyed by the sequence.
constexpr uint32_t DeviceMessage = 1;
constexpr uint32_t LibrariesMessage = 2;
}  // namespace

TStartSequence::TStartSequence(const TStartPlan& Plan)
    : FPlan(Plan),
      FForm(FFormMade.get_future()),
      FDevice(FDeviceOpened.get_future()),
      FLibraries(FLibrariesLoaded.get_future()) {
  GtkPrepareProcess();
  PrepareDeliveryThread();
  FStartUp = std::thread([this, Go = FGo.get_future()]() mutable { RunStartUp(Go); });
}

TStartSequence::~TStartSequence() { Stop(); }

void TStartSequence::RunStartUp(std::future<TEventLoopBackend*>& Go) {
  TEventLoopBackend* Loop = nullptr;
  try {
    GpStartup();
    Loop = Go.get();
    if (!Loop) return;
    StartModule(ResourcesModule);
    StartModule(Widgets3DModule);
    StartModule(ConverterModule);
    Application->SetTitle("Pictavo");
    Application->Initialize();
    auto* Form = static_cast<TfrmMain*>(CreateForm(TfrmMain::StaticClass()));
    if (FPlan.PaintPanelsAhead) Form->olScene1->PrepareScreenLayers();
    // What the form's handlers freed goes here, on the thread that owns it until the hand-over (the link
    // too, listed in the form, goes before).
    bool Whole = false;
    {
      const TWeak<TfrmMain> Made(Form);
      DestroyDeferred();
      Whole = Made;
    }
    if (!Whole) throw EInvalidOperation("The main window was freed while it was made");
    FFormMade.set_value(Form);
  } catch (...) {
    FFormMade.set_exception(std::current_exception());
    return;
  }
  // From here on this thread touches nothing but what it makes, and hands each result over.
  try {
    FDeviceOpened.set_value(OpenDirect3D(D3DEntryPoints()));
  } catch (...) {
    FDeviceOpened.set_exception(std::current_exception());
  }
  Loop->PostFromThread([this] { TakeDevice(); }, TPostKey{this, DeviceMessage});
  // Nothing draws through these libraries, so a failed load changes nothing: they load last, behind the
  // driver the view waits for.
  try {
    FLibrariesLoaded.set_value(LoadMesaLibrariesAhead());
  } catch (...) {
    FLibrariesLoaded.set_exception(std::current_exception());
  }
  Loop->PostFromThread([this] { TakeLibraries(); }, TPostKey{this, LibrariesMessage});
}

TfrmMain* TStartSequence::ShowWindow() {
  TEventLoopBackend* Loop = GetEventLoopBackend();
  if (!Loop) throw EInvalidOperation("The window cannot show without the event loop");
  FLoop = Loop;
  FGo.set_value(Loop);
  if (!FPlan.BesideGtk) FForm.wait();
  GtkLoadTheme();
  TfrmMain* Form = FForm.get();
  FWindow = Form;
  AdoptDirect3D(std::move(FDevice));
  if (FPlan.PanelsBeforeDevice) Form->olScene1->AwaitDevice();
  Form->Show();
  return Form;
}

// Every panel of the window is drawn through the 3D device: without one the window would stay empty, so
// the program says why and ends.
void TStartSequence::TakeDevice() {
  std::string Why;
  bool Opened = false;
  try {
    Opened = Direct3D9Object() != nullptr;
  } catch (const std::exception& E) {
    Why = E.what();
  }
  if (Opened) {
    if (TfrmMain* Form = FWindow) Form->olScene1->DeviceOpened();
    return;
  }
  FNoDevice = true;
  Application->ShowException("No 3D device could be opened (OpenGL through EGL): Pictavo cannot draw its window." +
                             (Why.empty() ? std::string() : " " + Why));
  Application->Terminate();
}

void TStartSequence::TakeLibraries() {
  try {
    // Held while the module binds them: it finds them loaded.
    const TMesaLibrariesLoaded Loaded = FLibraries.get();
    StartModule(MesaCanvasModule);
  } catch (const std::exception&) {
  }
}

void TStartSequence::Stop() {
  if (FStopped) return;
  FStopped = true;
  if (!FLoop) FGo.set_value(nullptr);
  if (FStartUp.joinable()) FStartUp.join();
  // Results the loop has not taken go here: a device opened for a window that never showed goes before
  // the modules.
  if (FLoop && GetEventLoopBackend() == FLoop) FLoop->RemovePostedFor(this);
  FDevice = {};
  FLibraries = {};
  StopModules();
  // The fonts load before the modules start, so they outlive a start given up before them.
  GpShutdown();
}

int RunProgram(const TStartPlan& Plan) {
  try {
    TStartSequence Start(Plan);
    if (!GtkDisplayAvailable()) {
      std::fprintf(stderr, "pictavo: no display to show the window on\n");
      return 1;
    }
    int Result = 0;
    TGtkHost Gtk;
    try {
      frmMain = Start.ShowWindow();
      Application->Run();
      if (Start.NoDevice()) Result = 1;
    } catch (const std::exception& E) {
      std::fprintf(stderr, "pictavo: %s\n", E.what());
      Result = 1;
    }
    frmMain = nullptr;
    // While the GTK host is there: the modules' end frees the windows.
    Start.Stop();
    return Result;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "pictavo: %s\n", E.what());
    return 1;
  }
}
