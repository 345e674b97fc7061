/*
 * Keeps 3DS chunks as a tree linked by first child and next sibling, and turns parts of it into
 * mesh and material records. A chunk's payload is decoded through TFile3DS::ReadChunkData when
 * first asked for, and dropped once its value has been moved out. The named-object and material
 * indexes are cached in the TChunkTree3DS and rebuilt only while their stale flags are set. Each
 * getter updates the cache before using it, so counts and lookups by index see the same lists.
 * Mesh, bitmap and material readers walk a chunk's children and dispatch each id through a
 * constant table of reader functions, and the ids of each table are checked to be unique when
 * compiling.
 */
#include "converter/models/chunk_tree_3ds.h"

#include <cstdio>
#include <new>
#include <optional>

#include "converter/models/chunk_ids_3ds.h"
#include "converter/models/file_3ds.h"
#include "converter/models/model_errors.h"

using namespace Chunk3DS;

// Always throws; callers rely on this to leave the function.
void Raise3DSError(std::string_view Message) { throw E3DSError(std::string(Message)); }

// Fills each "%d" of Format from Args in order; for example, "Invalid index %d." with {7} gives
// "Invalid index 7.". A %d left over once Args runs out is copied as written, and any extra
// arguments go unused.
void Raise3DSErrorFmt(std::string_view Format, std::initializer_list<int64_t> Args) {
  std::string S;
  auto Arg = Args.begin();
  for (size_t I = 0; I < Format.size(); ++I) {
    // The bounds check makes a '%' at the very end be copied as a plain character rather than read
    // past the end.
    if (Format[I] == '%' && I + 1 < Format.size() && Format[I + 1] == 'd' && Arg != Args.end()) {
      S += IntToStr(*Arg++);
      // Passes over the 'd' that has just been replaced.
      ++I;
    } else {
      S += Format[I];
    }
  }
  throw E3DSError(S);
}

// ---------------------------------------------------------------------------------------------
// Chunk tree

// The tree's nodes are plain links: ReleaseChunk3DS frees a whole tree without recursion, however deep.
TChunkNode3DS* NewChunk3DS() {
  // Turns an allocation failure into an E3DSError with the out-of-memory text. The raise throws,
  // so no value is returned on that path.
  try {
    return new TChunkNode3DS;
  } catch (const std::bad_alloc&) {
    Raise3DSError(error3ds_no_mem);
  }
}

// Frees Node together with every sibling that follows it, not only Node's own subtree. The
// caller's pointer is set to null before any node is deleted.
void ReleaseChunk3DS(TChunkNode3DS*& Node) {
  // Without recursion or a work list: each node's children are spliced in after it before it goes.
  TChunkNode3DS* N = Node;
  Node = nullptr;
  while (N) {
    if (TChunkNode3DS* C = N->FirstChild) {
      N->FirstChild = nullptr;
      // Finds the last child so that N's old next sibling can hang after it. Then the whole chain
      // is visited in turn.
      TChunkNode3DS* L = C;
      while (L->NextSibling) L = L->NextSibling;
      L->NextSibling = N->NextSibling;
      N->NextSibling = C;
    }
    TChunkNode3DS* Next = N->NextSibling;
    delete N;
    N = Next;
  }
}

// Only the decoded payload goes; the node keeps its place in the tree.
void FreeChunkData3DS(TChunkNode3DS& Node) { Node.Payload.reset(); }

// Searches depth-first: Start, then its descendants, then each following sibling with its
// descendants. The first match in that order is returned, and null if there is none. The recursion
// goes as deep as the tree.
TChunkNode3DS* FindChunk3DS(TChunkNode3DS* Start, uint16_t Id) {
  for (TChunkNode3DS* N = Start; N; N = N->NextSibling) {
    if (N->Id == Id) return N;
    if (TChunkNode3DS* F = FindChunk3DS(N->FirstChild, Id)) return F;
  }
  return nullptr;
}

// Looks at Node and its following siblings only, never below them; Node itself may be the match.
TChunkNode3DS* FindNextChunk3DS(TChunkNode3DS* Node, uint16_t Id) {
  while (Node && Node->Id != Id) Node = Node->NextSibling;
  return Node;
}

// ---------------------------------------------------------------------------------------------
// Payload access

namespace {

// The node's payload, decoded on first use.
template <class P>
P& Decoded(TFile3DS& Source, TChunkNode3DS& Node) {
  // The payload's dynamic type must be P; any other kind, or none, throws a fault naming the
  // chunk's byte offset.
  Source.ReadChunkData(Node);
  auto* D = dynamic_cast<P*>(Node.Payload.get());
  if (!D)
    throw EModelFault<E3DSError>(error3ds_invalid_chunk,
                                 TModelFault::Damaged("the chunk at byte " + ThousandsText(Node.Offset) +
                                                      " does not hold what a chunk of its kind holds"));
  return *D;
}

template <class T>
T TakeValue(TFile3DS& Source, TChunkNode3DS& Node) {
  // The value is moved out and then the payload is dropped, so the node holds no decoded data
  // afterwards.
  T V = std::move(Decoded<TChunkValue3DS<T>>(Source, Node).Value);
  FreeChunkData3DS(Node);
  return V;
}

template <class T>
std::vector<T> TakeList(TFile3DS& Source, TChunkNode3DS& Node) {
  std::vector<T> V = std::move(Decoded<TChunkList3DS<T>>(Source, Node).Items);
  FreeChunkData3DS(Node);
  return V;
}

// The returned reference points into the payload, which is not freed here. It lives only until
// FreeChunkData3DS or the release of the node, so callers copy it.
const std::string& NameOf(TFile3DS& Source, TChunkNode3DS& Node) {
  return Decoded<TChunkValue3DS<std::string>>(Source, Node).Value;
}

// Only direct children count.
bool HasChild(const TChunkNode3DS& Node, uint16_t Id) {
  return FindNextChunk3DS(Node.FirstChild, Id) != nullptr;
}

// For example, 255 maps to 1.0 and 128 to about 0.502.
float ByteToFloat(uint8_t B) { return static_cast<float>(B / 255.0); }
// 75 becomes 0.75; values above 100 or below 0 pass through, so 150 becomes 1.5.
float PercentOf(int16_t V) { return static_cast<float>(V / 100.0); }
TColor3DS ColorOf(TColor24_3DS C) { return {ByteToFloat(C.R), ByteToFloat(C.G), ByteToFloat(C.B)}; }

// Facts about the chunks a record is read from: one row per chunk id, with how its payload goes
// into the record. Rows with no reader name chunks that are held but not read.
template <class R>
struct TChunkReader3DS {
  uint16_t Id;
  // A null reader means the chunk is allowed but its payload is ignored.
  void (*Read)(TFile3DS& Source, TChunkNode3DS& Chunk, R& Into);
};

// Scans linearly and returns the first row with the id, or null if none matches.
template <class R, size_t N>
const TChunkReader3DS<R>* ReaderOf(const TChunkReader3DS<R> (&Table)[N], uint16_t Id) {
  for (const TChunkReader3DS<R>& Row : Table)
    if (Row.Id == Id) return &Row;
  return nullptr;
}

// A chunk id names at most one row.
template <class R, size_t N>
constexpr bool IdsUnique(const TChunkReader3DS<R> (&Table)[N]) {
  // Compares every pair of rows; this runs only in the static_asserts below, when compiling.
  for (size_t I = 0; I < N; ++I)
    for (size_t J = I + 1; J < N; ++J)
      if (Table[I].Id == Table[J].Id) return false;
  return true;
}

// Splits a pointer-to-member type into its record and field types. For example,
// &TMesh3DS::Vertices yields TMesh3DS and the type of Vertices.
template <class M>
struct TMember3DS;
template <class R, class T>
struct TMember3DS<T R::*> {
  using Record = R;
  using Type = T;
};
template <auto Field>
using RecordOf = typename TMember3DS<decltype(Field)>::Record;
template <auto Field>
using FieldOf = typename TMember3DS<decltype(Field)>::Type;

// The chunk's value, stored as P, into the field.
template <auto Field, class P = FieldOf<Field>>
void ValueInto(TFile3DS& Source, TChunkNode3DS& Chunk, RecordOf<Field>& Into) {
  // P lets the stored form differ from the field type; for example, MatShading is read as int16_t
  // and assigned to Shading.
  Into.*Field = TakeValue<P>(Source, Chunk);
}
template <auto Field>
void ListInto(TFile3DS& Source, TChunkNode3DS& Chunk, RecordOf<Field>& Into) {
  // The payload is taken as a list of the field container's element type.
  Into.*Field = TakeList<typename FieldOf<Field>::value_type>(Source, Chunk);
}
template <auto Field>
void PercentInto(TFile3DS& Source, TChunkNode3DS& Chunk, RecordOf<Field>& Into) {
  Into.*Field = PercentOf(TakeValue<int16_t>(Source, Chunk));
}
template <auto Field>
void Color24Into(TFile3DS& Source, TChunkNode3DS& Chunk, RecordOf<Field>& Into) {
  Into.*Field = ColorOf(TakeValue<TColor24_3DS>(Source, Chunk));
}
// A chunk whose presence is the fact.
template <auto Field>
void FlagInto(TFile3DS&, TChunkNode3DS&, RecordOf<Field>& Into) {
  // The chunk's payload is never read.
  Into.*Field = true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Indexes

static std::unique_ptr<TChunkIndex3DS> NewIndex() {
  // Allocation failure is turned into the out-of-memory error, as for nodes.
  try {
    return std::make_unique<TChunkIndex3DS>();
  } catch (const std::bad_alloc&) {
    Raise3DSError(error3ds_no_mem);
  }
}

// Does nothing while the cached index is current. The old index and mesh list are emptied before
// rebuilding, so a throw from NameOf leaves both empty and the index still stale.
void UpdateNamedObjectIndex3DS(TFile3DS& Source, TChunkTree3DS& DB) {
  if (!DB.NamedObjectsStale) return;
  DB.NamedObjects.reset();
  DB.MeshObjects.clear();
  auto Index = NewIndex();
  std::vector<TChunkNode3DS*> Meshes;
  TChunkNode3DS* Data = FindChunk3DS(DB.Root, EditorData);
  if (Data) {
    // The first named object is found anywhere under EditorData. After it, only its following
    // siblings are visited, so later named objects must be its siblings.
    for (TChunkNode3DS* N = FindChunk3DS(Data->FirstChild, NamedObject); N;
         N = FindNextChunk3DS(N->NextSibling, NamedObject)) {
      Index->Entries.push_back({NameOf(Source, *N), N});
      // The search for a Mesh chunk goes to any depth below the object.
      if (FindChunk3DS(N->FirstChild, Mesh)) Meshes.push_back(N);
    }
  }
  DB.NamedObjects = std::move(Index);
  DB.MeshObjects = std::move(Meshes);
  // Without EditorData the index stays stale and is rebuilt on every call.
  if (Data) DB.NamedObjectsStale = false;
}

void UpdateMaterialIndex3DS(TFile3DS& Source, TChunkTree3DS& DB) {
  if (!DB.MaterialsStale) return;
  DB.Materials.reset();
  auto Index = NewIndex();
  TChunkNode3DS* Parent = FindChunk3DS(DB.Root, EditorData);
  // A scene's EditorData is preferred; a material library root is the fallback.
  if (!Parent) Parent = FindChunk3DS(DB.Root, MaterialLibrary);
  if (Parent) {
    for (TChunkNode3DS* N = FindChunk3DS(Parent->FirstChild, MaterialEntry); N;
         N = FindNextChunk3DS(N->NextSibling, MaterialEntry)) {
      TChunkNode3DS* NameChunk = FindChunk3DS(N->FirstChild, MatName);
      // A material with no MatName chunk is indexed under an empty name.
      Index->Entries.push_back({NameChunk ? NameOf(Source, *NameChunk) : std::string(), N});
    }
  }
  DB.Materials = std::move(Index);
  // As with named objects, the index stays stale when neither parent exists.
  if (Parent) DB.MaterialsStale = false;
}

// ---------------------------------------------------------------------------------------------
// Meshes

int GetMeshCount3DS(TFile3DS& Source, TChunkTree3DS& DB) {
  UpdateNamedObjectIndex3DS(Source, DB);
  // A tree with no root yields 0, because the search from a null root finds nothing.
  return static_cast<int>(DB.MeshObjects.size());
}

// Checks the root before the index. An out-of-range index yields a default record rather than an
// error, unlike materials.
TMesh3DS GetMeshByIndex3DS(TFile3DS& Source, TChunkTree3DS& DB, int Index) {
  if (!DB.Root) Raise3DSError(error3ds_invalid_database);
  if (DB.Root->Id != Main && DB.Root->Id != Project) Raise3DSError(error3ds_wrong_database);
  UpdateNamedObjectIndex3DS(Source, DB);
  if (Index < 0 || Index >= static_cast<int>(DB.MeshObjects.size())) return TMesh3DS{};
  return ReadMesh3DS(Source, DB, *DB.MeshObjects[Index]);
}

// Material groups, smoothing groups and the box map are reset first, so a second FaceList replaces
// what an earlier one left behind.
static void ReadFaces(TFile3DS& Source, TChunkNode3DS& FaceChunk, TMesh3DS& M) {
  M.Faces = TakeList<TFace3DS>(Source, FaceChunk);
  // Groups, smoothing and box maps describe these faces only.
  M.MaterialGroups.clear();
  M.SmoothingGroups.clear();
  M.HasBoxMap = false;
  M.BoxMaps = {};
  if (!FaceChunk.FirstChild) return;
  for (TChunkNode3DS* G = FindChunk3DS(FaceChunk.FirstChild, FaceMaterial); G;
       G = FindNextChunk3DS(G->NextSibling, FaceMaterial)) {
    // Each FaceMaterial child becomes one group; its name and faces are moved out before the
    // payload is dropped.
    auto& D = Decoded<TChunkMatGroup3DS>(Source, *G);
    M.MaterialGroups.push_back({std::move(D.Name), std::move(D.Faces)});
    FreeChunkData3DS(*G);
  }
  // Only the first SmoothingGroups and the first BoxMap child are read.
  if (TChunkNode3DS* S = FindNextChunk3DS(FaceChunk.FirstChild, SmoothingGroups))
    M.SmoothingGroups = TakeList<uint32_t>(Source, *S);
  if (TChunkNode3DS* B = FindNextChunk3DS(FaceChunk.FirstChild, BoxMap)) {
    M.BoxMaps = TakeValue<std::array<std::string, 6>>(Source, *B);
    M.HasBoxMap = true;
  }
}

namespace {

void ReadMapInfo(TFile3DS& Source, TChunkNode3DS& Chunk, TMesh3DS& M) {
  TMapInfo3DS I = TakeValue<TMapInfo3DS>(Source, Chunk);
  M.HasMapInfo = true;
  M.MapType = I.MapType;
  M.MapTileU = I.TileU;
  M.MapTileV = I.TileV;
  M.MapCenter = I.Center;
  M.MapScale = I.Scale;
  M.MapMatrix = I.Matrix;
  M.MapPlanarWidth = I.PlanarWidth;
  M.MapPlanarHeight = I.PlanarHeight;
  M.MapCylinderHeight = I.CylinderHeight;
}

// The children of a mesh chunk; others are passed over.
constexpr TChunkReader3DS<TMesh3DS> MeshChunks[] = {
    {VertexList, &ListInto<&TMesh3DS::Vertices>},
    {VertexFlags, &ListInto<&TMesh3DS::VertexFlags>},
    {TexCoords, &ListInto<&TMesh3DS::TexCoords>},
    {LocalMatrix, &ValueInto<&TMesh3DS::LocalMatrix>},
    {MeshColor, &ValueInto<&TMesh3DS::MeshColor>},
    {MapInfo, &ReadMapInfo},
    {ProcName, &ValueInto<&TMesh3DS::ProcName>},
    {ProcData, &ListInto<&TMesh3DS::ProcData>},
    {FaceList, &ReadFaces},
};
// Fails compilation if two rows share an id.
static_assert(IdsUnique(MeshChunks));

}  // namespace

// The tree argument is unused; the Mesh chunk must be a direct child of the named object, or
// wrong_object is raised.
TMesh3DS ReadMesh3DS(TFile3DS& Source, TChunkTree3DS&, TChunkNode3DS& NamedObj) {
  TChunkNode3DS* MeshChunk = FindNextChunk3DS(NamedObj.FirstChild, Mesh);
  if (!MeshChunk) Raise3DSError(error3ds_wrong_object);
  TMesh3DS M{};
  // Map defaults stay in place when the mesh has no MapInfo chunk.
  M.MapTileU = M.MapTileV = 1;
  M.MapScale = 1;
  M.MapMatrix[0] = M.MapMatrix[4] = 1;
  M.MapPlanarWidth = M.MapPlanarHeight = M.MapCylinderHeight = 1;
  M.Name = NameOf(Source, NamedObj);
  // Children are read in file order, so a repeated chunk overwrites what an earlier one set.
  for (TChunkNode3DS* C = MeshChunk->FirstChild; C; C = C->NextSibling)
    if (const auto* Row = ReaderOf(MeshChunks, C->Id)) Row->Read(Source, *C, M);
  // The object flags are direct children of the named object, not of its Mesh chunk.
  M.Hidden = HasChild(NamedObj, ObjHidden);
  M.LofterVisible = HasChild(NamedObj, ObjLofterVisible);
  M.NoCastShadow = HasChild(NamedObj, ObjNoCastShadow);
  M.Matte = HasChild(NamedObj, ObjMatte);
  M.Fast = HasChild(NamedObj, ObjFast);
  M.Frozen = HasChild(NamedObj, ObjFrozen);
  M.NoReceiveShadow = HasChild(NamedObj, ObjNoReceiveShadow);
  M.Procedural = HasChild(NamedObj, ObjProcedural);
  return M;
}

// ---------------------------------------------------------------------------------------------
// Materials

int GetMaterialCount3DS(TFile3DS& Source, TChunkTree3DS& DB) {
  UpdateMaterialIndex3DS(Source, DB);
  // 0 when no index exists.
  return DB.Materials ? DB.Materials->Count() : 0;
}

// Returns null for an index out of range. It raises only for a missing root or a root id other
// than MaterialLibrary, Main or Project.
TChunkNode3DS* FindMaterialEntry3DS(TFile3DS& Source, TChunkTree3DS& DB, int Index) {
  if (!DB.Root) Raise3DSError(error3ds_invalid_database);
  uint16_t Id = DB.Root->Id;
  if (Id != MaterialLibrary && Id != Main && Id != Project) Raise3DSError(error3ds_wrong_database);
  UpdateMaterialIndex3DS(Source, DB);
  if (!DB.Materials || Index < 0 || Index >= DB.Materials->Count()) return nullptr;
  return DB.Materials->Entries[Index].Chunk;
}

TMaterial3DS GetMaterialByIndex3DS(TFile3DS& Source, TChunkTree3DS& DB, int Index) {
  TChunkNode3DS* Entry = FindMaterialEntry3DS(Source, DB, Index);
  // For example, index 5 with three materials raises "Invalid index 5.".
  if (!Entry) Raise3DSErrorFmt(error3ds_invalid_index, {Index});
  return ReadMaterial3DS(Source, *Entry);
}

// Scales of 1, a white second tint, and red, green and blue channel tints that leave colours as
// they are.
static void InitBitmap(TBitmap3DS& B) {
  B.UScale = B.VScale = 1;
  B.Tint2 = {1, 1, 1};
  B.RedTint = {1, 0, 0};
  B.GreenTint = {0, 1, 0};
  B.BlueTint = {0, 0, 1};
}

void InitMaterial3DS(TMaterial3DS& Mat) {
  // The eight map sets, including the reflection map's, get defaults for both map and mask.
  for (TMapSet3DS* S : {&Mat.TextureMap, &Mat.Texture2Map, &Mat.OpacityMap, &Mat.BumpMap,
                        &Mat.SpecularMap, &Mat.ShininessMap, &Mat.SelfIllumMap}) {
    InitBitmap(S->Map);
    InitBitmap(S->Mask);
  }
  InitBitmap(Mat.ReflectionMap.Map);
  InitBitmap(Mat.ReflectionMap.Mask);
  Mat.WireSize = 1;
  Mat.Shading = 3;
  Mat.ReflectionMap.AutoReflectSize = 100;
  Mat.ReflectionMap.AutoReflectFrameStep = 1;
}

namespace {

// Used to build the plain function pointers of the map kinds table, one pair per member of
// TMaterial3DS.
template <auto Set>
TBitmap3DS& MapPart(TMaterial3DS& M) {
  return (M.*Set).Map;
}
template <auto Set>
TBitmap3DS& MaskPart(TMaterial3DS& M) {
  return (M.*Set).Mask;
}

// One row per kind of map: the chunk ids of its map and mask and of their data blocks, and where the
// material keeps the two.
struct TMapKind3DS {
  uint16_t MapId, MaskId;
  std::optional<uint16_t> MapDataId;  // the reflection map has no data block of its own
  uint16_t MaskDataId;
  TBitmap3DS& (*Map)(TMaterial3DS&);
  TBitmap3DS& (*Mask)(TMaterial3DS&);
};

template <auto Set>
constexpr TMapKind3DS MapKind(uint16_t Map, uint16_t Mask, std::optional<uint16_t> MapData, uint16_t MaskData) {
  // cppcheck-suppress returnDanglingLifetime ; addresses of functions, which never go
  return {Map, Mask, MapData, MaskData, &MapPart<Set>, &MaskPart<Set>};
}

// Rows are checked in order, map id before mask id within a row; all ids here are distinct, so at
// most one matches.
constexpr TMapKind3DS MapKinds[] = {
    MapKind<&TMaterial3DS::TextureMap>(TextureMap, TextureMask, TextureMapData, TextureMaskData),
    MapKind<&TMaterial3DS::Texture2Map>(Texture2Map, Texture2Mask, Texture2MapData, Texture2MaskData),
    MapKind<&TMaterial3DS::OpacityMap>(OpacityMap, OpacityMask, OpacityMapData, OpacityMaskData),
    MapKind<&TMaterial3DS::BumpMap>(BumpMap, BumpMask, BumpMapData, BumpMaskData),
    MapKind<&TMaterial3DS::SpecularMap>(SpecularMap, SpecularMask, SpecularMapData, SpecularMaskData),
    MapKind<&TMaterial3DS::ShininessMap>(ShininessMap, ShininessMask, ShininessMapData, ShininessMaskData),
    MapKind<&TMaterial3DS::SelfIllumMap>(SelfIllumMap, SelfIllumMask, SelfIllumMapData, SelfIllumMaskData),
    MapKind<&TMaterial3DS::ReflectionMap>(ReflectionMap, ReflectionMask, std::nullopt, ReflectionMaskData),
};

// The map or mask that a map chunk describes; nil for other ids.
TBitmap3DS* MapOf(TMaterial3DS& M, uint16_t Id) {
  for (const TMapKind3DS& K : MapKinds) {
    if (Id == K.MapId) return &K.Map(M);
    if (Id == K.MaskId) return &K.Mask(M);
  }
  return nullptr;
}

// The map or mask that a data block belongs to; nil for other ids.
TBitmap3DS* MapDataOf(TMaterial3DS& M, uint16_t Id) {
  for (const TMapKind3DS& K : MapKinds) {
    // An empty MapDataId never equals Id, so the reflection row matches only its mask data block.
    if (K.MapDataId == Id) return &K.Map(M);
    if (Id == K.MaskDataId) return &K.Mask(M);
  }
  return nullptr;
}

}  // namespace

// Each form is searched at any depth below the chunk, and a later form overwrites an earlier one.
// Color24, ColorFloat and LinearColor24 in one chunk yield the linear colour. With none of them
// the colour stays at zero.
static TColor3DS ReadColor(TFile3DS& Source, TChunkNode3DS& Chunk) {
  TColor3DS C{};
  if (TChunkNode3DS* N = FindChunk3DS(Chunk.FirstChild, Color24))
    C = ColorOf(TakeValue<TColor24_3DS>(Source, *N));
  if (TChunkNode3DS* N = FindChunk3DS(Chunk.FirstChild, ColorFloat))
    C = TakeValue<TColor3DS>(Source, *N);
  if (TChunkNode3DS* N = FindChunk3DS(Chunk.FirstChild, LinearColor24))
    C = ColorOf(TakeValue<TColor24_3DS>(Source, *N));
  return C;
}

// PercentInt is preferred; with neither form the result is 0.
static float ReadPercent(TFile3DS& Source, TChunkNode3DS& Chunk) {
  if (TChunkNode3DS* N = FindChunk3DS(Chunk.FirstChild, PercentInt))
    return PercentOf(TakeValue<int16_t>(Source, *N));
  if (TChunkNode3DS* N = FindChunk3DS(Chunk.FirstChild, PercentFloat))
    return TakeValue<float>(Source, *N);
  return 0;
}

namespace {

void ReadTiling(TFile3DS& Source, TChunkNode3DS& Chunk, TBitmap3DS& B) {
  // The signed payload is reused unchanged as a set of flag bits.
  uint16_t F = static_cast<uint16_t>(TakeValue<int16_t>(Source, Chunk));
  namespace T = MapTilingFlag;
  B.Tiling = (F & T::Decal) == 0 ? 0 : (F & T::NoWrap) != 0 ? 1 : 2;
  B.IgnoreAlpha = (F & T::IgnoreAlpha) != 0;
  B.FilterFlag = (F & T::SummedArea) != 0 ? 1 : 0;
  B.Mirror = (F & T::Mirror) != 0;
  B.Negative = (F & T::Negative) != 0;
  if ((F & T::Tint) != 0)
    B.TintSource = (F & T::AlphaSource) != 0 ? 3 : 2;
  else if ((F & T::RgbTint) != 0)
    B.TintSource = 4;
  else
    B.TintSource = (F & T::AlphaSource) != 0 ? 1 : 0;
}

// The children of a map or mask chunk; others are passed over.
constexpr TChunkReader3DS<TBitmap3DS> BitmapChunks[] = {
    {MapFileName, &ValueInto<&TBitmap3DS::Name>},
    {PercentInt, &PercentInto<&TBitmap3DS::Percent>},
    {PercentFloat, &ValueInto<&TBitmap3DS::Percent>},
    {MapTiling, &ReadTiling},
    {MapBlur, &ValueInto<&TBitmap3DS::Blur>},
    {MapUScale, &ValueInto<&TBitmap3DS::UScale>},
    {MapVScale, &ValueInto<&TBitmap3DS::VScale>},
    {MapUOffset, &ValueInto<&TBitmap3DS::UOffset>},
    {MapVOffset, &ValueInto<&TBitmap3DS::VOffset>},
    {MapRotation, &ValueInto<&TBitmap3DS::MapRotation>},
    {MapTint1, &Color24Into<&TBitmap3DS::Tint1>},
    {MapTint2, &Color24Into<&TBitmap3DS::Tint2>},
    {MapRedTint, &Color24Into<&TBitmap3DS::RedTint>},
    {MapGreenTint, &Color24Into<&TBitmap3DS::GreenTint>},
    {MapBlueTint, &Color24Into<&TBitmap3DS::BlueTint>},
};
static_assert(IdsUnique(BitmapChunks));

void ReadBitmap3DS(TFile3DS& Source, TChunkNode3DS& MapChunk, TBitmap3DS& B) {
  for (TChunkNode3DS* C = MapChunk.FirstChild; C; C = C->NextSibling)
    if (const auto* Row = ReaderOf(BitmapChunks, C->Id)) Row->Read(Source, *C, B);
}

template <auto Field>
void ColorChunkInto(TFile3DS& Source, TChunkNode3DS& Chunk, TMaterial3DS& M) {
  M.*Field = ReadColor(Source, Chunk);
}
template <auto Field>
void PercentChunkInto(TFile3DS& Source, TChunkNode3DS& Chunk, TMaterial3DS& M) {
  M.*Field = ReadPercent(Source, Chunk);
}

// Bits for A and B come from the masks in AutoReflectFlag; size and frame step replace the
// defaults 100 and 1.
void ReadAutoReflection(TFile3DS& Source, TChunkNode3DS& Chunk, TMaterial3DS& M) {
  TAutoReflect3DS A = TakeValue<TAutoReflect3DS>(Source, Chunk);
  M.ReflectionMap.AutoReflection = true;
  M.ReflectionMap.AutoReflectFlagA = (A.Flags & AutoReflectFlag::A) != 0;
  M.ReflectionMap.AutoReflectFlagB = (A.Flags & AutoReflectFlag::B) != 0;
  M.ReflectionMap.AutoReflectSize = A.Size;
  M.ReflectionMap.AutoReflectFrameStep = A.FrameStep;
}

// The children of a material entry besides its maps, masks and their data blocks. Every other
// material chunk is a fault.
constexpr TChunkReader3DS<TMaterial3DS> MaterialChunks[] = {
    {MatShininessUnused, nullptr},
    {MatDecal, nullptr},
    {MatName, &ValueInto<&TMaterial3DS::Name>},
    {MatAmbient, &ColorChunkInto<&TMaterial3DS::AmbientColor>},
    {MatDiffuse, &ColorChunkInto<&TMaterial3DS::DiffuseColor>},
    {MatSpecular, &ColorChunkInto<&TMaterial3DS::SpecularColor>},
    {MatShininess, &PercentChunkInto<&TMaterial3DS::Shininess>},
    {MatShininessStrength, &PercentChunkInto<&TMaterial3DS::ShininessStrength>},
    {MatReflectionBlur, &PercentChunkInto<&TMaterial3DS::ReflectionBlur>},
    {MatTransparency, &PercentChunkInto<&TMaterial3DS::Transparency>},
    {MatTransparencyNegate, [](TFile3DS&, TChunkNode3DS&, TMaterial3DS& M) { M.Transparency = -M.Transparency; }},
    {MatTransparencyFalloff, &PercentChunkInto<&TMaterial3DS::TransparencyFalloff>},
    {MatSelfIllumPercent, &PercentChunkInto<&TMaterial3DS::SelfIllumPercent>},
    {MatWireSize, &ValueInto<&TMaterial3DS::WireSize>},
    {MatShading, &ValueInto<&TMaterial3DS::Shading, int16_t>},
    {MatWire, [](TFile3DS&, TChunkNode3DS&, TMaterial3DS& M) { M.Shading = 0; }},
    {MatUseReflectionBlur, &FlagInto<&TMaterial3DS::UseReflectionBlur>},
    {MatUseTransparencyFalloff, &FlagInto<&TMaterial3DS::UseTransparencyFalloff>},
    {MatTwoSided, &FlagInto<&TMaterial3DS::TwoSided>},
    {MatSelfIllumination, &FlagInto<&TMaterial3DS::SelfIllumination>},
    {MatAdditive, &FlagInto<&TMaterial3DS::Additive>},
    {MatWireUnits, &FlagInto<&TMaterial3DS::WireUnits>},
    {MatFaceMap, &FlagInto<&TMaterial3DS::FaceMap>},
    {MatSoften, &FlagInto<&TMaterial3DS::Soften>},
    {AutoReflection, &ReadAutoReflection},
};
static_assert(IdsUnique(MaterialChunks));

}  // namespace

// An id is at most 0xFFFF, so "0x" with four hex digits and the terminator fits the eight-byte
// buffer.
[[noreturn]] static void RaiseMaterialChunk(const TChunkNode3DS& C) {
  char Id[8];
  std::snprintf(Id, sizeof Id, "0x%04X", unsigned(C.Id));
  throw EModelFault<E3DSError>(error3ds_invalid_chunk,
                               TModelFault::Damaged("a material holds a chunk of a kind no material holds (" +
                                                    std::string(Id) + ", at byte " + ThousandsText(C.Offset) + ")"));
}

// The entry must be a MaterialEntry chunk, and the record starts from the InitMaterial3DS
// defaults.
TMaterial3DS ReadMaterial3DS(TFile3DS& Source, TChunkNode3DS& Entry) {
  if (Entry.Id != MaterialEntry) Raise3DSError(error3ds_invalid_chunk);
  TMaterial3DS M{};
  InitMaterial3DS(M);
  // Children are read in file order, so MatTransparencyNegate acts on the transparency read so
  // far. MatWire's zero shading is replaced by any later MatShading.
  for (TChunkNode3DS* C = Entry.FirstChild; C; C = C->NextSibling) {
    const uint16_t Id = C->Id;
    // Application ids, 0x8000 to 0x80FF, are passed over before the lower bound is checked.
    if (Id >= AppDataFirst && Id <= AppDataLast) continue;
    if (Id < MaterialFirst) RaiseMaterialChunk(*C);
    if (TBitmap3DS* B = MapOf(M, Id)) {
      ReadBitmap3DS(Source, *C, *B);
      // A percent found under the bump map chunk replaces the percent ReadBitmap3DS just set.
      if (Id == BumpMap)
        if (TChunkNode3DS* P = FindChunk3DS(C->FirstChild, MatBumpPercent))
          B->Percent = PercentOf(TakeValue<int16_t>(Source, *P));
      continue;
    }
    if (TBitmap3DS* B = MapDataOf(M, Id)) {
      B->MapData = TakeList<uint8_t>(Source, *C);
      continue;
    }
    // Any id from MaterialFirst up that is neither a map, mask, data block nor table row throws.
    // Rows with a null reader are accepted and skipped.
    const auto* Row = ReaderOf(MaterialChunks, Id);
    if (!Row) RaiseMaterialChunk(*C);
    if (Row->Read) Row->Read(Source, *C, M);
  }
  return M;
}
