// Start-up and shut-down of the 3D renderer.
#pragma once

#include "host/modules.h"

extern const TModuleInfo Render3DModule;
