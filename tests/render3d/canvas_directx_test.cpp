// The Direct3D canvas on the OpenGL back end, headless: what reaches a bitmap's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "render3d/canvas_directx.h"
#include "render3d/render3d_module.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/primitives3d.h"

namespace {

// Side of the square target bitmap; Pixel indexes it as Y * Size + X, so each row is Size pixels
// long.
constexpr int Size = 1024;
// Colours keep alpha in the top byte, then red, green and blue; Channel reads them back with
// shifts 24, 16, 8 and 0.
constexpr TolColor Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF;

// Every vertex gets the normal (0, 0, 1), facing +Z, and texture coordinates that default to 0.
TolColorTexVertexNormal Vertex(float X, float Y, float Z, TolColor Color, float U = 0, float V = 0) {
  return MakeColorTexVertexNormal(X, Y, Z, 0, 0, 1, Color, U, V);
}

// A quad with its corners clockwise on the target when Y points down.
void Quad(TolCanvas* C, float X0, float Y0, float X1, float Y1, float Z, TolColor Color) {
  // The corners take texture coordinates (0,0) to (1,1), so one quad spans the texture exactly
  // once at a tile of 1, which the tiling cases rely on.
  const TolColorTexVertexNormal V[4] = {Vertex(X0, Y0, Z, Color, 0, 0), Vertex(X1, Y0, Z, Color, 1, 0),
                                        Vertex(X1, Y1, Z, Color, 1, 1), Vertex(X0, Y1, Z, Color, 0, 1)};
  // Two triangles, 0-1-2 and 0-2-3, both keep the clockwise order of the corners, so neither is
  // culled.
  const uint16_t I[6] = {0, 1, 2, 0, 2, 3};
  C->FillTriangles(V, I, 1);
}

int Channel(uint32_t Pixel, int Shift) { return int((Pixel >> Shift) & 0xFF); }

class DirectXCanvasTest : public ::testing::Test {
 protected:
  // The module is started once for the whole suite and stopped after its last test, not around
  // each test.
  static void SetUpTestSuite() { StartModule(Render3DModule); }
  static void TearDownTestSuite() { StopModules(); }

  void SetUp() override {
    // Without a device the test is skipped rather than failed, so machines with no display still
    // pass.
    if (!Direct3D9Object()) GTEST_SKIP() << "no EGL display for the OpenGL back end";
    Bitmap = Create<TolBitmap>(Size, Size);
    // The cast fails, and the assertion with it, unless the bitmap's canvas is the DirectX canvas.
    Canvas = dynamic_cast<TolDirectXCanvas*>(Bitmap->GetCanvas());
    ASSERT_NE(Canvas, nullptr);
    ASSERT_NE(Canvas->Device(), nullptr);
  }
  // Only the bitmap is freed here; the canvas was taken from it, not created by the fixture.
  void TearDown() override { Free(Bitmap); }

  // Starts a frame cleared to transparent black, in screen projection with unlit vertex colours.
  void BeginScreenFrame() {
    Canvas->ResetScene();
    ASSERT_TRUE(Canvas->BeginScene());
    // Clearing to 0 makes every untouched pixel read 0u, which the tests compare against.
    Canvas->Clear(0);
    Canvas->SetState(olStateScreenProjection);
    Canvas->Material()->SetLighting(false);
    Canvas->Material()->SetDiffuseColor(0xFFFFFFFF);
  }
  uint32_t Pixel(int X, int Y) const { return Bitmap->Pixels()[Y * Size + X]; }

  TolBitmap* Bitmap = nullptr;
  TolDirectXCanvas* Canvas = nullptr;
};

TEST_F(DirectXCanvasTest, DefaultCanvasClassIsTheDirectXCanvas) {
  EXPECT_EQ(DefaultCanvasClass3D->ClassInfo, &TolDirectXCanvas::StaticClass());
}

// The red triangle covers (30,30), while (993,30) and (30,993) lie outside it. The green triangle
// would cover (950,950), since 950 + 950 = 1900 is past its edge at x + y = 1700, so a 0 there
// shows it was culled.
TEST_F(DirectXCanvasTest, PixelsArePremultipliedTopRowFirstAndCounterClockwiseIsCulled) {
  BeginScreenFrame();
  // Clockwise on the target: drawn, in the top-left corner.
  const TolColorTexVertexNormal Cw[3] = {Vertex(10, 10, 0, Red), Vertex(300, 10, 0, Red), Vertex(10, 150, 0, Red)};
  // Counter-clockwise: culled.
  const TolColorTexVertexNormal Ccw[3] = {Vertex(700, 1000, 0, Green), Vertex(1000, 1000, 0, Green),
                                          Vertex(1000, 700, 0, Green)};
  const uint16_t I[3] = {0, 1, 2};
  Canvas->FillTriangles(Cw, I, 1);
  Canvas->FillTriangles(Ccw, I, 1);
  // Half-alpha red over transparent black: alpha about 128 and, premultiplied, red about 255 * 128
  // / 255 = 128, with green and blue 0.
  Quad(Canvas, 500, 100, 600, 200, 0, 0x80FF0000);
  Canvas->EndScene();

  EXPECT_EQ(Pixel(30, 30), Red);
  EXPECT_EQ(Pixel(Size - 31, 30), 0u);
  EXPECT_EQ(Pixel(30, Size - 31), 0u);
  EXPECT_EQ(Pixel(950, 950), 0u);
  const uint32_t Half = Pixel(550, 150);
  EXPECT_NEAR(Channel(Half, 24), 128, 1);
  EXPECT_NEAR(Channel(Half, 16), 128, 1);
  EXPECT_EQ(Channel(Half, 8), 0);
  EXPECT_EQ(Channel(Half, 0), 0);
}

TEST_F(DirectXCanvasTest, ClearResetsDepthAfterAFrameThatEndedWithoutDepthWrites) {
  BeginScreenFrame();
  Canvas->SetState(olStateZTestOn);
  Canvas->SetState(olStateZWriteOn);
  Quad(Canvas, 100, 100, 200, 200, 0, Red);
  // Depth writes are left off when the frame ends; the next frame's Clear must still reset depth.
  Canvas->SetState(olStateZWriteOff);
  Canvas->EndScene();
  ASSERT_EQ(Pixel(150, 150), Red);

  BeginScreenFrame();
  Canvas->SetState(olStateZTestOn);
  Canvas->SetState(olStateZWriteOn);
  // If depth kept the red quad's values, the green quad would fail the depth test and red would
  // remain.
  Quad(Canvas, 100, 100, 200, 200, 100, Green);  // farther than the red quad was
  Canvas->EndScene();
  EXPECT_EQ(Pixel(150, 150), Green);
}

class DirectXLightingTest : public DirectXCanvasTest {
 protected:
  void TearDown() override {
    // The light is freed before the base class frees the bitmap; it was created by the field
    // initializer below.
    Free(Light);
    DirectXCanvasTest::TearDown();
  }
  // A lit frame: a quad facing the camera at z = -5 in the diffuse colour Diffuse.
  void LitFrame(bool WithLight) {
    Canvas->ResetScene();
    Canvas->SetLighting(true);
    Canvas->SetAmbientColor(Ambient);
    if (WithLight) Canvas->AddLight(Light);
    ASSERT_TRUE(Canvas->BeginScene());
    Canvas->Clear(0);
    Canvas->SetState(olStateCullNone);
    Canvas->Material()->SetLighting(true);
    Canvas->Material()->SetDiffuseColor(Diffuse);
    TolMeshData Mesh;
    Mesh.Vertices = {MakeTexVertexNormal(-1, -1, 0, 0, 0, 1, 0, 0), MakeTexVertexNormal(1, -1, 0, 0, 0, 1, 1, 0),
                     MakeTexVertexNormal(1, 1, 0, 0, 0, 1, 1, 1), MakeTexVertexNormal(-1, 1, 0, 0, 0, 1, 0, 1)};
    Mesh.Indices = {0, 1, 2, 0, 2, 3};
    Canvas->FillMesh(TolVector{0, 0, -5, 1}, TolVector{1, 1, 1, 0}, &Mesh, 1);
    Canvas->EndScene();
  }
  // Example: Light 0 gives 0x40 * 0x20 / 255, about 8.03, so 8. Light 0x69/255 + 1, about 1.412,
  // gives 0.251 * 1.537 * 255, about 98.4, so 98. The min caps the product at 255.
  static int Expected(float Light) {
    const float D = 0x40 / 255.0f, A = 0x20 / 255.0f;
    return int(std::lround(std::min(1.0f, D * (A + Light)) * 255));
  }

  const TolColor Diffuse = 0xFF404040, Ambient = 0xFF202020;
  TolLight* Light = Create<TolLight>(nullptr);
};

TEST_F(DirectXLightingTest, LitQuadIsDiffuseTimesAmbientPlusLambert) {
  Light->RotateAngle()->SetX(60);
  const TolVector Dir = VectorNormalize3D(Light->GetAbsoluteUp());
  // Lambert term for the quad's normal (0, 0, 1): positive only when the light's up vector points
  // along -Z.
  const float NdotL = std::max(0.0f, -Dir.Z);
  // Guards the expectation: a near-zero term would make the lit and unlit results too close to
  // tell apart.
  ASSERT_GT(NdotL, 0.3f);
  LitFrame(true);
  const uint32_t P = Pixel(Size / 2, Size / 2);
  EXPECT_EQ(Channel(P, 24), 255);
  for (int Shift : {16, 8, 0}) EXPECT_NEAR(Channel(P, Shift), Expected(0x69 / 255.0f + NdotL), 3) << Shift;
}

TEST_F(DirectXLightingTest, ALightGoneInALaterFrameNoLongerLights) {
  // With this rotation the expected value takes the Lambert term as 1.
  Light->RotateAngle()->SetX(90);
  LitFrame(true);
  ASSERT_NEAR(Channel(Pixel(Size / 2, Size / 2), 16), Expected(0x69 / 255.0f + 1), 3);
  LitFrame(false);
  // LitFrame(false) starts from ResetScene and never adds the light, so only the ambient term is
  // left: Expected(0), 8.
  EXPECT_NEAR(Channel(Pixel(Size / 2, Size / 2), 16), Expected(0), 2);
}


TEST_F(DirectXLightingTest, ARoundCubeRendersLitInTheMiddleOfTheIcon) {
  TolRoundCube* Cube = Create<TolRoundCube>(nullptr);
  Light->RotateAngle()->SetX(90);
  Canvas->ResetScene();
  Canvas->SetLighting(true);
  Canvas->SetAmbientColor(Ambient);
  Canvas->AddLight(Light);
  ASSERT_TRUE(Canvas->BeginScene());
  Canvas->Clear(0);
  Canvas->SetState(olStateZTestOn);
  Canvas->SetState(olStateZWriteOn);
  Canvas->Material()->SetDiffuseColor(Diffuse);
  TolMatrix M = IdentityMatrix3D;
  // Moves the cube along Z, just as m30 moves text along X in the text tests, placing it in front
  // of the camera in the middle of the target.
  M.m32 = -4;
  Canvas->SetMatrix(M);
  Cube->SetCanvas(Canvas);
  Cube->Render();
  Canvas->EndScene();
  Free(Cube);
  const uint32_t Centre = Pixel(Size / 2, Size / 2);
  EXPECT_EQ(Channel(Centre, 24), 255);
  EXPECT_NEAR(Channel(Centre, 16), Expected(0x69 / 255.0f + 1), 3);
  // The four corners stay transparent black, so the cube does not fill the target.
  for (auto [X, Y] : {std::pair{5, 5}, {Size - 5, 5}, {5, Size - 5}, {Size - 5, Size - 5}}) EXPECT_EQ(Pixel(X, Y), 0u);
  // Square on the target: as many covered pixels along the middle row as along the middle column.
  int Row = 0, Column = 0;
  // Counts covered pixels along the middle row and middle column; counts within 2 of each other
  // show the projection keeps a square square.
  for (int I = 0; I < Size; ++I) {
    Row += Pixel(I, Size / 2) != 0;
    Column += Pixel(Size / 2, I) != 0;
  }
  EXPECT_GT(Row, 100);
  EXPECT_NEAR(Row, Column, 2);
}

struct TTileCase {
  const char* Name;
  float TileX;
  TolRect Rect;  // in texels; empty for none
  // Colours expected at x = 25, 75, 125 and 175 on row 50 of the 200-wide quad.
  TolColor Expected[4];
};

class DirectXTextureTest : public DirectXCanvasTest, public ::testing::WithParamInterface<TTileCase> {};

TEST_P(DirectXTextureTest, TexturesTileAndOffset) {
  const TTileCase& T = GetParam();
  // A 2 by 1 texture: texel 0 red, texel 1 blue.
  TolBitmap* Texture = Create<TolBitmap>(2, 1);
  Texture->Pixels()[0] = Red;
  Texture->Pixels()[1] = Blue;
  BeginScreenFrame();
  // Nearest filtering makes each sample take exactly one texel's colour, so the results compare
  // exactly.
  Canvas->SetState(olStateTexNearest);
  TolMaterial* M = Canvas->Material();
  M->Texture = Texture;
  M->SetBitmapMode(olTexReplace);
  // Example for 2: the samples sit at u 0.125, 0.375, 0.625 and 0.875, which doubled become 0.25,
  // 0.75, 1.25 and 1.75, giving red, blue, red, blue.
  M->SetBitmapTileX(T.TileX);
  M->BitmapRect()->SetLeft(T.Rect.Left);
  M->BitmapRect()->SetTop(T.Rect.Top);
  M->BitmapRect()->SetRight(T.Rect.Right);
  M->BitmapRect()->SetBottom(T.Rect.Bottom);
  M->SetDiffuseColor(0xFF808080);
  Quad(Canvas, 0, 0, 200, 100, 0, 0xFF808080);
  Canvas->EndScene();
  // Cleared before Free(Texture) below, so the material no longer points at the freed bitmap.
  M->Texture = nullptr;
  for (int I = 0; I < 4; ++I) EXPECT_EQ(Pixel(25 + 50 * I, 50), T.Expected[I]) << I;
  Free(Texture);
}

// RightHalf's rect in texels, 1 to 2 across, holds only the blue texel, so every sample is blue.
INSTANTIATE_TEST_SUITE_P(Cases, DirectXTextureTest,
                         ::testing::Values(TTileCase{"Plain", 1, {}, {Red, Red, Blue, Blue}},
                                           TTileCase{"TiledTwice", 2, {}, {Red, Blue, Red, Blue}},
                                           TTileCase{"RightHalf", 1, {1, 0, 2, 1}, {Blue, Blue, Blue, Blue}}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A frame rendered into a bitmap changes it: a canvas that textures the bitmap draws each new frame,
// not the one it uploaded first.
TEST_F(DirectXCanvasTest, ACanvasTexturingARenderedBitmapDrawsEachNewFrame) {
  TOwned<TolBitmap> Rendered(Create<TolBitmap>(4, 4));
  TolCanvas* Source = Rendered->GetCanvas();
  // The second pass renders blue into the same bitmap; a canvas still drawing its first upload
  // would show red at (50,50).
  for (TolColor Color : {Red, Blue}) {
    Source->ResetScene();
    ASSERT_TRUE(Source->BeginScene());
    Source->Clear(Color);
    Source->EndScene();
    ASSERT_EQ(Rendered->Pixels()[0], Color);

    BeginScreenFrame();
    Canvas->SetState(olStateTexNearest);
    TolMaterial* M = Canvas->Material();
    M->Texture = Rendered.get();
    M->SetBitmapMode(olTexReplace);
    M->SetDiffuseColor(0xFF808080);
    Quad(Canvas, 0, 0, 100, 100, 0, 0xFF808080);
    Canvas->EndScene();
    M->Texture = nullptr;
    EXPECT_EQ(Pixel(50, 50), Color);
  }
}

struct TPolygonCase {
  const char* Name;
  std::vector<TpxPoint> Outline;
  std::vector<std::pair<int, int>> Filled, Empty;
};

class DirectXPolygonTest : public DirectXCanvasTest, public ::testing::WithParamInterface<TPolygonCase> {};

TEST_P(DirectXPolygonTest, FillsConcaveOutlinesAndHoles) {
  const TPolygonCase& T = GetParam();
  BeginScreenFrame();
  Canvas->Material()->SetDiffuseColor(Green);
  const TpxRect Bounds{100, 100, 300, 300};
  // With these arguments the outline's points fall on the same target pixels, which the Filled and
  // Empty points assume.
  Canvas->FillPolygon(TolVector{200, 200, 0.5f, 1}, TolVector{200, 200, 1, 0}, Bounds, T.Outline, 1);
  Canvas->EndScene();
  for (auto [X, Y] : T.Filled) EXPECT_EQ(Pixel(X, Y), Green) << X << "," << Y;
  for (auto [X, Y] : T.Empty) EXPECT_EQ(Pixel(X, Y), 0u) << X << "," << Y;
}

// Ends each contour of an outline; RingWithHole has two, the second being the hole at 150 to 250.
constexpr TpxPoint Break{65535, 65535};
// In CShape the cut-out from x 150 to 300, y 150 to 250 stays empty, so (200,200) and (250,200)
// read 0 while the left bar at (125,200) is filled.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectXPolygonTest,
    ::testing::Values(
        TPolygonCase{"CShape",
                     {{100, 100}, {300, 100}, {300, 150}, {150, 150}, {150, 250}, {300, 250}, {300, 300}, {100, 300},
                      {100, 100}, Break},
                     {{125, 200}, {250, 125}, {250, 275}},
                     {{250, 200}, {200, 200}, {50, 50}, {350, 200}}},
        TPolygonCase{"RingWithHole",
                     {{100, 100}, {300, 100}, {300, 300}, {100, 300}, {100, 100}, Break,
                      {150, 150}, {250, 150}, {250, 250}, {150, 250}, {150, 150}, Break},
                     {{125, 200}, {275, 200}, {200, 125}, {200, 275}},
                     {{200, 200}, {170, 230}, {50, 50}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
