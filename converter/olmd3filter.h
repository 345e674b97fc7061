// LoadMD3Meshes: turns frame 0 of every surface of an MD3 model into a TolMesh under the holder,
// sized and placed so that the whole model's largest extent is 1. Textures and shaders are not
// used; the bitmap list is emptied all the same.
//
// A malformed file raises EMD3Error with the reader's message and leaves the holder empty.
#pragma once

#include <string>

#include "host/streams.h"

class TolBitmapList;
class TolDummy;

// FileName and Output are not used; Source stays owned by the caller.
void LoadMD3Meshes(const std::string& FileName, TolBitmapList* BitmapList, TStream& Source, TStream* Output,
                   TolDummy* Holder);
