// What a user reads when a model does not load: the file's name and what is wrong with it in words,
// whichever reader found it; the readers' own exception classes and messages stay underneath.
#include "converter/models/model_errors.h"
#include "converter/models/model_import.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <string>
#include <vector>

#include "converter/models/file_md3.h"
#include "converter/models/import_3ds.h"
#include "converter/models/import_md3.h"
#include "converter/models/chunk_tree_3ds.h"
#include "host/scoped.h"
#include "scene3d/objects3d.h"
#include "tests/converter/models/builder_3ds.h"
#include "tests/converter/models/builder_md3.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The user's message for a load of File under Name; empty when it loads.
std::string MessageFor(const std::string& Name, const Bytes& File) {
  TOwned<TolDummy> Holder(Create<TolDummy>(nullptr));
  TReadOnlyMemoryStream S(File.data(), int64_t(File.size()));
  try {
    if (Name.ends_with(".3ds"))
      Load3DSModel("/models/" + Name, nullptr, S, nullptr, Holder.get());
    else
      LoadMD3Meshes("/models/" + Name, nullptr, S, nullptr, Holder.get());
  } catch (const std::exception& E) {
    return ModelErrorMessage("/models/" + Name, E);
  }
  return {};
}

Bytes Cut(Bytes B, size_t Size) {
  B.resize(Size);
  return B;
}

TEST(ModelErrors, NameTheFileAndSayWhatIsWrong) {
  using namespace b3ds;
  const Bytes Jeep = Scene({MeshObject("Body", {Triangle()}), MeshObject("Wheel", {Triangle()})});
  const std::string Text = "These are notes, not a model.\n";
  // A chunk of length 3 inside the editor data, which starts at byte 6 and holds its children from 12.
  const Bytes ShortChunk = Chunk(Chunk3DS::Main, {Chunk(Chunk3DS::EditorData, {ChunkWithLength(0x4000, 3)})});
  // The material's second child: after the main and editor chunks' headers (12 bytes), the material's
  // own (6) and its name chunk (6 + "Glass" and its zero), at byte 30. A mesh uses the material.
  const Bytes Glass = Scene({Material("Glass", {Chunk(0xA086)}),
                             MeshObject("Cup", {Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                                                Chunk(Chunk3DS::FaceList, {FaceData({{0, 1, 2, 0}}),
                                                                           Chunk(Chunk3DS::FaceMaterial,
                                                                                 {Str("Glass"), U16(1), U16(0)})})})});
  const Bytes BadFace = Scene({MeshObject("Hood", {Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                                                   Chunk(Chunk3DS::FaceList, {FaceData({{0, 1, 9, 0}})})})});

  bmd3::Model M;
  M.Surfaces = {bmd3::Triangle()};
  std::vector<size_t> Starts;
  const Bytes Tank = bmd3::Build(M, &Starts);
  Bytes TooManyVertices = Tank;
  bmd3::Patch32(TooManyVertices, Starts[0] + bmd3::at::SurfVertexCount, 70000);
  Bytes Idp2 = Tank;
  Idp2[3] = '2';

  struct TCase {
    const char* Name;
    Bytes File;
    std::string Message;
  };
  const std::string JeepSize = ThousandsText(int64_t(Jeep.size())), TankSize = ThousandsText(int64_t(Tank.size()));
  const TCase Cases[] = {
      // The main chunk says how long the file is.
      {"jeep.3ds", Cut(Jeep, 40), "jeep.3ds ends early: 40 of " + JeepSize + " bytes were there"},
      {"notes.3ds", Bytes(Text.begin(), Text.end()), "notes.3ds is not a 3DS file"},
      {"empty.3ds", {}, "empty.3ds is not a 3DS file"},
      {"short.3ds", ShortChunk, "short.3ds cannot be read: the chunk at byte 12 is shorter than its own header"},
      {"glass.3ds", Glass,
       "glass.3ds cannot be read: a material holds a chunk of a kind no material holds (0xA086, at byte 30)"},
      {"hood.3ds", BadFace, "hood.3ds cannot be read: mesh \"Hood\" has a face whose vertex index is out of range"},
      // As long as its main chunk says, but the last chunk's count reaches past it.
      {"count.3ds", Scene({MeshObject("Count", {Chunk(Chunk3DS::VertexList, {U16(1000), Bytes(12)})})}),
       "count.3ds cannot be read: a chunk's data reaches past the end of the chunk that holds it"},
      // The header says how long the file is.
      {"tank.md3", Cut(Tank, Tank.size() - 1),
       "tank.md3 ends early: " + ThousandsText(int64_t(Tank.size()) - 1) + " of " + TankSize + " bytes were there"},
      {"head.md3", Cut(Tank, 50), "head.md3 ends early: 50 of 108 bytes were there"},
      {"idp2.md3", Idp2, "idp2.md3 is not an MD3 file"},
      {"notes.md3", Bytes(Text.begin(), Text.end()), "notes.md3 is not an MD3 file"},
      {"big.md3", TooManyVertices, "big.md3 cannot be read: surface 0 has 70000 vertices, 0 to 65536 are allowed"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(MessageFor(C.Name, C.File), C.Message);
  }
  EXPECT_EQ(MessageFor("jeep.3ds", Jeep), "");
  EXPECT_EQ(MessageFor("tank.md3", Tank), "");
}

// Underneath, the callers that know the readers' classes and messages find them as before.
TEST(ModelErrors, TheReadersClassesAndMessagesStay) {
  const Bytes Jeep = b3ds::Scene({b3ds::MeshObject("Body", {b3ds::Triangle()})});
  TOwned<TolDummy> Holder(Create<TolDummy>(nullptr));
  TReadOnlyMemoryStream Cut3ds(Jeep.data(), 40);
  try {
    Load3DSModel("jeep.3ds", nullptr, Cut3ds, nullptr, Holder.get());
    ADD_FAILURE() << "no error";
  } catch (const EReadError& E) {
    EXPECT_EQ(E.Message(), "Stream read error");
  }
  const std::string Text = "not a model";
  TReadOnlyMemoryStream Notes(Text.data(), int64_t(Text.size()));
  EXPECT_THROW(Load3DSModel("notes.3ds", nullptr, Notes, nullptr, Holder.get()), E3DSError);
  TReadOnlyMemoryStream NotesMd3(Text.data(), int64_t(Text.size()));
  EXPECT_THROW(LoadMD3Meshes("notes.md3", nullptr, NotesMd3, nullptr, Holder.get()), EMD3Error);
}

TEST(ModelErrors, ThousandsAreGroupedByCommas) {
  const std::pair<int64_t, const char*> Cases[] = {{0, "0"},          {999, "999"},         {1000, "1,000"},
                                                   {46213, "46,213"}, {1234567, "1,234,567"}, {-1000, "-1,000"}};
  for (const auto& [Value, Text] : Cases) EXPECT_EQ(ThousandsText(Value), Text);
}

// A model as a modeller writes it: the file's version; the editor data with its settings, a textured
// material, a smoothed box in that material, a triangle with texture coordinates and a local matrix,
// and a camera; then the key-frame data, which nothing reads.
Bytes ShipFile() {
  using namespace b3ds;
  using namespace Chunk3DS;
  const Bytes Rock = Material("Rock", {Chunk(MatDiffuse, {Chunk(Color24, {U8(200), U8(100), U8(50)})}),
                                       Chunk(TextureMap, {Chunk(PercentInt, {U16(100)}),
                                                          Chunk(MapFileName, {Str("rock.png")})})});
  Bytes Matrix;
  for (float V : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 4.f}) Matrix = Cat({Matrix, F32(V)});
  const Bytes Sail = MeshObject(
      "Sail", {Vertices({{0, 0, 2}, {1, 0, 2}, {0, 1, 3}}),
               Chunk(TexCoords, {U16(3), F32(0), F32(0), F32(1), F32(0), F32(0), F32(1)}), Chunk(LocalMatrix, {Matrix}),
               Chunk(FaceList, {FaceData({{0, 1, 2, 7}}), Chunk(SmoothingGroups, {U32(1)})})});
  const Bytes Node = Chunk(ObjectNode, {Chunk(NodeId, {U16(0)}),
                                        Chunk(NodeHeader, {Str("Hull"), U16(0), U16(0), U16(0xFFFF)})});
  const Bytes Keys = Chunk(KeyFramer, {Chunk(KeyFramerHeader, {U16(5), Str("ship"), U32(100)}), Node});
  return Chunk(Main, {Chunk(Version, {U32(3)}),
                      Chunk(EditorData, {Chunk(MeshVersion, {U32(3)}), Rock, Chunk(MasterScale, {F32(1)}),
                                         BoxObject("Hull", {0, 0, 0}, false, true, "Rock"), Sail,
                                         Object("Camera01", {Chunk(Camera, {Bytes(32)})})}),
                      Keys});
}

// The offsets of every chunk below the root, in file order.
void ChunkStarts(const TChunkNode3DS* Node, std::vector<size_t>& Starts) {
  for (; Node; Node = Node->NextSibling) {
    Starts.push_back(Node->Offset);
    ChunkStarts(Node->FirstChild, Starts);
  }
}

// A file cut where a chunk starts holds whole chunks only: read as far as it goes, it is a smaller model,
// or none. The main chunk says how long the file is, so every cut is said, wherever it falls, and the
// model loaded before stays.
TEST(ModelErrors, A3DSFileCutAnywhereEndsEarlyAndTheModelBeforeStays) {
  const Bytes Whole = ShipFile();
  std::vector<size_t> Starts;
  {
    b3ds::TLoaded L(Whole);
    ChunkStarts(L.Root()->FirstChild, Starts);
  }
  // The version, editor data, mesh version, material (5: itself, name, diffuse, its colour, map), its
  // map's percentage and file name, master scale, the box (6: object, mesh, vertices, faces, material group,
  // smoothing), the sail (7: object, mesh, vertices, texture coordinates, matrix, faces, smoothing), the
  // camera (2), the key frames (5: themselves, header, object node, its id and header).
  ASSERT_EQ(Starts.size(), 1u + 1 + 1 + 5 + 2 + 1 + 6 + 7 + 2 + 5);
  const std::string Name = "/models/ship.3ds";
  // Loads the whole model into a holder of its own, then the file cut to Size bytes; what the user is told.
  auto MessageAfterCut = [&](size_t Size) {
    TOwned<TolDummy> Holder(Create<TolDummy>(nullptr));
    TReadOnlyMemoryStream S(Whole.data(), int64_t(Whole.size()));
    Load3DSModel(Name, nullptr, S, nullptr, Holder.get());
    std::vector<const TolObject*> Before;
    for (int I = 0; I < Holder->GetChildrenCount(); ++I) Before.push_back(Holder->GetChild(I));
    EXPECT_EQ(Before.size(), 2u);
    TReadOnlyMemoryStream Cut(Whole.data(), int64_t(Size));
    std::string Message;
    try {
      Load3DSModel(Name, nullptr, Cut, nullptr, Holder.get());
      Message = "loads " + std::to_string(Holder->GetChildrenCount()) + " meshes";
    } catch (const std::exception& E) {
      Message = ModelErrorMessage(Name, E);
    }
    std::vector<const TolObject*> After;
    for (int I = 0; I < Holder->GetChildrenCount(); ++I) After.push_back(Holder->GetChild(I));
    EXPECT_EQ(After, Before) << "the model before stays";
    return Message;
  };
  auto Expected = [&](size_t Size) {
    return "ship.3ds ends early: " + ThousandsText(int64_t(Size)) + " of " + ThousandsText(int64_t(Whole.size())) +
           " bytes were there";
  };
  for (size_t At : Starts) {
    SCOPED_TRACE("cut where the chunk at byte " + std::to_string(At) + " starts");
    EXPECT_EQ(MessageAfterCut(At), Expected(At));
  }
  // And inside a chunk, from the first byte after the main chunk's header on.
  for (size_t Size = 6; Size < Whole.size(); ++Size) {
    SCOPED_TRACE("cut after byte " + std::to_string(Size));
    EXPECT_EQ(MessageAfterCut(Size), Expected(Size));
  }
}

// An MD3 file's header says how long it is: a cut anywhere after it, at the start of a frame, a tag, a
// surface or one of a surface's arrays, or inside one, is said as the file ending early.
TEST(ModelErrors, AnMD3FileCutAnywhereEndsEarly) {
  bmd3::Model M;
  M.FrameCount = 2;
  M.TagCount = 1;
  M.Surfaces = {bmd3::Triangle("hull"), bmd3::Box(false, "deck")};
  M.Surfaces[0].Skins = {"hull.tga"};
  for (bmd3::Surface& S : M.Surfaces) {
    S.FrameCount = 2;
    const std::vector<bmd3::Vertex> First = S.Vertices;
    S.Vertices.insert(S.Vertices.end(), First.begin(), First.end());
  }
  const Bytes Whole = bmd3::Build(M);
  ASSERT_EQ(MessageFor("ship.md3", Whole), "");
  for (size_t Size = 108; Size < Whole.size(); ++Size) {
    SCOPED_TRACE("cut after byte " + std::to_string(Size));
    EXPECT_EQ(MessageFor("ship.md3", Cut(Whole, Size)), "ship.md3 ends early: " + ThousandsText(int64_t(Size)) +
                                                            " of " + ThousandsText(int64_t(Whole.size())) +
                                                            " bytes were there");
  }
}

// One message for all the textures a model is shown without: the model's name, then a line a texture,
// at most TextureLinesShown lines and a count of the rest. It is UTF-8 whatever the names' bytes.
TEST(ModelErrors, TexturesLeftOutAreListedInOneMessage) {
  EXPECT_EQ(LeftOutTexturesMessage("/models/box.3ds", {{"rock.png", "is missing"}}),
            "box.3ds is shown without 1 texture:\nrock.png is missing");
  EXPECT_EQ(LeftOutTexturesMessage("box.3ds", {{"rock.png", "is missing"}, {"maps.png", "is a folder"}}),
            "box.3ds is shown without 2 textures:\nrock.png is missing\nmaps.png is a folder");
  // Names from an older system, a Latin-1 byte in each, in their display form: U+FFFD for the byte.
  EXPECT_EQ(LeftOutTexturesMessage("/mod\xE8les/bo\xEEte.3ds", {{"pi\xE8rre.png", "is missing"}}),
            "bo\uFFFDte.3ds is shown without 1 texture:\npi\uFFFDrre.png is missing");
  std::vector<TLeftOutTexture> Many;
  for (int I = 0; I < 1200; ++I) Many.push_back({"t" + std::to_string(I) + ".png", "is missing"});
  const std::string Text = LeftOutTexturesMessage("box.3ds", Many);
  EXPECT_EQ(Text.substr(0, Text.find('\n')), "box.3ds is shown without 1,200 textures:");
  EXPECT_EQ(std::count(Text.begin(), Text.end(), '\n'), int(TextureLinesShown) + 1);
  EXPECT_EQ(Text.substr(Text.rfind('\n') + 1), "and 1,188 more");
  EXPECT_NE(Text.find("\nt11.png is missing\n"), std::string::npos);
}

}  // namespace
