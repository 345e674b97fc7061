/*
 * Reads a 3DS file in two passes. LoadFromStream builds a tree of chunk headers: ReadChildren and
 * ReadExtraDataChildren recurse, and SkipFixedData uses FixedDataTable to step over the data each
 * chunk holds ahead of its children. Payloads are decoded later and only on request: ReadChunkData
 * and DecodePayload choose how by looking up PayloadTable. Every read goes through Need, which
 * checks it against FLimit, the end of the chunk being read; each reader narrows FLimit for a
 * child and restores it afterwards. TObjectList and TMaterialList extract mesh and material
 * records from the tree one index at a time and cache them.
 */
#include "converter/models/file_3ds.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <bit>
#include <cstring>
#include <type_traits>

#include "converter/models/model_errors.h"

// Counted lists are copied from the file as they lie; the layouts match on little-endian hosts.
static_assert(std::endian::native == std::endian::little);
// ReadArray copies these records straight from the stream, so their sizes must equal the file's; a
// list of 3 faces, for example, occupies exactly 24 bytes.
static_assert(sizeof(TPoint3DS) == 12 && sizeof(TFace3DS) == 8 && sizeof(TTexVert3DS) == 8);

namespace {

// A table over chunk ids, sorted once at compile time for the lookup of every chunk read; an id
// listed twice does not compile.
template <class Row, size_t N>
constexpr std::array<Row, N> SortedById(const Row (&Rows)[N]) {
  std::array<Row, N> T{};
  std::copy(std::begin(Rows), std::end(Rows), T.begin());
  std::sort(T.begin(), T.end(), [](const Row& A, const Row& B) { return A.Id < B.Id; });
  // A throw that is reached during constant evaluation is not a constant expression, so
  // FixedDataById or PayloadById fails to compile if two rows share an id.
  if (std::adjacent_find(T.begin(), T.end(), [](const Row& A, const Row& B) { return A.Id == B.Id; }) != T.end())
    throw "a chunk id is listed twice";
  return T;
}

template <class Row, size_t N>
const Row* FindById(const std::array<Row, N>& Sorted, uint16_t Id) {
  // Binary search over the ids sorted at compile time; nil tells the caller the id is not listed.
  auto It = std::lower_bound(Sorted.begin(), Sorted.end(), Id, [](const Row& E, uint16_t V) { return E.Id < V; });
  return It != Sorted.end() && It->Id == Id ? &*It : nullptr;
}

namespace C = Chunk3DS;

// What lies between a chunk's header and its first child: a number of bytes, a zero-terminated string
// (then Bytes more), a face list (a 16-bit count, then 8 bytes per face), or the key-frame header (a
// 16-bit value, a string and a 32-bit value). Ids not listed are leaves: all their data is skipped.
enum class TFixed3DS { Bytes, String, Faces, KeyHeader };

// Kind says how to pass over the variable part, then Bytes more are skipped; NodeHeader, for
// example, is a string followed by 6 bytes.
struct TFixedDataOf3DS {
  uint16_t Id;
  TFixed3DS Kind;
  int Bytes;
};

using F = TFixed3DS;
constexpr TFixedDataOf3DS FixedDataTable[] = {
    // Containers: their children follow the header.
    {C::Project, F::Bytes, 0}, {C::Main, F::Bytes, 0}, {C::MaterialLibrary, F::Bytes, 0},
    {C::MaterialMagic, F::Bytes, 0}, {C::EditorData, F::Bytes, 0}, {C::SolidBackground, F::Bytes, 0},
    {C::AmbientLight, F::Bytes, 0}, {C::ShapeMagic, F::Bytes, 0}, {C::LoftMagic, F::Bytes, 0},
    {C::DefaultView, F::Bytes, 0}, {C::Mesh, F::Bytes, 0}, {C::ExtraData, F::Bytes, 0},
    {C::ExtraDataSection, F::Bytes, 0}, {C::MaterialEntry, F::Bytes, 0}, {C::MatAmbient, F::Bytes, 0},
    {C::MatDiffuse, F::Bytes, 0}, {C::MatSpecular, F::Bytes, 0}, {C::MatShininess, F::Bytes, 0},
    {C::MatShininessStrength, F::Bytes, 0}, {C::MatShininessUnused, F::Bytes, 0},
    {C::MatTransparency, F::Bytes, 0}, {C::MatTransparencyFalloff, F::Bytes, 0},
    {C::MatReflectionBlur, F::Bytes, 0}, {C::MatSelfIllumPercent, F::Bytes, 0},
    {C::TextureMap, F::Bytes, 0}, {C::SpecularMap, F::Bytes, 0}, {C::OpacityMap, F::Bytes, 0},
    {C::ReflectionMap, F::Bytes, 0}, {C::BumpMap, F::Bytes, 0}, {C::Texture2Map, F::Bytes, 0},
    {C::ShininessMap, F::Bytes, 0}, {C::SelfIllumMap, F::Bytes, 0}, {C::TextureMask, F::Bytes, 0},
    {C::Texture2Mask, F::Bytes, 0}, {C::OpacityMask, F::Bytes, 0}, {C::BumpMask, F::Bytes, 0},
    {C::ShininessMask, F::Bytes, 0}, {C::SpecularMask, F::Bytes, 0}, {C::SelfIllumMask, F::Bytes, 0},
    {C::ReflectionMask, F::Bytes, 0}, {C::KeyFramer, F::Bytes, 0}, {C::AmbientNode, F::Bytes, 0},
    {C::ObjectNode, F::Bytes, 0}, {C::CameraNode, F::Bytes, 0}, {C::TargetNode, F::Bytes, 0},
    {C::LightNode, F::Bytes, 0}, {C::LightTargetNode, F::Bytes, 0}, {C::SpotLightNode, F::Bytes, 0},
    // Fixed values ahead of the children.
    {C::PercentInt, F::Bytes, 2}, {C::ShadowMapSize, F::Bytes, 2}, {C::ShadowSamples, F::Bytes, 2},
    {C::NodeId, F::Bytes, 2},
    {C::Color24, F::Bytes, 3},
    {C::Version, F::Bytes, 4}, {C::PercentFloat, F::Bytes, 4}, {C::MasterScale, F::Bytes, 4},
    {C::GradientBackground, F::Bytes, 4}, {C::ShadowLowBias, F::Bytes, 4}, {C::ShadowHighBias, F::Bytes, 4},
    {C::MeshVersion, F::Bytes, 4}, {C::KeyFramerCurrentTime, F::Bytes, 4}, {C::MorphSmooth, F::Bytes, 4},
    {C::UnknownD000, F::Bytes, 4},
    {C::KeyFramerSegment, F::Bytes, 8},
    {C::LightLocalShadow, F::Bytes, 10},
    {C::ColorFloat, F::Bytes, 12}, {C::OriginConstants, F::Bytes, 12}, {C::Light, F::Bytes, 12},
    {C::AutoReflection, F::Bytes, 12}, {C::Pivot, F::Bytes, 12},
    {C::ViewportLayout, F::Bytes, 14},
    {C::Fog, F::Bytes, 16}, {C::DistanceCue, F::Bytes, 16}, {C::LayerFog, F::Bytes, 16}, {C::ViewTop, F::Bytes, 16},
    {C::ViewBottom, F::Bytes, 16}, {C::ViewLeft, F::Bytes, 16}, {C::ViewRight, F::Bytes, 16},
    {C::ViewFront, F::Bytes, 16}, {C::ViewBack, F::Bytes, 16},
    {C::SpotLight, F::Bytes, 20},
    {C::BoundBox, F::Bytes, 24},
    {C::ViewUser, F::Bytes, 28},
    {C::Camera, F::Bytes, 32},
    {C::LocalMatrix, F::Bytes, 48},
    // Named ones.
    {C::BackgroundBitmap, F::String, 0}, {C::ViewCamera, F::String, 0}, {C::NamedObject, F::String, 0},
    {C::ProcName, F::String, 0}, {C::MatName, F::String, 0}, {C::MapFileName, F::String, 0},
    {C::InstanceName, F::String, 0},
    {C::NodeHeader, F::String, 6},
    {C::FaceList, F::Faces, 0},
    {C::KeyFramerHeader, F::KeyHeader, 0},
};
constexpr auto FixedDataById = SortedById(FixedDataTable);

// The chunk reader's error, with what is wrong in words for the file's user.
[[noreturn]] void RaiseChunkError(std::string What) {
  // Chunk faults carry error3ds_invalid_chunk and count as damage, not as a file that ends early.
  throw EModelFault<E3DSError>(error3ds_invalid_chunk, TModelFault::Damaged(std::move(What)));
}

[[noreturn]] void RaiseShortChunk(int64_t Offset) {
  RaiseChunkError("the chunk at byte " + ThousandsText(Offset) + " is shorter than its own header");
}

[[noreturn]] void RaiseTooDeep() {
  RaiseChunkError("its chunks nest deeper than " + std::to_string(TFile3DS::MaxDepth) + " levels");
}

// Wraps one decoded value as a chunk payload that the node owns.
template <class T>
std::unique_ptr<TChunkData3DS> Value(T V) {
  auto P = std::make_unique<TChunkValue3DS<T>>();
  P->Value = std::move(V);
  return P;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TObjectList, TMaterialList

static EListError ListIndexError(int Index) {
  return EListError("List index out of bounds (" + IntToStr(Index) + ")");
}

int TObjectList::GetMeshCount() {
  // Sized only while the list is empty, so the tree is counted once per load; a file without
  // meshes is counted again on every call.
  if (FList.empty()) FList.resize(GetMeshCount3DS(*FOwner, FOwner->Database()));
  return static_cast<int>(FList.size());
}

TMesh3DS* TObjectList::GetMesh(int Index) {
  int Count = GetMeshCount();
  // An empty file answers nil for any index before the range check, so it never raises EListError.
  if (Count == 0) return nullptr;
  if (Index < 0 || Index >= Count) throw ListIndexError(Index);
  // Each slot is extracted on first use and keeps the same pointer until ClearList.
  if (!FList[Index])
    FList[Index] = std::make_unique<TMesh3DS>(GetMeshByIndex3DS(*FOwner, FOwner->Database(), Index));
  return FList[Index].get();
}

void TObjectList::ClearList() { FList.clear(); }

int TMaterialList::GetCount() {
  // Unlike meshes, the count is taken only while the database's MaterialsStale flag is set and the
  // list is still empty.
  if (FList.empty() && FOwner->Database().MaterialsStale)
    FList.resize(GetMaterialCount3DS(*FOwner, FOwner->Database()));
  return static_cast<int>(FList.size());
}

TMaterial3DS* TMaterialList::GetMaterial(int Index) {
  int Count = GetCount();
  if (Count == 0) return nullptr;
  if (Index < 0 || Index >= Count) throw ListIndexError(Index);
  if (!FList[Index])
    FList[Index] =
        std::make_unique<TMaterial3DS>(GetMaterialByIndex3DS(*FOwner, FOwner->Database(), Index));
  return FList[Index].get();
}

TMaterial3DS* TMaterialList::FindMaterial(std::string_view Name) {
  std::string Key = UpperCase(Name);
  // FByName holds only indexes already extracted by the scan below, so the slot it names is
  // filled.
  if (auto It = FByName.find(Key); It != FByName.end()) return FList[It->second].get();
  // Extract in index order from where the last search stopped, as a plain scan from 0 would.
  int Count = GetCount();
  // Resumes at FScanned. For example, if the first lookup matched at index 3, FScanned is 4; the
  // next lookup starts at 4, and names 0 to 3 are already in the map.
  while (FScanned < Count) {
    TMaterial3DS* M = GetMaterial(FScanned);
    std::string K = UpperCase(M->Name);
    // emplace keeps an existing entry, so a repeated name keeps its lowest index, as a scan from 0
    // would find.
    FByName.emplace(K, FScanned);
    ++FScanned;
    if (K == Key) return M;
  }
  return nullptr;
}

void TMaterialList::ClearList() {
  FList.clear();
  FByName.clear();
  // Reset together with the map, so no entry refers to a cleared list.
  FScanned = 0;
}

// ---------------------------------------------------------------------------------------------
// TFile3DS

TFile3DS::TFile3DS()
    : FMaterialList(std::make_unique<TMaterialList>(this)),
      FObjectList(std::make_unique<TObjectList>(this)) {}

// Drops the extracted records, then the chunk tree; the stream is not owned, so it is only
// forgotten.
TFile3DS::~TFile3DS() {
  FObjectList.reset();
  FMaterialList.reset();
  ReleaseDatabase();
  FStream = nullptr;
}

// The stale flags are set so the indexes are rebuilt for the new tree; FStream must be set before
// LoadDatabase, because that reads through it.
void TFile3DS::LoadFromStream(TStream& Stream) {
  FStream = nullptr;
  ClearLists();
  FStream = &Stream;
  FDatabase.NamedObjectsStale = true;
  FDatabase.MaterialsStale = true;
  LoadDatabase();
}

// The cached records stay; afterwards ReadChunkData raises error3ds_invalid_database because
// FStream is nil.
void TFile3DS::DetachStream() {
  ReleaseDatabase();
  FStream = nullptr;
}

void TFile3DS::ClearLists() {
  FObjectList->ClearList();
  FMaterialList->ClearList();
  ReleaseDatabase();
}

void TFile3DS::ReleaseDatabase() {
  ReleaseChunk3DS(FDatabase.Root);
  FDatabase.NamedObjects.reset();
  FDatabase.Materials.reset();
  FDatabase.MeshObjects.clear();
}

// FLimit starts at the stream's size so that Need checks the root header against the whole file. A
// first id that is none of the three root ids leaves a root without children and raises nothing.
void TFile3DS::LoadDatabase() {
  FDatabase.Root = NewChunk3DS();
  TChunkNode3DS& Root = *FDatabase.Root;
  FStreamSize = FStream->Size();
  FLimit = FStreamSize;
  FStream->SetPosition(0);
  ReadChunkHeader(Root);
  // The root's End is cut to the bytes the stream really has, so no child is sought past the file.
  Root.End = static_cast<uint32_t>(std::min<int64_t>(Root.Length, FStreamSize));
  if (Root.Id != Chunk3DS::Main && Root.Id != Chunk3DS::Project &&
      Root.Id != Chunk3DS::MaterialLibrary)
    return;
  // A root length below 6 would put the chunk's end inside its own header.
  if (Root.Length < 6) RaiseShortChunk(0);
  // Cut where a chunk starts, a file reads as a smaller model; only the main chunk tells.
  if (Root.Length > FStreamSize) RaiseEndsEarly(Root.Length);
  ReadChildren(Root, 1);
}

// FLimit is narrowed to the parent's end, so its fixed data and its children's headers cannot be
// read past it. It is restored after each child, because the recursive call narrows it further.
void TFile3DS::ReadChildren(TChunkNode3DS& Parent, int Depth) {
  if (Depth > MaxDepth) RaiseTooDeep();
  FLimit = Parent.End;
  SkipFixedData(Parent);
  TChunkNode3DS* Last = nullptr;
  while (FStream->Position() < Parent.End) {
    std::unique_ptr<TChunkNode3DS> Child(NewChunk3DS());
    Child->Offset = static_cast<uint32_t>(FStream->Position());
    ReadChunkHeader(*Child);
    // A length below 6 would read the same header again for ever.
    if (Child->Length < 6) RaiseShortChunk(Child->Offset);
    // Cut at the parent's end. For example, with a parent ending at 100, a child at 90 with length
    // 20 gets End 100; a grandchild header at 96 then finds 4 of the 6 bytes it needs and raises.
    Child->End = static_cast<uint32_t>(
        std::min<int64_t>(int64_t(Child->Offset) + Child->Length, Parent.End));
    // The node is released from unique_ptr only after the checks that can raise, so a bad header
    // frees it; once linked, the tree owns it.
    TChunkNode3DS* C = Child.release();
    (Last ? Last->NextSibling : Parent.FirstChild) = C;
    Last = C;
    if (C->Id == Chunk3DS::ExtraDataSection)
      ReadExtraDataChildren(*C, Depth + 1);
    else
      ReadChildren(*C, Depth + 1);
    FLimit = Parent.End;
  }
}

// Stricter than ReadChildren. An id outside the extra-data range ends the section, and a child
// that overruns the section is dropped rather than cut.
void TFile3DS::ReadExtraDataChildren(TChunkNode3DS& Section, int Depth) {
  if (Depth > MaxDepth) RaiseTooDeep();
  FLimit = Section.End;
  SkipFixedData(Section);
  TChunkNode3DS* Last = nullptr;
  while (FStream->Position() < Section.End) {
    std::unique_ptr<TChunkNode3DS> Child(NewChunk3DS());
    Child->Offset = static_cast<uint32_t>(FStream->Position());
    ReadChunkHeader(*Child);
    if (Child->Id < Chunk3DS::ExtraDataFirst || Child->Id > Chunk3DS::ExtraDataLast) {
      // Whatever remains of the section is passed over and never read as chunks.
      FStream->SetPosition(Section.End);
      break;
    }
    if (Child->Length < 6) RaiseShortChunk(Child->Offset);
    int64_t End = int64_t(Child->Offset) + Child->Length;
    // For example, with the section ending at 200, a child at 150 with length 80 would end at 230;
    // it is freed, and the next header is read at 156, inside its bytes.
    if (End > Section.End) continue;  // dropped; reading goes on after its header
    Child->End = static_cast<uint32_t>(End);
    TChunkNode3DS* C = Child.release();
    (Last ? Last->NextSibling : Section.FirstChild) = C;
    Last = C;
    ReadExtraDataChildren(*C, Depth + 1);
    FLimit = Section.End;
  }
}

void TFile3DS::SkipFixedData(TChunkNode3DS& Node) {
  const TFixedDataOf3DS* Fixed = FindById(FixedDataById, Node.Id);
  // An unlisted id is a leaf: moving to its End makes the caller's loop find no children.
  if (!Fixed) {
    SkipTo(Node.End);
    return;
  }
  switch (Fixed->Kind) {
    case F::Bytes:
      break;
    case F::String:
      ReadString();
      break;
    case F::Faces: {
      int64_t Count = ReadWord();
      // A face list of 10 faces is followed by 80 bytes. SkipTo stops at FLimit, so a count too
      // large for the chunk ends its children without raising here.
      SkipTo(FStream->Position() + 8 * Count);
      break;
    }
    case F::KeyHeader:
      ReadWord();
      ReadString();
      ReadCardinal();
      break;
  }
  // Applied after any Kind, so a string, the face list or the key header can be followed by fixed
  // bytes.
  if (Fixed->Bytes > 0) SkipTo(FStream->Position() + Fixed->Bytes);
}

// Fixed data that does not fit ends the chunk's children; its reader reports the shortage later.
void TFile3DS::SkipTo(int64_t Position) { FStream->SetPosition(std::min(Position, FLimit)); }

void TFile3DS::RaiseEndsEarly(int64_t Expected) {
  // Reports how many bytes the stream holds against the Expected count it lacked.
  throw EModelFault<EReadError>("Stream read error", TModelFault::EndsEarly(FStreamSize, Expected));
}

void TFile3DS::Need(int64_t Count) {
  // For example, in a 200-byte file, reading 4 bytes at 48 inside a chunk ending at 50 leaves 2
  // bytes, so the read fails on the chunk test below.
  if (Count <= FLimit - FStream->Position()) return;
  const char* Overrun = "a chunk's data reaches past the end of the chunk that holds it";
  // FLimit below the stream's size means a chunk's end stopped the read, not the end of the file.
  if (FLimit < FStreamSize) RaiseChunkError(Overrun);
  // The main chunk's own header is cut.
  if (!FDatabase.Root || FDatabase.Root->Length < 6) RaiseEndsEarly(FStream->Position() + Count);
  // The file is as long as its main chunk says: what overreads it overreads the main chunk, which the
  // stream cannot give.
  throw EModelFault<EReadError>("Stream read error", TModelFault::Damaged(Overrun));
}

void TFile3DS::ReadData(void* Buffer, int64_t Count) {
  // Every typed reader funnels through this check, then copies the bytes in the host's order,
  // which the static_assert fixes as little-endian.
  Need(Count);
  FStream->ReadBuffer(Buffer, Count);
}

uint8_t TFile3DS::ReadByte() {
  uint8_t V;
  ReadData(&V, 1);
  return V;
}

uint16_t TFile3DS::ReadWord() {
  uint16_t V;
  ReadData(&V, 2);
  return V;
}

int16_t TFile3DS::ReadSmallInt() { return static_cast<int16_t>(ReadWord()); }

uint32_t TFile3DS::ReadCardinal() {
  uint32_t V;
  ReadData(&V, 4);
  return V;
}

int32_t TFile3DS::ReadInteger() { return static_cast<int32_t>(ReadCardinal()); }

float TFile3DS::ReadSingle() {
  float V;
  ReadData(&V, 4);
  return V;
}

TPoint3DS TFile3DS::ReadPoint() {
  TPoint3DS P;
  ReadData(&P, sizeof P);
  return P;
}

std::string TFile3DS::ReadString() {
  std::string S;
  // The search is bounded by the chunk, so a name without its zero byte inside the chunk raises;
  // the zero byte is consumed but not kept.
  for (int64_t Left = FLimit - FStream->Position(); Left > 0; --Left) {
    char C;
    if (FStream->Read(&C, 1) != 1) break;
    if (C == 0) return S;
    S.push_back(C);
  }
  RaiseChunkError("a name runs past the end of its chunk");
}

void TFile3DS::ReadChunkHeader(TChunkNode3DS& Node) {
  // Both header fields are checked together, so a cut header fails as one shortage of 6 bytes.
  Need(6);
  Node.Id = ReadWord();
  Node.Length = ReadCardinal();
}

template <class T>
void TFile3DS::ReadArray(std::vector<T>& Items, int64_t Count) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (Count <= 0) return;
  Need(Count * int64_t(sizeof(T)));  // before allocating: a count may be far larger than the data
  Items.resize(static_cast<size_t>(Count));
  FStream->ReadBuffer(Items.data(), Count * int64_t(sizeof(T)));
}

void TFile3DS::ReadChunkData(TChunkNode3DS& Node) {
  // A payload is decoded once; later calls keep the first result.
  if (Node.Payload) return;
  if (!FStream) Raise3DSError(error3ds_invalid_database);
  // The node's End is already cut to its parent's; the payload starts right after the 6-byte
  // header.
  FLimit = std::min<int64_t>(Node.End, FStreamSize);
  FStream->SetPosition(int64_t(Node.Offset) + 6);
  Node.Payload = DecodePayload(Node);
}

namespace {

// What a chunk's payload holds, by chunk id. Ids not listed keep their bytes raw; None: the chunk
// only holds sub-chunks.
enum class TPayload3DS { ColorFloat, Color24, SmallInt, Single, String, Points, Words, Faces, MatGroup, TexVerts, SmoothGroups, Matrix, Byte, MapInfo, BoxMap, AutoReflect, Bytes, None };

// Maps an id to the way its payload is decoded; the Kind None means the chunk's bytes are only
// sub-chunks.
struct TPayloadOf3DS {
  uint16_t Id;
  TPayload3DS Kind;
};

using P = TPayload3DS;
constexpr TPayloadOf3DS PayloadTable[] = {
    {C::ColorFloat, P::ColorFloat},
    {C::Color24, P::Color24}, {C::LinearColor24, P::Color24}, {C::MapTint1, P::Color24},
    {C::MapTint2, P::Color24}, {C::MapRedTint, P::Color24}, {C::MapGreenTint, P::Color24},
    {C::MapBlueTint, P::Color24},
    {C::PercentInt, P::SmallInt}, {C::MatShading, P::SmallInt}, {C::MatBumpPercent, P::SmallInt},
    {C::MapTiling, P::SmallInt},
    {C::PercentFloat, P::Single}, {C::MatWireSize, P::Single}, {C::MapBlur, P::Single},
    {C::MapUScale, P::Single}, {C::MapVScale, P::Single}, {C::MapUOffset, P::Single},
    {C::MapVOffset, P::Single}, {C::MapRotation, P::Single},
    {C::NamedObject, P::String}, {C::ProcName, P::String}, {C::MatName, P::String},
    {C::MapFileName, P::String},
    {C::VertexList, P::Points},
    {C::VertexFlags, P::Words},
    {C::FaceList, P::Faces},
    {C::FaceMaterial, P::MatGroup},
    {C::TexCoords, P::TexVerts},
    {C::SmoothingGroups, P::SmoothGroups},
    {C::LocalMatrix, P::Matrix},
    {C::MeshColor, P::Byte},
    {C::MapInfo, P::MapInfo},
    {C::BoxMap, P::BoxMap},
    {C::AutoReflection, P::AutoReflect},
    {C::ProcData, P::Bytes}, {C::TextureMapData, P::Bytes}, {C::Texture2MapData, P::Bytes},
    {C::OpacityMapData, P::Bytes}, {C::BumpMapData, P::Bytes}, {C::SpecularMapData, P::Bytes},
    {C::ShininessMapData, P::Bytes}, {C::SelfIllumMapData, P::Bytes}, {C::TextureMaskData, P::Bytes},
    {C::Texture2MaskData, P::Bytes}, {C::OpacityMaskData, P::Bytes}, {C::BumpMaskData, P::Bytes},
    {C::SpecularMaskData, P::Bytes}, {C::ShininessMaskData, P::Bytes}, {C::SelfIllumMaskData, P::Bytes},
    {C::ReflectionMaskData, P::Bytes},
    {C::EditorData, P::None}, {C::MaterialLibrary, P::None}, {C::Mesh, P::None}, {C::Main, P::None},
    {C::MatAmbient, P::None}, {C::MatDiffuse, P::None}, {C::MatSpecular, P::None}, {C::MatShininess, P::None},
    {C::MatShininessStrength, P::None}, {C::MatShininessUnused, P::None}, {C::MatTransparency, P::None},
    {C::MatTransparencyFalloff, P::None}, {C::MatReflectionBlur, P::None}, {C::MatSelfIllumPercent, P::None},
    {C::TextureMap, P::None}, {C::SpecularMap, P::None}, {C::OpacityMap, P::None},
    {C::ReflectionMap, P::None}, {C::BumpMap, P::None}, {C::Texture2Map, P::None}, {C::ShininessMap, P::None},
    {C::SelfIllumMap, P::None}, {C::TextureMask, P::None}, {C::Texture2Mask, P::None},
    {C::OpacityMask, P::None}, {C::BumpMask, P::None}, {C::ShininessMask, P::None},
    {C::SpecularMask, P::None}, {C::SelfIllumMask, P::None}, {C::ReflectionMask, P::None},
    {C::MaterialEntry, P::None}, {C::Project, P::None},
};

constexpr auto PayloadById = SortedById(PayloadTable);

}  // namespace

std::unique_ptr<TChunkData3DS> TFile3DS::DecodePayload(const TChunkNode3DS& Node) {
  // Taken from the declared length, not End, so raw data of a chunk that its parent cut short asks
  // for its full size and Need raises; a length below 6 gives 0.
  const int64_t DataSize = std::max<int64_t>(int64_t(Node.Length) - 6, 0);
  auto Bytes = [&] {
    auto B = std::make_unique<TChunkList3DS<uint8_t>>();
    ReadArray(B->Items, DataSize);
    return B;
  };
  const TPayloadOf3DS* Entry = FindById(PayloadById, Node.Id);
  // An unlisted chunk without data gets no payload at all.
  if (!Entry) return DataSize == 0 ? nullptr : Bytes();
  switch (Entry->Kind) {
    case P::ColorFloat:
      // Braced initializers are evaluated left to right, so the three reads follow the file's
      // order.
      return Value(TColor3DS{ReadSingle(), ReadSingle(), ReadSingle()});
    case P::Color24:
      return Value(TColor24_3DS{ReadByte(), ReadByte(), ReadByte()});
    case P::SmallInt:
      return Value(ReadSmallInt());
    case P::Single:
      return Value(ReadSingle());
    case P::String:
      return Value(ReadString());
    case P::Points: {
      auto L = std::make_unique<TChunkList3DS<TPoint3DS>>();
      // The 16-bit count comes first; then come that many 12-byte points.
      ReadArray(L->Items, ReadWord());
      return L;
    }
    case P::Words: {
      auto L = std::make_unique<TChunkList3DS<uint16_t>>();
      ReadArray(L->Items, ReadWord());
      return L;
    }
    case P::Faces: {
      auto L = std::make_unique<TChunkList3DS<TFace3DS>>();
      ReadArray(L->Items, ReadWord());
      return L;
    }
    case P::MatGroup: {
      auto G = std::make_unique<TChunkMatGroup3DS>();
      // The material name comes first, then a 16-bit count of 16-bit face indexes.
      G->Name = ReadString();
      ReadArray(G->Faces, ReadWord());
      return G;
    }
    case P::TexVerts: {
      auto L = std::make_unique<TChunkList3DS<TTexVert3DS>>();
      ReadArray(L->Items, ReadWord());
      return L;
    }
    case P::SmoothGroups: {
      auto L = std::make_unique<TChunkList3DS<uint32_t>>();
      // Smoothing groups carry no count; their number follows from the size, so 14 data bytes give
      // 3 groups and 2 bytes are left unread.
      ReadArray(L->Items, DataSize / 4);
      return L;
    }
    case P::Matrix: {
      TMatrix3DS M;
      for (float& F : M) F = ReadSingle();
      return Value(M);
    }
    case P::Byte:
      return Value(ReadByte());
    case P::MapInfo: {
      TMapInfo3DS I;
      I.MapType = ReadSmallInt();
      I.TileU = ReadSingle();
      I.TileV = ReadSingle();
      I.Center = ReadPoint();
      I.Scale = ReadSingle();
      for (float& F : I.Matrix) F = ReadSingle();
      I.PlanarWidth = ReadSingle();
      I.PlanarHeight = ReadSingle();
      I.CylinderHeight = ReadSingle();
      return Value(I);
    }
    case P::BoxMap: {
      std::array<std::string, 6> Names;
      // Six zero-terminated names, one after another, each bounded by the chunk.
      for (std::string& S : Names) S = ReadString();
      return Value(std::move(Names));
    }
    case P::AutoReflect: {
      TAutoReflect3DS A;
      A.Antialias = ReadByte();
      A.Filter = ReadByte();
      A.Flags = ReadWord();
      A.Size = ReadInteger();
      A.FrameStep = ReadInteger();
      return Value(A);
    }
    case P::Bytes:
      return Bytes();
    case P::None:
      return nullptr;
  }
  // Reached only if Kind holds a value outside the enumeration.
  return nullptr;
}
