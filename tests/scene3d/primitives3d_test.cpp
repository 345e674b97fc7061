/*
 * Tests the primitives: their shared mesh tables, the sphere's ray hit, text drawing and its hit
 * box, and image drawing, with draws checked through a recording canvas. Each table is checked for
 * its triangle count, indices in range, extent within the unit box centred on the origin,
 * outward-facing triangles, and that a new instance holds an equal but separate copy. The sphere
 * and text cases trace ray picks to exact points. The image cases check the default size, the
 * depth rule under screen projection, and that the bitmap is drawn only once it has area.
 */
#include "scene3d/primitives3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "recording_canvas3d.h"
#include "scene3d_test_util.h"
#include "host/scoped.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Tables

struct TTableCase {
  const char* Name;
  // Returns the table shared by all instances of the primitive.
  const TolMeshData& (*Table)();
  size_t Triangles;
  float Reach;  // how near the extreme vertices come to the box's faces
  // Builds an instance into Keep, which owns it beyond the call, and returns that instance's mesh
  // data.
  TolMeshData* (*Instance)(TOwned<TolCustomMesh>&);
};

template <class T>
TolMeshData* InstanceData(TOwned<TolCustomMesh>& Keep) {
  Keep.reset(Create<T>(nullptr));
  return Keep->Data();
}

const TTableCase TableCases[] = {
    {"sphere", &SphereTable3D, 720, 0.005f, &InstanceData<TolSphere>},
    {"cylinder", &CylinderTable3D, 216, 1e-5f, &InstanceData<TolCylinder>},
    {"round cube", &RoundCubeTable3D, 204, 1e-5f, &InstanceData<TolRoundCube>},
    {"cone", &ConeTable3D, 200, 1e-5f, &InstanceData<TolCone>},
};

TEST(PrimitiveTablesTest, CountsBoundsAndOutwardFaces) {
  for (const TTableCase& C : TableCases) {
    SCOPED_TRACE(C.Name);
    const TolMeshData& D = C.Table();
    ASSERT_EQ(D.Indices.size(), 3 * C.Triangles);
    for (uint16_t I : D.Indices) ASSERT_LT(I, D.Vertices.size());
    // The extremes start inside the box, so each axis must see a vertex at least as far out as the
    // box face minus Reach.
    float Lo[3] = {1, 1, 1}, Hi[3] = {-1, -1, -1};
    for (const auto& Vx : D.Vertices) {
      const float P[3] = {Vx.X, Vx.Y, Vx.Z};
      for (int A = 0; A < 3; ++A) Lo[A] = std::fmin(Lo[A], P[A]), Hi[A] = std::fmax(Hi[A], P[A]);
    }
    for (int A = 0; A < 3; ++A) {
      EXPECT_GE(Lo[A], -0.5f - 1e-6f) << A;
      EXPECT_LE(Lo[A], -0.5f + C.Reach) << A;
      EXPECT_LE(Hi[A], 0.5f + 1e-6f) << A;
      EXPECT_GE(Hi[A], 0.5f - C.Reach) << A;
    }
    // Every face with area turns away from the centre (all four are convex about it).
    for (size_t K = 0; K < D.Indices.size(); K += 3) {
      const TolVector N = TriangleNormal(D, D.Indices[K], D.Indices[K + 1], D.Indices[K + 2]);
      // Triangles of no area have no direction and are skipped.
      if (VectorLength3D(N) < 1e-7f) continue;
      const auto& P = D.Vertices[D.Indices[K]];
      // A positive dot product of the normal with a corner means the normal points away from the
      // origin.
      EXPECT_GT(N.X * P.X + N.Y * P.Y + N.Z * P.Z, 0) << K;
    }
    TOwned<TolCustomMesh> Keep;
    const TolMeshData* Copy = C.Instance(Keep);
    // Equal contents at a different address: each instance holds its own copy of the table.
    EXPECT_NE(Copy, &D);
    EXPECT_EQ(Copy->Vertices, D.Vertices);
    EXPECT_EQ(Copy->Indices, D.Indices);
  }
}

TEST(PrimitiveTablesTest, SphereLiesOnItsRadiusWithUnitNormalsSummed) {
  const TolMeshData& D = SphereTable3D();
  for (const auto& Vx : D.Vertices) {
    // Every vertex lies on radius 0.5; V runs from 0 at Z = 0.5 to 1 at Z = -0.5.
    EXPECT_NEAR(std::sqrt(Vx.X * Vx.X + Vx.Y * Vx.Y + Vx.Z * Vx.Z), 0.5f, 1e-5f);
    EXPECT_NEAR(Vx.V, std::acos(Vx.Z / 0.5f) / std::numbers::pi_v<float>, 1e-4f);
    EXPECT_GT(Vx.NX * Vx.X + Vx.NY * Vx.Y + Vx.NZ * Vx.Z, 0);
  }
  // No triangle wraps round the seam.
  for (size_t K = 0; K < D.Indices.size(); K += 3) {
    const float U[3] = {D.Vertices[D.Indices[K]].U, D.Vertices[D.Indices[K + 1]].U, D.Vertices[D.Indices[K + 2]].U};
    // A U span under 0.5 means no triangle joins vertices from both sides of the seam.
    EXPECT_LT(std::fmax(U[0], std::fmax(U[1], U[2])) - std::fmin(U[0], std::fmin(U[1], U[2])), 0.5f) << K;
  }
}

TEST(PrimitiveTablesTest, CylinderAndConeMapTheirTextureAlongTheAxis) {
  for (const auto& Vx : CylinderTable3D().Vertices) {
    // Cap vertices have normals along X only; the side vertices follow.
    if (Vx.NX != 0 && Vx.NY == 0 && Vx.NZ == 0) continue;  // caps
    // The axis is X: X from -0.5 to 0.5 maps V from 0 to 1.
    EXPECT_NEAR(Vx.V, Vx.X + 0.5f, 1e-6f);
    // Side vertices lie on an ellipse with Z half-axis 0.5 and Y half-axis 0.5 / sin(80°), about
    // 0.508.
    EXPECT_NEAR(Vx.Z * Vx.Z + Vx.Y * Vx.Y * std::pow(std::sin(DegToRad(80)), 2.0f), 0.25f, 1e-5f);
  }
  for (const auto& Vx : ConeTable3D().Vertices) {
    const bool Side = Vx.NY != 0 || Vx.NZ != 0;  // not the base, not the closing fan of no area
    if (Side) {
      // V runs the other way on the cone: X = -0.5 gives 1, X = 0.5 gives 0.
      EXPECT_NEAR(Vx.V, 0.5f - Vx.X, 1e-6f);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Sphere hit test

TEST(SphereTest, RayMeetsTheEllipsoidEntryFromOutsideExitFromInside) {
  auto S = Make<TolSphere>();
  S->SetWidth(2);
  S->Position()->SetPoint(MakePoint3D(10, 0, 0));
  struct TCase {
    const char* Name;
    // Pos and Dir are in the sphere's own frame: a ray from the local origin along Z lands at
    // scene (10, 0, 0.5). Dir's length does not change the point.
    TolVector Pos, Dir;
    bool Hit;
    TolVector Expected;  // scene coordinates
  };
  // With Y = 0.25, X = sqrt(1 - 0.25) ≈ 0.866, so the entry point is at scene X ≈ 9.134.
  const float Y = 0.25f, X = std::sqrt(1 - (Y / 0.5f) * (Y / 0.5f));  // the ellipse x^2 + (2y)^2 = 1
  const TCase Cases[] = {
      {"from outside along X", V(-5, 0, 0), V(1, 0, 0, 0), true, V(9, 0, 0)},
      {"from outside off centre", V(-5, Y, 0), V(3, 0, 0, 0), true, V(10 - X, Y, 0)},
      {"from inside", V(0, 0, 0), V(0, 0, 1, 0), true, V(10, 0, 0.5f)},
      {"sphere behind", V(-5, 0, 0), V(-1, 0, 0, 0), false, {}},
      {"passing beside", V(-5, 0.6f, 0), V(1, 0, 0, 0), false, {}},
  };
  for (const TCase& C : Cases) {
    // A preset value that no case expects, so a hit that writes nothing cannot pass.
    TolVector Hit = V(9, 9, 9);
    EXPECT_EQ(S->RayCastIntersect(C.Pos, C.Dir, Hit), C.Hit) << C.Name;
    if (C.Hit) {
      SCOPED_TRACE(C.Name);
      ExpectPoint(Hit, C.Expected.X, C.Expected.Y, C.Expected.Z, 1e-4f);
    }
  }
  // A sphere of zero depth is not hit, even by a ray through its centre.
  S->SetDepth(0);
  TolVector Hit;
  EXPECT_FALSE(S->RayCastIntersect(V(-5, 0, 0), V(1, 0, 0, 0), Hit));
}

// ---------------------------------------------------------------------------------------------
// Text

TEST(TextTest, CentredOnItsOriginInACopyOfItsFont) {
  auto Canvas = RecordingCanvas();
  auto T = Make<TolText>();
  EXPECT_EQ(T->Height(), 0.1f);
  EXPECT_FALSE(T->ZWrite());
  EXPECT_FALSE(T->Material()->Lighting());
  T->Font()->SetSize(30);
  T->SetText(u"Icon");
  T->SetOpacity(0.5f);
  T->SetCanvas(Canvas.get());
  // A measured size of 3 by 1 puts the text's corner at (-1.5, -0.5), centring it on the origin.
  Canvas->TextSize = MakePoint3D(3, 1, 0);
  T->Render();
  EXPECT_EQ(Canvas->TakeLog(), std::vector<std::string>{"FillText"});
  EXPECT_EQ(Canvas->TextDrawn, u"Icon");
  EXPECT_EQ(Canvas->TextX, -1.5f);
  EXPECT_EQ(Canvas->TextY, -0.5f);
  EXPECT_EQ(Canvas->TextOpacity, 0.5f);
  EXPECT_EQ(Canvas->TextFontSize, 30);
  // The canvas draws with its own font object, yet that font has the text's size of 30.
  EXPECT_NE(Canvas->Font(), T->Font());
}

TEST(TextTest, EmptyTextIsStillHitByItsBox) {
  auto T = Make<TolText>();
  TolVector Hit;
  // The box is hit even with no text: the front face is at Z 0.5. A ray at Y 0.2 passes outside
  // the box's 0.05 half-height.
  EXPECT_TRUE(T->RayCastIntersect(V(0, 0, 5), V(0, 0, -1, 0), Hit));
  ExpectPoint(Hit, 0, 0, 0.5f);
  EXPECT_FALSE(T->RayCastIntersect(V(0, 0.2f, 5), V(0, 0, -1, 0), Hit));
}

// ---------------------------------------------------------------------------------------------
// Image

TEST(ImageTest, NewImageSizeAndScreenDepth) {
  auto I = Make<TolImage>();
  ExpectPoint(V(I->Width(), I->Height(), I->Depth()), 4, 0.1f, 3);
  EXPECT_TRUE(I->Data()->Vertices.empty());
  I->SetDepth(5);
  EXPECT_EQ(I->Depth(), 5);
  // Under screen projection, SetDepth(5) leaves the depth at 0.1.
  I->SetProjection(olProjectionScreen);
  I->SetDepth(5);
  EXPECT_EQ(I->Depth(), 0.1f);
}

TEST(ImageTest, DrawsItsBitmapOnTheQuadOnlyWhenItHasArea) {
  auto Canvas = RecordingCanvas();
  auto I = Make<TolImage>();
  I->SetOpacity(0.5f);
  I->SetCanvas(Canvas.get());
  // A bitmap of zero size draws nothing at all.
  I->Render();
  EXPECT_TRUE(Canvas->TakeLog().empty());

  I->Bitmap()->SetSize(2, 2);
  I->Render();
  const std::vector<std::string> Log = Canvas->TakeLog();
  ASSERT_FALSE(Log.empty());
  EXPECT_EQ(Log.back(), "FillMesh");
  EXPECT_TRUE(Canvas->GetState(olStateTexLinear));
  EXPECT_EQ(Canvas->MeshTexture, I->Bitmap());
  EXPECT_EQ(Canvas->MeshDiffuse, ApplyOpacity(0xFFFFFFFF, 0.5f));
  EXPECT_EQ(Canvas->MeshData, I->Quad());
  // The quad is flat in Y: width 4, depth 3.
  ExpectPoint(Canvas->MeshSize, 4, 0, 3);
  EXPECT_EQ(Canvas->Material()->BitmapMode(), olTexReplace);
  EXPECT_FALSE(Canvas->Material()->Lighting());
  // Once the fill is done, the material's texture is cleared.
  EXPECT_EQ(Canvas->Material()->Texture, nullptr);
  // The quad faces -Y, and the box, not the quad, is hit.
  const TolMeshData& Q = *I->Quad();
  EXPECT_LT(TriangleNormal(Q, Q.Indices[0], Q.Indices[1], Q.Indices[2]).Y, 0);
  TolVector Hit;
  EXPECT_TRUE(I->RayCastIntersect(V(0, 5, 0), V(0, -1, 0, 0), Hit));
  // The hit is on the box's top face at half the 0.1 height, not on the flat quad.
  ExpectPoint(Hit, 0, 0.05f, 0);
}

}  // namespace
