// The program's embedded data (styles, forms, pictures), registered at start-up.
#pragma once

#include "host/modules.h"

extern const TModuleInfo ResourcesModule;
