#include "converter/program/start_sequence.h"

#include <cstdio>
#include <memory>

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
#include "scene3d/canvas3d.h"
#include "scene3d/scene3d.h"
#include "widgets3d/gl_loaders.h"
#include "widgets3d/widgets3d.h"

TStartSequence::TStartSequence(const TStartPlan& Plan)
    : FPlan(Plan), FForm(FFormMade.get_future()), FDevice(FDeviceOpened.get_future()) {
  GtkPrepareProcess();
  PrepareDeliveryThread();
  FStartUp = std::thread([this, Go = FGo.get_future()]() mutable { RunStartUp(Go); });
}

TStartSequence::~TStartSequence() { Stop(); }

void TStartSequence::RunStartUp(std::future<bool>& Go) {
  try {
    GpStartup();
    if (!Go.get()) return;
    StartModule(ResourcesModule);
    StartModule(Widgets3DModule);
    StartModule(ConverterModule);
    Application->SetTitle("Pictavo");
    Application->Initialize();
    auto* Form = static_cast<TfrmMain*>(CreateForm(TfrmMain::StaticClass()));
    if (FPlan.PaintPanelsAhead) Form->olScene1->PrepareScreenLayers();
    FFormMade.set_value(Form);
  } catch (...) {
    FFormMade.set_exception(std::current_exception());
    return;
  }
  try {
    FDeviceOpened.set_value(OpenDirect3D(D3DEntryPoints()));
  } catch (...) {
    FDeviceOpened.set_exception(std::current_exception());
  }
  // Nothing draws through these libraries, so a failed load changes nothing: they load last, behind the
  // driver the view waits for.
  try {
    StartModule(MesaCanvasModule);
  } catch (const std::exception&) {
  }
}

TfrmMain* TStartSequence::ShowWindow() {
  FGoSent = true;
  FGo.set_value(true);
  if (!FPlan.BesideGtk) FForm.wait();
  GtkLoadTheme();
  TfrmMain* Form = FForm.get();
  AdoptDirect3D(std::move(FDevice));
  Form->olScene1->ShowLayersBeforeDevice = FPlan.PanelsBeforeDevice;
  Form->Show();
  return Form;
}

void TStartSequence::Stop() {
  if (FStopped) return;
  FStopped = true;
  if (!FGoSent) FGo.set_value(false);
  if (FStartUp.joinable()) FStartUp.join();
  // A device opened for a window that never showed goes before the modules.
  FDevice = {};
  StopModules();
  // The fonts load before the modules start, so they outlive a start given up before them.
  GpShutdown();
}

namespace {

// Every panel of the window is drawn through the 3D device: without one the window would stay empty.
// Once the driver's load has ended, a program without a device says why and ends.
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
      EndIfNoDevice3D(Result);
      Application->Run();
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
