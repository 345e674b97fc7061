// Physics and particles in a real window: a scene in real-time mode where a cube falls onto a floor and
// a fountain of particles rises beside it, shown on the X server.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host/application.h"
#include "host/forms.h"
#include "render3d/canvas_directx.h"
#include "render3d/render3d_module.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/dynamics3d.h"
#include "scene3d/newton_intf.h"
#include "scene3d/physics_newton.h"
#include "scene3d/scene3d.h"
#include "scene3d/shapes3d.h"
#include "tests/gtk/gtk_env.h"
#include "tests/gtk/on_screen.h"
#include "tests/gtk/scene_form.h"
#include "tests/scene3d/spot_bitmap.h"

namespace {

TEST(PhysicsWindow, AFountainRisesAndADroppedCubeLandsInARealTimeScene) {
  REQUIRE_DISPLAY();
  constexpr int W = 480, H = 360;
  TScene3DForm F("physics", TRect{80, 80, 80 + W, 80 + H}, "#FF182028");
  if (!Direct3D9Object()) GTEST_SKIP() << "no EGL display for the OpenGL back end";
  StartModule(PhysicsNewtonModule);
  SetNewtonLibraryFolderForTests(PICTAVO_NEWTON_DIR);
  TForm* Form = F.Form;
  TolScene* Scene = F.Scene;
  TolDummy* Root = F.Root;
  F.Light->RotateAngle()->SetX(-50);
  auto* Texture = Create<TolBitmapObject>(Form);
  Texture->SetName("spark");
  SoftSpot(Texture->Bitmap());
  Scene->AddObject(Texture);

  // The floor and the cube on the left.
  auto* Floor = Create<TolCube>(Form);
  Floor->SetParent(Root);
  Floor->Position()->SetPoint(MakePoint3D(-1.5f, 0, -3));
  Floor->SetWidth(4);
  Floor->SetHeight(4);
  Floor->SetDepth(0.5f);
  Floor->Material()->SetDiffuseColor(0xFF607080);
  Floor->SetCollider(true);
  auto* Cube = Create<TolCube>(Form);
  Cube->SetParent(Root);
  Cube->Position()->SetPoint(MakePoint3D(-1.5f, 0, 3));
  Cube->RotateAngle()->SetZ(20);
  Cube->Material()->SetDiffuseColor(0xFFD06030);
  Cube->SetDynamic(true);
  ASSERT_NE(Floor->Body(), 0);
  ASSERT_NE(Cube->Body(), 0);

  // The fountain on the right.
  auto* Emitter = Create<TolParticleEmitter>(Form);
  Emitter->SetParent(Root);
  Emitter->Position()->SetPoint(MakePoint3D(2, 0, -3));
  Emitter->SetBitmap("spark");
  Emitter->SetParticlePerSecond(150);
  Emitter->SetDirectionAngle(90);
  Emitter->SetSpreadAngle(30);
  Emitter->SetVelocityMin(5);
  Emitter->SetVelocityMax(6);
  Emitter->Gravity()->SetPoint(MakePoint3D(0, 0, -4));
  Emitter->SetLifeTime(2);
  Emitter->SetScaleBegin(0.6f);
  Emitter->SetScaleEnd(0.2f);
  Emitter->SetColorBegin("#FFFFE080");
  Emitter->SetColorEnd("#00FF2000");

  const uint64_t Before = TGtkWidgetSet::PaintCount();
  Form->Show();
  ASSERT_TRUE(PumpUntil([&] { return TGtkWidgetSet::PaintCount() > Before; }));
  // Real time, as the program's message loop runs it: every idle cycle ticks the tree, steps the world
  // and draws. It runs until the cube has landed and lain still for half a second of the scene's time
  // and the fountain has run for longer than a particle lives, however fast or slowly the frames come
  // (a guard ends a run that never gets there).
  float StillFor = 0, LastZ = Cube->Position()->Z();
  Root->OnTick = [&](TObject*, float, float Dt) {
    const float Z = Cube->Position()->Z();
    StillFor = Z < 0 && std::fabs(Z - LastZ) <= 0.01f * Dt ? StillFor + Dt : 0;
    LastZ = Z;
  };
  Scene->SetRealTime(true);
  while ((StillFor < 0.5f || Emitter->Time() < Emitter->LifeTime() + 0.5f) && Scene->Time() < 60)
    Application->HandleMessage();
  Root->OnTick = nullptr;
  Scene->SetRealTime(false);
  EXPECT_GT(Scene->Fps(), 0);
  // The state reached, drawn once more and on the X server.
  const uint64_t Drawn = TGtkWidgetSet::PaintCount();
  Scene->Invalidate();
  ASSERT_TRUE(PumpUntil([&] { return TGtkWidgetSet::PaintCount() > Drawn; }));
  WaitDrawn();
  const std::vector<uint32_t> Shot = Screenshot(Scene->ClientToScreen(TPoint{0, 0}), W, H, "physics_window");

  EXPECT_NE(Scene->Physics(), nullptr);
  // On the floor: its top at -2.75, the cube's centre half a unit above.
  EXPECT_NEAR(Cube->Position()->Z(), -2.25f, 0.05f);
  EXPECT_GT(Emitter->ParticleList()->Count(), 50);
  // The camera sees about 8.3 units across the window's height at the objects' distance.
  auto At = [&](float X, float Z) {
    const float PerUnit = H / 8.28f;
    return Shot[size_t(std::lround(H / 2 - Z * PerUnit)) * W + size_t(std::lround(W / 2 + X * PerUnit))];
  };
  auto Brightness = [](uint32_t P) { return Channel(P, 16) + Channel(P, 8) + Channel(P, 0); };
  // Above the emitter the particles add up to nearly white (somewhere near the spout: where each one flies
  // is random); far above the cube only the fill shows.
  int Brightest = 0;
  for (float DX = -0.3f; DX <= 0.3f; DX += 0.1f)
    for (float DZ = -0.3f; DZ <= 0.3f; DZ += 0.1f) Brightest = std::max(Brightest, Brightness(At(2 + DX, -2.4f + DZ)));
  EXPECT_GT(Brightest, 600);
  EXPECT_EQ(At(-1.5f, 3.5f), 0xFF182028u);
  // The cube, lit orange, where it landed.
  const uint32_t C = At(-1.5f, -2.25f);
  EXPECT_GT(Channel(C, 16), Channel(C, 0) + 40) << std::hex << C;
  SetNewtonLibraryFolderForTests("");
}

}  // namespace
