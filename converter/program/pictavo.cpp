// The program: starts every module in order, then stops them in reverse order.
#include <cstdio>

#include "converter/converter_module.h"
#include "host/modules.h"
#include "host/sysutils.h"
#include "resources/resources.h"

int main() {
  try {
    StartModule(ResourcesModule);
    StartModule(ConverterModule);
    StopModules();
  } catch (const Exception& E) {
    std::fprintf(stderr, "pictavo: %s\n", E.what());
    StopModules();
    return 1;
  }
  return 0;
}
