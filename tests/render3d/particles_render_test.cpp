// A particle fountain drawn by the OpenGL back end into a bitmap.
#include <gtest/gtest.h>

#include <cmath>

#include "host/headless/headless_loop.h"
#include "host/modules.h"
#include "render3d/canvas_directx.h"
#include "render3d/render3d_module.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/dynamics3d.h"
#include "scene3d/random.h"
#include "tests/scene3d/fake_scene3d.h"
#include "tests/scene3d/spot_bitmap.h"

namespace {

constexpr int Size = 256;

int Brightness(uint32_t P) { return int((P >> 16) & 0xFF) + int((P >> 8) & 0xFF) + int(P & 0xFF); }

class ParticleRenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartModule(Render3DModule); }
  static void TearDownTestSuite() { StopModules(); }
  void SetUp() override {
    if (!Direct3D9Object()) GTEST_SKIP() << "no EGL display for the OpenGL back end";
  }
  void TearDown() override { FreeAnimationTimer3D(); }
  THeadlessEventLoop Loop;
  TEventLoopScope LoopScope{&Loop};
};

TEST_F(ParticleRenderTest, AFountainRisesFromTheEmitterAndAddsUpWhereParticlesCrowd) {
  TolBitmap* Target = Create<TolBitmap>(Size, Size);
  {
    TFakeScene3D Scene(Target->GetCanvas());
    auto* Camera = Scene.Add(Create<TolCamera>(nullptr));
    Scene.Camera = Camera;
    auto* Texture = Scene.Add(Create<TolBitmapObject>(nullptr));
    Texture->SetName("spark");
    SoftSpot(Texture->Bitmap());
    RandSeed3D(1);
    // Under a group, as emitters usually stand.
    auto* Group = Scene.Add(Create<TolDummy>(nullptr));
    auto* E = Create<TolParticleEmitter>(nullptr);
    E->SetParent(Group);
    E->UpdateScene();
    E->Animation()->Stop();
    E->Position()->SetZ(-3);
    E->SetBitmap("spark");
    E->SetParticlePerSecond(200);
    E->SetDirectionAngle(90);
    E->SetSpreadAngle(30);
    E->SetVelocityMin(5);
    E->SetVelocityMax(6);
    E->Gravity()->SetPoint(MakePoint3D(0, 0, -4));
    E->SetLifeTime(2);
    E->SetScaleBegin(0.6f);
    E->SetScaleEnd(0.2f);
    E->SetColorBegin("#FFFFE080");
    E->SetColorEnd("#00FF2000");
    for (int I = 0; I < 120; ++I) E->Update(1.0f / 60);
    Scene.Render();
  }
  auto At = [&](float X, float Z) {
    // The default camera sees the plane Y = 0 with about 8.3 units across the bitmap.
    const int PX = int(std::lround(Size / 2 + X * Size / 8.28f)), PY = int(std::lround(Size / 2 - Z * Size / 8.28f));
    return Target->Pixels()[PY * Size + PX];
  };
  // Particles rise from the emitter: crowded and added up to nearly white just above it, lit higher up
  // over the fill colour (3 x 0x30), and nowhere beside and below.
  EXPECT_GT(Brightness(At(0, -2.6f)), 700);
  EXPECT_GT(Brightness(At(0, 0)), 3 * 0x30 + 60);
  EXPECT_EQ(At(-3.5f, -3.5f), 0xFF303030u);
  EXPECT_EQ(At(0, -3.8f), 0xFF303030u);
  Free(Target);
}

}  // namespace
