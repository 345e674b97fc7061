#include "engine2d/engine2d_module.h"

const TModuleInfo Engine2DModule = {"ol_pncore", nullptr, nullptr, {&HostModule}};
