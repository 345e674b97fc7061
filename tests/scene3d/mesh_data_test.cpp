/*
 * Checks the mesh data object and the material and font value objects. For the mesh it checks the
 * byte layout of the binary "Mesh" property and its round trip, that bad counts are rejected, the
 * four text views and how they parse, normal calculation and Assign. For materials and fonts it
 * checks defaults, which setters fire OnChange and what Assign copies. The Put helpers build
 * expected byte streams by hand, so the tests pin the exact stream format rather than only
 * checking that writing and reading agree. Each test frees every object it creates.
 */
#include "scene3d/mesh_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/streams.h"
#include "tests/capture_filer.h"

namespace {

// Appends the four bytes of V in host byte order, the order the expected streams compare against
// the writer's output.
void PutInt(std::vector<uint8_t>& B, int32_t V) {
  uint8_t Raw[4];
  std::memcpy(Raw, &V, 4);
  B.insert(B.end(), Raw, Raw + 4);
}
// Goes through the float's bit pattern, so float fields in the expected stream match bit for bit,
// not by numeric value.
void PutFloat(std::vector<uint8_t>& B, float V) {
  int32_t I;
  std::memcpy(&I, &V, 4);
  PutInt(B, I);
}
// Writes the low byte first, whatever the host order; indices take two bytes each in the stream.
void PutWord(std::vector<uint8_t>& B, uint16_t V) {
  B.push_back(static_cast<uint8_t>(V & 0xFF));
  B.push_back(static_cast<uint8_t>(V >> 8));
}

// Three vertices that share the normal (0,0,1) and differ in position and UV, forming one
// triangle. The values 1.5 and -2 check the formatting of fractions and signs in the text views.
TolMeshData* MakeTriangle() {
  auto* M = Create<TolMeshData>();
  M->Vertices = {MakeTexVertexNormal(0, 0, 0, 0, 0, 1, 0, 0), MakeTexVertexNormal(1, 0, 0, 0, 0, 1, 1, 0),
                 MakeTexVertexNormal(0, 1.5f, -2, 0, 0, 1, 0, 1)};
  M->Indices = {0, 1, 2};
  return M;
}

// Copies Size bytes from the start of the buffer, whatever the stream's current position.
std::vector<uint8_t> Bytes(TMemoryStream& S) { return std::vector<uint8_t>(S.Memory(), S.Memory() + S.Size()); }

// ---------------------------------------------------------------------------------------------
// The binary "Mesh".

TEST(TolMeshData, MeshPropertyOfATriangleIs110BytesAndReadsBack) {
  TolMeshData* M = MakeTriangle();
  TCaptureFiler Filer;
  M->DefineProperties(&Filer);
  // Mesh must be the only property defined, because the later Write and Read replay this single
  // captured one.
  ASSERT_EQ(Filer.Calls, 1);
  EXPECT_EQ(Filer.Name, "Mesh");
  // HasData means the filer would store the property; the empty mesh at the end of the test gives
  // false.
  EXPECT_TRUE(Filer.HasData);

  TMemoryStream S;
  Filer.Write(S);
  std::vector<uint8_t> Expected;
  // The layout is a vertex count, then eight floats per vertex in X Y Z NX NY NZ U V order, then
  // an index count, then 16-bit indices: 4 + 3*32 + 4 + 3*2 = 110 bytes.
  PutInt(Expected, 3);
  for (const TolTexVertexNormal& V : M->Vertices)
    for (float F : {V.X, V.Y, V.Z, V.NX, V.NY, V.NZ, V.U, V.V}) PutFloat(Expected, F);
  PutInt(Expected, 3);
  for (uint16_t I : {0, 1, 2}) PutWord(Expected, I);
  ASSERT_EQ(Expected.size(), 110u);
  EXPECT_EQ(Bytes(S), Expected);

  auto* Back = Create<TolMeshData>();
  int Calls = 0;
  Back->OnChange = [&](TObject*) { ++Calls; };
  S.SetPosition(0);
  // Read replays the reader captured from M, so it refills M and leaves Back untouched.
  Filer.Read(S);
  EXPECT_EQ(Back->Vertices, std::vector<TolTexVertexNormal>());  // the captured reader belongs to M
  S.SetPosition(0);
  // Reading straight through ReadMesh fills Back; Calls staying 0 shows that reading fires no
  // OnChange.
  Back->ReadMesh(S);
  EXPECT_EQ(Back->Vertices, M->Vertices);
  EXPECT_EQ(Back->Indices, M->Indices);
  EXPECT_EQ(Calls, 0);

  auto* Empty = Create<TolMeshData>();
  TCaptureFiler EmptyFiler;
  Empty->DefineProperties(&EmptyFiler);
  // A mesh with no vertices and no indices reports no data, so the property is left out of the
  // stream.
  EXPECT_FALSE(EmptyFiler.HasData);
  Free(Empty);
  Free(Back);
  Free(M);
}

// Every case must throw EReadError and leave the arrays the mesh already had unchanged, so a
// failed read never half-replaces the mesh.
TEST(TolMeshData, CountsThatDoNotMatchTheBytesAreRejected) {
  auto Vertex = [](std::vector<uint8_t>& B) {
    for (int I = 0; I < 8; ++I) PutFloat(B, 1);
  };
  struct Case {
    const char* Name;
    std::vector<uint8_t> Data;
  };
  std::vector<Case> Cases;
  Cases.push_back({"empty", {}});
  // Two bytes are too few for the four-byte vertex count.
  Cases.push_back({"short vertex count", {1, 0}});
  {
    std::vector<uint8_t> B;
    PutInt(B, -1);
    PutInt(B, 0);
    Cases.push_back({"negative vertex count", B});
  }
  {
    std::vector<uint8_t> B;
    // The count claims 2^31-1 vertices, but only one vertex of 32 bytes follows.
    PutInt(B, 0x7FFFFFFF);
    Vertex(B);
    PutInt(B, 0);
    Cases.push_back({"vertex count beyond the data", B});
  }
  {
    std::vector<uint8_t> B;
    // Two vertices are claimed and one is given, so the reading stops inside the vertex block.
    PutInt(B, 2);
    Vertex(B);
    Cases.push_back({"one vertex short", B});
  }
  {
    std::vector<uint8_t> B;
    PutInt(B, 1);
    Vertex(B);
    Cases.push_back({"index count missing", B});
  }
  {
    std::vector<uint8_t> B;
    PutInt(B, 1);
    Vertex(B);
    // A complete vertex block is followed by a negative index count.
    PutInt(B, -3);
    Cases.push_back({"negative index count", B});
  }
  {
    std::vector<uint8_t> B;
    PutInt(B, 1);
    Vertex(B);
    // Three indices are claimed, but only two 16-bit words (4 bytes) follow.
    PutInt(B, 3);
    PutWord(B, 0);
    PutWord(B, 0);
    Cases.push_back({"index count beyond the data", B});
  }
  TolMeshData* M = MakeTriangle();
  const auto Vertices = M->Vertices;
  const auto Indices = M->Indices;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TReadOnlyMemoryStream S(C.Data.data(), static_cast<int64_t>(C.Data.size()));
    EXPECT_THROW(M->ReadMesh(S), EReadError);
    EXPECT_EQ(M->Vertices, Vertices);
    EXPECT_EQ(M->Indices, Indices);
  }
  // No vertices and no indices is valid data.
  std::vector<uint8_t> B;
  // Both counts are zero (8 bytes in all), which is valid and empties both arrays.
  PutInt(B, 0);
  PutInt(B, 0);
  TReadOnlyMemoryStream S(B.data(), static_cast<int64_t>(B.size()));
  M->ReadMesh(S);
  EXPECT_TRUE(M->Vertices.empty());
  EXPECT_TRUE(M->Indices.empty());
  Free(M);
}

// ---------------------------------------------------------------------------------------------
// Text views.

TEST(TolMeshData, TextViewsWriteEveryVertexAndTriangle) {
  TolMeshData* M = MakeTriangle();
  // The seventh index starts an incomplete triple and names a vertex that does not exist, yet the
  // text view still writes it.
  M->Indices = {0, 1, 2, 2, 1, 0, 7};
  // Each vertex's group is followed by two spaces, and fractions are written in short form such as
  // 1.5.
  EXPECT_EQ(M->GetPoints(), "0 0 0  1 0 0  0 1.5 -2  ");
  EXPECT_EQ(M->GetNormals(), "0 0 1  0 0 1  0 0 1  ");
  EXPECT_EQ(M->GetTexCoordinates(), "0 0  1 0  0 1  ");
  // Each index is followed by one space, with an extra space after every third index, so the
  // unfinished group ends in a single space.
  EXPECT_EQ(M->GetTriangleIndices(), "0 1 2  2 1 0  7 ");

  // Each view read back gives the same mesh.
  auto* Copy = Create<TolMeshData>();
  // Each setter parses its own view, so after the four calls Copy holds the same count and every
  // field.
  Copy->SetPoints(M->GetPoints());
  Copy->SetNormals(M->GetNormals());
  Copy->SetTexCoordinates(M->GetTexCoordinates());
  Copy->SetTriangleIndices(M->GetTriangleIndices());
  EXPECT_EQ(Copy->Vertices, M->Vertices);
  EXPECT_EQ(Copy->Indices, M->Indices);
  Free(Copy);
  Free(M);
}

TEST(TolMeshData, SettingAViewSetsTheVertexCountAndKeepsTheOtherFields) {
  auto* M = Create<TolMeshData>();
  // The eight vertices have position 9 and their other fields numbered by index, so the test can
  // see which fields a view leaves alone.
  for (int I = 0; I < 8; ++I) M->Vertices.push_back(MakeTexVertexNormal(9, 9, 9, I, I, I, I, -I));
  int Calls = 0;
  M->OnChange = [&](TObject*) { ++Calls; };

  // A comma separates numbers as a space does. The four points trim the array from 8 to 4
  // vertices, the kept vertices keep their normals and UVs, and OnChange fires once.
  M->SetPoints("1 2 3  4 5 6  7,8,9  10 11 12");
  EXPECT_EQ(Calls, 1);
  ASSERT_EQ(M->Vertices.size(), 4u);
  EXPECT_EQ(M->Vertices[2], MakeTexVertexNormal(7, 8, 9, 2, 2, 2, 2, -2));
  EXPECT_EQ(M->Vertices[3], MakeTexVertexNormal(10, 11, 12, 3, 3, 3, 3, -3));

  const struct {
    const char* Text;
    std::vector<TolPoint> Points;
  } Cases[] = {
      {"", {}},
      {"1 2 3", {{1, 2, 3}}},
      {"1 2 3  4 5 6  ", {{1, 2, 3}, {4, 5, 6}}},
      {"1 x 3  4 5 6", {{1, 0, 0}, {3, 4, 5}, {6, 0, 0}}},  // a bad number ends its vertex
      {"1 2 3 4", {{1, 2, 3}, {4, 0, 0}}},  // the last vertex keeps the fields the text lacks
      {"1 2 3 45", {{1, 2, 3}, {45, 0, 0}}},
      {"1 2 3 4 5 6 7", {{1, 2, 3}, {4, 5, 6}, {7, 0, 0}}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    // Clearing first makes every vertex the parse adds start at zero, so fields the text does not
    // supply show as 0 in the expected points.
    M->Vertices.clear();
    M->SetPoints(C.Text);
    std::vector<TolPoint> Got;
    for (const TolTexVertexNormal& V : M->Vertices) Got.push_back(MakePoint3D(V.X, V.Y, V.Z));
    EXPECT_EQ(Got, C.Points);
  }

  // Two vertices with every field 1. One UV pair trims the array to one vertex and replaces only U
  // and V.
  M->Vertices.assign(2, MakeTexVertexNormal(1, 1, 1, 1, 1, 1, 1, 1));
  M->SetTexCoordinates("0.5 0.25  ");
  ASSERT_EQ(M->Vertices.size(), 1u);
  EXPECT_EQ(M->Vertices[0], MakeTexVertexNormal(1, 1, 1, 1, 1, 1, 0.5f, 0.25f));
  // The normals view changes only NX NY NZ of the one vertex left.
  M->SetNormals("0,0,-1");
  EXPECT_EQ(M->Vertices[0], MakeTexVertexNormal(1, 1, 1, 0, 0, -1, 0.5f, 0.25f));
  Free(M);
}

TEST(TolMeshData, TriangleIndicesSkipSlotsThatAreNotSixteenBitNumbers) {
  auto* M = Create<TolMeshData>();
  // All eight slots start at 5, so the expectation shows which slots a bad token leaves unchanged.
  M->Indices = {5, 5, 5, 5, 5, 5, 5, 5};
  int Calls = 0;
  M->OnChange = [&](TObject*) { ++Calls; };
  // The x, 70000 (above 65535) and -1 tokens each keep their slot's old value 5, and $10 reads as
  // hex 16. The nine tokens give nine indices, and OnChange fires once.
  M->SetTriangleIndices("0 x 2  3 70000 -1  6 $10 8");
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(M->Indices, (std::vector<uint16_t>{0, 5, 2, 3, 5, 5, 6, 16, 8}));
  M->SetTriangleIndices("0 1 2");  // the last one-digit index counts
  EXPECT_EQ(M->Indices, (std::vector<uint16_t>{0, 1, 2}));
  // 65535 is the largest value accepted.
  M->SetTriangleIndices("65535");
  EXPECT_EQ(M->Indices, (std::vector<uint16_t>{65535}));
  Free(M);
}

// ---------------------------------------------------------------------------------------------
// Normals and copies.

TEST(TolMeshData, CalcNormalsSumsFaceNormalsAtTheVertices) {
  auto* M = Create<TolMeshData>();
  // The placeholder normals of 7 show which vertices CalcNormals overwrites; vertex 4 sits apart
  // with normal (3,2,1).
  M->Vertices = {MakeTexVertexNormal(0, 0, 0, 7, 7, 7, 0, 0), MakeTexVertexNormal(1, 0, 0, 7, 7, 7, 0, 0),
                 MakeTexVertexNormal(0, 1, 0, 7, 7, 7, 0, 0), MakeTexVertexNormal(0, 0, 1, 7, 7, 7, 0, 0),
                 MakeTexVertexNormal(5, 5, 5, 3, 2, 1, 0, 0)};
  int Calls = 0;
  M->OnChange = [&](TObject*) { ++Calls; };
  M->Indices = {0, 1, 2};
  // For the triangle (0,0,0),(1,0,0),(0,1,0) in this winding, the face normal comes out as
  // (0,0,-1) and is written to all three vertices.
  M->CalcNormals();
  for (int I = 0; I < 3; ++I) {
    const TolTexVertexNormal& V = M->Vertices[I];
    EXPECT_EQ(MakePoint3D(V.NX, V.NY, V.NZ), MakePoint3D(0, 0, -1)) << I;
  }
  EXPECT_EQ(M->Vertices[3].NX, 7);  // not named by any index

  // A second triangle in the plane x = 0 shares vertices 0 and 2; a triangle naming a missing
  // vertex and an incomplete triple are left out.
  M->Indices = {0, 1, 2, 0, 2, 3, 0, 1, 99, 4, 4};
  // Triangle 0,2,3 lies in x = 0 with normal (-1,0,0). Vertex 0 sums (0,0,-1) and (-1,0,0) into
  // (-1,0,-1) without normalizing. As vertex 4 shows, a vertex named only in a dropped triple
  // still ends at zero.
  M->CalcNormals();
  const TolTexVertexNormal& Shared = M->Vertices[0];
  EXPECT_EQ(MakePoint3D(Shared.NX, Shared.NY, Shared.NZ), MakePoint3D(-1, 0, -1));
  EXPECT_EQ(MakePoint3D(M->Vertices[1].NX, M->Vertices[1].NY, M->Vertices[1].NZ), MakePoint3D(0, 0, -1));
  EXPECT_EQ(MakePoint3D(M->Vertices[3].NX, M->Vertices[3].NY, M->Vertices[3].NZ), MakePoint3D(-1, 0, 0));
  EXPECT_EQ(MakePoint3D(M->Vertices[4].NX, M->Vertices[4].NY, M->Vertices[4].NZ), MakePoint3D(0, 0, 0));
  // CalcNormals fires no OnChange.
  EXPECT_EQ(Calls, 0);
  Free(M);
}

TEST(TolMeshData, AssignCopiesBothArraysAndFiresOnce) {
  TolMeshData* Src = MakeTriangle();
  auto* Dst = Create<TolMeshData>();
  Dst->Vertices.resize(10);
  int Calls = 0;
  Dst->OnChange = [&](TObject*) { ++Calls; };
  // The copy replaces Dst's ten vertices and its indices, firing one OnChange for both arrays;
  // assigning from a font throws EConvertError.
  Dst->Assign(Src);
  EXPECT_EQ(Dst->Vertices, Src->Vertices);
  EXPECT_EQ(Dst->Indices, Src->Indices);
  EXPECT_EQ(Calls, 1);
  auto* Font = Create<TolFont>();
  EXPECT_THROW(Dst->Assign(Font), EConvertError);
  Free(Font);
  Free(Dst);
  Free(Src);
}

// ---------------------------------------------------------------------------------------------
// Materials and fonts.

TEST(TolMaterial, DefaultsAndSetters) {
  auto* M = Create<TolMaterial>();
  EXPECT_EQ(M->GetDiffuse(), "#FF707070");
  EXPECT_EQ(M->GetAmbient(), "#FF303030");
  EXPECT_TRUE(M->Lighting());
  EXPECT_EQ(M->Bitmap(), "");
  EXPECT_EQ(M->BitmapMode(), olTexModulate);
  EXPECT_EQ(M->ShadeMode(), olGouraud);
  EXPECT_EQ(M->FillMode(), olSolid);
  EXPECT_EQ(M->BitmapTileX(), 1);
  EXPECT_TRUE(M->BitmapRect()->IsEmpty());
  EXPECT_EQ(M->Texture, nullptr);

  int Calls = 0;
  M->OnChange = [&](TObject* S) {
    EXPECT_EQ(S, M);
    ++Calls;
  };
  // Each of these sets the value the material already has, so none fires.
  M->SetDiffuse("#FF707070");
  M->SetBitmapTileX(1);
  M->SetLighting(true);
  M->SetBitmap("");
  M->SetAmbientColor(0xFF303030);
  EXPECT_EQ(Calls, 0);

  M->SetDiffuse("not a colour");  // does not read: the colour stays, nothing fires
  EXPECT_EQ(M->DiffuseColor(), 0xFF707070u);
  // "0" is a valid colour and changes it, so it fires. The eight calls that fire are: diffuse,
  // ambient, the two bitmap names, the bitmap mode, the shade mode, the fill mode and lighting.
  M->SetDiffuse("0");
  EXPECT_EQ(M->DiffuseColor(), 0u);
  // A $ hex prefix is accepted; the colour reads back in # form.
  M->SetAmbient("$FF102030");
  M->SetBitmap("Tex");
  M->SetBitmap("tex");  // case matters
  M->SetBitmapMode(olTexReplace);
  M->SetShadeMode(olFlat);
  M->SetFillMode(olWireframe);
  M->SetLighting(false);
  EXPECT_EQ(Calls, 8);
  EXPECT_EQ(M->GetAmbient(), "#FF102030");

  // TileY is kept between 0.01 and 10. Change is judged against the stored, clamped value, so 10
  // after 25 fires nothing, and -1 after 0.5 stores 0.01 and fires.
  const struct {
    float Value, Stored;
    bool Fires;
  } Tiles[] = {{0, 0.01f, true}, {25, 10, true}, {10, 10, false}, {0.5f, 0.5f, true}, {-1, 0.01f, true}};
  for (const auto& T : Tiles) {
    SCOPED_TRACE(T.Value);
    const int Before = Calls;
    M->SetBitmapTileY(T.Value);
    EXPECT_EQ(M->BitmapTileY(), T.Stored);
    EXPECT_EQ(Calls - Before, T.Fires ? 1 : 0);
  }
  Free(M);
}

TEST(TolMaterial, AssignCopiesAllButTheTextureAndFiresOnce) {
  auto* Src = Create<TolMaterial>();
  Src->SetDiffuseColor(0x11223344);
  Src->SetAmbientColor(0x55667788);
  Src->SetBitmap("Wood");
  Src->SetBitmapMode(olTexReplace);
  Src->SetLighting(false);
  Src->SetShadeMode(olFlat);
  Src->SetFillMode(olWireframe);
  Src->SetBitmapTileX(2);
  Src->SetBitmapTileY(3);
  Src->BitmapRect()->SetRight(0.5f);
  Src->Texture = reinterpret_cast<TolBitmap*>(Src);  // any address; never dereferenced

  auto* Dst = Create<TolMaterial>();
  int Calls = 0, RectCalls = 0;
  Dst->OnChange = [&](TObject*) { ++Calls; };
  Dst->BitmapRect()->OnChange = [&](TObject*) { ++RectCalls; };
  TolBitmapRect* OwnRect = Dst->BitmapRect();
  // Assign copies the rectangle's values into Dst's own rectangle, firing its OnChange once, and
  // leaves Texture null. The material itself fires once.
  Dst->Assign(Src);
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(RectCalls, 1);
  EXPECT_EQ(Dst->BitmapRect(), OwnRect);
  EXPECT_EQ(Dst->BitmapRect()->Right(), 0.5f);
  EXPECT_EQ(Dst->DiffuseColor(), 0x11223344u);
  EXPECT_EQ(Dst->AmbientColor(), 0x55667788u);
  EXPECT_EQ(Dst->Bitmap(), "Wood");
  EXPECT_EQ(Dst->BitmapMode(), olTexReplace);
  EXPECT_FALSE(Dst->Lighting());
  EXPECT_EQ(Dst->ShadeMode(), olFlat);
  EXPECT_EQ(Dst->FillMode(), olWireframe);
  EXPECT_EQ(Dst->BitmapTileX(), 2);
  EXPECT_EQ(Dst->BitmapTileY(), 3);
  EXPECT_EQ(Dst->Texture, nullptr);
  Free(Dst);
  Free(Src);
}

TEST(TolFont, SettersFireOnChangeAndAssignAlwaysFires) {
  auto* F = Create<TolFont>();
  EXPECT_EQ(F->Family(), "Tahoma");
  EXPECT_EQ(F->Size(), 12);
  EXPECT_EQ(F->Style(), olFontRegular);
  int Calls = 0;
  F->OnChange = [&](TObject*) { ++Calls; };
  // These repeat the defaults Tahoma, 12 and regular, so none fires; SetFamily compares
  // case-sensitively, so "tahoma" fires.
  F->SetFamily("Tahoma");
  F->SetSize(12);
  F->SetStyle(olFontRegular);
  EXPECT_EQ(Calls, 0);
  F->SetFamily("tahoma");
  F->SetSize(14.5f);
  F->SetStyle(olFontBoldItalic);
  EXPECT_EQ(Calls, 3);

  auto* Same = Create<TolFont>();
  // Same has no handler. F->Assign(Same) fires even though the values are already equal, which
  // raises Calls from 3 to 4.
  Same->Assign(F);
  F->Assign(Same);
  EXPECT_EQ(Calls, 4);
  EXPECT_EQ(Same->Family(), "tahoma");
  EXPECT_EQ(Same->Size(), 14.5f);
  EXPECT_EQ(Same->Style(), olFontBoldItalic);
  Free(Same);
  Free(F);
}

}  // namespace
