// The design-time editors' module: their classes, their forms' layouts and the inspector's place among
// the 2D library's design classes.
#pragma once

#include "host/modules.h"

extern const TModuleInfo DesignersModule;
