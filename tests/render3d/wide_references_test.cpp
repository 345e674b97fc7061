// Scenes of 3D proxies that are merely wide draw whole through the OpenGL back end, however many proxies
// stand side by side: the picture is the one the budget of references lifted gives, and every cube shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/draw_budget.h"
#include "host/modules.h"
#include "host/scoped.h"
#include "render3d/canvas_directx.h"
#include "render3d/render3d_module.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/scene3d.h"
#include "tests/picture_regions.h"
#include "tests/reference_scenes.h"

namespace {

constexpr TolColor Fill = 0xFF303030;
constexpr TDrawLimits Lifted{1 << 20, 1 << 30};

struct TFrame {
  std::vector<uint32_t> Pixels;
  int Refused = 0;
};

// A frame of the scene Text seen by its camera Eye, W x H, with the budget's limits Limits.
TFrame Render(const std::string& Text, int W, int H, TDrawLimits Limits) {
  TOwned<TolBitmap> Target(Create<TolBitmap>(W, H));
  TOwned<TComponent> Root(reference_scenes::ReadScene(Text));
  auto* V = As<TolVisualObject>(Root.get());
  TolCanvas* C = Target->GetCanvas();
  V->SetCanvas(C);
  C->DrawBudget().SetLimits(Limits);
  EXPECT_TRUE(RenderFrame3D(C, {V}, As<TolCamera>(Root->FindComponent("Eye")), false, 0, Fill));
  return {std::vector<uint32_t>(Target->Pixels(), Target->Pixels() + size_t(W) * size_t(H)), C->DrawBudget().Refused()};
}

class WideReferences3D : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartModule(Render3DModule); }
  static void TearDownTestSuite() { StopModules(); }
  void SetUp() override {
    if (!Direct3D9Object()) GTEST_SKIP() << "no EGL display for the OpenGL back end";
  }
};

TEST_F(WideReferences3D, EveryProxyOfAWideSceneShows) {
  namespace rs = reference_scenes;
  struct TCase {
    const char* What;
    std::string Text;
    int W, H;
    int Cubes;
  } Cases[] = {
      {"5,000 proxies of a cube side by side", rs::ProxyGrid(100, 50), 1000, 500, 5000},
      // The proxies out of view draw too (nothing culls them), where nothing shows of them.
      {"250 proxies behind the camera, then 20 in view", rs::ProxyGrid(5, 4, 250), 400, 200, 20},
      // A tree is a trunk and 50 leaves, each a cube.
      {"a forest of 100 trees of 50 leaves", rs::Forest(100, 50), 1200, 600, 100 * 51},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    const TFrame Within = Render(C.Text, C.W, C.H, DrawLimits);
    EXPECT_EQ(PictureRegions(Within.Pixels, C.W, C.H, Fill), C.Cubes) << "cubes that show";
    EXPECT_EQ(Within.Refused, 0);
    EXPECT_TRUE(Within.Pixels == Render(C.Text, C.W, C.H, Lifted).Pixels) << "the picture with the budget lifted";
  }
}

}  // namespace
