// LoadMD3Meshes: turns frame 0 of every surface of an MD3 model into a TolMesh under the holder,
// sized and placed so that the whole model's largest extent is 1. Textures and shaders are not
// used; the bitmap list is emptied all the same. A surface whose triangles disagree on the side they
// face is drawn from both sides (TwoSide); its normals are the file's.
//
// A malformed file raises EMD3Error with the reader's message and changes neither the holder nor the
// bitmap list.
#pragma once

#include <memory>
#include <string>

#include "converter/models/model_import.h"
#include "host/streams.h"

class TolBitmapList;
class TolDummy;

// The main window picks the loader by the file's extension and calls either with the same arguments,
// so this one takes the 3DS loader's FileName and Output as well: an MD3 model names no texture files
// to look for beside it, and its meshes are not written out as text. Source stays owned by the caller.
void LoadMD3Meshes(const std::string& FileName, TolBitmapList* BitmapList, TStream& Source, TStream* Output,
                   TolDummy* Holder);

// The same, in two steps: Prepare reads the file (a file stream will do: only frame 0 is read) and
// Commit replaces the model.
std::unique_ptr<TModelImporter> NewMD3Importer(const std::string& FileName, TolBitmapList* BitmapList,
                                               TolDummy* Holder);
