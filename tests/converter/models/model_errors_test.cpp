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

// One message for all the textures a model is shown without: the model's name, then a line a texture,
// at most TextureLinesShown lines and a count of the rest.
TEST(ModelErrors, TexturesLeftOutAreListedInOneMessage) {
  EXPECT_EQ(LeftOutTexturesMessage("/models/box.3ds", {{"rock.png", "is missing"}}),
            "box.3ds is shown without 1 texture:\nrock.png is missing");
  EXPECT_EQ(LeftOutTexturesMessage("box.3ds", {{"rock.png", "is missing"}, {"maps.png", "is a folder"}}),
            "box.3ds is shown without 2 textures:\nrock.png is missing\nmaps.png is a folder");
  std::vector<TLeftOutTexture> Many;
  for (int I = 0; I < 1200; ++I) Many.push_back({"t" + std::to_string(I) + ".png", "is missing"});
  const std::string Text = LeftOutTexturesMessage("box.3ds", Many);
  EXPECT_EQ(Text.substr(0, Text.find('\n')), "box.3ds is shown without 1,200 textures:");
  EXPECT_EQ(std::count(Text.begin(), Text.end(), '\n'), int(TextureLinesShown) + 1);
  EXPECT_EQ(Text.substr(Text.rfind('\n') + 1), "and 1,188 more");
  EXPECT_NE(Text.find("\nt11.png is missing\n"), std::string::npos);
}

}  // namespace
