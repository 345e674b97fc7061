// The layer base's hit test and its layer events, on a layer standing in a test scene: the 0.503 margin
// around its box, the box ten times as large while it holds the capture, and the release off the layer
// that still reaches OnLayerMouseUp with the coordinates it came with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render3d/layers.h"
#include "render3d/render3d_module.h"
#include "tests/scene3d/fake_scene3d.h"

namespace {

class Layers3D : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartModule(Render3DModule); }
  static void TearDownTestSuite() { StopModules(); }
  // A ray along +Y from in front of the layer, through (X, Z) of its plane.
  static bool Hits(TolCustomLayer* L, float X, float Z, TolVector& Hit) {
    return L->RayCastIntersect(TolVector{X, -50, Z, 1}, TolVector{0, 1, 0, 0}, Hit);
  }
  TFakeScene3D Scene;
};

// A camera-projection layer of 4 x 1 x 3 at (1, 2, 3): a hit counts within 0.503 of each extent from
// the centre (2.012 across X, 1.509 across Z); holding the capture, within ten times that.
TEST_F(Layers3D, TheBoxHasAMarginAndGrowsTenfoldWhileTheLayerHoldsTheCapture) {
  auto* L = Scene.Add(Create<TolCustomLayer>(nullptr));
  L->Position()->SetPoint(MakePoint3D(1, 2, 3));
  const struct {
    float X, Z;
    bool Hit, CapturedHit;
  } Cases[] = {
      {0, 0, true, true},            {2.008f, 0, true, true},   // 0.502 x 4
      {2.04f, 0, false, true},       {0, 1.506f, true, true},   // 0.51 x 4; 0.502 x 3
      {0, 1.53f, false, true},       {20.1f, 15, false, true},  // within 10 x 0.503 x (4, 3)
      {20.2f, 0, false, false},      {0, 15.2f, false, false},
  };
  for (bool Captured : {false, true}) {
    Scene.CapturedObject = Captured ? L : nullptr;
    for (const auto& C : Cases) {
      TolVector Hit{};
      EXPECT_EQ(Hits(L, C.X, C.Z, Hit), Captured ? C.CapturedHit : C.Hit) << C.X << " " << C.Z << " " << Captured;
      // In the scene's coordinates, on the face the ray enters.
      if (Captured ? C.CapturedHit : C.Hit) {
        EXPECT_EQ(Hit.W, 1);
      }
    }
  }
  TolVector Hit{};
  ASSERT_TRUE(Hits(L, 0.5f, 1, Hit));
  EXPECT_NEAR(Hit.X, 1.5f, 1e-5f);
  EXPECT_NEAR(Hit.Z, 4, 1e-5f);
}

// The layer events in layer coordinates (camera projection: X from the left edge, Y down from the +Z
// edge), truncated; a release off the layer still fires, with the coordinates the release came with,
// while a move or a press off the layer fires nothing.
TEST_F(Layers3D, LayerEventsMapHitsAndAReleaseOffTheLayerKeepsItsCoordinates) {
  for (bool Buffer : {false, true}) {
    SCOPED_TRACE(Buffer);
    TolCustomLayer* L = Buffer ? Scene.Add<TolCustomLayer>(Create<TolBufferLayer>(nullptr))
                               : Scene.Add(Create<TolCustomLayer>(nullptr));
    std::vector<std::string> Log;
    auto Note = [&](const char* What, int32_t X, int32_t Y) {
      Log.push_back(std::string(What) + " " + std::to_string(X) + "," + std::to_string(Y));
    };
    L->OnLayerMouseMove = [&](TObject*, TShiftState, int32_t X, int32_t Y) { Note("move", X, Y); };
    L->OnLayerMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t X, int32_t Y) { Note("down", X, Y); };
    L->OnLayerMouseUp = [&](TObject*, TMouseButton, TShiftState, int32_t X, int32_t Y) { Note("up", X, Y); };
    const TolVector Dir{0, 1, 0, 0}, On{0.5f, -5, 1, 1}, Off{9, -5, 9, 1};
    L->MouseMove({}, 0, 0, 0, 0, On, Dir);
    L->MouseDown(mbLeft, {}, 0, 0, On, Dir);
    L->MouseMove({}, 0, 0, 0, 0, Off, Dir);
    L->MouseDown(mbLeft, {}, 0, 0, Off, Dir);
    L->MouseUp(mbLeft, {}, 7.9f, -9.2f, Off, Dir);
    // (0.5 + 4 / 2, 3 / 2 - 1) units; in buffer pixels at 60 a unit (150, 30).
    const std::string At = Buffer ? "150,30" : "2,0";
    EXPECT_EQ(Log, (std::vector<std::string>{"move " + At, "down " + At, "up 7,-9"}));
  }
}

}  // namespace
