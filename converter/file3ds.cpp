/*
 * Reads a 3DS file from a stream into a tree of chunk nodes, and decodes a single chunk's payload
 * on demand. Loading reads the root header and, for a main, project or material-library root,
 * walks the children recursively, skipping each chunk's fixed data by a per-id rule. FLimit is
 * kept at the end of the enclosing chunk and bounds every read, so a damaged length raises an
 * error instead of reading into a neighbour. ReadChunkData later seeks back into the same stream
 * and decodes by a sorted id table, so the stream must stay attached. The mesh and material lists
 * size themselves from the loaded database and build each entry on first access.
 */
#include "converter/file3ds.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <bit>
#include <cstring>
#include <type_traits>

#include "converter/model_errors.h"

// Counted lists are copied from the file as they lie; the layouts match on little-endian hosts.
static_assert(std::endian::native == std::endian::little);
// ReadArray copies file records straight into these types, so each type must have exactly the
// record's size in bytes.
static_assert(sizeof(TPoint3DS) == 12 && sizeof(TFace3DS) == 8 && sizeof(TTexVert3DS) == 8);

namespace {

// How a chunk's fixed data is skipped. fkBytes skips a fixed count, and fkAll skips everything up
// to the chunk's end, so no children are read. fkString skips one zero-terminated name, and
// fkStringThen6 a name followed by 6 bytes. fkFaces skips a 16-bit count and 8 bytes per entry,
// and fkKeyHeader a word, a name and a 32-bit value.
enum TFixedKind { fkBytes, fkAll, fkString, fkStringThen6, fkFaces, fkKeyHeader };
struct TFixedData {
  TFixedKind Kind;
  int Bytes;
};

// What lies between a chunk's header and its first child.
TFixedData FixedDataOf(uint16_t Id) {
  switch (Id) {
    case 0x1200: case 0x2100: case 0x2D2D: case 0x2D3D: case 0x3000: case 0x3D3D: case 0x3DAA:
    case 0x3DFF: case 0x4100: case 0x4D4D: case 0x8000: case 0x8001: case 0xA010: case 0xA020:
    case 0xA030: case 0xA040: case 0xA041: case 0xA042: case 0xA050: case 0xA052: case 0xA053:
    case 0xA084: case 0xA200: case 0xA204: case 0xA210: case 0xA220: case 0xA230: case 0xA33A:
    case 0xA33C: case 0xA33D: case 0xA33E: case 0xA340: case 0xA342: case 0xA344: case 0xA346:
    case 0xA348: case 0xA34A: case 0xA34C: case 0xAFFF: case 0xC23D:
      return {fkBytes, 0};
    case 0x0030: case 0x1420: case 0x1430: case 0xB030:
      return {fkBytes, 2};
    case 0x0011:
      return {fkBytes, 3};
    case 0x0002: case 0x0031: case 0x0100: case 0x1300: case 0x1400: case 0x1410: case 0x3D3E:
    case 0xB009: case 0xB015: case 0xD000:
      return {fkBytes, 4};
    case 0xB008:
      return {fkBytes, 8};
    case 0x4641:
      return {fkBytes, 10};
    case 0x0010: case 0x1500: case 0x4600: case 0xA310: case 0xB013:
      return {fkBytes, 12};
    case 0x7001:
      return {fkBytes, 14};
    case 0x2200: case 0x2300: case 0x2302: case 0x3010: case 0x3020: case 0x3030: case 0x3040:
    case 0x3050: case 0x3060:
      return {fkBytes, 16};
    case 0x4610:
      return {fkBytes, 20};
    case 0xB014:
      return {fkBytes, 24};
    case 0x3070:
      return {fkBytes, 28};
    case 0x4700:
      return {fkBytes, 32};
    case 0x4160:
      return {fkBytes, 48};
    case 0x1100: case 0x3080: case 0x4000: case 0x4181: case 0xA000: case 0xA300: case 0xB011:
      return {fkString, 0};
    case 0xB010:
      return {fkStringThen6, 6};
    case 0x4120:
      return {fkFaces, 0};
    case 0xB00A:
      return {fkKeyHeader, 0};
    default:
      // Ids 0xB000 to 0xB007 go straight to their children. Any other unlisted id is a leaf whose
      // whole content is skipped.
      if (Id >= 0xB000 && Id <= 0xB007) return {fkBytes, 0};
      return {fkAll, 0};
  }
}

// The chunk reader's error, with what is wrong in words for the file's user.
[[noreturn]] void RaiseChunkError(std::string What) {
  throw EModelFault<E3DSError>(error3ds_invalid_chunk, TModelFault::Damaged(std::move(What)));
}

[[noreturn]] void RaiseShortChunk(int64_t Offset) {
  RaiseChunkError("the chunk at byte " + ThousandsText(Offset) + " is shorter than its own header");
}

[[noreturn]] void RaiseTooDeep() {
  RaiseChunkError("its chunks nest deeper than " + std::to_string(TFile3DS::MaxDepth) + " levels");
}

// Wraps a decoded value in a TChunkValue3DS of its own type and hands it back through the common
// payload base.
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
  // An empty list means the meshes are not yet counted, so a file without meshes is counted again
  // on every call. Each slot stays null until its mesh is first requested.
  if (FList.empty()) FList.resize(GetMeshCount3DS(*FOwner, FOwner->Database()));
  return static_cast<int>(FList.size());
}

TMesh3DS* TObjectList::GetMesh(int Index) {
  int Count = GetMeshCount();
  // With no meshes every index gives null; otherwise an out-of-range index throws.
  if (Count == 0) return nullptr;
  if (Index < 0 || Index >= Count) throw ListIndexError(Index);
  if (!FList[Index])
    FList[Index] = std::make_unique<TMesh3DS>(GetMeshByIndex3DS(*FOwner, FOwner->Database(), Index));
  return FList[Index].get();
}

void TObjectList::ClearList() { FList.clear(); }

int TMaterialList::GetCount() {
  // Materials are counted only while the list is empty and the database marks them stale.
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
  // Names match regardless of case. FByName caches every name seen so far, and FScanned marks how
  // far the index scan has gone, so each material is extracted and upper-cased at most once across
  // calls. Example: a search for "wood" found at index 3 leaves FScanned at 4. A later search for
  // a name seen at index 1 comes from the cache, and one for an unseen name resumes at 4. Once
  // FScanned reaches the count, unknown names return null at once.
  std::string Key = UpperCase(Name);
  if (auto It = FByName.find(Key); It != FByName.end()) return FList[It->second].get();
  // Extract in index order from where the last search stopped, as a plain scan from 0 would.
  int Count = GetCount();
  while (FScanned < Count) {
    TMaterial3DS* M = GetMaterial(FScanned);
    std::string K = UpperCase(M->Name);
    // emplace keeps the first index stored for a name, so among duplicate names the lowest index
    // wins, both here and in later cached lookups.
    FByName.emplace(K, FScanned);
    ++FScanned;
    if (K == Key) return M;
  }
  return nullptr;
}

void TMaterialList::ClearList() {
  // The cached indices and the scan position refer to the old list, so they are reset with it.
  FList.clear();
  FByName.clear();
  FScanned = 0;
}

// ---------------------------------------------------------------------------------------------
// TFile3DS

TFile3DS::TFile3DS()
    : FMaterialList(std::make_unique<TMaterialList>(this)),
      FObjectList(std::make_unique<TObjectList>(this)) {}

TFile3DS::~TFile3DS() {
  // The lists go before the chunk tree is released. The stream is only forgotten, never deleted
  // here.
  FObjectList.reset();
  FMaterialList.reset();
  ReleaseDatabase();
  FStream = nullptr;
}

void TFile3DS::LoadFromStream(TStream& Stream) {
  // Only the stream's address is kept, so the stream must outlive every later ReadChunkData. Name
  // and material caches are both marked stale for the new data.
  FStream = nullptr;
  ClearLists();
  FStream = &Stream;
  FDatabase.NamedObjectsStale = true;
  FDatabase.MaterialsStale = true;
  LoadDatabase();
}

void TFile3DS::DetachStream() {
  // The tree goes with the stream, since ReadChunkData on its nodes would need the stream.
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

void TFile3DS::LoadDatabase() {
  FDatabase.Root = NewChunk3DS();
  TChunkNode3DS& Root = *FDatabase.Root;
  // FLimit starts at the stream's end, so the root header can only fail as a short file. Root.End
  // is clamped to the stream: a root claiming 1000 bytes in a 600-byte file ends at 600.
  FStreamSize = FStream->Size();
  FLimit = FStreamSize;
  FStream->SetPosition(0);
  ReadChunkHeader(Root);
  Root.End = static_cast<uint32_t>(std::min<int64_t>(Root.Length, FStreamSize));
  // Any other root id leaves a tree holding just the root header with no children, and raises no
  // error.
  if (Root.Id != Chunk3DS::Main && Root.Id != Chunk3DS::Project &&
      Root.Id != Chunk3DS::MaterialLibrary)
    return;
  if (Root.Length < 6) RaiseShortChunk(0);
  ReadChildren(Root, 1);
}

void TFile3DS::ReadChildren(TChunkNode3DS& Parent, int Depth) {
  // Chunk lengths come from the file, so nesting depth is bounded to keep the recursion finite in
  // size. FLimit is narrowed to this parent before its fixed data is skipped.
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
    // A child is cut off at its parent's end. A child at 90 claiming 30 bytes inside a parent
    // ending at 100 ends at 100.
    Child->End = static_cast<uint32_t>(
        std::min<int64_t>(int64_t(Child->Offset) + Child->Length, Parent.End));
    // The child is linked into the tree before its own children are read. If reading throws deeper
    // down, it is still reachable from the root for release.
    TChunkNode3DS* C = Child.release();
    (Last ? Last->NextSibling : Parent.FirstChild) = C;
    Last = C;
    if (C->Id == Chunk3DS::ExtraDataSection)
      ReadExtraDataChildren(*C, Depth + 1);
    else
      ReadChildren(*C, Depth + 1);
    // The recursive read narrowed FLimit to the child, so it is widened back for the next sibling.
    FLimit = Parent.End;
  }
}

void TFile3DS::ReadExtraDataChildren(TChunkNode3DS& Section, int Depth) {
  if (Depth > MaxDepth) RaiseTooDeep();
  FLimit = Section.End;
  SkipFixedData(Section);
  TChunkNode3DS* Last = nullptr;
  while (FStream->Position() < Section.End) {
    std::unique_ptr<TChunkNode3DS> Child(NewChunk3DS());
    Child->Offset = static_cast<uint32_t>(FStream->Position());
    ReadChunkHeader(*Child);
    // The first id outside the extra-data range ends the section, and the rest of the section is
    // skipped unread.
    if (Child->Id < Chunk3DS::ExtraDataFirst || Child->Id > Chunk3DS::ExtraDataLast) {
      FStream->SetPosition(Section.End);
      break;
    }
    if (Child->Length < 6) RaiseShortChunk(Child->Offset);
    // Example: in a section ending at 200, a child at 150 claiming 80 bytes would end at 230. It
    // is freed, and the next header is read at 156.
    int64_t End = int64_t(Child->Offset) + Child->Length;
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
  TFixedData F = FixedDataOf(Node.Id);
  switch (F.Kind) {
    case fkBytes:
      SkipTo(FStream->Position() + F.Bytes);
      break;
    case fkAll:
      SkipTo(Node.End);
      break;
    case fkString:
      ReadString();
      break;
    case fkStringThen6:
      ReadString();
      SkipTo(FStream->Position() + F.Bytes);
      break;
    case fkFaces: {
      // A 16-bit count comes first, then 8 bytes per face; 10 faces skip 80 bytes.
      int64_t Count = ReadWord();
      SkipTo(FStream->Position() + 8 * Count);
      break;
    }
    case fkKeyHeader:
      // These reads only advance the stream. The word and the 32-bit value go through Need, so a
      // chunk too short for them raises.
      ReadWord();
      ReadString();
      ReadCardinal();
      break;
  }
}

// Fixed data that does not fit ends the chunk's children; its reader reports the shortage later.
void TFile3DS::SkipTo(int64_t Position) { FStream->SetPosition(std::min(Position, FLimit)); }

void TFile3DS::Need(int64_t Count) {
  // A read that fits before FLimit proceeds. If FLimit is below the stream's size, the limit came
  // from a chunk, so the read overruns that chunk; otherwise the file itself is short.
  if (Count <= FLimit - FStream->Position()) return;
  if (FLimit < FStreamSize) RaiseChunkError("a chunk's data reaches past the end of the chunk that holds it");
  // The file itself ends early: short of what its main chunk says it holds, or of this read.
  int64_t Expected = FStream->Position() + Count;
  // Example: in a 500-byte file whose root claims 800, a 20-byte read at 490 reports an expected
  // size of max(510, 800) = 800.
  if (FDatabase.Root && FDatabase.Root->Length >= 6) Expected = std::max<int64_t>(Expected, FDatabase.Root->Length);
  throw EModelFault<EReadError>("Stream read error", TModelFault::EndsEarly(FStreamSize, Expected));
}

void TFile3DS::ReadData(void* Buffer, int64_t Count) {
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
  // Reads one byte at a time up to FLimit and consumes the terminating zero. Reaching the limit,
  // or a short read, before the zero raises.
  for (int64_t Left = FLimit - FStream->Position(); Left > 0; --Left) {
    char C;
    if (FStream->Read(&C, 1) != 1) break;
    if (C == 0) return S;
    S.push_back(C);
  }
  RaiseChunkError("a name runs past the end of its chunk");
}

void TFile3DS::ReadChunkHeader(TChunkNode3DS& Node) {
  // The size is checked before both reads, so a truncated header fails with nothing half-read.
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
  // A decoded payload is kept on the node and returned as is. Decoding starts right after the
  // 6-byte header, so the payload includes the chunk's fixed data, and FLimit keeps it inside the
  // node.
  if (Node.Payload) return;
  if (!FStream) Raise3DSError(error3ds_invalid_database);
  FLimit = std::min<int64_t>(Node.End, FStreamSize);
  FStream->SetPosition(int64_t(Node.Offset) + 6);
  Node.Payload = DecodePayload(Node);
}

namespace {

// What a chunk's payload holds, by chunk id. Ids not listed keep their bytes raw; None: the chunk
// only holds sub-chunks.
enum class TPayload3DS { ColorFloat, Color24, SmallInt, Single, String, Points, Words, Faces, MatGroup, TexVerts, SmoothGroups, Matrix, Byte, MapInfo, BoxMap, AutoReflect, Bytes, None };

struct TPayloadOf3DS {
  uint16_t Id;
  TPayload3DS Kind;
};

namespace C = Chunk3DS;
using P = TPayload3DS;
// Listing order does not matter, because PayloadById sorts a copy.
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

// Sorted by id once, for the lookup of every chunk read.
constexpr auto PayloadById = [] {
  std::array<TPayloadOf3DS, std::size(PayloadTable)> T{};
  std::copy(std::begin(PayloadTable), std::end(PayloadTable), T.begin());
  // std::sort is constexpr in C++20, so the sorted table is built at compile time.
  std::sort(T.begin(), T.end(), [](const TPayloadOf3DS& A, const TPayloadOf3DS& B) { return A.Id < B.Id; });
  return T;
}();

const TPayloadOf3DS* FindPayload(uint16_t Id) {
  // Binary search over the sorted copy; null when the id has no entry.
  auto It = std::lower_bound(PayloadById.begin(), PayloadById.end(), Id,
                             [](const TPayloadOf3DS& E, uint16_t V) { return E.Id < V; });
  return It != PayloadById.end() && It->Id == Id ? &*It : nullptr;
}

}  // namespace

std::unique_ptr<TChunkData3DS> TFile3DS::DecodePayload(const TChunkNode3DS& Node) {
  // The payload size is the chunk length less its 6-byte header, never negative; a length of 4
  // gives 0.
  const int64_t DataSize = std::max<int64_t>(int64_t(Node.Length) - 6, 0);
  auto Bytes = [&] {
    auto B = std::make_unique<TChunkList3DS<uint8_t>>();
    ReadArray(B->Items, DataSize);
    return B;
  };
  const TPayloadOf3DS* Entry = FindPayload(Node.Id);
  // An unlisted id keeps its bytes raw, or has no payload when the chunk is only a header.
  if (!Entry) return DataSize == 0 ? nullptr : Bytes();
  switch (Entry->Kind) {
    case P::ColorFloat:
      // Elements of a braced initialiser are evaluated in order, so the three reads fill the
      // fields in file order.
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
      // Counted lists read a 16-bit count and then that many records. ReadArray checks that the
      // records fit in the chunk before allocating.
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
      // Smoothing groups carry no count: every 4 bytes of the payload is one entry, so 40 bytes
      // give 10.
      ReadArray(L->Items, DataSize / 4);
      return L;
    }
    case P::Matrix: {
      TMatrix3DS M;
      // Reads as many floats as TMatrix3DS holds, in order.
      for (float& F : M) F = ReadSingle();
      return Value(M);
    }
    case P::Byte:
      return Value(ReadByte());
    case P::MapInfo: {
      TMapInfo3DS I;
      // Fields are read in the file's order: type, tiling, centre, scale, matrix, then planar and
      // cylinder sizes.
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
      // Six zero-terminated names, read in order.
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
      // A null result leaves the node's Payload empty, so a later ReadChunkData decodes this node
      // again.
      return nullptr;
  }
  return nullptr;
}
