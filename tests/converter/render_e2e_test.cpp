// The icon render end to end: a model under the holder, the window's camera rig and light, one frame
// into a 1024 x 1024 offscreen bitmap through the default 3D canvas.
#include <gtest/gtest.h>

#include <filesystem>

#include "converter/converter_module.h"
#include "converter/ol3dsfilter.h"
#include "host/streams.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/canvas3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/primitives3d.h"

namespace {

// Each test gets a fresh scene. A camera sits under two dummies that turn it about Z and then
// about X, a directional light rides under the camera, and the model goes under Holder.
class RenderEndToEnd : public ::testing::Test {
 protected:
  // The converter module is started once for the whole suite and stopped after its last test.
  static void SetUpTestSuite() { StartModule(ConverterModule); }
  static void TearDownTestSuite() { StopModules(); }

  void SetUp() override {
    Root = Create<TolDummy>(nullptr);
    // Every object but Target is created with Root; TearDown frees only Target and Root.
    auto* CameraZ = Create<TolDummy>(Root);
    CameraZ->SetParent(Root);
    CameraZ->RotateAngle()->SetZ(-33);  // axis setters rotate; SetPoint only stores
    auto* CameraX = Create<TolDummy>(Root);
    CameraX->SetParent(CameraZ);
    CameraX->RotateAngle()->SetX(20);
    Camera = Create<TolCamera>(Root);
    Camera->SetParent(CameraX);
    // The camera is 10 units along -Y inside the two rotated dummies, so where it ends up comes
    // from those rotations.
    Camera->Position()->SetPoint(TolPoint{0, -10, 0});
    Light = Create<TolLight>(Root);
    // Parented to the camera, the light turns with the rig instead of staying fixed in the world.
    Light->SetParent(Camera);
    Light->Position()->SetPoint(TolPoint{5, 0, 5});
    Light->RotateAngle()->SetX(9.10299f);
    Light->RotateAngle()->SetZ(-20.9171f);
    Light->SetLightType(olLightDirectional);
    Holder = Create<TolDummy>(Root);
    Holder->SetParent(Root);
    // This size must match N in ExpectIconPixels.
    Target = Create<TolBitmap>(1024, 1024);
  }
  void TearDown() override {
    Free(Target);
    Free(Root);
  }

  // The frame as the main window renders it; false when no device could begin a scene.
  bool Render() {
    TolCanvas* C = Target->GetCanvas();
    C->ResetScene();
    C->SetLighting(true);
    // The scale is set on every render, before the holder's absolute matrix is read at the canvas.
    Holder->Scale()->SetPoint(TolPoint{2, 2, 2});
    C->SetCamera(Camera);
    C->AddLight(Light);
    bool Began = C->BeginScene();
    if (Began) {
      C->Clear(0);
      for (TolCanvasState S : {olStateGouraud, olStateCameraProjection, olStateZWriteOn, olStateLightingOn})
        C->SetState(S);
      C->SetMatrix(Holder->GetAbsoluteMatrix());
      // The holder has the canvas only while it paints, and is cleared afterwards.
      Holder->SetCanvas(C);
      Holder->BeforePaint();
      Holder->Render();
      Holder->RenderChildren();
      Holder->SetCanvas(nullptr);
    }
    // EndScene runs whether or not BeginScene succeeded.
    C->EndScene();
    return Began;
  }

  // Corners transparent, the centre opaque, and premultiplied: no channel above its alpha.
  void ExpectIconPixels() {
    const uint32_t* P = Target->Pixels();
    const int N = 1024;
    // Row-major 1024 x 1024 with alpha in the top byte: 0, N-1, N*(N-1) and N*N-1 are the
    // top-left, top-right, bottom-left and bottom-right pixels.
    for (int I : {0, N - 1, N * (N - 1), N * N - 1}) EXPECT_EQ(P[I] >> 24, 0u) << "corner " << I;
    // N*N/2 + N/2 = 524,288 + 512, which is row 512, column 512.
    EXPECT_EQ(P[N * N / 2 + N / 2] >> 24, 255u);
    int Bad = 0;
    for (int I = 0; I < N * N; ++I) {
      uint32_t A = P[I] >> 24;
      if (((P[I] >> 16) & 255) > A || ((P[I] >> 8) & 255) > A || (P[I] & 255) > A) ++Bad;
    }
    EXPECT_EQ(Bad, 0);
  }

  TolDummy* Root = nullptr;
  TolCamera* Camera = nullptr;
  TolLight* Light = nullptr;
  TolDummy* Holder = nullptr;
  TolBitmap* Target = nullptr;
};

TEST_F(RenderEndToEnd, RoundCube) {
  auto* Cube = Create<TolRoundCube>(Root);
  Cube->SetParent(Holder);
  if (!Render()) GTEST_SKIP() << "no 3D device here";
  ExpectIconPixels();
}

TEST_F(RenderEndToEnd, RealModel) {
  const std::filesystem::path File = "/usr/share/assimp/models/3DS/test1.3ds";
  if (!std::filesystem::exists(File)) GTEST_SKIP() << "assimp-testmodels is not installed";
  std::vector<uint8_t> Bytes = ReadFileBytes(File.string());
  TReadOnlyMemoryStream S(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  auto* Bitmaps = Create<TolBitmapList>(Root);
  Load3DSModel(File.string(), Bitmaps, S, nullptr, Holder);
  // Checked before rendering, so a load that put nothing in fails here and not at the pixel
  // checks.
  ASSERT_GT(Holder->GetChildrenCount(), 0);
  if (!Render()) GTEST_SKIP() << "no 3D device here";
  ExpectIconPixels();
}

}  // namespace
