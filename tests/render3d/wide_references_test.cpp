// Scenes of 3D proxies that are merely wide or large draw whole through the OpenGL back end, however many
// proxies stand side by side and however many levels deep instancing goes: the picture is the one the
// budget of references lifted gives, and every cube, or every house, shows.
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
constexpr TDrawLimits Lifted{1 << 20, 1 << 30, 1 << 30};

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
      // Instancing two, three and four levels deep through one proxy: a house shows as one region, its
      // windows inside its body; 260, 390 and 3,910 draws inside the proxy.
      {"a house of 12 proxies of a window", rs::Town(2), 400, 200, 1},
      {"a street of 20 proxies of the house", rs::Town(3, 20), 1200, 600, 20},
      {"a street of 30 proxies of the house", rs::Town(3, 30), 1200, 600, 30},
      {"a city of 10 proxies of the street of 30", rs::Town(4, 30, 10), 1200, 600, 300},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    const TFrame Within = Render(C.Text, C.W, C.H, DrawLimits);
    EXPECT_EQ(PictureRegions(Within.Pixels, C.W, C.H, Fill), C.Cubes) << "cubes that show";
    EXPECT_EQ(Within.Refused, 0);
    EXPECT_TRUE(Within.Pixels == Render(C.Text, C.W, C.H, Lifted).Pixels) << "the picture with the budget lifted";
  }
}

// The camera passes along the street of 30 houses in a row and back, close enough to see four or five:
// every frame shows what the budget lifted shows, at the street's end as at its start.
TEST_F(WideReferences3D, ACameraPanningAlongAStreetSeesEveryHouse) {
  constexpr int W = 400, H = 200;
  TOwned<TolBitmap> Target(Create<TolBitmap>(W, H));
  TOwned<TComponent> Root(reference_scenes::ReadScene(reference_scenes::Town(3, 30)));
  auto* V = As<TolVisualObject>(Root.get());
  auto* Eye = As<TolCamera>(Root->FindComponent("Eye"));
  TolCanvas* C = Target->GetCanvas();
  V->SetCanvas(C);
  auto Frame = [&](TDrawLimits Limits) {
    C->DrawBudget().SetLimits(Limits);
    EXPECT_TRUE(RenderFrame3D(C, {V}, Eye, false, 0, Fill));
    return std::vector<uint32_t>(Target->Pixels(), Target->Pixels() + size_t(W) * size_t(H));
  };
  // Houses stand 6 apart from x = -87 to 87; 16 away the view is 26.5 wide.
  for (const int X : {-81, -42, 0, 42, 63, 81, 63, 42, 0, -42, -81}) {
    SCOPED_TRACE(X);
    Eye->Position()->SetPoint(MakePoint3D(float(X), -16, 0));
    const std::vector<uint32_t> Within = Frame(DrawLimits);
    EXPECT_EQ(C->DrawBudget().Refused(), 0);
    EXPECT_GE(PictureRegions(Within, W, H, Fill), 4) << "houses that show";
    EXPECT_TRUE(Within == Frame(Lifted)) << "the picture with the budget lifted";
  }
}

}  // namespace
