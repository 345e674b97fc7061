// The 2D library's class registrations: every class that component text may name, in the order of the
// library's start-up list (engine and control classes interleaved, so the list lives here).
#pragma once

#include "host/modules.h"

extern const TModuleInfo Controls2DModule;
