#include "converter/converter_module.h"

#include "engine2d/engine2d_module.h"

const TModuleInfo ConverterModule = {"converter", nullptr, nullptr, {&Engine2DModule}};
