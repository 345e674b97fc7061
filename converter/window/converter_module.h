// Start-up and shut-down of the icon converter and of everything it builds on.
#pragma once

#include "host/modules.h"

extern const TModuleInfo ConverterModule;
