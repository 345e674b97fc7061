// Load3DSModel: turns a 3D Studio file into the meshes of the icon converter's model.
//
// The holder's children and the bitmap list's bitmaps are replaced by one TolMesh per visible mesh
// of the file (a mesh whose vertex splitting needs more than 16-bit indices becomes several meshes
// of the same name and material), sized and placed so that the whole model's largest extent is 1.
// Normals follow the file's smoothing groups. A mesh whose faces disagree on the side they face is
// drawn from both sides (TwoSide), each face lit as the side of its surface that it shows. A
// material's texture is looked for by its base name in the model file's folder, exactly first and
// then without regard to case; a texture that is missing or unreadable leaves the mesh untextured.
//
// The file is outside input: a file that does not start with the main chunk, a malformed file, or a
// model whose meshes cannot be placed in single precision (model_import.h), raises E3DSError (or
// EReadError for a cut stream) and changes neither the holder nor the bitmap list.
#pragma once

#include <memory>
#include <string>

#include "converter/model_import.h"
#include "host/streams.h"

class TolBitmapList;
class TolDummy;

// Source holds the whole file (a stream that is not in memory is read into memory first) and stays
// owned by the caller; when Output is given the filled holder is written into it as component text.
void Load3DSModel(const std::string& FileName, TolBitmapList* BitmapList, TStream& Source, TStream* Output,
                  TolDummy* Holder);

// The same, in two steps: Prepare reads the file and Commit replaces the model.
std::unique_ptr<TModelImporter> New3DSImporter(const std::string& FileName, TolBitmapList* BitmapList,
                                               TStream* Output, TolDummy* Holder);
