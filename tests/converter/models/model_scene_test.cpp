// Both model converters suspend the drawing of the holder's scene while they replace the model, and
// resume it once the holder is visible again; a broken file leaves the scene alone. They lay the holder
// out once, whatever the number of meshes they put in.
#include <gtest/gtest.h>

#include <string>

#include "converter/models/import_3ds.h"
#include "converter/models/import_md3.h"
#include "scene3d/objects3d.h"
#include "tests/converter/models/builder_3ds.h"
#include "tests/converter/models/builder_md3.h"
#include "tests/scene3d/fake_scene3d.h"

namespace {

using TLoader = void (*)(const std::string&, TolBitmapList*, TStream&, TStream*, TolDummy*);

void LoadBytes(TLoader Load, const std::vector<uint8_t>& File, TolDummy* Holder) {
  TMemoryStream S;
  S.WriteBuffer(File.data(), int64_t(File.size()));
  S.SetPosition(0);
  Load("/nonexistent/model", nullptr, S, nullptr, Holder);
}

// A holder that counts the layouts of its children (those asked for while its layout is enabled).
class TCountedHolder : public TolDummy {
  DECLARE_CLASS(TCountedHolder, TolDummy)
 public:
  using TolDummy::TolDummy;
  void Realign() override {
    if (!AlignDisabled()) ++Layouts;
    inherited::Realign();
  }
  int Layouts = 0;
};

TEST(ModelLoads, SuspendTheScenesDrawingWhateverTheFile) {
  bmd3::Model Md3;
  Md3.Surfaces = {bmd3::Triangle()};
  struct {
    const char* Name;
    TLoader Load;
    std::vector<uint8_t> File;
  } Cases[] = {
      {"3DS", &Load3DSModel,
       b3ds::Scene({b3ds::MeshObject("Tri", {b3ds::Triangle()})})},
      {"MD3", &LoadMD3Meshes, bmd3::Build(Md3)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFakeScene3D Host;
    TolDummy* Holder = Host.Add(Create<TolDummy>(nullptr));
    // The whole file, then the file cut short.
    for (size_t Size : {C.File.size(), C.File.size() - 20}) {
      TMemoryStream S;
      S.WriteBuffer(C.File.data(), int64_t(Size));
      S.SetPosition(0);
      bool Failed = false;
      try {
        C.Load("/nonexistent/model", nullptr, S, nullptr, Holder);
      } catch (const std::exception&) {
        Failed = true;
      }
      EXPECT_EQ(Failed, Size != C.File.size());
      EXPECT_EQ(Host.UpdateDisables, Host.UpdateEnables);
      EXPECT_TRUE(Holder->Visible());
      EXPECT_EQ(Holder->GetChildrenCount(), 1);
    }
    EXPECT_EQ(Host.UpdateDisables, 1);
  }
}

// Counted, not timed: a layout per mesh put in, sized or aligned would walk all meshes for each.
TEST(ModelLoads, LayTheHolderOutOnceHoweverManyMeshes) {
  for (int N : {1, 300}) {
    SCOPED_TRACE(N);
    std::vector<uint8_t> Objects;
    bmd3::Model Md3;
    for (int I = 0; I < N; ++I) {
      const float X = float(I % 20) * 2, Z = float(I / 20) * 2;
      const std::vector<uint8_t> O = b3ds::MeshObject(
          "M" + std::to_string(I), {b3ds::Vertices({{X, 0, Z}, {X + 1, 0, Z}, {X, 0, Z + 1}}),
                                    b3ds::Chunk(Chunk3DS::FaceList, {b3ds::FaceData({{0, 1, 2, 7}})})});
      Objects.insert(Objects.end(), O.begin(), O.end());
      bmd3::Surface S = bmd3::Triangle("S" + std::to_string(I));
      for (bmd3::Vertex& V : S.Vertices) V.X = int16_t(V.X + I * 8);
      Md3.Surfaces.push_back(std::move(S));
    }
    const struct {
      const char* Name;
      TLoader Load;
      std::vector<uint8_t> File;
    } Cases[] = {
        {"3DS", &Load3DSModel, b3ds::Chunk(Chunk3DS::Main, {b3ds::Chunk(Chunk3DS::EditorData, {Objects})})},
        {"MD3", &LoadMD3Meshes, bmd3::Build(Md3)},
    };
    for (const auto& C : Cases) {
      SCOPED_TRACE(C.Name);
      TFakeScene3D Host;
      auto* Holder = Host.Add(Create<TCountedHolder>(nullptr));
      LoadBytes(C.Load, C.File, Holder);
      EXPECT_EQ(Holder->GetChildrenCount(), N);
      EXPECT_EQ(Holder->Layouts, 1);
      // A second load into the same holder, which empties it first, the same.
      Holder->Layouts = 0;
      LoadBytes(C.Load, C.File, Holder);
      EXPECT_EQ(Holder->GetChildrenCount(), N);
      EXPECT_EQ(Holder->Layouts, 1);
    }
  }
}

}  // namespace
