// Chunk-tree routines of the 3DS reader, its error type, and the extraction of mesh and material
// records from a loaded tree.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "converter/models/records_3ds.h"
#include "host/sysutils.h"

class TFile3DS;

PICTAVO_EXCEPTION(E3DSError, Exception)

[[noreturn]] void Raise3DSError(std::string_view Message);
// Each "%d" of the format takes the next argument.
[[noreturn]] void Raise3DSErrorFmt(std::string_view Format, std::initializer_list<int64_t> Args);

// A node with an empty header; raises E3DSError (error3ds_no_mem) when memory runs out.
TChunkNode3DS* NewChunk3DS();
// Releases the node, its sibling chain after it and all their descendants; Node becomes nil.
void ReleaseChunk3DS(TChunkNode3DS*& Node);
void FreeChunkData3DS(TChunkNode3DS& Node);
// Depth-first, pre-order from Start itself (children before the next sibling); nil when none.
TChunkNode3DS* FindChunk3DS(TChunkNode3DS* Start, uint16_t Id);
// The first node with the id in the sibling chain that starts at Node; no descent.
TChunkNode3DS* FindNextChunk3DS(TChunkNode3DS* Node, uint16_t Id);

// Indexes over the tree; each is rebuilt only while its stale flag is set.
void UpdateNamedObjectIndex3DS(TFile3DS& Source, TChunkTree3DS& DB);
void UpdateMaterialIndex3DS(TFile3DS& Source, TChunkTree3DS& DB);

int GetMeshCount3DS(TFile3DS& Source, TChunkTree3DS& DB);
// Zero-filled when no mesh has that index.
TMesh3DS GetMeshByIndex3DS(TFile3DS& Source, TChunkTree3DS& DB, int Index);
TMesh3DS ReadMesh3DS(TFile3DS& Source, TChunkTree3DS& DB, TChunkNode3DS& NamedObject);

int GetMaterialCount3DS(TFile3DS& Source, TChunkTree3DS& DB);
// The entry chunk of the material with that index; nil when the index is out of range.
TChunkNode3DS* FindMaterialEntry3DS(TFile3DS& Source, TChunkTree3DS& DB, int Index);
TMaterial3DS GetMaterialByIndex3DS(TFile3DS& Source, TChunkTree3DS& DB, int Index);
void InitMaterial3DS(TMaterial3DS& Mat);
TMaterial3DS ReadMaterial3DS(TFile3DS& Source, TChunkNode3DS& Entry);
