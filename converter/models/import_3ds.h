// Load3DSModel: turns a 3D Studio file into the meshes of the icon converter's model.
//
// The holder's children and the bitmap list's bitmaps are replaced by one TolMesh per visible mesh
// of the file (a mesh whose vertex splitting needs more than 16-bit indices becomes several meshes
// of the same name and material), sized and placed so that the whole model's largest extent is 1.
// Normals follow the file's smoothing groups. A mesh takes the material of its first material group
// that colours one of its faces. A mesh whose faces disagree on the side they face is
// drawn from both sides (TwoSide), each face lit as the side of its surface that it shows. A
// material's texture is looked for by its base name in the model file's folder, exactly first and
// then without regard to case. A texture is kept within TTextureLimits: halved as it is decoded until
// it is no larger than the largest frame the program draws, and all of a model's textures together
// within one budget. A texture that is missing, is no regular file, cannot be read or passes the budget
// leaves the mesh untextured, and the importer lists it with why (TModelImporter::LeftOutTextures).
//
// The file is outside input: a file that does not start with the main chunk, a malformed file, or a
// model whose meshes cannot be placed in single precision (model_import.h), raises E3DSError (or
// EReadError for a cut stream) and changes neither the holder nor the bitmap list. A vertex that is no
// finite number fails its mesh only when a face uses it; else it is dropped, taking no part in the
// mesh's extents.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "converter/models/model_import.h"
#include "host/streams.h"

class TolBitmapList;
class TolDummy;

struct TTextureLimits {
  // The largest frame the program draws is 1024 x 1024: a texture larger than that cannot show more.
  int32_t MaxSide = 1024;
  // Bytes of all textures of one model, decoded.
  int64_t Budget = int64_t(512) << 20;
};

// Source holds the whole file (a stream that is not in memory is read into memory first) and stays
// owned by the caller; when Output is given the filled holder is written into it as component text.
void Load3DSModel(const std::string& FileName, TolBitmapList* BitmapList, TStream& Source, TStream* Output,
                  TolDummy* Holder, const TTextureLimits& Limits);
void Load3DSModel(const std::string& FileName, TolBitmapList* BitmapList, TStream& Source, TStream* Output,
                  TolDummy* Holder);

// The same, in two steps: Prepare reads the file and Commit replaces the model.
std::unique_ptr<TModelImporter> New3DSImporter(const std::string& FileName, TolBitmapList* BitmapList,
                                               TStream* Output, TolDummy* Holder, const TTextureLimits& Limits = {});
