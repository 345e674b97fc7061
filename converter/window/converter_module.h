// Start-up and shut-down of the icon converter and of everything it builds on.
#pragma once

#include "host/modules.h"

extern const TModuleInfo ConverterModule;

// Queues the decoding of the pictures of the main form and of the default style on the background thread
// (TpxFilterGdiPlus::DecodeAhead). Called once the resources are registered and before the other modules
// start, so that the pictures decode while they start, ahead of the 3D driver's load on that thread.
void DecodeStartPicturesAhead();
// Draws the texts of the main form ahead, in the fonts its shown objects name, on the background thread
// (TpxCanvasGdiPlus::PrepareTextAhead) once the font set-up is built: the window's first paint finds
// those fonts loaded and their glyphs drawn. Called once the resources are registered, before the other
// modules start, so that it runs ahead of the 3D driver's load on that thread.
void PrepareStartTextAhead();
