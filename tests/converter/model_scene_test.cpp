// Both model converters suspend the drawing of the holder's scene while they replace the model, and
// resume it once the holder is visible again; a broken file leaves the scene alone.
#include <gtest/gtest.h>

#include <string>

#include "converter/ol3dsfilter.h"
#include "converter/olmd3filter.h"
#include "scene3d/objects3d.h"
#include "tests/converter/builder3ds.h"
#include "tests/converter/buildermd3.h"
#include "tests/scene3d/fake_scene3d.h"

namespace {

using TLoader = void (*)(const std::string&, TolBitmapList*, TStream&, TStream*, TolDummy*);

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

}  // namespace
