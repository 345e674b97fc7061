// TFile3DS: reads a 3D Studio file held in a stream into a tree of chunks whose payloads are
// decoded on demand, and keeps the mesh and material records extracted from it.
//
// The file is outside input. A file shorter than its main chunk says raises EReadError "Stream read
// error" as it loads, wherever it is cut: cut where a chunk starts, it would read as a smaller model.
// Every chunk is read inside the bytes it really has (its length cut at its parent's end); reading
// past the main chunk raises EReadError as well, reading past a chunk that its parent cut short, a
// length below 6, a string without its zero byte or nesting deeper than MaxDepth raise E3DSError.
// Each carries its fault for the file's user (model_errors.h): the bytes there were and the bytes the
// main chunk says the file has, or what is wrong with the chunks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "converter/models/chunk_ids_3ds.h"
#include "converter/models/records_3ds.h"
#include "converter/models/chunk_tree_3ds.h"
#include "host/streams.h"

class TFile3DS;

class TObjectList : public TObject {
  DECLARE_CLASS(TObjectList, TObject)
 public:
  explicit TObjectList(TFile3DS* Owner) : FOwner(Owner) {}
  int GetMeshCount();
  // Nil when the file has no mesh; raises EListError for an index out of range.
  TMesh3DS* GetMesh(int Index);
  void ClearList();

 private:
  TFile3DS* FOwner;
  std::vector<std::unique_ptr<TMesh3DS>> FList;
};

class TMaterialList : public TObject {
  DECLARE_CLASS(TMaterialList, TObject)
 public:
  explicit TMaterialList(TFile3DS* Owner) : FOwner(Owner) {}
  int GetCount();
  TMaterial3DS* GetMaterial(int Index);
  // The first material in index order whose name matches without regard to ASCII case; nil when
  // none does.
  TMaterial3DS* FindMaterial(std::string_view Name);
  void ClearList();

 private:
  TFile3DS* FOwner;
  std::vector<std::unique_ptr<TMaterial3DS>> FList;
  // Upper-cased name -> lowest index, over the entries 0 .. FScanned - 1, so that looking up
  // every mesh's material stays linear.
  std::unordered_map<std::string, int> FByName;
  int FScanned = 0;
};

class TFile3DS : public TObject {
  DECLARE_CLASS(TFile3DS, TObject)
 public:
  static constexpr int MaxDepth = 64;

  TFile3DS();
  ~TFile3DS() override;

  // Stream holds the whole file and must outlive every later query.
  void LoadFromStream(TStream& Stream);
  // Lets go of the stream and the chunk tree, keeping the meshes and materials extracted so far; a
  // query that would read the file again raises E3DSError.
  void DetachStream();
  void ClearLists();
  // Decodes the node's payload unless it already has one.
  void ReadChunkData(TChunkNode3DS& Node);

  TChunkTree3DS& Database() { return FDatabase; }
  TObjectList& ObjectList() { return *FObjectList; }
  TMaterialList& MaterialList() { return *FMaterialList; }

  // Reads at the stream's position, inside the chunk being read.
  uint8_t ReadByte();
  uint16_t ReadWord();
  int16_t ReadSmallInt();
  uint32_t ReadCardinal();
  int32_t ReadInteger();
  float ReadSingle();
  TPoint3DS ReadPoint();
  void ReadData(void* Buffer, int64_t Count);
  std::string ReadString();
  void ReadChunkHeader(TChunkNode3DS& Node);

 private:
  void LoadDatabase();
  void ReleaseDatabase();
  void ReadChildren(TChunkNode3DS& Parent, int Depth);
  void ReadExtraDataChildren(TChunkNode3DS& Section, int Depth);
  void SkipFixedData(TChunkNode3DS& Node);
  // Raises unless Count more bytes lie inside the current chunk.
  void Need(int64_t Count);
  // The file holds fewer bytes than Expected.
  [[noreturn]] void RaiseEndsEarly(int64_t Expected);
  void SkipTo(int64_t Position);
  template <class T>
  void ReadArray(std::vector<T>& Items, int64_t Count);
  std::unique_ptr<TChunkData3DS> DecodePayload(const TChunkNode3DS& Node);

  TChunkTree3DS FDatabase;
  TStream* FStream = nullptr;
  std::unique_ptr<TMaterialList> FMaterialList;
  std::unique_ptr<TObjectList> FObjectList;
  int64_t FStreamSize = 0;
  int64_t FLimit = 0;  // end of the chunk being read
};
