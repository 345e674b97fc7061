// Real 3DS files of Debian's assimp-testmodels package, against counts that an independent reader
// gives for the same files.
#include <gtest/gtest.h>

#include <filesystem>

#include "converter/models/file_3ds.h"

namespace {

// Each sample is looked up under this fixed folder; a sample that is not there is passed over
// rather than failed.
const std::filesystem::path SampleDir = "/usr/share/assimp/models/3DS";

// Expected figures for one file: Meshes is the object list's mesh count, Qualifying the meshes
// that are not hidden and have more than two vertices, Vertices and Faces the sums over all
// meshes, Materials the material list's count.
struct TSample {
  const char* File;
  int Meshes, Qualifying;
  size_t Vertices, Faces;
  int Materials;
};

// Vertices and Faces are totals across a file's meshes: cubes_with_alpha's 130 and 60 are summed
// over its five meshes.
const TSample Samples[] = {
    {"CameraRollAnim.3ds", 1, 1, 26, 12, 0},
    {"CameraRollAnimWithChildObject.3ds", 2, 2, 52, 24, 0},
    {"RotatingCube.3DS", 1, 1, 26, 12, 0},
    {"cube_with_diffuse_texture.3DS", 1, 1, 32, 12, 1},
    {"cube_with_specular_texture.3DS", 1, 1, 32, 12, 1},
    {"cubes_with_alpha.3DS", 5, 5, 130, 60, 5},
    {"fels.3ds", 1, 1, 386, 768, 1},
    {"test1.3ds", 9, 9, 288, 108, 3},
    {"testFormatDetection", 1, 1, 762, 1368, 4},
};

TEST(Samples3DS, PackageModelsGiveTheIndependentCounts) {
  int Found = 0;
  for (const TSample& S : Samples) {
    std::filesystem::path P = SampleDir / S.File;
    // A missing file skips only its own row, so a partial install still checks the files it has; a
    // misspelt name here drops its row without failing.
    if (!std::filesystem::is_regular_file(P)) continue;
    ++Found;
    SCOPED_TRACE(S.File);
    TMemoryStream Stream;
    Stream.LoadFromFile(P.string());
    TFile3DS File;
    File.LoadFromStream(Stream);
    TObjectList& Objects = File.ObjectList();
    // Asserted first because the loop below indexes meshes 0 to S.Meshes - 1.
    ASSERT_EQ(Objects.GetMeshCount(), S.Meshes);
    int Qualifying = 0;
    size_t Vertices = 0, Faces = 0;
    for (int I = 0; I < S.Meshes; ++I) {
      const TMesh3DS& M = *Objects.GetMesh(I);
      Vertices += M.VertexCount();
      Faces += M.FaceCount();
      if (!M.Hidden && M.VertexCount() > 2) ++Qualifying;
      // Every face corner must index an existing vertex; the first bad face ends this sample.
      for (const TFace3DS& F : M.Faces) ASSERT_TRUE(F.A < M.VertexCount() && F.B < M.VertexCount() && F.C < M.VertexCount());
      // Every material group must name a material the file defines.
      for (const TObjMat3DS& G : M.MaterialGroups) EXPECT_NE(File.MaterialList().FindMaterial(G.Name), nullptr);
    }
    EXPECT_EQ(Qualifying, S.Qualifying);
    EXPECT_EQ(Vertices, S.Vertices);
    EXPECT_EQ(Faces, S.Faces);
    // Asserted before the loop below asks for materials 0 to S.Materials - 1.
    ASSERT_EQ(File.MaterialList().GetCount(), S.Materials);
    for (int I = 0; I < S.Materials; ++I) EXPECT_NE(File.MaterialList().GetMaterial(I), nullptr);
  }
  // The skip comes after the loop, so it is reported only when not a single sample was found.
  if (Found == 0) GTEST_SKIP() << "assimp-testmodels is not installed";
}

TEST(Samples3DS, TexturedCubeNamesItsTexture) {
  std::filesystem::path P = SampleDir / "cube_with_diffuse_texture.3DS";
  if (!std::filesystem::is_regular_file(P)) GTEST_SKIP() << "assimp-testmodels is not installed";
  TMemoryStream Stream;
  Stream.LoadFromFile(P.string());
  TFile3DS File;
  File.LoadFromStream(Stream);
  const TMesh3DS& M = *File.ObjectList().GetMesh(0);
  ASSERT_EQ(M.MaterialGroupCount(), 1u);
  const TMaterial3DS* Mat = File.MaterialList().FindMaterial(M.MaterialGroups[0].Name);
  ASSERT_NE(Mat, nullptr);
  EXPECT_FALSE(Mat->TextureMap.Map.Name.empty());
  EXPECT_EQ(M.TexCoordCount(), M.VertexCount());
}

}  // namespace
