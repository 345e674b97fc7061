/*
 * Starts the platform drawing layer, makes TpxCanvasGdiPlus and TpxFilterGdiPlus the default
 * canvas and filter classes and registers them; finalization undoes these steps, and the module
 * needs HostModule.
 */
#include "engine2d/engine2d_module.h"

#include "engine2d/canvas.h"
#include "engine2d/canvas_gdiplus.h"
#include "engine2d/control.h"
#include "engine2d/filter_gdiplus.h"
#include "engine2d/object.h"
#include "engine2d/registry.h"
#include "platform/gdiplus/text.h"

static void Engine2DInitialize() {
  GpStartup();
  DefaultFilterClass = &TpxFilterGdiPlus::StaticClass();
  DefaultCanvasClass = CanvasClassOf<TpxCanvasGdiPlus>();
  RegisterClasses<TpxCanvasGdiPlus, TpxFilterGdiPlus>();
}

static void Engine2DFinalize() {
  // The default style goes while the drawing layer it may hold objects of is still up.
  FreeDefaultStyle();
  // Classes are unregistered in the reverse of their registration order, and both defaults
  // cleared, before GpShutdown.
  UnRegisterClasses<TpxFilterGdiPlus, TpxCanvasGdiPlus>();
  DefaultCanvasClass = nullptr;
  DefaultFilterClass = nullptr;
  GpShutdown();
  FreeClassRegistry();
  FreeStyleList();
}

const TModuleInfo Engine2DModule = {"ol_pncore", &Engine2DInitialize, &Engine2DFinalize, {&HostModule}};
