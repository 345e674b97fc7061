#include <gtest/gtest.h>

#include <functional>

#include "converter/models/file_3ds.h"
#include "tests/converter/models/builder_3ds.h"

using namespace b3ds;
using namespace Chunk3DS;

namespace {

std::vector<uint16_t> ChildIds(const TChunkNode3DS* Node) {
  std::vector<uint16_t> Ids;
  for (const TChunkNode3DS* C = Node->FirstChild; C; C = C->NextSibling) Ids.push_back(C->Id);
  return Ids;
}

// Runs F and returns the message of the exception of type E it raised ("" when none).
template <class E>
std::string MessageOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const E& X) {
    return X.Message();
  }
  return "";
}

const std::string InvalidChunk = error3ds_invalid_chunk;

TEST(File3DS, MessagesCarryTheirCarriageReturns) {
  EXPECT_EQ(InvalidChunk,
            "An invalid Chunk structure was encountered while reading\rthe database. Usually "
            "caused by a corrupt database or file.");
  EXPECT_EQ(MessageOf<E3DSError>([] { Raise3DSErrorFmt(error3ds_invalid_index, {7}); }),
            "Invalid index 7.");
}

TEST(File3DS, RootIdDecidesWhetherTheTreeIsRead) {
  struct Case {
    uint16_t Root;
    bool Read;
  };
  for (Case C : {Case{Main, true}, Case{Project, true}, Case{MaterialLibrary, true}, Case{0x1234, false}}) {
    SCOPED_TRACE(C.Root);
    Bytes B = Chunk(C.Root, {Chunk(EditorData, {MeshObject("Box", {Triangle()}), Material("Red")})});
    TLoaded L(B);
    ASSERT_NE(L.Root(), nullptr);
    EXPECT_EQ(L.Root()->Id, C.Root);
    EXPECT_EQ(L.Root()->FirstChild != nullptr, C.Read);
    EXPECT_EQ(L.File.ObjectList().GetMeshCount(), C.Read ? 1 : 0);
    EXPECT_EQ(L.File.MaterialList().GetCount(), C.Read ? 1 : 0);
  }
}

// What lies between a chunk's header and its children, as the file format lays it out: a chunk of each
// kind holds its fixed data (bytes 0xEE, which a misread would take for a child's header), then one
// child; a leaf's data is all skipped, so it shows no child.
TEST(File3DS, EachKindOfChunkSkipsItsFixedDataBeforeItsChildren) {
  auto Fill = [](size_t N) { return Bytes(N, 0xEE); };
  struct Case {
    uint16_t Id;
    Bytes Fixed;
    bool Leaf;
  };
  const Case Cases[] = {
      {SolidBackground, {}, false},
      {SpotLightNode, {}, false},  // the last of the key-frame node tags
      {PercentInt, Fill(2), false},
      {Color24, Fill(3), false},
      {Version, Fill(4), false},
      {0xD000, Fill(4), false},
      {KeyFramerSegment, Fill(8), false},
      {LightLocalShadow, Fill(10), false},
      {Light, Fill(12), false},  // the position
      {ViewportLayout, Fill(14), false},
      {Fog, Fill(16), false},
      {SpotLight, Fill(20), false},
      {BoundBox, Fill(24), false},
      {ViewUser, Fill(28), false},
      {Camera, Fill(32), false},
      {LocalMatrix, Fill(48), false},  // twelve floats
      {NamedObject, Str("box"), false},
      {NodeHeader, Cat({Str("node"), Fill(6)}), false},
      {FaceList, FaceData({{0, 1, 2, 0}}), false},
      {KeyFramerHeader, Cat({U16(5), Str("scene"), U32(100)}), false},
      {VertexList, Fill(12), true},
      {0x7002, Fill(12), true},  // ids after the viewport layout up to 0x7FFF
      {0xA34D, Fill(12), true},  // ids after the reflection mask up to the material entry
      {0x0000, Fill(12), true},
  };
  const Bytes Child = Chunk(LinearColor24, {Bytes{1, 2, 3}});
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Id);
    TLoaded L(Chunk(Main, {Chunk(C.Id, {C.Fixed, Child})}));
    ASSERT_NE(L.Root()->FirstChild, nullptr);
    EXPECT_EQ(ChildIds(L.Root()->FirstChild), C.Leaf ? std::vector<uint16_t>{} : std::vector<uint16_t>{LinearColor24});
  }
}

TEST(File3DS, FaceListHoldsItsGroupsAndSmoothingAsChildren) {
  Bytes Faces = Chunk(FaceList, {FaceData({{0, 1, 2, 0}, {2, 1, 0, 0}}),
                                 Chunk(FaceMaterial, {Str("Red"), U16(1), U16(1)}),
                                 Chunk(SmoothingGroups, {U32(1), U32(2), U32(4)})});
  TLoaded L(Scene({MeshObject("Box", {Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), Faces})}));
  TChunkNode3DS* F = FindChunk3DS(L.Root(), FaceList);
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(ChildIds(F), (std::vector<uint16_t>{FaceMaterial, SmoothingGroups}));

  // The smoothing list's size comes from its length, not from the face count.
  TChunkNode3DS* S = F->FirstChild->NextSibling;
  L.File.ReadChunkData(*S);
  auto* P = dynamic_cast<TChunkList3DS<uint32_t>*>(S->Payload.get());
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->Items, (std::vector<uint32_t>{1, 2, 4}));
}

TEST(File3DS, DecodingTwiceKeepsTheFirstPayload) {
  TLoaded L(Scene({MeshObject("Box", {Triangle()})}));
  TChunkNode3DS* V = FindChunk3DS(L.Root(), VertexList);
  ASSERT_NE(V, nullptr);
  L.File.ReadChunkData(*V);
  auto* First = dynamic_cast<TChunkList3DS<TPoint3DS>*>(V->Payload.get());
  ASSERT_NE(First, nullptr);
  First->Items[0].X = 42;
  L.File.ReadChunkData(*V);
  EXPECT_EQ(V->Payload.get(), First);
  EXPECT_EQ(First->Items[0].X, 42);
  FreeChunkData3DS(*V);
  EXPECT_EQ(V->Payload, nullptr);
}

TEST(File3DS, ExtraDataSectionDropsOverrunsAndEndsAtAForeignId) {
  // The overrunning 0x8003 claims 100 bytes; reading resumes after its header, where an 0x8004
  // lies. An id outside 0x8002..0x800F drops the rest of the section, including the 0x8005.
  Bytes Section = Chunk(ExtraDataSection, {Chunk(0x8002, {U32(1)}), ChunkWithLength(0x8003, 100),
                                           Chunk(0x8004, {U16(9)}), Chunk(0x7000, {U32(0)}),
                                           Chunk(0x8005)});
  TLoaded L(Chunk(Main, {Chunk(EditorData, {Section, MeshObject("Box", {Triangle()})})}));
  TChunkNode3DS* S = FindChunk3DS(L.Root(), ExtraDataSection);
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(ChildIds(S), (std::vector<uint16_t>{0x8002, 0x8004}));
  // The section's sibling is read where the section ends.
  EXPECT_EQ(L.File.ObjectList().GetMeshCount(), 1);
}

TEST(File3DS, FindChunkWalksPreOrderAndFindNextStaysInTheChain) {
  TLoaded L(Scene({Object("A", {Chunk(0x4700, {Bytes(32)})}), MeshObject("B"), Material("M")}));
  TChunkNode3DS* Data = FindChunk3DS(L.Root(), EditorData);
  ASSERT_NE(Data, nullptr);
  // Pre-order: the camera below "A" is found before the later sibling "B".
  TChunkNode3DS* Cam = FindChunk3DS(Data->FirstChild, 0x4700);
  ASSERT_NE(Cam, nullptr);
  EXPECT_EQ(FindChunk3DS(Data, NamedObject), Data->FirstChild);
  EXPECT_EQ(FindNextChunk3DS(Data->FirstChild, 0x4700), nullptr);
  EXPECT_EQ(FindNextChunk3DS(Data->FirstChild, MaterialEntry)->Id, MaterialEntry);
  EXPECT_EQ(FindChunk3DS(nullptr, Main), nullptr);
}

// Wherever the file is cut, it is shorter than its main chunk says: the load raises, before any chunk
// that is there could be taken for the whole model.
TEST(File3DS, TruncatedDataRaisesTheStreamReadError) {
  Bytes Whole = Scene({MeshObject("Box", {Triangle()}), MeshObject("Sail", {Triangle()})});
  size_t FaceAt = 0, SailAt = 0;
  for (size_t I = 0; I + 1 < Whole.size(); ++I) {
    if (Whole[I] == 0x20 && Whole[I + 1] == 0x41 && FaceAt == 0) FaceAt = I;
    if (Whole[I] == 'S' && Whole[I + 1] == 'a') SailAt = I - 6;  // the named object's header
  }
  ASSERT_GT(FaceAt, 0u);
  ASSERT_GT(SailAt, FaceAt);
  size_t VertexDataAt = FaceAt - 3 * 12;  // inside the vertex list
  struct Case {
    const char* What;
    size_t Keep;
  };
  for (Case C : {Case{"empty file", 0}, Case{"inside the root header", 3}, Case{"inside the face count", FaceAt + 7},
                 Case{"inside the vertex list", VertexDataAt}, Case{"where the second mesh starts", SailAt}}) {
    SCOPED_TRACE(C.What);
    Bytes Cut(Whole.begin(), Whole.begin() + long(C.Keep));
    EXPECT_EQ(MessageOf<EReadError>([&] { TLoaded L(Cut); }), "Stream read error");
  }
}

TEST(File3DS, MalformedStructureRaisesInvalidChunk) {
  Bytes Deep = Chunk(0x4700, {Bytes(32)});
  for (int I = 0; I < TFile3DS::MaxDepth + 1; ++I) Deep = Chunk(EditorData, {Deep});
  struct Case {
    const char* What;
    Bytes File;
  };
  const Case Cases[] = {
      {"root length below 6", ChunkWithLength(Main, 5, {Bytes(20)})},
      {"child length 0", Chunk(Main, {ChunkWithLength(EditorData, 0), Bytes(10)})},
      {"child length 5", Chunk(Main, {Chunk(EditorData, {ChunkWithLength(0x4000, 5, {Bytes(8)})})})},
      {"section child length 3", Chunk(Main, {Chunk(ExtraDataSection, {ChunkWithLength(0x8002, 3, {Bytes(8)})})})},
      {"name without its zero byte", Scene({Chunk(NamedObject, {Bytes{'a', 'b'}}), Chunk(0x0100, {F32(1)})})},
      {"too deep", Chunk(Main, {Deep})},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    EXPECT_EQ(MessageOf<E3DSError>([&] { TLoaded L(C.File); }), InvalidChunk);
  }
}

TEST(File3DS, ChildOverrunningItsParentIsCutAtTheParentsEnd) {
  // The vertex list claims 200 bytes more than its mesh holds. The mesh that follows is still
  // found, and the list's data inside the cut is read.
  Bytes Verts = Cat({U16(3), Bytes(36)});
  Bytes A = Object("A", {Chunk(Mesh, {ChunkWithLength(VertexList, uint32_t(6 + Verts.size() + 200), {Verts})})});
  TLoaded L(Scene({A, MeshObject("B", {Triangle()})}));
  TChunkNode3DS* V = FindChunk3DS(L.Root(), VertexList);
  ASSERT_NE(V, nullptr);
  EXPECT_EQ(V->Length, 6 + Verts.size() + 200);
  EXPECT_EQ(V->End, V->Offset + 6 + Verts.size());
  ASSERT_EQ(L.File.ObjectList().GetMeshCount(), 2);
  EXPECT_EQ(L.File.ObjectList().GetMesh(0)->VertexCount(), 3u);
  EXPECT_EQ(L.File.ObjectList().GetMesh(1)->Name, "B");
}

TEST(File3DS, CountsBeyondTheChunkRaiseInvalidChunkBeyondTheFileReadError) {
  // A vertex count of 1000 with one vertex present: followed by another chunk it overreads its
  // chunk, at the end of the file it overreads the file.
  Bytes Short = Chunk(VertexList, {U16(1000), Bytes(12)});
  TLoaded Inner(Scene({MeshObject("A", {Short, Chunk(0x4165, {U8(1)})})}));
  EXPECT_EQ(MessageOf<E3DSError>([&] { Inner.File.ObjectList().GetMesh(0); }), InvalidChunk);

  Bytes File = Scene({MeshObject("A", {Short})});
  TLoaded AtEnd(File);
  EXPECT_EQ(MessageOf<EReadError>([&] { AtEnd.File.ObjectList().GetMesh(0); }), "Stream read error");
}

TEST(File3DS, ReloadingForgetsThePreviousFile) {
  TLoaded L(Scene({MeshObject("A", {Triangle()}), MeshObject("B", {Triangle()}), Material("Red")}));
  ASSERT_EQ(L.File.ObjectList().GetMeshCount(), 2);
  ASSERT_NE(L.File.MaterialList().FindMaterial("red"), nullptr);
  Bytes Next = Scene({MeshObject("C", {Triangle()})});
  TMemoryStream S;
  S.WriteBuffer(Next.data(), int64_t(Next.size()));
  L.File.LoadFromStream(S);
  EXPECT_EQ(L.File.ObjectList().GetMeshCount(), 1);
  EXPECT_EQ(L.File.ObjectList().GetMesh(0)->Name, "C");
  EXPECT_EQ(L.File.MaterialList().GetCount(), 0);
  EXPECT_EQ(L.File.MaterialList().FindMaterial("red"), nullptr);
}

}  // namespace
