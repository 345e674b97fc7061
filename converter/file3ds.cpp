#include "converter/file3ds.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

// Counted lists are copied from the file as they lie; the layouts match on little-endian hosts.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(TPoint3DS) == 12 && sizeof(TFace3DS) == 8 && sizeof(TTexVert3DS) == 8);

namespace {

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
      if (Id >= 0xB000 && Id <= 0xB007) return {fkBytes, 0};
      return {fkAll, 0};
  }
}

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
  if (FList.empty()) FList.resize(GetMeshCount3DS(*FOwner, FOwner->Database()));
  return static_cast<int>(FList.size());
}

TMesh3DS* TObjectList::GetMesh(int Index) {
  int Count = GetMeshCount();
  if (Count == 0) return nullptr;
  if (Index < 0 || Index >= Count) throw ListIndexError(Index);
  if (!FList[Index])
    FList[Index] = std::make_unique<TMesh3DS>(GetMeshByIndex3DS(*FOwner, FOwner->Database(), Index));
  return FList[Index].get();
}

void TObjectList::ClearList() { FList.clear(); }

int TMaterialList::GetCount() {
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
  if (auto It = FByName.find(Key); It != FByName.end()) return FList[It->second].get();
  // Extract in index order from where the last search stopped, as a plain scan from 0 would.
  int Count = GetCount();
  while (FScanned < Count) {
    TMaterial3DS* M = GetMaterial(FScanned);
    std::string K = UpperCase(M->Name);
    FByName.emplace(K, FScanned);
    ++FScanned;
    if (K == Key) return M;
  }
  return nullptr;
}

void TMaterialList::ClearList() {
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
  FObjectList.reset();
  FMaterialList.reset();
  ReleaseDatabase();
  FStream = nullptr;
}

void TFile3DS::LoadFromStream(TStream& Stream) {
  FStream = nullptr;
  ClearLists();
  FStream = &Stream;
  FDatabase.NamedObjectsStale = true;
  FDatabase.MaterialsStale = true;
  LoadDatabase();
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
  FStreamSize = FStream->Size();
  FLimit = FStreamSize;
  FStream->SetPosition(0);
  ReadChunkHeader(Root);
  Root.End = static_cast<uint32_t>(std::min<int64_t>(Root.Length, FStreamSize));
  if (Root.Id != Chunk3DS::Main && Root.Id != Chunk3DS::Project &&
      Root.Id != Chunk3DS::MaterialLibrary)
    return;
  if (Root.Length < 6) Raise3DSError(error3ds_invalid_chunk);
  ReadChildren(Root, 1);
}

void TFile3DS::ReadChildren(TChunkNode3DS& Parent, int Depth) {
  if (Depth > MaxDepth) Raise3DSError(error3ds_invalid_chunk);
  FLimit = Parent.End;
  SkipFixedData(Parent);
  TChunkNode3DS* Last = nullptr;
  while (FStream->Position() < Parent.End) {
    std::unique_ptr<TChunkNode3DS> Child(NewChunk3DS());
    Child->Offset = static_cast<uint32_t>(FStream->Position());
    ReadChunkHeader(*Child);
    // A length below 6 would read the same header again for ever.
    if (Child->Length < 6) Raise3DSError(error3ds_invalid_chunk);
    Child->End = static_cast<uint32_t>(
        std::min<int64_t>(int64_t(Child->Offset) + Child->Length, Parent.End));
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

void TFile3DS::ReadExtraDataChildren(TChunkNode3DS& Section, int Depth) {
  if (Depth > MaxDepth) Raise3DSError(error3ds_invalid_chunk);
  FLimit = Section.End;
  SkipFixedData(Section);
  TChunkNode3DS* Last = nullptr;
  while (FStream->Position() < Section.End) {
    std::unique_ptr<TChunkNode3DS> Child(NewChunk3DS());
    Child->Offset = static_cast<uint32_t>(FStream->Position());
    ReadChunkHeader(*Child);
    if (Child->Id < Chunk3DS::ExtraDataFirst || Child->Id > Chunk3DS::ExtraDataLast) {
      FStream->SetPosition(Section.End);
      break;
    }
    if (Child->Length < 6) Raise3DSError(error3ds_invalid_chunk);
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
      int64_t Count = ReadWord();
      SkipTo(FStream->Position() + 8 * Count);
      break;
    }
    case fkKeyHeader:
      ReadWord();
      ReadString();
      ReadCardinal();
      break;
  }
}

// Fixed data that does not fit ends the chunk's children; its reader reports the shortage later.
void TFile3DS::SkipTo(int64_t Position) { FStream->SetPosition(std::min(Position, FLimit)); }

void TFile3DS::Need(int64_t Count) {
  if (Count <= FLimit - FStream->Position()) return;
  if (FLimit < FStreamSize) Raise3DSError(error3ds_invalid_chunk);
  throw EReadError("Stream read error");  // the file itself ends early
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
  for (int64_t Left = FLimit - FStream->Position(); Left > 0; --Left) {
    char C;
    if (FStream->Read(&C, 1) != 1) break;
    if (C == 0) return S;
    S.push_back(C);
  }
  Raise3DSError(error3ds_invalid_chunk);
}

void TFile3DS::ReadChunkHeader(TChunkNode3DS& Node) {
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
  if (Node.Payload) return;
  if (!FStream) Raise3DSError(error3ds_invalid_database);
  FLimit = std::min<int64_t>(Node.End, FStreamSize);
  FStream->SetPosition(int64_t(Node.Offset) + 6);
  Node.Payload = DecodePayload(Node);
}

std::unique_ptr<TChunkData3DS> TFile3DS::DecodePayload(const TChunkNode3DS& Node) {
  const int64_t DataSize = std::max<int64_t>(int64_t(Node.Length) - 6, 0);
  switch (Node.Id) {
    case 0x0010:
      return Value(TColor3DS{ReadSingle(), ReadSingle(), ReadSingle()});
    case 0x0011: case 0x0012: case 0xA360: case 0xA362: case 0xA364: case 0xA366: case 0xA368:
      return Value(TColor24_3DS{ReadByte(), ReadByte(), ReadByte()});
    case 0x0030: case 0xA100: case 0xA252: case 0xA351:
      return Value(ReadSmallInt());
    case 0x0031: case 0xA087: case 0xA353: case 0xA354: case 0xA356: case 0xA358: case 0xA35A:
    case 0xA35C:
      return Value(ReadSingle());
    case 0x4000: case 0x4181: case 0xA000: case 0xA300:
      return Value(ReadString());
    case 0x4110: {
      auto P = std::make_unique<TChunkList3DS<TPoint3DS>>();
      ReadArray(P->Items, ReadWord());
      return P;
    }
    case 0x4111: {
      auto P = std::make_unique<TChunkList3DS<uint16_t>>();
      ReadArray(P->Items, ReadWord());
      return P;
    }
    case 0x4120: {
      auto P = std::make_unique<TChunkList3DS<TFace3DS>>();
      ReadArray(P->Items, ReadWord());
      return P;
    }
    case 0x4130: {
      auto P = std::make_unique<TChunkMatGroup3DS>();
      P->Name = ReadString();
      ReadArray(P->Faces, ReadWord());
      return P;
    }
    case 0x4140: {
      auto P = std::make_unique<TChunkList3DS<TTexVert3DS>>();
      ReadArray(P->Items, ReadWord());
      return P;
    }
    case 0x4150: {
      auto P = std::make_unique<TChunkList3DS<uint32_t>>();
      ReadArray(P->Items, DataSize / 4);
      return P;
    }
    case 0x4160: {
      TMatrix3DS M;
      for (float& F : M) F = ReadSingle();
      return Value(M);
    }
    case 0x4165:
      return Value(ReadByte());
    case 0x4170: {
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
    case 0x4190: {
      std::array<std::string, 6> Names;
      for (std::string& S : Names) S = ReadString();
      return Value(std::move(Names));
    }
    case 0xA310: {
      TAutoReflect3DS A;
      A.Antialias = ReadByte();
      A.Filter = ReadByte();
      A.Flags = ReadWord();
      A.Size = ReadInteger();
      A.FrameStep = ReadInteger();
      return Value(A);
    }
    case 0x4182: case 0xA320: case 0xA321: case 0xA322: case 0xA324: case 0xA325: case 0xA326:
    case 0xA328: case 0xA32A: case 0xA32C: case 0xA32E: case 0xA330: case 0xA332: case 0xA334:
    case 0xA336: case 0xA338: {
      auto P = std::make_unique<TChunkList3DS<uint8_t>>();
      ReadArray(P->Items, DataSize);
      return P;
    }
    case 0x3D3D: case 0x3DAA: case 0x4100: case 0x4D4D: case 0xA010: case 0xA020: case 0xA030:
    case 0xA040: case 0xA041: case 0xA042: case 0xA050: case 0xA052: case 0xA053: case 0xA084:
    case 0xA200: case 0xA204: case 0xA210: case 0xA220: case 0xA230: case 0xA33A: case 0xA33C:
    case 0xA33D: case 0xA33E: case 0xA340: case 0xA342: case 0xA344: case 0xA346: case 0xA348:
    case 0xA34A: case 0xA34C: case 0xAFFF: case 0xC23D:
      return nullptr;
    default: {
      if (DataSize == 0) return nullptr;
      auto P = std::make_unique<TChunkList3DS<uint8_t>>();
      ReadArray(P->Items, DataSize);
      return P;
    }
  }
}
