// Start-up and shut-down of the 2D engine.
#pragma once

#include "host/modules.h"

extern const TModuleInfo Engine2DModule;
