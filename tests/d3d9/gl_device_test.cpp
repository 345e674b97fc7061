// The OpenGL back end, headless: each behaviour the platform defines is pinned by a small scene.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <tuple>

#include "d3d9_test_util.h"
#include "platform/d3d9/device_base.h"
#include "platform/d3d9/gl_backend.h"

namespace {

using RS = TD3DRenderState;
constexpr TD3DResult Ok = TD3DResult::Ok;

class GLDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    Object = CreateD3DObject();
    if (!Object) GTEST_SKIP() << "no EGL display with a compatibility-profile OpenGL context";
  }
  std::unique_ptr<TD3DObject> Object;
};

uint32_t At(const std::vector<uint32_t>& P, uint32_t W, uint32_t X, uint32_t Y) { return P[size_t(Y) * W + X]; }

// --- Orientation, winding, pixel centres.

struct TCullCase {
  TD3DCull Cull;
  bool ClockwiseShown, CounterClockwiseShown;
};

class GLCulling : public GLDevice, public ::testing::WithParamInterface<TCullCase> {};

// A clockwise red triangle in the top-left corner and a counter-clockwise green one in the bottom
// right: the read-back must show them where they were drawn, and culling must drop the winding it
// names.
TEST_P(GLCulling, ReadBackIsTopDownAndCullingNamesTheShownWinding) {
  TRig Rig(*Object, 16, 8);
  Rig.Begin();
  Rig.Device->SetRenderState(RS::CullMode, GetParam().Cull);
  TD3DColor Red = 0xFFFF0000, Green = 0xFF00FF00;
  ASSERT_EQ(
      Rig.Draw({{0, -1, 0.5f, 0, 0, -1, Red}, {9, -1, 0.5f, 0, 0, -1, Red}, {0, 8, 0.5f, 0, 0, -1, Red}}, {0, 1, 2}),
      Ok);
  ASSERT_EQ(Rig.Draw({{16, 8, 0.5f, 0, 0, -1, Green}, {16, 0, 0.5f, 0, 0, -1, Green}, {8, 8, 0.5f, 0, 0, -1, Green}},
                     {0, 1, 2}),
            Ok);
  Rig.End();
  auto P = Rig.Read();
  EXPECT_EQ(P[1], GetParam().ClockwiseShown ? Red : 0u) << "top row, second pixel";
  EXPECT_EQ(At(P, 16, 2, 2), GetParam().ClockwiseShown ? Red : 0u);
  EXPECT_EQ(At(P, 16, 2, 7), 0u) << "bottom left stays empty";
  EXPECT_EQ(At(P, 16, 13, 5), GetParam().CounterClockwiseShown ? Green : 0u);
  EXPECT_EQ(At(P, 16, 13, 1), 0u) << "top right stays empty";
}

INSTANTIATE_TEST_SUITE_P(, GLCulling,
                         ::testing::Values(TCullCase{TD3DCull::CCW, true, false}, TCullCase{TD3DCull::CW, false, true},
                                           TCullCase{TD3DCull::None, true, true}));

// A plain surface made over the caller's memory reads back into that memory, rows from the top as into
// a surface of its own, and not a word past it; locking it gives that memory.
TEST_F(GLDevice, ReadBackIntoCallerMemory) {
  TRig Rig(*Object, 16, 8);
  Rig.Begin();
  ASSERT_EQ(Rig.Draw({{0, -1, 0.5f, 0, 0, -1, 0xFFFF0000}, {9, -1, 0.5f, 0, 0, -1, 0xFFFF0000},
                      {0, 8, 0.5f, 0, 0, -1, 0xFFFF0000}},
                     {0, 1, 2}),
            Ok);
  Rig.End();
  const std::vector<uint32_t> Own = Rig.Read();
  std::vector<uint32_t> Memory(16 * 8 + 1, 0xABCDEF01u);
  std::unique_ptr<TD3DSurface> Over;
  ASSERT_EQ(Rig.Device->CreateOffscreenPlainSurface(16, 8, TD3DFormat::A8R8G8B8, TD3DPool::SystemMem, Over,
                                                    Memory.data()),
            Ok);
  ASSERT_EQ(Rig.Device->GetRenderTargetData(Rig.Target.get(), Over.get()), Ok);
  EXPECT_EQ(std::vector<uint32_t>(Memory.begin(), Memory.end() - 1), Own);
  EXPECT_EQ(Memory.back(), 0xABCDEF01u) << "past the surface";
  EXPECT_EQ(At(Own, 16, 2, 2), 0xFFFF0000u) << "the frame was drawn";
  TD3DLockedRect L;
  ASSERT_EQ(Over->LockRect(L, 0), Ok);
  EXPECT_EQ(L.Bits, Memory.data());
  EXPECT_EQ(L.Pitch, 16 * 4);
  Over->UnlockRect();
}

// Pixel centres lie on integer coordinates; a centre exactly on an edge belongs to the shape when the
// edge is a top or left one.
TEST_F(GLDevice, PixelCentresLieOnIntegerCoordinatesAndTiesGoTopLeft) {
  struct TCase {
    float X0, X1;
  };
  for (TCase C : {TCase{1.6f, 3.4f}, TCase{2, 4}}) {
    TRig Rig(*Object, 8, 8);
    Rig.Begin();
    ASSERT_EQ(Rig.DrawQuad(C.X0, C.X0, C.X1, C.X1, 0.5f, 0xFFFFFFFF), Ok);
    Rig.End();
    auto P = Rig.Read();
    for (uint32_t Y = 0; Y < 8; ++Y) {
      for (uint32_t X = 0; X < 8; ++X) {
        bool Inside = X >= 2 && X <= 3 && Y >= 2 && Y <= 3;
        EXPECT_EQ(At(P, 8, X, Y), Inside ? 0xFFFFFFFFu : 0u) << C.X0 << ": " << X << "," << Y;
      }
    }
  }
}

// Row vectors: a point meets World, then View, then Projection. World moves x by 2, View doubles it.
TEST_F(GLDevice, TransformsApplyWorldThenViewThenProjection) {
  TRig Rig(*Object, 8, 1);
  Rig.Begin();
  TD3DMatrix World, View;
  World.M[3][0] = 2;
  View.M[0][0] = 2;
  Rig.Device->SetTransform(TD3DTransform::World, World);
  Rig.Device->SetTransform(TD3DTransform::View, View);
  ASSERT_EQ(Rig.DrawQuad(0, -1, 1, 2, 0.5f, 0xFFFFFFFF), Ok);
  Rig.End();
  auto P = Rig.Read();
  for (uint32_t X = 0; X < 8; ++X) EXPECT_EQ(P[X], X == 4 || X == 5 ? 0xFFFFFFFFu : 0u) << X;
}

// --- Depth.

class GLDepth : public GLDevice, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    D3DGLForceDepthRemap(GetParam());
    GLDevice::SetUp();
  }
  void TearDown() override { D3DGLForceDepthRemap(false); }
};

TEST_P(GLDepth, DepthRunsFromZeroToOne) {
  TRig Rig(*Object, 8, 4);
  Rig.Begin();
  Rig.Device->Clear(D3DClear::ZBuffer, 0, 0.5f, 0);
  ASSERT_EQ(Rig.DrawQuad(0, 0, 4, 2, 0.4f, 0xFFFF0000), Ok);
  ASSERT_EQ(Rig.DrawQuad(4, 0, 8, 2, 0.6f, 0xFF00FF00), Ok);
  // In front of the near plane: clipped even with the depth test off.
  Rig.Device->SetRenderState(RS::ZEnable, TD3DZBuffer::False);
  ASSERT_EQ(Rig.DrawQuad(0, 2, 8, 4, -0.1f, 0xFF0000FF), Ok);
  Rig.End();
  auto P = Rig.Read();
  EXPECT_EQ(At(P, 8, 1, 1), 0xFFFF0000u) << "0.4 passes against 0.5";
  EXPECT_EQ(At(P, 8, 6, 1), 0u) << "0.6 fails against 0.5";
  EXPECT_EQ(At(P, 8, 3, 3), 0u) << "depth below 0 is clipped";
}

INSTANTIATE_TEST_SUITE_P(, GLDepth, ::testing::Values(false, true),
                         [](const auto& I) { return I.param ? "RemappedInProjection" : "ClipControl"; });

TEST_F(GLDevice, ClearIgnoresTheWriteMasks) {
  TRig Rig(*Object, 8, 8);
  Rig.Begin();
  ASSERT_EQ(Rig.DrawQuad(0, 0, 8, 8, 0.2f, 0xFFFF0000), Ok);
  // The frame ends with depth, colour and stencil writes off.
  Rig.Device->SetRenderState(RS::ZWriteEnable, false);
  Rig.Device->SetRenderState(RS::ColorWriteEnable, 0u);
  Rig.Device->SetRenderState(RS::StencilWriteMask, 0u);
  Rig.End();

  ASSERT_EQ(Rig.Device->BeginScene(), Ok);
  ASSERT_EQ(Rig.Device->Clear(D3DClear::Target | D3DClear::ZBuffer | D3DClear::Stencil, 0xFF0000FF, 1, 1), Ok);
  EXPECT_EQ(Rig.Read()[0], 0xFF0000FFu) << "colour cleared with colour writes off";
  Rig.Device->SetRenderState(RS::ZWriteEnable, true);
  Rig.Device->SetRenderState(RS::ColorWriteEnable, D3DColorWrite::All);
  Rig.Device->SetRenderState(RS::StencilEnable, true);
  Rig.Device->SetRenderState(RS::StencilFunc, TD3DCmp::Equal);
  Rig.Device->SetRenderState(RS::StencilRef, 1u);
  ASSERT_EQ(Rig.DrawQuad(0, 0, 8, 8, 0.8f, 0xFF00FF00), Ok);
  Rig.End();
  EXPECT_EQ(Rig.Read()[9], 0xFF00FF00u) << "depth 1 and stencil 1 were cleared with their writes off";
}

// A clear under a scissor rectangle writes what it names inside the rectangle alone, whatever the
// device's write masks and blending, and the next draw has the device's states: a frame of red at depth
// 0.2 (stencil 0) gets a blue clear at depth 1 (stencil 1) in the middle, then a green quad at depth 0.5
// drawn through the stencil test against Ref with its depth test.
TEST_F(GLDevice, AClearUnderTheScissorWritesOnlyItsRectangle) {
  struct TCase {
    uint32_t Flags;
    uint32_t Ref;
    TD3DCmp ZFunc;
    TD3DColor InsideCleared, InsideDrawn;
  };
  constexpr TD3DColor Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF;
  const TCase Cases[] = {
      {D3DClear::Target | D3DClear::ZBuffer | D3DClear::Stencil, 1, TD3DCmp::LessEqual, Blue, Green},
      {D3DClear::Target, 0, TD3DCmp::LessEqual, Blue, Blue},  // depth 0.2 still hides the quad
      {D3DClear::ZBuffer, 0, TD3DCmp::LessEqual, Red, Green},
      {D3DClear::Stencil, 1, TD3DCmp::Always, Red, Green},  // only the stencil lets it through
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Flags);
    TRig Rig(*Object, 16, 8);
    Rig.Begin();
    ASSERT_EQ(Rig.DrawQuad(0, 0, 16, 8, 0.2f, Red), Ok);
    Rig.Device->SetRenderState(RS::ZWriteEnable, false);
    Rig.Device->SetRenderState(RS::ColorWriteEnable, 0u);
    Rig.Device->SetRenderState(RS::StencilWriteMask, 0u);
    Rig.Device->SetRenderState(RS::AlphaBlendEnable, true);
    Rig.Device->SetRenderState(RS::SrcBlend, TD3DBlend::Zero);
    Rig.Device->SetRenderState(RS::DestBlend, TD3DBlend::One);
    const TD3DRect Part{4, 2, 12, 6};
    ASSERT_EQ(Rig.Device->SetScissorRect(&Part), Ok);
    ASSERT_EQ(Rig.Device->Clear(C.Flags, Blue, 1, 1), Ok);
    Rig.End();
    std::vector<uint32_t> P = Rig.Read();
    EXPECT_EQ(At(P, 16, 4, 2), C.InsideCleared);
    EXPECT_EQ(At(P, 16, 11, 5), C.InsideCleared);
    for (auto [X, Y] : {std::pair{3, 2}, {12, 5}, {4, 1}, {11, 6}, {0, 0}, {15, 7}}) EXPECT_EQ(At(P, 16, X, Y), Red);

    ASSERT_EQ(Rig.Device->BeginScene(), Ok);
    ASSERT_EQ(Rig.Device->SetScissorRect(nullptr), Ok);
    Rig.Device->SetRenderState(RS::ZWriteEnable, true);
    Rig.Device->SetRenderState(RS::ColorWriteEnable, D3DColorWrite::All);
    Rig.Device->SetRenderState(RS::StencilWriteMask, 0xFFu);
    Rig.Device->SetRenderState(RS::AlphaBlendEnable, false);
    Rig.Device->SetRenderState(RS::ZFunc, C.ZFunc);
    Rig.Device->SetRenderState(RS::StencilEnable, true);
    Rig.Device->SetRenderState(RS::StencilFunc, TD3DCmp::Equal);
    Rig.Device->SetRenderState(RS::StencilRef, C.Ref);
    ASSERT_EQ(Rig.DrawQuad(0, 0, 16, 8, 0.5f, Green), Ok);
    Rig.End();
    P = Rig.Read();
    EXPECT_EQ(At(P, 16, 4, 2), C.InsideDrawn);
    EXPECT_EQ(At(P, 16, 11, 5), C.InsideDrawn);
    for (auto [X, Y] : {std::pair{3, 2}, {12, 5}, {4, 1}, {11, 6}, {0, 0}, {15, 7}}) EXPECT_EQ(At(P, 16, X, Y), Red);
  }
}

// A draw under the scissor leaves every pixel outside the rectangle as it was and draws inside it what
// it draws without the scissor, wherever its shape lies: across the rectangle's edge by a pixel, up to
// the edge, beside it, as a line or a quad.
TEST_F(GLDevice, ADrawUnderTheScissorDrawsWhatFallsInsideItsRectangle) {
  struct TCase {
    const char* Name;
    std::vector<TVertex> Shape;
    TD3DPrimitiveType Type;
  };
  constexpr TD3DColor White = 0xFFFFFFFF;
  const std::vector<TVertex> Line = {{1, 12, 0.5f, 0, 0, -1, White}, {8.6f, 12, 0.5f, 0, 0, -1, White}};
  const TCase Cases[] = {
      {"up to the left edge", Quad(2, 2, 8, 20, 0.5f, White), TD3DPrimitiveType::TriangleList},
      {"a pixel over the left edge", Quad(2, 2, 9, 20, 0.5f, White), TD3DPrimitiveType::TriangleList},
      {"beside on the left", Quad(0, 0, 5, 24, 0.5f, White), TD3DPrimitiveType::TriangleList},
      {"up to the bottom edge", Quad(10, 16, 14, 22, 0.5f, White), TD3DPrimitiveType::TriangleList},
      {"a pixel over the bottom edge", Quad(10, 15, 14, 22, 0.5f, White), TD3DPrimitiveType::TriangleList},
      {"beside on the right", Quad(17, 9, 23, 15, 0.5f, White), TD3DPrimitiveType::TriangleList},
      {"a line ending inside", Line, TD3DPrimitiveType::LineList},
  };
  const TD3DRect Part{8, 8, 16, 16};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::vector<uint16_t> Indices =
        C.Type == TD3DPrimitiveType::LineList ? std::vector<uint16_t>{0, 1} : QuadIndices;
    TRig Rig(*Object, 24, 24);
    Rig.Begin();
    ASSERT_EQ(Rig.Draw(C.Shape, Indices, C.Type), Ok);
    Rig.End();
    const std::vector<uint32_t> Whole = Rig.Read();
    Rig.Begin();
    ASSERT_EQ(Rig.Device->SetScissorRect(&Part), Ok);
    ASSERT_EQ(Rig.Draw(C.Shape, Indices, C.Type), Ok);
    Rig.End();
    const std::vector<uint32_t> P = Rig.Read();
    for (uint32_t Y = 0; Y < 24; ++Y)
      for (uint32_t X = 0; X < 24; ++X) {
        const bool Inside = X >= 8 && X < 16 && Y >= 8 && Y < 16;
        ASSERT_EQ(At(P, 24, X, Y), Inside ? At(Whole, 24, X, Y) : 0u) << X << "," << Y;
      }
  }
}

// --- Blending and the alpha test.

TEST_F(GLDevice, SeparateAlphaBlendingLeavesPremultipliedPixels) {
  struct TCase {
    bool Separate;
    uint32_t Expected;
  };
  // 50% red over a transparent target: colour times alpha either way; alpha stays 128 only when
  // alpha blends ONE, INVSRCALPHA (otherwise it is multiplied by itself).
  for (TCase C : {TCase{true, 0x80800000}, TCase{false, 0x40800000}}) {
    TRig Rig(*Object, 4, 4);
    Rig.Begin();
    Rig.Device->SetRenderState(RS::AlphaBlendEnable, true);
    Rig.Device->SetRenderState(RS::SrcBlend, TD3DBlend::SrcAlpha);
    Rig.Device->SetRenderState(RS::DestBlend, TD3DBlend::InvSrcAlpha);
    Rig.Device->SetRenderState(RS::SeparateAlphaBlendEnable, C.Separate);
    Rig.Device->SetRenderState(RS::SrcBlendAlpha, TD3DBlend::One);
    Rig.Device->SetRenderState(RS::DestBlendAlpha, TD3DBlend::InvSrcAlpha);
    ASSERT_EQ(Rig.DrawQuad(0, 0, 4, 4, 0.5f, 0x80FF0000), Ok);
    Rig.End();
    EXPECT_TRUE(PixelNear(Rig.Read()[5], C.Expected, 1)) << "separate " << C.Separate;
  }
}

TEST_F(GLDevice, AlphaReferenceOneDiscardsOnlyAlphaZero) {
  struct TCase {
    TD3DColor Front;
    bool BackShown;
  };
  // A discarded fragment writes no depth, so the quad behind it shows.
  for (TCase C : {TCase{0x00FF0000, true}, TCase{0x01FF0000, false}}) {
    TRig Rig(*Object, 4, 4);
    Rig.Begin();
    Rig.Device->SetRenderState(RS::AlphaBlendEnable, true);
    Rig.Device->SetRenderState(RS::SrcBlend, TD3DBlend::SrcAlpha);
    Rig.Device->SetRenderState(RS::DestBlend, TD3DBlend::InvSrcAlpha);
    Rig.Device->SetRenderState(RS::AlphaTestEnable, true);
    Rig.Device->SetRenderState(RS::AlphaFunc, TD3DCmp::GreaterEqual);
    Rig.Device->SetRenderState(RS::AlphaRef, 1u);
    ASSERT_EQ(Rig.DrawQuad(0, 0, 4, 4, 0.2f, C.Front), Ok);
    ASSERT_EQ(Rig.DrawQuad(0, 0, 4, 4, 0.5f, 0xFF00FF00), Ok);
    Rig.End();
    EXPECT_EQ(Rig.Read()[5] == 0xFF00FF00u, C.BackShown) << std::hex << C.Front;
  }
}

TEST_F(GLDevice, FlatShadingTakesTheFirstVertexOfEachTriangle) {
  TRig Rig(*Object, 16, 16);
  std::vector<TVertex> V = {
      {0, 0, 0.5f, 0, 0, -1, 0xFFFF0000}, {16, 0, 0.5f, 0, 0, -1, 0xFF00FF00}, {0, 16, 0.5f, 0, 0, -1, 0xFF0000FF}};
  struct TCase {
    std::vector<uint16_t> Indices;
    uint32_t Expected;
  };
  for (const TCase& C : {TCase{{0, 1, 2}, 0xFFFF0000}, TCase{{1, 2, 0}, 0xFF00FF00}}) {
    Rig.Begin();
    Rig.Device->SetRenderState(RS::ShadeMode, TD3DShade::Flat);
    Rig.Device->SetRenderState(RS::CullMode, TD3DCull::None);
    ASSERT_EQ(Rig.Draw(V, C.Indices), Ok);
    Rig.End();
    auto P = Rig.Read();
    EXPECT_EQ(At(P, 16, 1, 1), C.Expected);
    EXPECT_EQ(At(P, 16, 10, 3), C.Expected);
    EXPECT_EQ(At(P, 16, 2, 10), C.Expected);
  }
}

// --- Lighting.

struct TLightCase {
  const char* Name;
  TD3DVector Direction;
  float NormalLength;
  TD3DColor SceneAmbient;
  float NDotL;
};

class GLLighting : public GLDevice, public ::testing::WithParamInterface<TLightCase> {};

TD3DLight WhiteDirectional(TD3DVector Direction, float Ambient = 105.0f / 255) {
  TD3DLight L;
  L.Type = TD3DLightType::Directional;
  L.Diffuse = {1, 1, 1, 1};
  L.Specular = {1, 1, 1, 1};
  L.Ambient = {Ambient, Ambient, Ambient, 1};
  L.Direction = Direction;
  L.Range = 100;
  return L;
}

TD3DMaterial Matte(TD3DColorValue D) {
  TD3DMaterial M;
  M.Diffuse = M.Ambient = D;
  M.Specular = {1, 1, 1, 1};
  return M;
}

uint32_t Expected(TD3DColorValue D, float Factor) {
  auto Ch = [&](float C) { return uint32_t(std::lround(std::clamp(C * Factor, 0.0f, 1.0f) * 255)); };
  return (uint32_t(std::lround(D.A * 255)) << 24) | (Ch(D.R) << 16) | (Ch(D.G) << 8) | Ch(D.B);
}

// A quad facing the viewer (normal -Z) lit by one directional light: clamp(D x (La + Ga + N.L)) with
// the light's ambient La = 0xFF696969 and the scene's ambient Ga.
TEST_P(GLLighting, LitQuadFollowsTheDirectionalLightFormula) {
  const TLightCase& C = GetParam();
  TRig Rig(*Object, 8, 8);
  Rig.Begin();
  Rig.Device->SetRenderState(RS::Lighting, true);
  Rig.Device->SetRenderState(RS::NormalizeNormals, true);
  Rig.Device->SetRenderState(RS::DiffuseMaterialSource, TD3DMaterialSource::Material);
  Rig.Device->SetRenderState(RS::AmbientMaterialSource, TD3DMaterialSource::Material);
  if (C.SceneAmbient) Rig.Device->SetRenderState(RS::Ambient, C.SceneAmbient);
  TD3DColorValue D{0.5f, 0.25f, 0.6f, 1};
  Rig.Device->SetMaterial(Matte(D));
  Rig.Device->SetLight(0, WhiteDirectional(C.Direction));
  Rig.Device->LightEnable(0, true);
  auto V = Quad(0, 0, 8, 8, 0.5f, 0xFF000000);
  for (TVertex& X : V) X.NZ = -C.NormalLength;
  ASSERT_EQ(Rig.Draw(V, QuadIndices), Ok);
  Rig.End();
  float Ambient = 105.0f / 255 + float((C.SceneAmbient >> 8) & 0xFF) / 255;
  EXPECT_TRUE(PixelNear(Rig.Read()[27], Expected(D, Ambient + std::max(0.0f, C.NDotL))));
}

INSTANTIATE_TEST_SUITE_P(, GLLighting,
                         ::testing::Values(TLightCase{"TravelsIntoTheSurface", {0, 0, 1}, 1, 0, 1},
                                           TLightCase{"TravelsTowardTheViewer", {0, 0, -1}, 1, 0, -1},
                                           TLightCase{"Oblique", {0, -0.8660254f, 0.5f}, 1, 0, 0.5f},
                                           TLightCase{"LongNormalIsNormalised", {0, -0.8660254f, 0.5f}, 5, 0, 0.5f},
                                           TLightCase{"SceneAmbientAdds", {0, -0.8660254f, 0.5f}, 1, 0xFF404040, 0.5f}),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST_F(GLDevice, LightDisabledInALaterFrameNoLongerLights) {
  TRig Rig(*Object, 4, 4);
  TD3DColorValue D{0.5f, 0.5f, 0.5f, 1};
  uint32_t Frames[2];
  for (int Frame = 0; Frame < 2; ++Frame) {
    Rig.Begin();
    Rig.Device->SetRenderState(RS::Lighting, true);
    Rig.Device->SetRenderState(RS::DiffuseMaterialSource, TD3DMaterialSource::Material);
    Rig.Device->SetMaterial(Matte(D));
    if (Frame == 0) {
      Rig.Device->SetLight(0, WhiteDirectional({0, 0, 1}));
      Rig.Device->LightEnable(0, true);
    } else {
      Rig.Device->LightEnable(0, false);
    }
    ASSERT_EQ(Rig.DrawQuad(0, 0, 4, 4, 0.5f, 0xFF000000), Ok);
    Rig.End();
    Frames[Frame] = Rig.Read()[5];
  }
  EXPECT_TRUE(PixelNear(Frames[0], Expected(D, 1 + 105.0f / 255)));
  // No light and a scene ambient of 0 leave black at the material's alpha.
  EXPECT_EQ(Frames[1], 0xFF000000u);
}

// The view turns the scene half round Y: the quad behind the viewer's back in the world, facing +Z,
// comes to face the viewer. A light travelling along -Z in the world meets it head on; taken in view
// space it would light its back.
TEST_F(GLDevice, LightsStayInWorldSpaceUnderTheView) {
  TRig Rig(*Object, 8, 8);
  Rig.Begin();
  TD3DMatrix View;
  View.M[0][0] = View.M[2][2] = -1;
  Rig.Device->SetTransform(TD3DTransform::View, View);
  Rig.Device->SetRenderState(RS::CullMode, TD3DCull::None);
  Rig.Device->SetRenderState(RS::Lighting, true);
  Rig.Device->SetRenderState(RS::DiffuseMaterialSource, TD3DMaterialSource::Material);
  TD3DColorValue D{0.5f, 0.5f, 0.5f, 1};
  Rig.Device->SetMaterial(Matte(D));
  Rig.Device->SetLight(0, WhiteDirectional({0, 0, -1}, 0));
  Rig.Device->LightEnable(0, true);
  auto V = Quad(-8, 0, 0, 8, -0.5f, 0xFF000000);
  for (TVertex& X : V) X.NZ = 1;
  ASSERT_EQ(Rig.Draw(V, QuadIndices), Ok);
  Rig.End();
  EXPECT_TRUE(PixelNear(Rig.Read()[27], Expected(D, 1)));
}

TEST_F(GLDevice, EightLightsAtMostAndDefaultsForALightNeverSet) {
  TD3DCaps Caps;
  ASSERT_EQ(Object->GetDeviceCaps(0, TD3DDevType::HAL, Caps), Ok);
  EXPECT_EQ(Caps.MaxActiveLights, 8u);
  TRig Rig(*Object, 4, 4);
  EXPECT_EQ(Rig.Device->SetLight(8, WhiteDirectional({0, 0, 1})), TD3DResult::InvalidCall);
  EXPECT_EQ(Rig.Device->LightEnable(8, true), TD3DResult::InvalidCall);

  TD3DColorValue D{0.8f, 0.4f, 0.2f, 1};
  struct TCase {
    bool AllEight;
    float Factor;
  };
  // Light 5 never set: white diffuse along +Z, no ambient. Eight lights of 0.1 each add up to 0.8.
  for (TCase C : {TCase{false, 1.0f}, TCase{true, 0.8f}}) {
    Rig.Begin();
    Rig.Device->SetRenderState(RS::Lighting, true);
    Rig.Device->SetRenderState(RS::DiffuseMaterialSource, TD3DMaterialSource::Material);
    Rig.Device->SetMaterial(Matte(D));
    for (uint32_t I = 0; I < 8; ++I) {
      if (C.AllEight) {
        TD3DLight L = WhiteDirectional({0, 0, 1}, 0);
        L.Diffuse = {0.1f, 0.1f, 0.1f, 1};
        ASSERT_EQ(Rig.Device->SetLight(I, L), Ok);
      }
      Rig.Device->LightEnable(I, C.AllEight || I == 5);
    }
    ASSERT_EQ(Rig.DrawQuad(0, 0, 4, 4, 0.5f, 0xFF000000), Ok);
    Rig.End();
    EXPECT_TRUE(PixelNear(Rig.Read()[5], Expected(D, C.Factor))) << "all eight " << C.AllEight;
  }
}

// --- Textures.

struct TTextureCase {
  const char* Name;
  bool Transform;
  TD3DMatrix Matrix;
  // Expected texel at pixels (1,1), (3,1), (5,1), (1,3), (7,1): 0 red, 1 green, 2 blue, 3 white.
  int Texels[5];
};

TD3DMatrix TexMatrix(float SU, float SV, float OU, float OV) {
  TD3DMatrix M;
  M.M[0][0] = SU;
  M.M[1][1] = SV;
  M.M[2][0] = OU;
  M.M[2][1] = OV;
  return M;
}

class GLTexture : public GLDevice, public ::testing::WithParamInterface<TTextureCase> {};

// A 2 x 2 texture (red, green / blue, white) stretched over an 8 x 8 target, point sampled.
TEST_P(GLTexture, TexturesTileAndOffsetThroughTheTextureMatrix) {
  const TTextureCase& C = GetParam();
  const uint32_t Texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  TRig Rig(*Object, 8, 8);
  std::unique_ptr<TD3DTexture> Tex;
  ASSERT_EQ(Rig.Device->CreateTexture(2, 2, 1, D3DUsage::Dynamic, TD3DFormat::A8R8G8B8, TD3DPool::Default, Tex), Ok);
  TD3DLockedRect L;
  ASSERT_EQ(Tex->LockRect(0, L, D3DLock::Discard), Ok);
  for (int Y = 0; Y < 2; ++Y) std::memcpy(static_cast<uint8_t*>(L.Bits) + Y * L.Pitch, Texels + 2 * Y, 8);
  ASSERT_EQ(Tex->UnlockRect(0), Ok);

  Rig.Begin();
  Rig.Device->SetTexture(0, Tex.get());
  Rig.Device->SetTextureStageState(0, TD3DTextureStageState::ColorOp, TD3DTextureOp::SelectArg1);
  Rig.Device->SetTextureStageState(0, TD3DTextureStageState::ColorArg1, TD3DTextureArg::Texture);
  if (C.Transform) {
    Rig.Device->SetTextureStageState(0, TD3DTextureStageState::TextureTransformFlags,
                                     TD3DTextureTransformFlags::Count2);
    Rig.Device->SetTransform(TD3DTransform::Texture0, C.Matrix);
  }
  ASSERT_EQ(Rig.DrawQuad(0, 0, 8, 8, 0.5f, 0xFF808080), Ok);
  Rig.End();
  auto P = Rig.Read();
  const uint32_t Pixels[5][2] = {{1, 1}, {3, 1}, {5, 1}, {1, 3}, {7, 1}};
  for (int I = 0; I < 5; ++I)
    EXPECT_EQ(At(P, 8, Pixels[I][0], Pixels[I][1]), Texels[C.Texels[I]]) << Pixels[I][0] << "," << Pixels[I][1];
}

INSTANTIATE_TEST_SUITE_P(, GLTexture,
                         ::testing::Values(TTextureCase{"Untransformed", false, {}, {0, 0, 1, 0, 1}},
                                           TTextureCase{"TiledTwice", true, TexMatrix(2, 2, 0, 0), {0, 1, 0, 2, 1}},
                                           TTextureCase{
                                               "OffsetByHalf", true, TexMatrix(1, 1, 0.5f, 0), {1, 1, 0, 1, 0}},
                                           TTextureCase{"OffsetDown", true, TexMatrix(1, 1, 0, 0.5f), {2, 2, 3, 2, 3}}),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST_F(GLDevice, TextureStageOperations) {
  struct TCase {
    TD3DTextureOp Op;
    uint32_t Expected;
  };
  // Texel 0x80FF8000 (half transparent orange) over the diffuse colour 0xFF8080FF, blending off.
  for (TCase C : {TCase{TD3DTextureOp::SelectArg1, 0x80FF8000}, TCase{TD3DTextureOp::SelectArg2, 0xFF8080FF},
                  TCase{TD3DTextureOp::Modulate, 0x80804000}}) {
    TRig Rig(*Object, 4, 4);
    std::unique_ptr<TD3DTexture> Tex;
    ASSERT_EQ(Rig.Device->CreateTexture(4, 4, 1, D3DUsage::Dynamic, TD3DFormat::A8R8G8B8, TD3DPool::Default, Tex), Ok);
    TD3DLockedRect L;
    ASSERT_EQ(Tex->LockRect(0, L, D3DLock::Discard), Ok);
    for (int I = 0; I < 16; ++I) static_cast<uint32_t*>(L.Bits)[I] = 0x80FF8000;
    ASSERT_EQ(Tex->UnlockRect(0), Ok);
    Rig.Begin();
    Rig.Device->SetTexture(0, Tex.get());
    using T = TD3DTextureStageState;
    for (auto [Op, A1, A2] :
         {std::tuple{T::ColorOp, T::ColorArg1, T::ColorArg2}, std::tuple{T::AlphaOp, T::AlphaArg1, T::AlphaArg2}}) {
      Rig.Device->SetTextureStageState(0, Op, C.Op);
      Rig.Device->SetTextureStageState(0, A1, TD3DTextureArg::Texture);
      Rig.Device->SetTextureStageState(0, A2, TD3DTextureArg::Diffuse);
    }
    ASSERT_EQ(Rig.DrawQuad(0, 0, 4, 4, 0.5f, 0xFF8080FF), Ok);
    Rig.End();
    EXPECT_TRUE(PixelNear(Rig.Read()[5], C.Expected, 1)) << int(C.Op);
  }
}

// One level only: a minifying quad still samples it, whatever the mip filter says.
TEST_F(GLDevice, MinifiedTextureSamplesItsOnlyLevel) {
  TRig Rig(*Object, 4, 4);
  std::unique_ptr<TD3DTexture> Tex;
  ASSERT_EQ(Rig.Device->CreateTexture(16, 16, 1, D3DUsage::Dynamic, TD3DFormat::A8R8G8B8, TD3DPool::Default, Tex), Ok);
  TD3DLockedRect L;
  ASSERT_EQ(Tex->LockRect(0, L, D3DLock::Discard), Ok);
  for (int I = 0; I < 256; ++I) static_cast<uint32_t*>(L.Bits)[I] = 0xFF00FF00;
  ASSERT_EQ(Tex->UnlockRect(0), Ok);
  // A lock that keeps the contents reads back what was uploaded.
  ASSERT_EQ(Tex->LockRect(0, L, 0), Ok);
  EXPECT_EQ(static_cast<uint32_t*>(L.Bits)[255], 0xFF00FF00u);
  ASSERT_EQ(Tex->UnlockRect(0), Ok);

  Rig.Begin();
  Rig.Device->SetTexture(0, Tex.get());
  Rig.Device->SetTextureStageState(0, TD3DTextureStageState::ColorOp, TD3DTextureOp::SelectArg1);
  Rig.Device->SetSamplerState(0, TD3DSamplerState::MipFilter, TD3DTextureFilter::Linear);
  Rig.Device->SetSamplerState(0, TD3DSamplerState::MinFilter, TD3DTextureFilter::Point);
  ASSERT_EQ(Rig.DrawQuad(0, 0, 2, 2, 0.5f, 0xFFFF0000), Ok);
  Rig.End();
  EXPECT_EQ(Rig.Read()[0], 0xFF00FF00u);
}

// A texture filled whole (a picture, a glyph atlas) lets its copy of the pixels go once the device has
// them; one filled in parts keeps it, so that the next part needs no read-back.
TEST_F(GLDevice, ATextureFilledWholeKeepsNoCopyOfItsPixels) {
  TRig Rig(*Object, 4, 4);
  std::unique_ptr<TD3DTexture> Tex;
  ASSERT_EQ(Rig.Device->CreateTexture(64, 32, 1, D3DUsage::Dynamic, TD3DFormat::A8R8G8B8, TD3DPool::Default, Tex), Ok);
  auto* Base = dynamic_cast<TD3DTextureBase*>(Tex.get());
  ASSERT_NE(Base, nullptr);
  TD3DLockedRect L;
  ASSERT_EQ(Tex->LockRect(0, L, D3DLock::Discard), Ok);
  EXPECT_EQ(Base->KeptPixelBytes(), 64u * 32 * 4);
  ASSERT_EQ(Tex->UnlockRect(0), Ok);
  EXPECT_EQ(Base->KeptPixelBytes(), 0u);
  const TD3DRect Part{0, 0, 8, 8};
  ASSERT_EQ(Tex->LockRect(0, L, 0, &Part), Ok);
  ASSERT_EQ(Tex->UnlockRect(0), Ok);
  EXPECT_EQ(Base->KeptPixelBytes(), 64u * 32 * 4);
}

// --- Stencil, state blocks, devices.

// Two overlapping triangles inverted into the stencil, then a cover quad where it is not 0: the
// overlap is covered an even number of times and stays empty (how concave outlines are filled).
TEST_F(GLDevice, StencilInvertFillsOddCoverage) {
  TRig Rig(*Object, 16, 8);
  Rig.Begin();
  Rig.Device->SetRenderState(RS::StencilEnable, true);
  Rig.Device->SetRenderState(RS::StencilFunc, TD3DCmp::Always);
  Rig.Device->SetRenderState(RS::StencilPass, TD3DStencilOp::Invert);
  Rig.Device->SetRenderState(RS::ColorWriteEnable, 0u);
  Rig.Device->SetRenderState(RS::ZWriteEnable, false);
  Rig.Device->SetRenderState(RS::CullMode, TD3DCull::None);
  ASSERT_EQ(Rig.DrawQuad(0, 0, 10, 8, 0.5f, 0xFFFFFFFF), Ok);
  ASSERT_EQ(Rig.DrawQuad(6, 0, 16, 8, 0.5f, 0xFFFFFFFF), Ok);
  Rig.Device->SetRenderState(RS::ColorWriteEnable, D3DColorWrite::All);
  Rig.Device->SetRenderState(RS::StencilFunc, TD3DCmp::NotEqual);
  Rig.Device->SetRenderState(RS::StencilPass, TD3DStencilOp::Keep);
  ASSERT_EQ(Rig.DrawQuad(0, 0, 16, 8, 0.5f, 0xFFFF0000), Ok);
  Rig.End();
  auto P = Rig.Read();
  EXPECT_EQ(At(P, 16, 2, 4), 0xFFFF0000u);
  EXPECT_EQ(At(P, 16, 8, 4), 0u);
  EXPECT_EQ(At(P, 16, 13, 4), 0xFFFF0000u);
}

TEST_F(GLDevice, StateBlocksRecordWithoutApplyingAndReplayOnApply) {
  TRig Rig(*Object, 8, 8);
  ASSERT_EQ(Rig.Device->BeginStateBlock(), Ok);
  Rig.Device->SetRenderState(RS::CullMode, TD3DCull::None);
  std::unique_ptr<TD3DStateBlock> Block;
  ASSERT_EQ(Rig.Device->EndStateBlock(Block), Ok);
  // Counter-clockwise as shown: culled by the default.
  std::vector<TVertex> V = Quad(0, 0, 8, 8, 0.5f, 0xFFFF0000);
  std::vector<uint16_t> Reversed = {0, 2, 1, 0, 3, 2};
  uint32_t Shown[2];
  for (int Applied = 0; Applied < 2; ++Applied) {
    Rig.Begin();
    if (Applied) {
      ASSERT_EQ(Block->Apply(), Ok);
    }
    ASSERT_EQ(Rig.Draw(V, Reversed), Ok);
    Rig.End();
    Shown[Applied] = Rig.Read()[9];
  }
  EXPECT_EQ(Shown[0], 0u);
  EXPECT_EQ(Shown[1], 0xFFFF0000u);
}

// A plain reset needs every default-pool resource freed; until one succeeds the device waits for it.
// The implicit back buffer then has the new size and draws.
TEST_F(GLDevice, ResetRebuildsTheImplicitTargets) {
  TRig Rig(*Object, 8, 8);
  TD3DPresentParameters P;
  P.BackBufferWidth = 6;
  P.BackBufferHeight = 3;
  P.EnableAutoDepthStencil = true;
  P.AutoDepthStencilFormat = TD3DFormat::D24S8;
  EXPECT_EQ(Rig.Device->Reset(P), TD3DResult::InvalidCall);
  EXPECT_EQ(Rig.Device->TestCooperativeLevel(), TD3DResult::DeviceNotReset);
  Rig.Target.reset();
  Rig.Depth.reset();
  Rig.Vertices.reset();
  Rig.Indices.reset();
  ASSERT_EQ(Rig.Device->Reset(P), Ok);
  EXPECT_EQ(Rig.Device->TestCooperativeLevel(), Ok);

  TD3DSurface* Back = nullptr;
  ASSERT_EQ(Rig.Device->GetBackBuffer(0, 0, TD3DBackBufferType::Mono, Back), Ok);
  TD3DSurfaceDesc D;
  Back->GetDesc(D);
  EXPECT_EQ(D.Width, 6u);
  EXPECT_EQ(D.Height, 3u);
  std::unique_ptr<TD3DSurface> Readback;
  ASSERT_EQ(Rig.Device->CreateOffscreenPlainSurface(6, 3, TD3DFormat::A8R8G8B8, TD3DPool::SystemMem, Readback), Ok);
  ASSERT_EQ(Rig.Device->BeginScene(), Ok);
  ASSERT_EQ(Rig.Device->Clear(D3DClear::Target | D3DClear::ZBuffer, 0xFF123456, 1, 0), Ok);
  ASSERT_EQ(Rig.Device->EndScene(), Ok);
  ASSERT_EQ(Rig.Device->GetRenderTargetData(Back, Readback.get()), Ok);
  TD3DLockedRect L;
  ASSERT_EQ(Readback->LockRect(L, 0), Ok);
  EXPECT_EQ(static_cast<uint32_t*>(L.Bits)[17], 0xFF123456u);
  Readback->UnlockRect();
}

// A multisampled back buffer is not read directly: it is resolved into a plain target first, and
// the resolved edge of a triangle carries partial coverage.
TEST_F(GLDevice, MultisampledBackBufferResolvesThroughStretchRect) {
  if (Object->CheckDeviceMultiSampleType(0, TD3DDevType::HAL, TD3DFormat::A8R8G8B8, true, TD3DMultisample::Samples4,
                                         nullptr) != Ok)
    GTEST_SKIP() << "no 4-sample support";
  TD3DPresentParameters P;
  P.BackBufferWidth = P.BackBufferHeight = 16;
  P.MultiSampleType = TD3DMultisample::Samples4;
  P.EnableAutoDepthStencil = true;
  P.AutoDepthStencilFormat = TD3DFormat::D24S8;
  std::unique_ptr<TD3DDevice> Device;
  ASSERT_EQ(Object->CreateDeviceEx(0, TD3DDevType::HAL, nullptr, D3DCreate::HardwareVertexProcessing, P, Device),
            TD3DResult::InvalidCall)
      << "a plain object has no extended devices";
  ASSERT_EQ(Object->CreateDevice(0, TD3DDevType::HAL, nullptr, D3DCreate::HardwareVertexProcessing, P, Device), Ok);

  std::unique_ptr<TD3DSurface> Resolve, Readback;
  std::unique_ptr<TD3DVertexBuffer> VB;
  std::unique_ptr<TD3DIndexBuffer> IB;
  ASSERT_EQ(Device->CreateRenderTarget(16, 16, TD3DFormat::A8R8G8B8, TD3DMultisample::None, 0, false, Resolve), Ok);
  ASSERT_EQ(Device->CreateOffscreenPlainSurface(16, 16, TD3DFormat::A8R8G8B8, TD3DPool::SystemMem, Readback), Ok);
  ASSERT_EQ(Device->CreateVertexBuffer(36 * 3, D3DUsage::Dynamic, 0, TD3DPool::Default, VB), Ok);
  ASSERT_EQ(Device->CreateIndexBuffer(6, D3DUsage::Dynamic, TD3DFormat::Index16, TD3DPool::Default, IB), Ok);
  TVertex V[3] = {
      {0, 0, 0.5f, 0, 0, -1, 0xFFFFFFFF}, {16, 0, 0.5f, 0, 0, -1, 0xFFFFFFFF}, {0, 16, 0.5f, 0, 0, -1, 0xFFFFFFFF}};
  uint16_t I[3] = {0, 1, 2};
  void* Data;
  ASSERT_EQ(VB->Lock(0, 0, Data, D3DLock::Discard), Ok);
  std::memcpy(Data, V, sizeof V);
  VB->Unlock();
  ASSERT_EQ(IB->Lock(0, 0, Data, D3DLock::Discard), Ok);
  std::memcpy(Data, I, sizeof I);
  IB->Unlock();

  ASSERT_EQ(Device->BeginScene(), Ok);
  Device->Clear(D3DClear::Target | D3DClear::ZBuffer, 0, 1, 0);
  Device->SetRenderState(RS::Lighting, false);
  Device->SetTransform(TD3DTransform::Projection, PixelProjection(16, 16));
  Device->SetFVF(VertexFVF);
  Device->SetStreamSource(0, VB.get(), 0, sizeof(TVertex));
  Device->SetIndices(IB.get());
  ASSERT_EQ(Device->DrawIndexedPrimitive(TD3DPrimitiveType::TriangleList, 0, 0, 3, 0, 1), Ok);
  ASSERT_EQ(Device->EndScene(), Ok);
  ASSERT_EQ(Device->Present(), Ok);

  TD3DSurface* Back = nullptr;
  ASSERT_EQ(Device->GetBackBuffer(0, 0, TD3DBackBufferType::Mono, Back), Ok);
  EXPECT_EQ(Device->GetRenderTargetData(Back, Readback.get()), TD3DResult::InvalidCall);
  TD3DRect All{0, 0, 16, 16};
  ASSERT_EQ(Device->StretchRect(Back, &All, Resolve.get(), &All, TD3DTextureFilter::Linear), Ok);
  ASSERT_EQ(Device->GetRenderTargetData(Resolve.get(), Readback.get()), Ok);
  TD3DLockedRect L;
  ASSERT_EQ(Readback->LockRect(L, 0), Ok);
  auto* Px = static_cast<uint32_t*>(L.Bits);
  EXPECT_EQ(Px[16 * 2 + 2], 0xFFFFFFFFu);
  EXPECT_EQ(Px[16 * 14 + 14], 0u);
  int Partial = 0;
  for (int X = 1; X < 16; ++X) Partial += Alpha(Px[16 * (16 - X) + X]) > 0 && Alpha(Px[16 * (16 - X) + X]) < 255;
  EXPECT_GT(Partial, 4) << "the diagonal edge is antialiased";
  Readback->UnlockRect();
}

// Calls alternate between two devices, each with its own context and state.
TEST_F(GLDevice, DevicesKeepTheirOwnState) {
  TRig First(*Object, 4, 4), Second(*Object, 4, 4);
  First.Begin(0xFF0000FF);
  Second.Begin(0xFF00FF00);
  First.Device->SetRenderState(RS::CullMode, TD3DCull::CW);
  ASSERT_EQ(Second.DrawQuad(0, 0, 2, 4, 0.5f, 0xFFFF0000), Ok);
  ASSERT_EQ(First.DrawQuad(0, 0, 2, 4, 0.5f, 0xFFFF0000), Ok);  // culled here only
  First.End();
  Second.End();
  EXPECT_EQ(First.Read()[0], 0xFF0000FFu);
  EXPECT_EQ(Second.Read()[0], 0xFFFF0000u);
  EXPECT_EQ(Second.Read()[3], 0xFF00FF00u);
}

// The ring pattern: appending without overwriting and wrapping with discard both draw what was
// written last at that place.
TEST_F(GLDevice, RingAppendAndWrapDrawWhatWasWritten) {
  TRig Rig(*Object, 8, 8);
  Rig.Begin();
  // 300 quads of 144 bytes wrap the rig's 36 KB vertex ring once.
  for (uint32_t I = 0; I < 300; ++I) {
    float X = float(I % 8);
    ASSERT_EQ(Rig.DrawQuad(X, 0, X + 1, 8, 0.5f, 0xFF000000 | I), Ok);
  }
  Rig.End();
  auto P = Rig.Read();
  for (uint32_t X = 0; X < 8; ++X) EXPECT_EQ(At(P, 8, X, 4), 0xFF000000 | (299 - (299 - X) % 8)) << X;
}

// Without a vendor library EGL yields no display: no object, no crash.
TEST(GLNoDisplay, CreationFailsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/vendor.json", 1);
        setenv("__EGL_VENDOR_LIBRARY_DIRS", "/nonexistent", 1);
        std::unique_ptr<TD3DObject> Ex;
        bool Failed =
            !CreateD3DObject() && CreateD3DObjectEx(Ex) == TD3DResult::NotAvailable && !Ex && D3DGLRenderer().empty();
        std::_Exit(Failed ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
