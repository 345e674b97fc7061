// The icon render end to end: a model under the holder, the window's camera rig and light, one frame
// into a 1024 x 1024 offscreen bitmap through the default 3D canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "converter/window/converter_module.h"
#include "converter/icons/icon_render.h"
#include "converter/models/import_3ds.h"
#include "converter/models/import_md3.h"
#include "host/streams.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/primitives3d.h"
#include "scene3d/shapes3d.h"
#include "tests/converter/models/builder_3ds.h"
#include "tests/converter/models/builder_md3.h"
#include "tests/converter/icons/icon_rig.h"

namespace {

// Each test builds the window's rig afresh (after the suite started the modules).
class RenderEndToEnd : public ::testing::Test, protected TIconRig {
 protected:
  static void SetUpTestSuite() { StartModule(ConverterModule); }
  static void TearDownTestSuite() { StopModules(); }

  void SetUp() override { Target = Create<TolBitmap>(1024, 1024); }
  void TearDown() override {
    Free(Target);
    Free(Root);
  }

  // The frame as the main window renders it; false when no device could begin a scene.
  bool Render() { return RenderModelFrame(Target, Holder, Camera, Light); }

  size_t CoveredPixels() const {
    return size_t(std::count_if(Target->Pixels(), Target->Pixels() + 1024 * 1024, [](uint32_t P) { return P >> 24; }));
  }

  // Corners transparent, the centre opaque, and premultiplied: no channel above its alpha.
  void ExpectIconPixels() {
    const uint32_t* P = Target->Pixels();
    const int N = 1024;
    for (int I : {0, N - 1, N * (N - 1), N * N - 1}) EXPECT_EQ(P[I] >> 24, 0u) << "corner " << I;
    EXPECT_EQ(P[N * N / 2 + N / 2] >> 24, 255u);
    int Bad = 0;
    for (int I = 0; I < N * N; ++I) {
      uint32_t A = P[I] >> 24;
      if (((P[I] >> 16) & 255) > A || ((P[I] >> 8) & 255) > A || (P[I] & 255) > A) ++Bad;
    }
    EXPECT_EQ(Bad, 0);
  }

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
  ASSERT_GT(Holder->GetChildrenCount(), 0);
  if (!Render()) GTEST_SKIP() << "no 3D device here";
  ExpectIconPixels();
}

// A cube of corners at +-1, the same at +-1E-39 (among the denormal singles) and at +-3E38 (near the
// largest): placed and lit in double, all three give the same pixels.
TEST_F(RenderEndToEnd, ExtremeCoordinatesRenderLikeUnitOnes) {
  using namespace b3ds;
  const float Scales[] = {1, 1e-39f, 3e38f};
  const std::vector<TFace3DS> Faces = {{0, 2, 1, 0}, {0, 3, 2, 0}, {4, 5, 6, 0}, {4, 6, 7, 0},
                                       {0, 5, 4, 0}, {0, 1, 5, 0}, {1, 6, 5, 0}, {1, 2, 6, 0},
                                       {2, 7, 6, 0}, {2, 3, 7, 0}, {3, 4, 7, 0}, {3, 0, 4, 0}};
  Bytes FaceBytes = U16(uint16_t(Faces.size()));
  for (const TFace3DS& F : Faces) FaceBytes = Cat({FaceBytes, U16(F.A), U16(F.B), U16(F.C), U16(F.Flags)});
  std::vector<uint32_t> Unit;
  for (float K : Scales) {
    SCOPED_TRACE(K);
    const float L = -K, H = K;
    const Bytes File = Scene({MeshObject(
        "Cube", {Vertices({{L, L, L}, {H, L, L}, {H, H, L}, {L, H, L}, {L, L, H}, {H, L, H}, {H, H, H}, {L, H, H}}),
                 Chunk(Chunk3DS::FaceList, {FaceBytes})})});
    TReadOnlyMemoryStream S(File.data(), static_cast<int64_t>(File.size()));
    Load3DSModel("/nonexistent/cube.3ds", nullptr, S, nullptr, Holder);
    ASSERT_EQ(Holder->GetChildrenCount(), 1);
    // A new mesh takes a colour of its own; the same one for all three.
    static_cast<TolMesh*>(Holder->GetChild(0))->Material()->SetDiffuseColor(0xFFC08040);
    if (!Render()) GTEST_SKIP() << "no 3D device here";
    ExpectIconPixels();
    std::vector<uint32_t> Pixels(Target->Pixels(), Target->Pixels() + 1024 * 1024);
    if (Unit.empty())
      Unit = std::move(Pixels);
    else
      EXPECT_TRUE(Pixels == Unit);
  }
}

// Meshes on either side of what one draw holds (65,535 vertices, 43,690 triangles), as the readers hand
// them over: each side covers about as many pixels as the other. Grids of one unit per vertex; one more
// triangle, or a few hundred more vertices or faces, changes the picture by well under 5 %.
struct TEdgeCase {
  const char* Name;
  bool Md3;  // else a smoothed 3DS object (its vertices shared, so one part holds every face)
  int Cols, Rows, Triangles;
};

TEST_F(RenderEndToEnd, MeshesOnBothSidesOfOneDrawsLimitsAreDrawn) {
  const TEdgeCase Pairs[][2] = {
      {{"MD3 43,690 triangles", true, 150, 150, 43690}, {"MD3 43,691 triangles", true, 150, 150, 43691}},
      {{"MD3 65,025 vertices", true, 255, 255, 40000}, {"MD3 65,536 vertices", true, 256, 256, 40000}},
      {{"3DS 43,690 faces", false, 150, 150, 43690}, {"3DS 43,800 faces", false, 150, 150, 43800}},
  };
  for (const auto& Pair : Pairs) {
    size_t Covered[2] = {0, 0};
    for (int Side = 0; Side < 2; ++Side) {
      const TEdgeCase& C = Pair[Side];
      SCOPED_TRACE(C.Name);
      std::vector<uint8_t> File;
      if (C.Md3) {
        bmd3::Model M;
        M.Surfaces = {bmd3::Grid(C.Cols, C.Rows, C.Triangles)};
        File = bmd3::Build(M);
      } else {
        File = b3ds::Scene({b3ds::SmoothGrid("Grid", C.Cols, C.Rows, C.Triangles)});
      }
      TReadOnlyMemoryStream S(File.data(), static_cast<int64_t>(File.size()));
      if (C.Md3)
        LoadMD3Meshes("grid.md3", nullptr, S, nullptr, Holder);
      else
        Load3DSModel("/nonexistent/grid.3ds", nullptr, S, nullptr, Holder);
      ASSERT_EQ(Holder->GetChildrenCount(), 1) << "one mesh";
      if (!Render()) GTEST_SKIP() << "no 3D device here";
      Covered[Side] = CoveredPixels();
    }
    SCOPED_TRACE(Pair[0].Name);
    EXPECT_GT(Covered[0], 10000u);
    EXPECT_NEAR(double(Covered[1]), double(Covered[0]), 0.05 * double(Covered[0]));
  }
}

// A closed box with every other triangle turned the wrong way is drawn whole, from both sides, and lit
// as the box wound right is: the same pixels. Drawn with culling, as the file has it, it shows holes.
TEST_F(RenderEndToEnd, AMeshWhoseTrianglesDisagreeOnTheirSideIsDrawnWholeAndLitRight) {
  enum TKind { Flat3DS, Smoothed3DS, Md3 };
  for (TKind Kind : {Flat3DS, Smoothed3DS, Md3}) {
    SCOPED_TRACE(Kind);
    std::vector<uint32_t> Pixels[2];
    for (bool Flipped : {false, true}) {
      std::vector<uint8_t> File;
      if (Kind == Md3) {
        bmd3::Model M;
        M.Surfaces = {bmd3::Box(Flipped)};
        File = bmd3::Build(M);
      } else {
        File = b3ds::Box(Flipped, Kind == Smoothed3DS);
      }
      TReadOnlyMemoryStream S(File.data(), static_cast<int64_t>(File.size()));
      if (Kind == Md3)
        LoadMD3Meshes("box.md3", nullptr, S, nullptr, Holder);
      else
        Load3DSModel("/nonexistent/box.3ds", nullptr, S, nullptr, Holder);
      ASSERT_EQ(Holder->GetChildrenCount(), 1);
      auto* Box = static_cast<TolMesh*>(Holder->GetChild(0));
      EXPECT_EQ(Box->TwoSide(), Flipped);
      Box->Material()->SetDiffuseColor(0xFFC08040);
      if (!Render()) GTEST_SKIP() << "no 3D device here";
      Pixels[Flipped].assign(Target->Pixels(), Target->Pixels() + 1024 * 1024);
      if (Flipped) {
        Box->SetTwoSide(false);
        ASSERT_TRUE(Render());
        EXPECT_LT(CoveredPixels(), size_t(std::count_if(Pixels[1].begin(), Pixels[1].end(), [](uint32_t P) { return P >> 24; })))
            << "culled, it has holes";
      }
    }
    EXPECT_GT(std::count_if(Pixels[0].begin(), Pixels[0].end(), [](uint32_t P) { return P >> 24; }), 10000);
    EXPECT_TRUE(Pixels[1] == Pixels[0]);
  }
}

}  // namespace
