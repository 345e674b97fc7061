// The nine-slice rectangle through the Direct3D canvas on the recording fake runtime: where its cuts
// land in window pixels and in the skin's texels, with margins and texture rectangles at and past
// their limits.
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "host/sysutils.h"
#include "platform/d3d9/fake.h"
#include "render3d/canvas_directx.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/objects3d.h"
#include "tests/widgets3d/widget_fixture.h"

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN(), Inf = std::numeric_limits<float>::infinity();
constexpr float Skin = 512;  // the default skin's side, in texels

struct TNineSliceCase {
  const char* Name;
  float Width, Height;
  TolRect Margins;        // left, top, right, bottom
  TolRect Texture;        // the material's BitmapRect on the skin
  float X[4], Y[4];       // the cuts across and down, in window pixels from the widget's centre
  float U[4], V[4];       // the cuts in skin texels
  bool Textured = true;   // false: drawn in the material's colour alone; U and V say nothing
};

void PrintTo(const TNineSliceCase& C, std::ostream* Os) { *Os << C.Name; }

class NineSliceTest : public WidgetTest, public ::testing::WithParamInterface<TNineSliceCase> {
 protected:
  void SetUp() override {
    CreateDirect3D(Fake.EntryPoints());
    Target = Create<TolBitmap>(400, 300);
    LoadDefaultStyle3D();
    ASSERT_NE(FindNamedBitmap("DefaultSkinBitmap"), nullptr);
  }
  void TearDown() override {
    Free(Target);
    // The module's own runtime again, for the tests after these.
    CreateDirect3DAtFirstUse(D3DEntryPoints());
  }

  // The draw of a rectangle at (200, 150) drawn alone in a frame, in a dummy as a scene's widgets are.
  TD3DFakeDraw Draw(const TNineSliceCase& C) {
    TFakeScene3D S(Target->GetCanvas());
    auto* Holder = S.Add(Create<TolDummy>(nullptr));
    Holder->SetProjection(olProjectionScreen);
    Holder->Position()->SetPoint(MakePoint3D(200, 150, 0));
    auto* R = Create<TolRectangle>(nullptr);
    R->SetParent(Holder);
    R->SetWidth(C.Width);
    R->SetHeight(C.Height);
    R->Material()->SetBitmap("DefaultSkinBitmap");
    R->Material()->BitmapRect()->SetRect(C.Texture);
    R->MaterialBitmapMargins()->SetRect(C.Margins);
    Fake->Draws.clear();
    S.Render();
    return Fake->Draws.empty() ? TD3DFakeDraw{} : Fake->Draws.back();
  }

  TD3DFake Fake;
  TolBitmap* Target = nullptr;
};

// Screen projection puts a vertex on the pixel grid: truncated, then half a pixel back.
float OnGrid(float X) { return float(Trunc(X)) - 0.5f; }

TEST_P(NineSliceTest, TheSlicesMeetInsideTheWidgetAndInsideTheTextureRectangle) {
  const TNineSliceCase& C = GetParam();
  const TD3DFakeDraw D = Draw(C);
  const std::vector<TD3DFakeVertex> Vs = D.Vertices();
  ASSERT_EQ(Vs.size(), 36u);
  const bool Textured = D.State.StageState(TD3DTextureStageState::ColorOp) == uint32_t(TD3DTextureOp::Modulate);
  EXPECT_EQ(Textured, C.Textured);
  // The texel a vertex shows: its coordinates through the texture matrix, on the skin.
  const TD3DMatrix& M = D.State.Texture0;
  for (int Q = 0; Q < 9; ++Q) {
    const int I = Q % 3, J = Q / 3;
    const int Corner[4][2] = {{I, J}, {I + 1, J}, {I + 1, J + 1}, {I, J + 1}};
    for (int K = 0; K < 4; ++K) {
      SCOPED_TRACE("quad " + std::to_string(Q) + " vertex " + std::to_string(K));
      const TD3DFakeVertex& P = Vs[size_t(4 * Q + K)];
      const int A = Corner[K][0], B = Corner[K][1];
      EXPECT_EQ(P.X, OnGrid(C.X[A]));
      EXPECT_EQ(P.Y, OnGrid(C.Y[B]));
      EXPECT_TRUE(std::isfinite(P.U) && std::isfinite(P.V)) << P.U << " " << P.V;
      if (!C.Textured) continue;
      EXPECT_NEAR((P.U * M.M[0][0] + M.M[2][0]) * Skin, C.U[A], 1e-3f);
      EXPECT_NEAR((P.V * M.M[1][1] + M.M[2][1]) * Skin, C.V[B], 1e-3f);
    }
  }
}

// The button's background (127 x 32 texels, margins 8) and the window's (205 x 159 texels). The
// sizes make every cut a part of the quad exact in binary, so that it lands on its own pixel.
constexpr TolRect Button{14, 400, 141, 432}, Window{5, 3, 210, 162};

INSTANTIATE_TEST_SUITE_P(
    Cases, NineSliceTest,
    ::testing::Values(
        TNineSliceCase{"RoomToSpare", 128, 64, {8, 8, 8, 8}, Button,
                       {-64, -56, 56, 64}, {-32, -24, 24, 32}, {14, 22, 133, 141}, {400, 408, 424, 432}},
        TNineSliceCase{"MarginsFillTheWidget", 16, 16, {8, 8, 8, 8}, Button,
                       {-8, 0, 0, 8}, {-8, 0, 0, 8}, {14, 22, 133, 141}, {400, 408, 424, 432}},
        // 30 + 30 on 20 x 10: the margins shrink to a third across and a sixth down, the corners
        // keep their whole texture.
        TNineSliceCase{"MarginsPastTheSize", 20, 10, {30, 30, 30, 30}, Window,
                       {-10, 0, 0, 10}, {-5, 0, 0, 5}, {5, 35, 180, 210}, {3, 33, 132, 162}},
        // 30 + 10 across and 5 + 15 down, both twice what fits: each halves.
        TNineSliceCase{"UnevenMarginsPastTheSize", 20, 10, {30, 5, 10, 15}, Window,
                       {-10, 5, 5, 10}, {-5, -2.5f, -2.5f, 5}, {5, 35, 200, 210}, {3, 8, 147, 162}},
        // 30 + 30 texels on a 40 x 20 texture rectangle: 20 each across, 10 each down; on the
        // 120 x 50 quad 25 each down.
        TNineSliceCase{"MarginsPastTheTexture", 120, 50, {30, 30, 30, 30}, {14, 400, 54, 420},
                       {-60, -30, 30, 60}, {-25, 0, 0, 25}, {14, 34, 34, 54}, {400, 410, 410, 420}},
        TNineSliceCase{"ANegativeMarginIsNone", 128, 64, {-10, 8, 8, -8}, Button,
                       {-64, -64, 56, 64}, {-32, -24, 32, 32}, {14, 14, 133, 141}, {400, 408, 432, 432}},
        TNineSliceCase{"ANaNMarginIsNone", 128, 64, {NaN, 8, 8, 8}, Button,
                       {-64, -64, 56, 64}, {-32, -24, 24, 32}, {14, 14, 133, 141}, {400, 408, 424, 432}},
        // An endless margin takes the whole side from the other one.
        TNineSliceCase{"AnEndlessMargin", 128, 64, {Inf, 8, 8, 8}, Button,
                       {-64, 64, 64, 64}, {-32, -24, 24, 32}, {14, 141, 141, 141}, {400, 408, 424, 432}},
        TNineSliceCase{"NoTextureWidth", 128, 64, {8, 8, 8, 8}, {100, 400, 100, 432},
                       {-64, -56, 56, 64}, {-32, -24, 24, 32}, {}, {}, false},
        TNineSliceCase{"NoTextureHeight", 128, 64, {8, 8, 8, 8}, {14, 400, 141, 400},
                       {-64, -56, 56, 64}, {-32, -24, 24, 32}, {}, {}, false},
        // Right of left: the picture the canvas mirrors, cut by its width in texels.
        TNineSliceCase{"AMirroredTexture", 128, 64, {8, 8, 8, 8}, {141, 400, 14, 432},
                       {-64, -56, 56, 64}, {-32, -24, 24, 32}, {141, 133, 22, 14}, {400, 408, 424, 432}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Without margins the rectangle is one quad; a texture rectangle without area leaves it untextured
// too, rather than one column of texels stretched over it.
TEST_F(NineSliceTest, AQuadWithoutMarginsOnATextureWithoutAreaIsUntextured) {
  for (const TolRect& T : {TolRect{100, 400, 100, 432}, TolRect{14, 400, 141, 400}, Button}) {
    SCOPED_TRACE(T.Right - T.Left);
    const TD3DFakeDraw D = Draw(TNineSliceCase{"", 100, 50, {}, T, {}, {}, {}, {}});
    EXPECT_EQ(D.Vertices().size(), 4u);
    const bool Textured = T.Right > T.Left && T.Bottom > T.Top;
    EXPECT_EQ(D.State.StageState(TD3DTextureStageState::ColorOp),
              uint32_t(Textured ? TD3DTextureOp::Modulate : TD3DTextureOp::SelectArg2));
  }
}

// The untextured one leaves the canvas to the next rectangle's texture.
TEST_F(NineSliceTest, ARectangleAfterAnUntexturedOneIsTextured) {
  TFakeScene3D S(Target->GetCanvas());
  auto* Holder = S.Add(Create<TolDummy>(nullptr));
  Holder->SetProjection(olProjectionScreen);
  for (const TolRect& T : {TolRect{100, 400, 100, 432}, Button}) {
    auto* R = Create<TolRectangle>(nullptr);
    R->SetParent(Holder);
    R->Material()->SetBitmap("DefaultSkinBitmap");
    R->Material()->BitmapRect()->SetRect(T);
  }
  Fake->Draws.clear();
  S.Render();
  ASSERT_EQ(Fake->Draws.size(), 2u);
  EXPECT_EQ(Fake->Draws[0].State.StageState(TD3DTextureStageState::ColorOp), uint32_t(TD3DTextureOp::SelectArg2));
  EXPECT_EQ(Fake->Draws[1].State.StageState(TD3DTextureStageState::ColorOp), uint32_t(TD3DTextureOp::Modulate));
}

}  // namespace
