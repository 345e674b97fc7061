#include "converter/models/import_3ds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "converter/models/model_import.h"
#include "engine2d/canvas.h"
#include "engine2d/filter_gdiplus.h"
#include "host/modules.h"
#include "host/scoped.h"
#include "platform/gdiplus/gdiplus.h"
#include "render3d/filter3d.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/object3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/primitives3d.h"
#include "scene3d/shapes3d.h"
#include "tests/converter/models/builder_3ds.h"
#include "tests/platform/image_fixtures.h"
#include "tests/scope_guards.h"

using namespace b3ds;
using namespace Chunk3DS;
namespace fs = std::filesystem;

namespace {

// Reads "WxH" from the file, so a test can tell which file was loaded; anything else fails.
class TSizeFilter3D : public TolFilter {
  DECLARE_CLASS(TSizeFilter3D, TolFilter)
 public:
  static inline std::vector<std::string> Asked;

  bool LoadFromFile(const std::string& FileName, TolBitmap* Bitmap, float) override {
    Asked.push_back(FileName);
    std::ifstream In(FileName);
    int W = 0, H = 0;
    char X = 0;
    if (!(In >> W >> X >> H) || X != 'x' || W <= 0 || H <= 0) return false;
    Bitmap->SetSize(W, H);
    return true;
  }
  bool LoadThumbnailFromFile(const std::string&, bool, TolBitmap*, float, float) override { return false; }
  void SaveToFile(const std::string&, TolBitmap*, const std::string&) override {}
  bool LoadFromStream(TStream&, TolBitmap*) override { return false; }
  void SaveToStream(TStream&, TolBitmap*, const std::string&, const std::string&) override {}
};

struct TModel {
  TOwned<TolDummy> Holder{Create<TolDummy>(nullptr)};
  TOwned<TolBitmapList> Bitmaps{Create<TolBitmapList>(nullptr)};

  void Load(const Bytes& B, const std::string& FileName = "/nonexistent/model.3ds") {
    TMemoryStream S;
    S.WriteBuffer(B.data(), int64_t(B.size()));
    S.SetPosition(0);
    Load3DSModel(FileName, Bitmaps.get(), S, nullptr, Holder.get());
  }
  // B read and built beside the holder's model, as the window does before it decides to load it.
  std::unique_ptr<TModelImporter> Prepared(const Bytes& B, const std::string& FileName = "/nonexistent/model.3ds") {
    TMemoryStream S;
    S.WriteBuffer(B.data(), int64_t(B.size()));
    S.SetPosition(0);
    std::unique_ptr<TModelImporter> Importer = New3DSImporter(FileName, Bitmaps.get(), nullptr, Holder.get());
    Importer->Prepare(S);
    return Importer;
  }
  int Count() const { return Holder->GetChildrenCount(); }
  TolMesh* Mesh(int I) const { return dynamic_cast<TolMesh*>(Holder->GetChild(I)); }
};

Bytes Smoothing(std::initializer_list<uint32_t> Masks) {
  Bytes R;
  for (uint32_t M : Masks) R = Cat({R, U32(M)});
  return Chunk(SmoothingGroups, {R});
}
Bytes MaterialGroup(std::string_view Name, std::initializer_list<uint16_t> Faces) {
  Bytes R = Cat({Str(Name), U16(uint16_t(Faces.size()))});
  for (uint16_t F : Faces) R = Cat({R, U16(F)});
  return Chunk(FaceMaterial, {R});
}
Bytes Faces(const std::vector<TFace3DS>& List, std::initializer_list<Bytes> Children = {}) {
  Bytes R = U16(uint16_t(List.size()));
  for (const TFace3DS& F : List)
    for (uint16_t V : {F.A, F.B, F.C, F.Flags}) R.insert(R.end(), {uint8_t(V), uint8_t(V >> 8)});
  return Chunk(FaceList, {R, Cat(Children)});
}
Bytes DiffuseMaterial(std::string_view Name, float R, float G, float B, std::string_view Map = "") {
  Bytes Diffuse = Chunk(MatDiffuse, {Chunk(ColorFloat, {F32(R), F32(G), F32(B)})});
  if (Map.empty()) return Material(Name, {Diffuse});
  return Material(Name, {Diffuse, Chunk(TextureMap, {Chunk(MapFileName, {Str(Map)})})});
}

// Wound counter-clockwise seen from outside.
const std::vector<TFace3DS> CubeFaces = {{0, 2, 1, 0}, {0, 3, 2, 0}, {4, 5, 6, 0}, {4, 6, 7, 0},
                                         {0, 5, 4, 0}, {0, 1, 5, 0}, {1, 6, 5, 0}, {1, 2, 6, 0},
                                         {2, 7, 6, 0}, {2, 3, 7, 0}, {3, 4, 7, 0}, {3, 0, 4, 0}};
Bytes CubeVertices() {
  return Vertices({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 2}, {2, 0, 2}, {2, 2, 2}, {0, 2, 2}});
}

// The box that the model takes in the holder, from the meshes' places and sizes.
struct TModelBox {
  float Min[3] = {1e30f, 1e30f, 1e30f}, Max[3] = {-1e30f, -1e30f, -1e30f};
  float Largest() const { return std::max({Max[0] - Min[0], Max[1] - Min[1], Max[2] - Min[2]}); }
};
TModelBox BoxOf(const TModel& M) {
  TModelBox B;
  for (int I = 0; I < M.Count(); ++I) {
    const TolMesh* Mesh = M.Mesh(I);
    const float C[3] = {Mesh->Position()->X(), Mesh->Position()->Y(), Mesh->Position()->Z()};
    const float S[3] = {Mesh->Width(), Mesh->Height(), Mesh->Depth()};
    for (int A = 0; A < 3; ++A) {
      B.Min[A] = std::min(B.Min[A], C[A] - S[A] / 2);
      B.Max[A] = std::max(B.Max[A], C[A] + S[A] / 2);
    }
  }
  return B;
}

void ExpectInsideUnitBox(const TolMesh& Mesh) {
  for (const TolTexVertexNormal& V : Mesh.Data()->Vertices) {
    ASSERT_TRUE(std::fabs(V.X) <= 0.5f && std::fabs(V.Y) <= 0.5f && std::fabs(V.Z) <= 0.5f)
        << V.X << " " << V.Y << " " << V.Z;
  }
}

TEST(Load3DSModel, CubeWithoutSharedSmoothingIsFlatWithOneVertexPerCorner) {
  for (bool WithList : {false, true}) {
    SCOPED_TRACE(WithList ? "all-zero masks" : "no smoothing list");
    TModel M;
    M.Load(Scene({MeshObject(
        "Cube", {CubeVertices(), WithList ? Faces(CubeFaces, {Smoothing({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})})
                                          : Faces(CubeFaces)})}));
    ASSERT_EQ(M.Count(), 1);
    const TolMesh& Cube = *M.Mesh(0);
    EXPECT_EQ(Cube.DisplayName, "Cube");
    ASSERT_EQ(Cube.Data()->Vertices.size(), 36u);
    ASSERT_EQ(Cube.Data()->Indices.size(), 36u);
    EXPECT_EQ(std::set<uint16_t>(Cube.Data()->Indices.begin(), Cube.Data()->Indices.end()).size(), 36u);
    // Each corner's normal is its own face's, pointing out of the cube.
    for (const TolTexVertexNormal& V : Cube.Data()->Vertices) {
      const float Out = V.X * V.NX + V.Y * V.NY + V.Z * V.NZ;
      EXPECT_GT(Out, 0);
      EXPECT_FLOAT_EQ(std::fabs(V.NX) + std::fabs(V.NY) + std::fabs(V.NZ), 4);  // twice the area, on one axis
    }
    EXPECT_FLOAT_EQ(Cube.Width(), 1);
    EXPECT_FLOAT_EQ(Cube.Height(), 1);
    EXPECT_FLOAT_EQ(Cube.Depth(), 1);
    EXPECT_EQ(Cube.Position()->GetPoint(), MakePoint3D(0, 0, 0));
    EXPECT_EQ(Cube.Align(), olScale);
    EXPECT_TRUE(Cube.Locked());
    EXPECT_FALSE(Cube.HitTest());
    EXPECT_TRUE(M.Holder->Visible());
  }
}

TEST(Load3DSModel, OutputStreamReceivesTheFilledHolderAsText) {
  TModel M;
  TMemoryStream Source, Output;
  const Bytes B = Scene({MeshObject("Cube", {CubeVertices(), Faces(CubeFaces)})});
  Source.WriteBuffer(B.data(), int64_t(B.size()));
  Source.SetPosition(0);
  Load3DSModel("cube.3ds", nullptr, Source, &Output, M.Holder.get());
  const std::string Text(reinterpret_cast<const char*>(Output.Memory()), size_t(Output.Size()));
  EXPECT_NE(Text.find("TolDummy"), std::string::npos) << Text.substr(0, 200);
  EXPECT_NE(Text.find("TolMesh"), std::string::npos) << Text.substr(0, 200);
}

// Two triangles of the plane z = 0 that share the edge 1-2; their normals are (0, 0, 2) and (0, 0, 4).
TEST(Load3DSModel, FacesShareVerticesOnlyWhenTheLowestSmoothingBitsAgree) {
  struct TCase {
    uint32_t First, Second;
    size_t Vertices;
  };
  const TCase Cases[] = {{1, 3, 4}, {2, 6, 4}, {2, 4, 6}, {0, 0, 6}, {0, 1, 6}, {0x80000000u, 0x80000000u, 4}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.First) + " and " + std::to_string(C.Second));
    TModel M;
    M.Load(Scene({MeshObject("Quad", {Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 2, 0}}),
                                      Faces({{0, 1, 2, 0}, {2, 1, 3, 0}}, {Smoothing({C.First, C.Second})})})}));
    ASSERT_EQ(M.Count(), 1);
    const TolMeshData& D = *M.Mesh(0)->Data();
    ASSERT_EQ(D.Vertices.size(), C.Vertices);
    if (C.Vertices == 4) {
      // The shared corners sum both face normals, without normalising.
      EXPECT_FLOAT_EQ(D.Vertices[1].NZ, 1 + 3);
      EXPECT_FLOAT_EQ(D.Vertices[2].NZ, 1 + 3);
      EXPECT_FLOAT_EQ(D.Vertices[0].NZ, 1);
      EXPECT_FLOAT_EQ(D.Vertices[3].NZ, 3);
    }
    for (const TolTexVertexNormal& V : D.Vertices) EXPECT_FLOAT_EQ(V.Z, -0.5f);  // flat: extent 0.01
  }
}

TEST(Load3DSModel, TrianglesAreWrittenACBWithFlippedVAndZeroWhereThereAreNoCoordinates) {
  const Bytes Mapped = Chunk(TexCoords, {U16(3), F32(0.25f), F32(0.75f), F32(1), F32(0), F32(0), F32(1)});
  TModel M;
  M.Load(Scene({MeshObject("Mapped", {Vertices({{0, 0, 0}, {1, 0, 1}, {0, 1, 1}}), Mapped,
                                      Faces({{0, 1, 2, 0}})}),
                MeshObject("Bare", {Vertices({{0, 0, 0}, {1, 0, 1}, {0, 1, 1}}), Faces({{0, 1, 2, 0}})})}));
  ASSERT_EQ(M.Count(), 2);
  const TolMeshData& D = *M.Mesh(0)->Data();
  EXPECT_EQ(D.Indices, (std::vector<uint16_t>{0, 2, 1}));
  EXPECT_FLOAT_EQ(D.Vertices[0].U, 0.25f);
  EXPECT_FLOAT_EQ(D.Vertices[0].V, 0.25f);
  EXPECT_FLOAT_EQ(D.Vertices[1].V, 1);
  for (const TolTexVertexNormal& V : M.Mesh(1)->Data()->Vertices) {
    EXPECT_EQ(V.U, 0);
    EXPECT_EQ(V.V, 0);
  }
}

// A texture coordinate that is NaN or infinite (V also after its flip) would reach the renderer as it
// is: it becomes 0.
TEST(Load3DSModel, TextureCoordinatesThatAreNotFiniteAreZero) {
  const Bytes Broken =
      Chunk(TexCoords, {U16(3), F32(NAN), F32(0.75f), F32(INFINITY), F32(-INFINITY), F32(0.5f), F32(NAN)});
  TModel M;
  M.Load(Scene({MeshObject("Broken", {Vertices({{0, 0, 0}, {1, 0, 1}, {0, 1, 1}}), Broken, Faces({{0, 1, 2, 0}})})}));
  ASSERT_EQ(M.Count(), 1);
  const std::vector<TolTexVertexNormal>& V = M.Mesh(0)->Data()->Vertices;
  const float Expected[3][2] = {{0, 0.25f}, {0, 0}, {0.5f, 0}};
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(V[size_t(I)].U, Expected[I][0]) << I;
    EXPECT_EQ(V[size_t(I)].V, Expected[I][1]) << I;
  }
}

// A vertex that is no number harms nothing while no face uses it: it takes no part in the mesh, its
// extents or what is drawn, and the faces and texture coordinates keep their own vertices (each vertex's
// U is its index in the file). A finite vertex that no face uses still counts. Each mesh is the model,
// so its vertex (X, Y) in the file lands at (X / Extent X - 0.5, Y / Extent Y - 0.5).
TEST(Load3DSModel, AVertexThatIsNoNumberTakesNoPartUnlessAFaceUsesIt) {
  constexpr float Nan = NAN, Inf = INFINITY;
  struct TCase {
    const char* Name;
    std::vector<TPoint3DS> Points;
    std::vector<TFace3DS> Faces;
    bool Refused;
    std::vector<float> U;  // of the mesh's vertices, in order; no mesh when empty
    float Extent[2];
  };
  const TCase Cases[] = {
      {"unused, between used ones", {{0, 0, 0}, {Nan, 0, 0}, {4, 0, 0}, {0, 2, 0}}, {{0, 2, 3, 0}}, false,
       {0, 2, 3}, {4, 2}},
      {"unused infinities, last", {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}, {-Inf, Nan, Inf}}, {{0, 1, 2, 0}}, false,
       {0, 1, 2}, {4, 2}},
      {"unused and finite: it counts", {{0, 0, 0}, {Nan, 1, 1}, {4, 0, 0}, {0, 2, 0}, {0, 8, 0}}, {{0, 2, 3, 0}},
       false, {0, 2, 3, 4}, {4, 8}},
      {"no face and no number: no mesh", {{Nan, 0, 0}, {0, Nan, 0}, {4, 2, Inf}}, {}, false, {}, {}},
      {"used by a face", {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}, {Nan, 2, 0}}, {{0, 1, 2, 0}, {1, 3, 2, 0}}, true, {}, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Bytes Coordinates = U16(uint16_t(C.Points.size()));
    for (size_t I = 0; I < C.Points.size(); ++I) Coordinates = Cat({Coordinates, F32(float(I)), F32(0)});
    const Bytes File =
        Scene({MeshObject("Part", {Vertices(C.Points), Chunk(TexCoords, {Coordinates}), Faces(C.Faces)})});
    TModel M;
    if (C.Refused) {
      try {
        M.Load(File);
        ADD_FAILURE() << "no error";
      } catch (const E3DSError& E) {
        EXPECT_EQ(E.Message(), "Mesh \"Part\" has a vertex that is not a finite number");
      }
      continue;
    }
    ASSERT_NO_THROW(M.Load(File));
    ASSERT_EQ(M.Count(), C.U.empty() ? 0 : 1);
    if (C.U.empty()) continue;
    const TolMesh& Mesh = *M.Mesh(0);
    const float Largest = std::max(C.Extent[0], C.Extent[1]);
    EXPECT_FLOAT_EQ(Mesh.Width(), C.Extent[0] / Largest);
    EXPECT_FLOAT_EQ(Mesh.Height(), C.Extent[1] / Largest);
    const std::vector<TolTexVertexNormal>& V = Mesh.Data()->Vertices;
    ASSERT_EQ(V.size(), C.U.size());
    for (size_t I = 0; I < V.size(); ++I) {
      ASSERT_EQ(V[I].U, C.U[I]) << I;
      const TPoint3DS& P = C.Points[size_t(C.U[I])];
      EXPECT_FLOAT_EQ(V[I].X, P.X / C.Extent[0] - 0.5f) << I;
      EXPECT_FLOAT_EQ(V[I].Y, P.Y / C.Extent[1] - 0.5f) << I;
    }
    EXPECT_EQ(Mesh.Data()->Indices, (std::vector<uint16_t>{0, 2, 1}));
  }
}

// A mesh takes the material of its first group that colours one of its faces; a group that colours none
// (no faces, or only indices past the mesh's two) gives nothing.
TEST(Load3DSModel, AMeshTakesTheMaterialOfItsFirstGroupThatColoursAFace) {
  constexpr TolColor Red = 0xFFFF0000u, Blue = 0xFF0000FFu;
  struct TCase {
    const char* Name;
    Bytes Groups;
    TolColor Diffuse;  // 0: neither material's
  };
  const TCase Cases[] = {
      {"the first colours a face", Cat({MaterialGroup("Red", {1}), MaterialGroup("Blue", {0})}), Red},
      {"an empty unnamed one first", Cat({MaterialGroup("", {}), MaterialGroup("Blue", {0, 1})}), Blue},
      {"an empty named one first", Cat({MaterialGroup("Red", {}), MaterialGroup("Blue", {1})}), Blue},
      {"one past the faces first", Cat({MaterialGroup("Red", {2, 7}), MaterialGroup("Blue", {0})}), Blue},
      {"none colours a face", Cat({MaterialGroup("Red", {}), MaterialGroup("Blue", {2})}), 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TModel M;
    M.Load(Scene({DiffuseMaterial("Red", 1, 0, 0), DiffuseMaterial("Blue", 0, 0, 1),
                  MeshObject("Quad", {Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}),
                                      Faces({{0, 1, 2, 0}, {2, 1, 3, 0}}, {C.Groups})})}));
    ASSERT_EQ(M.Count(), 1);
    const TolColor Diffuse = M.Mesh(0)->Material()->DiffuseColor();
    if (C.Diffuse) {
      EXPECT_EQ(Diffuse, C.Diffuse);
    } else {
      EXPECT_NE(Diffuse, Red);
      EXPECT_NE(Diffuse, Blue);
    }
  }
}

TEST(Load3DSModel, MeshesArePlacedAndSizedInsideAModelWhoseLargestExtentIsOne) {
  // A box 4 wide, a mesh flat in X and one flat in Z; a hidden mesh and a two-vertex mesh far away
  // take no part.
  const Bytes Hidden = Object("Hidden", {Chunk(ObjHidden), Chunk(Mesh, {CubeVertices(), Faces(CubeFaces)})});
  TModel M;
  M.Holder->SetWidth(2);  // made 1 before the meshes come, so it does not shrink them
  M.Load(Scene({MeshObject("Box", {Vertices({{0, 0, 0}, {4, 1, 2}, {0, 1, 2}}), Faces({{0, 1, 2, 0}})}),
                MeshObject("FlatX", {Vertices({{3, 0, 0}, {3, 1, 0}, {3, 1, 1}}), Faces({{0, 1, 2, 0}})}),
                MeshObject("FlatZ", {Vertices({{1, 0, 1}, {2, 1, 1}, {1, 1, 1}}), Faces({{0, 1, 2, 0}})}),
                Hidden, MeshObject("Line", {Vertices({{100, 100, 100}, {-100, 0, 0}})})}));
  ASSERT_EQ(M.Count(), 3);
  const TolMesh& Box = *M.Mesh(0);
  EXPECT_FLOAT_EQ(Box.Width(), 1);
  EXPECT_FLOAT_EQ(Box.Height(), 0.25f);
  EXPECT_FLOAT_EQ(Box.Depth(), 0.5f);
  EXPECT_NEAR(Box.Position()->X(), 0, 1e-6);

  const TolMesh& FlatX = *M.Mesh(1);
  EXPECT_FLOAT_EQ(FlatX.Width(), 0.01f / 4);
  EXPECT_NEAR(FlatX.Position()->X(), (3.005f - 2) / 4, 1e-6);
  for (const TolTexVertexNormal& V : FlatX.Data()->Vertices) EXPECT_FLOAT_EQ(V.X, -0.5f);

  const TolMesh& FlatZ = *M.Mesh(2);
  EXPECT_EQ(FlatZ.DisplayName, "FlatZ");
  EXPECT_FLOAT_EQ(FlatZ.Depth(), 0.01f / 4);
  EXPECT_NEAR(FlatZ.Position()->Y(), 0, 1e-6);
  EXPECT_NEAR(FlatZ.Position()->Z(), (1.005f - 1) / 4, 1e-6);
  for (const TolTexVertexNormal& V : FlatZ.Data()->Vertices) EXPECT_FLOAT_EQ(V.Z, -0.5f);

  EXPECT_FLOAT_EQ(BoxOf(M).Largest(), 1);
  EXPECT_EQ(M.Holder->Width(), 1);
  EXPECT_EQ(M.Holder->Height(), 0.5f);
  for (int I = 0; I < M.Count(); ++I) ExpectInsideUnitBox(*M.Mesh(I));
}

TEST(Load3DSModel, ModelFarFromTheOriginStillFillsTheUnitBox) {
  TModel M;
  M.Load(Scene({MeshObject("Far", {Vertices({{70000, 70000, 70000}, {70010, 70005, 70000}, {70000, 70005, 70002}}),
                                   Faces({{0, 1, 2, 0}})})}));
  ASSERT_EQ(M.Count(), 1);
  EXPECT_FLOAT_EQ(M.Mesh(0)->Width(), 1);
  EXPECT_FLOAT_EQ(M.Mesh(0)->Height(), 0.5f);
  EXPECT_NEAR(M.Mesh(0)->Position()->X(), 0, 1e-6);
}

TEST(Load3DSModel, VertexSplittingBeyondSixteenBitIndicesMakesMoreMeshesAndKeepsEveryTriangle) {
  // 30000 copies of one flat triangle: 90000 corners, each with a vertex of its own.
  std::vector<TFace3DS> Many(30000, TFace3DS{0, 1, 2, 0});
  TModel M;
  const Bytes Triangle = Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  M.Load(Scene(
      {DiffuseMaterial("Red", 1, 0, 0), MeshObject("Big", {Triangle, Faces(Many, {MaterialGroup("Red", {0})})})}));
  ASSERT_EQ(M.Count(), 2);
  size_t Triangles = 0, VertexTotal = 0;
  for (int I = 0; I < M.Count(); ++I) {
    const TolMesh& Part = *M.Mesh(I);
    EXPECT_EQ(Part.DisplayName, "Big");
    EXPECT_EQ(Part.Material()->DiffuseColor(), 0xFFFF0000u);
    const TolMeshData& D = *Part.Data();
    ASSERT_LE(D.Vertices.size(), 65536u);
    for (uint16_t Index : D.Indices) ASSERT_LT(Index, D.Vertices.size());
    Triangles += D.Indices.size() / 3;
    VertexTotal += D.Vertices.size();
    EXPECT_FLOAT_EQ(Part.Width(), 1);
    EXPECT_EQ(Part.Data()->Indices[0], 0);
  }
  EXPECT_EQ(Triangles, 30000u);
  EXPECT_EQ(VertexTotal, 90000u);
}

// The model before a failed load, kept whole: its meshes (the same objects) and its bitmaps.
struct TKept {
  TolObject* Mesh;
  int Bitmaps;
  void Expect(const TModel& M) const {
    ASSERT_EQ(M.Count(), 1);
    EXPECT_EQ(M.Holder->GetChild(0), Mesh);
    EXPECT_EQ(M.Bitmaps->Bitmaps()->Count(), Bitmaps);
    EXPECT_TRUE(M.Holder->Visible());
  }
};
TKept LoadOld(TModel& M) {
  M.Load(Scene({MeshObject("Old", {CubeVertices(), Faces(CubeFaces)})}));
  M.Bitmaps->Bitmaps()->Add();
  return TKept{M.Holder->GetChild(0), 1};
}

TEST(Load3DSModel, BadFilesRaiseAndChangeNothing) {
  struct TCase {
    const char* Name;
    Bytes File;
  };
  const Bytes CutCube = Scene({MeshObject("Cut", {CubeVertices(), Faces(CubeFaces)})});
  const std::string Text = "solid cube\n  facet normal 0 0 1\n";
  const TCase Cases[] = {
      {"face index past the vertices",
       Scene({MeshObject("Ok", {CubeVertices(), Faces(CubeFaces)}),
              MeshObject("Bad", {Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), Faces({{0, 1, 3, 0}})})})},
      {"vertex not a number",
       Scene({MeshObject("NaN", {Vertices({{0, 0, 0}, {NAN, 0, 0}, {0, 1, 0}}), Faces({{0, 1, 2, 0}})})})},
      {"cut short", Bytes(CutCube.begin(), CutCube.end() - 20)},
      {"text", Bytes(Text.begin(), Text.end())},
      {"empty", Bytes{}},
      {"a material library", Chunk(MaterialLibrary, {Material("Glass")})},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TModel M;
    const TKept Kept = LoadOld(M);
    EXPECT_ANY_THROW(M.Load(C.File));
    Kept.Expect(M);
  }
  TModel M;
  try {
    M.Load(Cases[0].File);
    ADD_FAILURE() << "no error";
  } catch (const E3DSError& E) {
    EXPECT_NE(E.Message().find("Bad"), std::string::npos) << E.Message();
  }
}

TEST(Load3DSModel, AMaterialWithAnUnexpectedChildRejectsTheWholeModel) {
  TModel M;
  const TKept Kept = LoadOld(M);
  const Bytes Broken = Material("Glass", {Chunk(MatSuperSample)});
  try {
    // The first mesh is fine; the broken material belongs to the second.
    M.Load(Scene({Broken, MeshObject("Plain", {CubeVertices(), Faces(CubeFaces)}),
                  MeshObject("Glassy", {CubeVertices(), Faces(CubeFaces, {MaterialGroup("Glass", {0})})})}));
    ADD_FAILURE() << "no error";
  } catch (const E3DSError& E) {
    EXPECT_EQ(E.Message(), error3ds_invalid_chunk);
  }
  Kept.Expect(M);
}

// Coordinates whose extent or scale leaves single precision: the placement is worked out in double.
TEST(Load3DSModel, ExtremeCoordinatesGiveFiniteMeshesThatSaveAndReload) {
  struct TClassesUp {  // the reload needs the 3D classes
    TClassesUp() { StartModule(Objects3DModule); }
    ~TClassesUp() { StopModules(); }
  } ClassesUp;
  struct TCase {
    const char* Name;
    TPoint3DS Points[3];
    float Size[3];
    float PlaceZ;     // a flat axis is centred 0.005 above its minimum
    TolPoint Normal;  // of the one face, at model scale when the model is far from unit size
  };
  // Near the single range's ends the X extent 6E38 overflows a single; the model keeps Y's 1 and Z's
  // stand-in 0.01 in proportion. An extent of 2E-39 everywhere scales by 5E38, past the largest single.
  // The smallest single as Z extent in a model 3E7 across has no size at model scale: Z is flat.
  constexpr float Least = std::numeric_limits<float>::denorm_min();
  const TCase Cases[] = {
      {"huge", {{-3e38f, 0, 0}, {3e38f, 0, 0}, {0, 1, 0}}, {1, float(1 / 6e38), float(0.01 / 6e38)}, 0,
       {0, 0, float(6e38 / (6e38 * 6e38))}},
      {"tiny", {{0, 0, 0}, {2e-39f, 2e-39f, 2e-39f}, {2e-39f, 0, 2e-39f}}, {1, 1, 1}, 0, {1, 0, -1}},
      {"thin", {{0, 0, 0}, {3e7f, 0, 0}, {0, 1, Least}}, {1, float(1 / 3e7), float(0.01 / 3e7)},
       float(0.005 / 3e7), {0, float(-3e7 * double(Least)), 3e7f}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TModel M;
    TMemoryStream Source, Text;
    const Bytes B = Scene({MeshObject("Extreme", {Vertices({C.Points[0], C.Points[1], C.Points[2]}), Faces({{0, 1, 2, 0}})})});
    Source.WriteBuffer(B.data(), int64_t(B.size()));
    Source.SetPosition(0);
    Load3DSModel("/nonexistent/extreme.3ds", nullptr, Source, &Text, M.Holder.get());
    ASSERT_EQ(M.Count(), 1);
    const TolMesh& Mesh = *M.Mesh(0);
    EXPECT_FLOAT_EQ(Mesh.Width(), C.Size[0]);
    EXPECT_FLOAT_EQ(Mesh.Height(), C.Size[1]);
    EXPECT_FLOAT_EQ(Mesh.Depth(), C.Size[2]);
    EXPECT_EQ(Mesh.Position()->X(), 0);
    EXPECT_EQ(Mesh.Position()->Y(), 0);
    EXPECT_FLOAT_EQ(Mesh.Position()->Z(), C.PlaceZ);
    ExpectInsideUnitBox(Mesh);
    const auto& V = Mesh.Data()->Vertices;
    EXPECT_EQ(V[0].X, -0.5f);
    EXPECT_EQ(V[1].X, 0.5f);
    for (const TolTexVertexNormal& P : V) {
      EXPECT_FLOAT_EQ(P.NX, C.Normal.X);
      EXPECT_FLOAT_EQ(P.NY, C.Normal.Y);
      EXPECT_FLOAT_EQ(P.NZ, C.Normal.Z);
    }

    Text.SetPosition(0);
    TOwned<TolObject> Reloaded(LoadObjectFromText3D(nullptr, Text));
    ASSERT_TRUE(Reloaded);
    ASSERT_EQ(Reloaded->GetChildrenCount(), 1);
    const auto* Again = dynamic_cast<TolMesh*>(Reloaded->GetChild(0));
    ASSERT_TRUE(Again);
    EXPECT_FLOAT_EQ(Again->Width(), Mesh.Width());
    EXPECT_FLOAT_EQ(Again->Height(), Mesh.Height());
    EXPECT_FLOAT_EQ(Again->Depth(), Mesh.Depth());
    EXPECT_EQ(Again->Data()->Vertices, V);
  }
}

// Fitted to the view, a model keeps its second largest side while that side over the largest is a normal
// single, at least 2^-126; below it the model draws as a line. How far its coordinates reach, or how far
// it is scaled, does not decide it: only how its sides compare.
TEST(Load3DSModel, AModelFitsTheViewWhileItsSecondSideOverItsLargestIsANormalSingle) {
  constexpr float P126 = 0x1p126f, P127 = 0x1p127f;
  constexpr float Least = std::numeric_limits<float>::denorm_min();
  static_assert(1 / double(P126) == double(std::numeric_limits<float>::min()));
  struct TCase {
    const char* Name;
    TPoint3DS Points[3];
    bool Fits;
  };
  const TCase Cases[] = {
      {"6E38 by 1: 1 / 6E38 is 1.7E-39", {{-3e38f, 0, 0}, {3e38f, 0, 0}, {0, 1, 0}}, false},
      {"2^127 by 1: 2^-127", {{0, 0, 0}, {P127, 0, 0}, {0, 1, 0}}, false},
      {"2^126 by 1: 2^-126", {{0, 0, 0}, {P126, 0, 0}, {0, 1, 0}}, true},
      {"2^126 by 1 upright: 2^-126", {{0, 0, 0}, {0, 0, P126}, {0, 1, 0}}, true},
      {"6E38 by 3E38, past the singles: 1/2", {{-3e38f, 0, 0}, {3e38f, 0, 0}, {0, 3e38f, 0}}, true},
      {"2E-39 every way, scaled by 5E38: 1", {{0, 0, 0}, {2e-39f, 2e-39f, 2e-39f}, {2e-39f, 0, 2e-39f}}, true},
      {"3E7 by 1 by the least single: 1 / 3E7", {{0, 0, 0}, {3e7f, 0, 0}, {0, 1, Least}}, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TModel M;
    const std::unique_ptr<TModelImporter> Importer =
        M.Prepared(Scene({MeshObject("Extreme", {Triangle(C.Points[0], C.Points[1], C.Points[2])})}));
    EXPECT_TRUE(Importer->HasMeshToDraw());
    EXPECT_EQ(Importer->FitsTheView(), C.Fits);
  }
}

// A model has a mesh to draw while one of its faces has area: corners that are not on one line within
// the rounding of the mesh's coordinates to singles in its box of -0.5 .. 0.5 (2^-23 of the box). Each
// axis fills the box, so a sliver along an axis is as wide as any face; only a face across the box can be
// thin there.
TEST(Load3DSModel, AModelHasAMeshToDrawWhileOneFaceHasArea) {
  const Bytes Diagonal = Triangle({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
  struct TCase {
    const char* Name;
    Bytes File;
    bool ToDraw;
  };
  const TCase Cases[] = {
      {"on the box's diagonal", Scene({MeshObject("Line", {Diagonal})}), false},
      // In singles the middle corner's Z is -0.16666669, its X and Y -0.16666667: 1.2E-8 off the line.
      {"on a line, off it by the rounding",
       Scene({MeshObject("Line", {Triangle({0.1f, 0.7f, 0.3f}, {0.2f, 1.0f, 0.7f}, {0.4f, 1.6f, 1.5f})})}), false},
      {"two corners at one place", Scene({MeshObject("Line", {Triangle({0, 0, 0}, {0, 0, 0}, {1, 1, 0})})}), false},
      {"a point", Scene({MeshObject("Point", {Triangle({5, 5, 5}, {5, 5, 5}, {5, 5, 5})})}), false},
      {"every mesh a line", Scene({MeshObject("A", {Diagonal}), MeshObject("B", {Diagonal})}), false},
      // 1E-6 off the box's diagonal in Y: 7E-7 of the box from the line, over 2^-23 = 1.2E-7.
      {"a sliver a millionth wide",
       Scene({MeshObject("Sliver", {Triangle({0, 0, 0}, {1, 1, 0}, {0.5f, 0.500001f, 0})})}), true},
      {"one mesh a line, the other a face", Scene({MeshObject("A", {Diagonal}), MeshObject("B", {Triangle()})}), true},
      {"a line and a face in one mesh",
       Scene({MeshObject("AB", {Vertices({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 2, 0}}),
                                Faces({{0, 1, 2, 0}, {0, 2, 3, 0}})})}),
       true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TModel M;
    EXPECT_EQ(M.Prepared(C.File)->HasMeshToDraw(), C.ToDraw);
  }
}

// A flat mesh's stand-in thickness of 0.01, scaled up by a model 1E-42 across, is past every single.
TEST(Load3DSModel, AFlatMeshInAModelTooSmallForItsThicknessIsRejected) {
  TModel M;
  const TKept Kept = LoadOld(M);
  const float T = 1e-42f;
  try {
    M.Load(Scene({MeshObject("Floor", {Vertices({{0, 0, 0}, {T, 0, 0}, {0, T, 0}}), Faces({{0, 1, 2, 0}})}),
                  MeshObject("Roof", {Vertices({{0, 0, T}, {T, 0, T}, {0, T, T}}), Faces({{0, 1, 2, 0}})})}));
    ADD_FAILURE() << "no error";
  } catch (const E3DSError& E) {
    EXPECT_NE(E.Message().find("unit size"), std::string::npos) << E.Message();
  }
  Kept.Expect(M);
}

class Load3DSTextures : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = fs::temp_directory_path() / ("import_3ds_test_" + std::to_string(::getpid()));
    fs::create_directories(Root / "model");
  }
  void TearDown() override { fs::remove_all(Root); }
  void Write(const fs::path& P, const std::string& Text) { std::ofstream(P) << Text; }
  // One mesh whose material names Map; returns the mesh.
  TolMesh* LoadWith(TModel& M, std::string_view Map, float Red = 0.5f) {
    M.Load(Scene({DiffuseMaterial("Skin", Red, 2.5f, -1, Map),
                  MeshObject("Box", {CubeVertices(), Faces(CubeFaces, {MaterialGroup("SKIN", {0})})})}),
           (Root / "model" / "box.3ds").string());
    return M.Count() == 1 ? M.Mesh(0) : nullptr;
  }

  // The test filter reads a picture's size from its file; a test may set another for itself.
  const TScopedGlobal<const TClassInfo*> FilterClass3D{DefaultFilterClass3D, &TSizeFilter3D::StaticClass()};
  fs::path Root;
};

TEST_F(Load3DSTextures, MapNamesAreLookedUpByBaseNameInsideTheModelFolder) {
  Write(Root / "model" / "wall.jpg", "3x1");
  Write(Root / "model" / "Both.png", "5x1");
  Write(Root / "model" / "BOTH.PNG", "6x1");
  Write(Root / "model" / "broken.png", "not a picture");
  Write(Root / "outside.png", "7x1");
  fs::create_directories(Root / "model" / "dir.png");
  struct TCase {
    const char* Map;
    int Width;  // 0: untextured
  };
  const TCase Cases[] = {
      {"WALL.JPG", 3},          {"wall.jpg", 3},        {"C:\\MAPS\\WALL.JPG", 3}, {"maps/wall.jpg", 3},
      {"Both.png", 5},          {"BOTH.PNG", 6},        {"../outside.png", 0},     {"..", 0},
      {"/etc/outside.png", 0},  {"missing.png", 0},     {"broken.png", 0},         {"dir.png", 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Map);
    TModel M;
    TolMesh* Mesh = LoadWith(M, C.Map);
    ASSERT_NE(Mesh, nullptr);
    EXPECT_EQ(Mesh->Material()->DiffuseColor(), MakeColor(127, 255, 0, 255));  // clamped, not wrapped
    if (C.Width == 0) {
      EXPECT_EQ(Mesh->Material()->Bitmap(), "");
      EXPECT_EQ(M.Bitmaps->Bitmaps()->Count(), 0);
      continue;
    }
    EXPECT_EQ(Mesh->Material()->Bitmap(), C.Map);
    ASSERT_EQ(M.Bitmaps->Bitmaps()->Count(), 1);
    TolBitmap* B = FindNamedBitmap(C.Map);
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(B->Width(), C.Width);
  }
}

TEST_F(Load3DSTextures, ANewModelReplacesTheBitmapsAndWithoutAListNothingIsLoaded) {
  Write(Root / "model" / "wall.jpg", "3x1");
  TModel M;
  LoadWith(M, "wall.jpg");
  ASSERT_EQ(M.Bitmaps->Bitmaps()->Count(), 1);
  LoadWith(M, "");
  EXPECT_EQ(M.Bitmaps->Bitmaps()->Count(), 0);
  EXPECT_EQ(M.Mesh(0)->Material()->Bitmap(), "");

  TModel NoList;
  NoList.Bitmaps.reset();
  TolMesh* Mesh = LoadWith(NoList, "wall.jpg");
  ASSERT_NE(Mesh, nullptr);
  EXPECT_EQ(Mesh->Material()->Bitmap(), "");
}

// Textures through the program's own image filters: each that cannot be had is left out with why, and
// the model loads all the same, its mesh untextured.
TEST_F(Load3DSTextures, TexturesThatCannotBeHadAreListedWithWhyAndTheModelLoadsWithoutThem) {
  DefaultFilterClass3D = &TolFilterGdiPlus::StaticClass();
  const TScopedGlobal Filter2D(DefaultFilterClass, &TpxFilterGdiPlus::StaticClass());
  const fs::path Dir = Root / "model";
  auto Put = [&](const char* Name, const imgfix::Bytes& Data) {
    std::ofstream(Dir / Name, std::ios::binary)
        .write(reinterpret_cast<const char*>(Data.data()), std::streamsize(Data.size()));
  };
  const imgfix::Bytes Good = GpSaveImage(TGpBitmap(64, 64), TGpImageFormat::Png);
  imgfix::Bytes Huge = Good;  // its header claims 20000 x 20000: IHDR width and height, then its CRC
  for (int I = 0; I < 4; ++I) Huge[16 + I] = Huge[20 + I] = uint8_t(20000 >> (24 - 8 * I));
  const uint32_t Crc = imgfix::Crc32(Huge.data() + 12, 17);
  for (int I = 0; I < 4; ++I) Huge[29 + I] = uint8_t(Crc >> (24 - 8 * I));
  const imgfix::Bytes Noisy = GpSaveImage(
      [] {
        TGpBitmap B(64, 64);
        for (int Y = 0; Y < 64; ++Y)
          for (int X = 0; X < 64; ++X) B.SetPixel(X, Y, 0xFF000000u | (uint32_t(X * 2654435761u ^ Y * 40503u) >> 8));
        return B;
      }(),
      TGpImageFormat::Png);
  Put("good.png", Good);
  Put("cut.png", imgfix::CutShort(Noisy, Noisy.size() / 2));
  Put("wall.tga", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 64, 0, 32, 8});  // a TGA header: no format read
  Put("huge.png", Huge);
  Put("large.png", imgfix::BlackPng(4096, 2048));
  Put("second.png", Good);
  Put("empty.jpg", {});
  ASSERT_EQ(::mkfifo((Dir / "pipe.png").c_str(), 0600), 0);
  fs::create_directories(Dir / "maps.png");

  struct TCase {
    const char* Map;
    const char* Reason;  // empty: loaded
    int Width = 0, Height = 0;
  } Cases[] = {
      {"good.png", "", 64, 64},
      {"ROCK.PNG", "is missing"},
      {"cut.png", "ends early: the picture is not all there"},
      {"wall.tga", "is not a picture in a format that can be read (BMP, JPEG, PNG, TIFF, GIF, ICO)"},
      {"huge.png",
       "is too large: the image is 20000 x 20000 pixels, too large to use (at most 67108864 pixels and 16384 a side)"},
      {"pipe.png", "is not a regular file"},
      {"empty.jpg", "is empty"},
      {"maps.png", "is a folder"},
      {"large.png", "", 1024, 512},  // halved twice as it was decoded: the frame is 1024 a side
      // Within the budget only what is left of it after the ones before: 16 KB, 2 MB loaded.
      {"second.png", "was left out: the model's textures would take more than 2 MB"},
  };
  b3ds::Bytes Parts;
  int N = 0;
  for (const TCase& C : Cases) {
    const std::string Mat = "Mat" + std::to_string(N);
    Parts = Cat({Parts, DiffuseMaterial(Mat, 1, 1, 1, C.Map),
                 BoxObject("Box" + std::to_string(N), {float(N) * 3, 0, 0}, false, false, Mat)});
    ++N;
  }
  const b3ds::Bytes File = Chunk(Main, {Chunk(EditorData, {Parts})});
  TMemoryStream S;
  S.WriteBuffer(File.data(), int64_t(File.size()));
  S.SetPosition(0);
  TModel M;
  std::unique_ptr<TModelImporter> Importer =
      New3DSImporter((Dir / "boxes.3ds").string(), M.Bitmaps.get(), nullptr, M.Holder.get(),
                     TTextureLimits{1024, 64 * 64 * 4 + 1024 * 512 * 4 + 100});
  Importer->Import(S);

  ASSERT_EQ(M.Count(), N) << "every mesh is there, textured or not";
  std::vector<TLeftOutTexture> Expected;
  for (const TCase& C : Cases)
    if (*C.Reason) Expected.push_back({C.Map, C.Reason});
  const std::vector<TLeftOutTexture>& LeftOut = Importer->LeftOutTextures();
  ASSERT_EQ(LeftOut.size(), Expected.size());
  for (size_t I = 0; I < Expected.size(); ++I) {
    EXPECT_EQ(LeftOut[I].Name, Expected[I].Name);
    EXPECT_EQ(LeftOut[I].Reason, Expected[I].Reason);
  }
  for (int I = 0; I < N; ++I) {
    SCOPED_TRACE(Cases[I].Map);
    const bool Loaded = !*Cases[I].Reason;
    EXPECT_EQ(M.Mesh(I)->Material()->Bitmap(), Loaded ? Cases[I].Map : "");
    if (!Loaded) continue;
    TolBitmap* B = FindNamedBitmap(Cases[I].Map);
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(B->Width(), Cases[I].Width);
    EXPECT_EQ(B->Height(), Cases[I].Height);
  }
  EXPECT_EQ(M.Bitmaps->Bitmaps()->Count(), 2);
}

// Debian's assimp-testmodels, with the mesh and face counts that an independent reader gives.
TEST(Load3DSModel, PackageModelsLoadInsideTheUnitBox) {
  const fs::path Dir = "/usr/share/assimp/models/3DS";
  struct TSample {
    const char* File;
    int Meshes;
    size_t Faces;
  };
  const TSample Samples[] = {
      {"CameraRollAnim.3ds", 1, 12},          {"CameraRollAnimWithChildObject.3ds", 2, 24},
      {"RotatingCube.3DS", 1, 12},            {"cube_with_diffuse_texture.3DS", 1, 12},
      {"cube_with_specular_texture.3DS", 1, 12}, {"cubes_with_alpha.3DS", 5, 60},
      {"fels.3ds", 1, 768},                   {"test1.3ds", 9, 108},
      {"testFormatDetection", 1, 1368},       {"TargetCameraAnim.3ds", 1, 12},
  };
  int Found = 0;
  for (const TSample& S : Samples) {
    const fs::path P = Dir / S.File;
    if (!fs::is_regular_file(P)) continue;
    ++Found;
    SCOPED_TRACE(S.File);
    TMemoryStream Stream;
    Stream.LoadFromFile(P.string());
    TModel M;
    Load3DSModel(P.string(), M.Bitmaps.get(), Stream, nullptr, M.Holder.get());
    ASSERT_EQ(M.Count(), S.Meshes);
    size_t Faces = 0;
    for (int I = 0; I < M.Count(); ++I) {
      const TolMeshData& D = *M.Mesh(I)->Data();
      for (uint16_t Index : D.Indices) ASSERT_LT(Index, D.Vertices.size());
      Faces += D.Indices.size() / 3;
      ExpectInsideUnitBox(*M.Mesh(I));
    }
    EXPECT_EQ(Faces, S.Faces);
    const TModelBox B = BoxOf(M);
    EXPECT_NEAR(B.Largest(), 1, 1e-6);
    for (int A = 0; A < 3; ++A) {
      EXPECT_GE(B.Min[A], -0.5f - 1e-6f);
      EXPECT_LE(B.Max[A], 0.5f + 1e-6f);
    }
  }
  const fs::path Empty = "/usr/share/assimp/models/invalid/empty.3ds";
  if (fs::is_regular_file(Empty)) {
    TMemoryStream Stream;
    Stream.LoadFromFile(Empty.string());
    TModel M;
    EXPECT_ANY_THROW(Load3DSModel(Empty.string(), M.Bitmaps.get(), Stream, nullptr, M.Holder.get()));
    EXPECT_EQ(M.Count(), 0);
  }
  if (Found == 0) GTEST_SKIP() << "assimp-testmodels is not installed";
}

TEST(Load3DSModel, PackageTexturesAreLookedForInTheModelFolder) {
  const fs::path Dir = "/usr/share/assimp/models/3DS";
  if (!fs::is_regular_file(Dir / "cube_with_diffuse_texture.3DS")) GTEST_SKIP() << "assimp-testmodels is not installed";
  const TScopedGlobal Filter(DefaultFilterClass3D, &TSizeFilter3D::StaticClass());
  TSizeFilter3D::Asked.clear();
  TModel M;
  for (const char* File : {"cube_with_diffuse_texture.3DS", "test1.3ds"}) {
    TMemoryStream Stream;
    Stream.LoadFromFile((Dir / File).string());
    Load3DSModel((Dir / File).string(), M.Bitmaps.get(), Stream, nullptr, M.Holder.get());
  }
  // The pictures themselves cannot be decoded by the test filter: the meshes stay untextured.
  EXPECT_EQ(M.Bitmaps->Bitmaps()->Count(), 0);
  ASSERT_FALSE(TSizeFilter3D::Asked.empty());
  for (const std::string& A : TSizeFilter3D::Asked) {
    EXPECT_EQ(fs::path(A).parent_path(), Dir);
    EXPECT_TRUE(fs::is_regular_file(A)) << A;
  }
}

}  // namespace
