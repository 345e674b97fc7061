/*
 * Tests the MD3 mesh loader. Each test builds an MD3 file in memory with the builder helpers,
 * loads it into a dummy holder and a bitmap list, and checks the meshes added as the holder's
 * children: their names, their scaled sizes and their vertex data. TModel gives each test its own
 * holder and bitmap list. Load runs the whole load, while Prepared stops after Prepare so a test
 * can ask HasMeshToDraw and FitsTheView. The error tests check that a failed load keeps the
 * children and bitmaps already in place.
 */
#include "converter/models/import_md3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "converter/models/model_import.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/shapes3d.h"
#include "tests/converter/models/builder_md3.h"
#include "host/scoped.h"

using namespace bmd3;

namespace {

// Both objects are created with a null owner and freed by TOwned, so every TModel starts from an
// empty holder.
struct TModel {
  TOwned<TolDummy> Holder{Create<TolDummy>(nullptr)};
  TOwned<TolBitmapList> Bitmaps{Create<TolBitmapList>(nullptr)};

  // Copies the bytes into a memory stream and rewinds it to position 0 before handing it to the
  // loader, so reading starts at the first byte.
  void Load(const Bytes& B) {
    TMemoryStream S;
    S.WriteBuffer(B.data(), int64_t(B.size()));
    S.SetPosition(0);
    LoadMD3Meshes("model.md3", Bitmaps.get(), S, nullptr, Holder.get());
  }
  // B read and built beside the holder's model, as the window does before it decides to load it.
  std::unique_ptr<TModelImporter> Prepared(const Bytes& B) {
    TMemoryStream S;
    S.WriteBuffer(B.data(), int64_t(B.size()));
    S.SetPosition(0);
    std::unique_ptr<TModelImporter> Importer = NewMD3Importer("model.md3", Bitmaps.get(), Holder.get());
    Importer->Prepare(S);
    return Importer;
  }
  // Mesh yields null when the child is not a TolMesh, and the tests dereference it at once.
  int Count() const { return Holder->GetChildrenCount(); }
  TolMesh* Mesh(int I) const { return dynamic_cast<TolMesh*>(Holder->GetChild(I)); }
};

// Uses a tolerance of 1e-4 because the normals are decoded from packed angles rather than stored
// exactly.
void ExpectNear(const TolTexVertexNormal& V, float NX, float NY, float NZ) {
  EXPECT_NEAR(V.NX, NX, 1e-4);
  EXPECT_NEAR(V.NY, NY, 1e-4);
  EXPECT_NEAR(V.NZ, NZ, 1e-4);
}

TEST(LoadMD3Meshes, OneSurfaceFillsTheUnitBoxWithTheFileData) {
  Model M;
  M.Surfaces = {Triangle("barrel")};
  TModel T;
  // A bitmap is added before loading, and the count of 0 afterwards shows that a successful load
  // empties the list.
  T.Bitmaps->Bitmaps()->Add();
  T.Load(Build(M));
  EXPECT_EQ(T.Bitmaps->Bitmaps()->Count(), 0);
  ASSERT_EQ(T.Count(), 1);
  const TolMesh& Mesh = *T.Mesh(0);
  EXPECT_EQ(Mesh.DisplayName, "barrel");
  // Positions (1, 0, -1), (2, 0.5, 0), (-1, 1, 10): extents 3, 1, 11.
  EXPECT_FLOAT_EQ(Mesh.Depth(), 1);
  // The largest extent, 11 on Z, becomes depth 1, so width is 3/11 and height is 1/11.
  EXPECT_FLOAT_EQ(Mesh.Width(), 3.f / 11);
  EXPECT_FLOAT_EQ(Mesh.Height(), 1.f / 11);
  // With a single surface, the mesh's centre is the model's centre, so it sits at the origin.
  EXPECT_NEAR(Mesh.Position()->X(), 0, 1e-6);
  EXPECT_NEAR(Mesh.Position()->Y(), 0, 1e-6);
  EXPECT_NEAR(Mesh.Position()->Z(), 0, 1e-6);
  EXPECT_FLOAT_EQ(T.Holder->Depth(), 1);
  EXPECT_FLOAT_EQ(T.Holder->Width(), 3.f / 11);
  // The mesh scales with its holder, is locked and ignores hit tests.
  EXPECT_EQ(Mesh.Align(), olScale);
  EXPECT_TRUE(Mesh.Locked());
  EXPECT_FALSE(Mesh.HitTest());
  EXPECT_TRUE(T.Holder->Visible());

  const TolMeshData& D = *Mesh.Data();
  EXPECT_EQ(D.Indices, (std::vector<uint16_t>{0, 1, 2}));  // the file's winding
  ASSERT_EQ(D.Vertices.size(), 3u);
  // Vertices are mapped into the mesh's unit box on each axis. X gives (1 - 0.5) / 3 = 1/6, Y
  // gives (0 - 0.5) / 1 = -0.5, and Z on vertex 2 gives (10 - 4.5) / 11 = 0.5.
  EXPECT_FLOAT_EQ(D.Vertices[0].X, 1.f / 6);
  EXPECT_FLOAT_EQ(D.Vertices[0].Y, -0.5f);
  EXPECT_FLOAT_EQ(D.Vertices[2].Z, 0.5f);
  // Texture coordinates pass unchanged; normals come from the packed angles.
  EXPECT_FLOAT_EQ(D.Vertices[0].U, 0.25f);
  EXPECT_FLOAT_EQ(D.Vertices[0].V, 0.75f);
  ExpectNear(D.Vertices[0], 0, 0, 1);
  ExpectNear(D.Vertices[1], 0.99998f, 0, -0.00616f);
  ExpectNear(D.Vertices[2], 0.00008f, -0.01232f, -0.99992f);
}

// A texture coordinate that is NaN or infinite would reach the renderer as it is: it becomes 0.
TEST(LoadMD3Meshes, TextureCoordinatesThatAreNotFiniteAreZero) {
  Surface S = Triangle();
  S.TexCoords = {{NAN, 0.5f}, {INFINITY, -INFINITY}, {0.25f, 0.75f}};
  Model M;
  M.Surfaces = {S};
  TModel T;
  T.Load(Build(M));
  ASSERT_EQ(T.Count(), 1);
  const std::vector<TolTexVertexNormal>& V = T.Mesh(0)->Data()->Vertices;
  // NaN and both infinities become 0; the finite coordinates stay as they are.
  const float Expected[3][2] = {{0, 0.5f}, {0, 0}, {0.25f, 0.75f}};
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(V[size_t(I)].U, Expected[I][0]) << I;
    EXPECT_EQ(V[size_t(I)].V, Expected[I][1]) << I;
  }
}

TEST(LoadMD3Meshes, SurfacesArePlacedInTheModelFromFrameZeroAndFlatAxesGetAnExtent) {
  Surface Box = Triangle("box");
  // Two frames hold six vertices, three for each frame, and only the first three are read.
  Box.FrameCount = 2;
  Box.Vertices = {{0, 0, 0}, {256, 64, 128}, {0, 64, 128},
                  // frame 1, far away: not converted
                  {30000, 30000, 30000}, {-30000, 0, 0}, {0, 0, -30000}};
  Surface FlatZ = Triangle("flatz");
  FlatZ.Vertices = {{64, 0, 64}, {128, 64, 64}, {64, 64, 64}};
  Surface FlatX = Triangle("flatx");
  FlatX.Vertices = {{192, 0, 0}, {192, 64, 0}, {192, 64, 64}};
  Model M;
  M.Surfaces = {Box, FlatZ, FlatX};
  TModel T;
  T.Load(Build(M));
  ASSERT_EQ(T.Count(), 3);
  // The model spans 4 x 1 x 2.
  EXPECT_FLOAT_EQ(T.Mesh(0)->Width(), 1);
  EXPECT_FLOAT_EQ(T.Mesh(0)->Height(), 0.25f);
  EXPECT_FLOAT_EQ(T.Mesh(0)->Depth(), 0.5f);
  EXPECT_FLOAT_EQ(T.Holder->Width(), 1);
  EXPECT_FLOAT_EQ(T.Holder->Depth(), 0.5f);

  const TolMesh& Z = *T.Mesh(1);
  EXPECT_EQ(Z.DisplayName, "flatz");
  // Flatz has Z at 1 unit for every vertex, so it gets an extent of 0.01, scaled by 1/4. Its X
  // centre is 1.5 against the model's 2, and its Z centre is 1.005 against 1.
  EXPECT_FLOAT_EQ(Z.Depth(), 0.01f / 4);
  EXPECT_NEAR(Z.Position()->X(), (1.5f - 2) / 4, 1e-6);
  EXPECT_NEAR(Z.Position()->Z(), (1.005f - 1) / 4, 1e-6);
  // Every vertex on the flat axis lands on the low face of the unit box.
  for (const TolTexVertexNormal& V : Z.Data()->Vertices) EXPECT_EQ(V.Z, -0.5f);

  const TolMesh& X = *T.Mesh(2);
  EXPECT_FLOAT_EQ(X.Width(), 0.01f / 4);
  for (const TolTexVertexNormal& V : X.Data()->Vertices) EXPECT_EQ(V.X, -0.5f);
}

TEST(LoadMD3Meshes, AModelWithoutSurfacesLeavesTheHolderEmptyAtSizeOne) {
  TModel T;
  // The width is set to 0.5 beforehand so the test shows that an empty model resets the holder to
  // size 1.
  T.Holder->SetWidth(0.5f);
  T.Load(Build(Model{}));
  EXPECT_EQ(T.Count(), 0);
  EXPECT_EQ(T.Holder->Width(), 1);
  EXPECT_EQ(T.Holder->Height(), 1);
  EXPECT_EQ(T.Holder->Depth(), 1);
}

// The model's own frame count says nothing of its surfaces, which carry frames of their own.
TEST(LoadMD3Meshes, AModelWithoutFramesOfItsOwnConvertsItsSurfaces) {
  Model M;
  M.FrameCount = 0;
  M.Surfaces = {Triangle("barrel")};
  TModel T;
  T.Load(Build(M));
  ASSERT_EQ(T.Count(), 1);
  EXPECT_EQ(T.Mesh(0)->DisplayName, "barrel");
  EXPECT_FLOAT_EQ(T.Holder->Depth(), 1);
}

// Its coordinates are 16-bit 64ths of a unit: the widest and thinnest triangle an MD3 holds, 65,535 to 1,
// is far from too thin for the view (2^126 to 1).
TEST(LoadMD3Meshes, TheWidestAndThinnestTriangleFitsTheView) {
  Model M;
  M.Surfaces = {Triangle("sliver")};
  // The X extent is 65,535 64ths against a Y extent of 1.
  M.Surfaces[0].Vertices = {{-32768, 0, 0}, {32767, 0, 0}, {0, 1, 0}};
  TModel T;
  const std::unique_ptr<TModelImporter> Importer = T.Prepared(Build(M));
  EXPECT_TRUE(Importer->HasMeshToDraw());
  EXPECT_TRUE(Importer->FitsTheView());
}

// A frame whose every coordinate holds the same value (a frame never written, filled with 0xCDCD), or
// whose surfaces lie on a line, has no face with area and so nothing to draw; a face beside them draws.
TEST(LoadMD3Meshes, AFrameCollapsedToAPointOrALineHasNothingToDraw) {
  const int16_t Unwritten = int16_t(0xCDCD);
  Surface Point = Box(false, "point");
  for (Vertex& V : Point.Vertices) V = {Unwritten, Unwritten, Unwritten};
  Surface Line = Triangle("line");
  Line.Vertices = {{0, 0, 0}, {64, 64, 64}, {128, 128, 128}};
  struct TCase {
    const char* Name;
    std::vector<Surface> Surfaces;
    bool ToDraw;
  };
  const TCase Cases[] = {
      {"a point", {Point}, false},
      {"a line", {Line}, false},
      {"a point and a line", {Point, Line}, false},
      {"a point, a line and a triangle", {Point, Line, Triangle()}, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Model M;
    M.Surfaces = C.Surfaces;
    TModel T;
    // Each case builds a fresh TModel, so one case's surfaces never reach the next.
    EXPECT_EQ(T.Prepared(Build(M))->HasMeshToDraw(), C.ToDraw);
  }
}

TEST(LoadMD3Meshes, BadFilesRaiseAClearErrorAndChangeNothing) {
  Model Good;
  Good.Surfaces = {Triangle()};
  const Bytes Valid = Build(Good);
  // The second Build records where each surface starts, so the cases can patch fields relative to
  // surface 0.
  std::vector<size_t> Starts;
  Build(Good, &Starts);
  struct TCase {
    const char* Name;
    size_t Offset;
    int32_t Value;
  };
  const TCase Cases[] = {
      {"face index past the vertices", Starts[0] + 108, 99},
      {"negative surface count", at::MeshCount, -1},
      {"wrong identifier", at::Ident, 0x32504449},  // "IDP2"
      {"surface without frames", Starts[0] + at::SurfFrameCount, 0},
      {"huge frame count", at::FrameCount, 0x7FFFFFFF},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Bytes B = Valid;
    Patch32(B, C.Offset, C.Value);
    TModel T;
    // The valid file is loaded first so there is a mesh to keep. The bitmap is added after that
    // load because a successful load empties the list.
    T.Load(Valid);
    T.Bitmaps->Bitmaps()->Add();
    ASSERT_EQ(T.Count(), 1);
    TolObject* Kept = T.Holder->GetChild(0);
    try {
      T.Load(B);
      // This is reached only if Load returns without throwing EMD3Error.
      ADD_FAILURE() << "no error";
    } catch (const EMD3Error& E) {
      EXPECT_NE(E.Message(), "");
    }
    ASSERT_EQ(T.Count(), 1);
    // The same pointer shows the failed load neither removed nor replaced the earlier mesh.
    EXPECT_EQ(T.Holder->GetChild(0), Kept);
    EXPECT_EQ(T.Bitmaps->Bitmaps()->Count(), 1);
    EXPECT_TRUE(T.Holder->Visible());
  }
  TModel T;
  // A file cut to 200 bytes also throws, and on an empty holder no child is added.
  EXPECT_THROW(T.Load(Bytes(Valid.begin(), Valid.begin() + 200)), EMD3Error);
  EXPECT_EQ(T.Count(), 0);
}

}  // namespace
