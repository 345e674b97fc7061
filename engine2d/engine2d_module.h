// Start-up and shut-down of the 2D engine.
#pragma once

#include "host/modules.h"

extern const TModuleInfo Engine2DModule;

// Set by a program that loads its fonts ahead (GpStartLoadingFonts) and takes them over itself (GpStartup)
// before its first text: the engine's start then goes on while they load instead of waiting for them.
extern bool FontsTakenOverLater;
