// The program: opens the display when there is one, starts every module in order, then stops them in
// reverse order.
#include <cstdio>
#include <memory>

#include "converter/converter_module.h"
#include "host/gtk/gtk_host.h"
#include "host/modules.h"
#include "host/sysutils.h"
#include "resources/resources.h"
#include "widgets3d/gl_loaders.h"
#include "widgets3d/widgets3d.h"

int main() {
  // Without a display the modules still start and stop, with the headless back end.
  std::unique_ptr<TGtkHost> Gtk;
  if (GtkDisplayAvailable()) Gtk = std::make_unique<TGtkHost>();
  try {
    StartModule(ResourcesModule);
    StartModule(MesaCanvasModule);
    StartModule(Widgets3DModule);
    StartModule(ConverterModule);
    StopModules();
  } catch (const Exception& E) {
    std::fprintf(stderr, "pictavo: %s\n", E.what());
    StopModules();
    return 1;
  }
  return 0;
}
