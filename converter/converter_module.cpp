#include "converter/converter_module.h"

#include "render3d/render3d_module.h"

const TModuleInfo ConverterModule = {"converter", nullptr, nullptr, {&Render3DModule}};
