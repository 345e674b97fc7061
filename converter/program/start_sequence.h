// The program's start: the one place that knows its order and its threads. The program runs it from
// main, and the start benchmark and the start tests open the window through it, so what they measure
// and check is what the program does.
//
// The order:
// 1. Before any other thread runs, what opening the display changes for the whole process (the locale,
//    the environment) is settled.
// 2. The start-up thread loads the fonts while the main thread opens the display. Once the GTK host is
//    installed, it starts the modules, reads the window's form and paints its panels, while the main
//    thread parses GTK's theme. The main thread touches none of the program's state until the start-up
//    thread hands the form over, with no free of what it made still waiting: from then on everything
//    that thread made is the main thread's.
// 3. The window shows its panels. The start-up thread then opens the 3D driver and loads the OpenGL
//    libraries, touching nothing but what it makes: each result reaches the main thread through a future,
//    with one posted callback that wakes its loop once the result is there. The device goes to the 3D
//    layer as soon as the window shows, so a canvas made before the callback waits for it; the callback
//    has the window's scene make its canvas, or, without a device, the program says why and ends. The
//    libraries' module starts on the main thread, the one that draws.
//
// Why the 3D driver loads last, on the start-up thread. Its load is the start's longest step, and while
// one thread loads a library, another that makes a thread, looks up a library symbol or touches its
// thread-local state for the first time waits for the loader's lock until that load ends. So everything
// that does so on the way to the first picture happens before the load or off the main thread: the
// start-up thread is made first and draws the panels' text (Pango makes its font threads then) before
// it loads the driver; the main thread's delivery state is made before the start-up thread begins
// (PrepareDeliveryThread); the GTK host registers the tooltip's widget types when the display opens,
// and gives a window its input method (whose first use starts GLib's worker threads) only after the
// window's first paint. A second thread that loaded the driver from the start drew the first picture
// about twice as late, for previews a little sooner.
#pragma once

#include <future>
#include <thread>

#include "host/weak.h"
#include "render3d/canvas_directx.h"
#include "widgets3d/gl_loaders.h"

class TEventLoopBackend;
class TfrmMain;

// What the start decides only to reach the first picture sooner: the window shows the same either way.
// The program runs with all of them; the start benchmark switches each off alone to weigh it.
struct TStartPlan {
  // The start-up thread's work runs beside GTK's theme parse; off, the main thread waits for the form
  // before it parses the theme.
  bool BesideGtk = true;
  // The panels' 2D trees are painted before the window exists, so its first paint only shows them.
  bool PaintPanelsAhead = true;
  // The window shows its panels while the 3D driver still loads, its view once the device is there;
  // off, the window's making waits for the device.
  bool PanelsBeforeDevice = true;
};

class TStartSequence {
 public:
  // Settles the process and starts the start-up thread, which loads the fonts and then waits for
  // ShowWindow (or Stop).
  explicit TStartSequence(const TStartPlan& Plan = {});
  // Stop, if not done yet.
  ~TStartSequence();
  TStartSequence(const TStartSequence&) = delete;
  TStartSequence& operator=(const TStartSequence&) = delete;

  // With the display open and the GTK host installed: lets the start-up thread go on, parses GTK's
  // theme, takes the form over and shows it. What failed on the start-up thread is raised here.
  TfrmMain* ShowWindow();
  // Waits for the start-up thread to end and stops the modules, newest first (the form goes with them).
  // Call it while the GTK host is still installed.
  void Stop();
  // The driver's load ended without a device: the program said so and ends its loop.
  bool NoDevice() const { return FNoDevice; }

 private:
  void RunStartUp(std::future<TEventLoopBackend*>& Go);
  // On the main thread, once the start-up thread has handed the result over.
  void TakeDevice();
  void TakeLibraries();

  TStartPlan FPlan;
  // The loop to hand the results to: go on to the form; nil: the start is given up.
  std::promise<TEventLoopBackend*> FGo;
  TEventLoopBackend* FLoop = nullptr;  // sent through FGo once ShowWindow has it
  std::promise<TfrmMain*> FFormMade;
  std::future<TfrmMain*> FForm;
  std::promise<TOpenedDirect3D> FDeviceOpened;
  std::future<TOpenedDirect3D> FDevice;
  std::promise<TMesaLibrariesLoaded> FLibrariesLoaded;
  std::future<TMesaLibrariesLoaded> FLibraries;
  TWeak<TfrmMain> FWindow;
  std::thread FStartUp;
  bool FStopped = false;
  bool FNoDevice = false;
};

// The program's whole run: its exit status.
int RunProgram(const TStartPlan& Plan = {});
