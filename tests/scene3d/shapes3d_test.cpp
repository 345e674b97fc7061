/*
 * Tests for the 3D shapes: each builds a shape, usually points it at a recording canvas, and
 * checks what reaches the canvas and what the shape's ray hits return. Grids are checked for the
 * lines they draw, their colours and how far they reach under any size or spacing. Boxes, meshes,
 * strokes and planes are checked for hit points, with a miss leaving the point untouched. Meshes
 * and shapes are also checked for how they copy data and materials and count repaints through a
 * fake scene. The plane and cube vertex tables, seeded random colours and the module's
 * registration are checked too; registration and the random seed are global state, reset at each
 * test's start.
 */
#include "scene3d/shapes3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "fake_scene3d.h"
#include "recording_canvas3d.h"
#include "scene3d_test_util.h"
#include "scene3d/primitives3d.h"
#include "scene3d/random.h"
#include "host/scoped.h"
#include "tests/scope_guards.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Grid

// The canvas's camera Height above (X, Y) of the grid's plane, looking straight down with the plane's Y
// up on the target.
void LookDown(TolCanvas* C, float X, float Y, float Height) {
  // The eye position is the matrix's last row, so every test reuses the same downward rotation and
  // only moves the eye.
  C->SetCameraView(TolMatrix{1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, X, Y, Height, 1});
}

// Width 10 gives indices 0 to 4 along x, each drawn at +i and -i, so 10 lines parallel to Y;
// Height 6 gives indices 0 to 2, so 6 parallel to X: 16 lines in all.
TEST(GridTest, TenBySixGridDrawsItsLinesWithMajorsAtTheMarks) {
  auto Canvas = RecordingCanvas();
  auto G = Make<TolGrid>();
  G->SetWidth(10);
  G->SetHeight(6);
  G->SetCanvas(Canvas.get());
  // The whole grid in view, 6 pixels a unit.
  LookDown(Canvas.get(), 0, 0, 20);
  G->Render();
  // Rendering switches lighting off on the canvas's material, so the lines keep their flat
  // colours.
  EXPECT_FALSE(Canvas->Material()->Lighting());
  const TolColor Major = 0xA0505050, Minor = 0x50505050;
  struct TLine {
    float AX, AY, BX, BY;
    TolColor Color;
  };
  const std::vector<TLine> Expected = {
      // Parallel to Y: x = 0, 1, 2, 3, 4 and their mirrors; 5 = Width / 2 is left out.
      {0, -3, 0, 3, Major}, {-0.0f, -3, -0.0f, 3, Major}, {1, -3, 1, 3, Minor}, {-1, -3, -1, 3, Minor},
      {2, -3, 2, 3, Minor}, {-2, -3, -2, 3, Minor},        {3, -3, 3, 3, Minor}, {-3, -3, -3, 3, Minor},
      {4, -3, 4, 3, Major}, {-4, -3, -4, 3, Major},
      // Parallel to X: y = 0, 1, 2; 3 = Height / 2 is left out.
      {-5, 0, 5, 0, Major}, {-5, -0.0f, 5, -0.0f, Major}, {-5, 1, 5, 1, Minor}, {-5, -1, 5, -1, Minor},
      {-5, 2, 5, 2, Minor}, {-5, -2, 5, -2, Minor}};
  // Draws are matched one by one, so the Y-parallel lines must come first, each +i before its -i,
  // in index order.
  ASSERT_EQ(Canvas->Draws.size(), Expected.size());
  for (size_t I = 0; I < Expected.size(); ++I) {
    const auto& D = Canvas->Draws[I];
    const auto& E = Expected[I];
    SCOPED_TRACE(I);
    EXPECT_EQ(D.Kind, "DrawLine");
    ExpectPoint(D.A, E.AX, E.AY, 0);
    ExpectPoint(D.B, E.BX, E.BY, 0);
    EXPECT_EQ(D.Diffuse, E.Color);
    // Without a fading parent, every line is drawn at full opacity.
    EXPECT_EQ(D.Opacity, 1);
  }
}

// The parent's 0.5 opacity must reach both the line colours and the canvas opacity of every line.
TEST(GridTest, FadedParentFadesMajorAndMinorLinesInBothDirections) {
  auto Canvas = RecordingCanvas();
  auto Parent = Make<TolDummy>();
  Parent->SetOpacity(0.5f);
  auto* G = Create<TolGrid>(nullptr);
  G->SetParent(Parent.get());
  G->SetWidth(4);
  G->SetHeight(4);
  G->SetCanvas(Canvas.get());
  LookDown(Canvas.get(), 0, 0, 20);
  G->Render();
  ASSERT_FALSE(Canvas->Draws.empty());
  for (const auto& D : Canvas->Draws) {
    // A 4 x 4 grid draws only indices 0 and 1, so only the centre lines are major; -0.0f compares
    // equal to 0 and counts as a centre line too.
    const bool Major = D.A.X == 0 && D.B.X == 0 ? true : D.A.Y == 0 && D.B.Y == 0;
    EXPECT_EQ(D.Diffuse, ApplyOpacity(Major ? 0xA0505050 : 0x50505050, 0.5f));
    EXPECT_EQ(D.Opacity, 0.5f);
  }
}

// Lines are counted by index and drawn at i x Frequency: a grid far wider or finer than its view ends its
// paint with no more lines than the target can tell apart, those in view. On the 200 x 100 canvas a family
// of parallel lines is drawn at most once for each pixel of the view's outline, 2 x (200 + 100), and one
// more, each index's place twice (at f and -f) and one index more each end: 2 x (601 + 2) lines a family.
// A line far longer than the view ends near it, where the renderer's singles still place it: within 4
// times the view's extent past the view (from 20 up 16.6 either side: 16.6 + 4 x 33.2).
TEST(GridTest, ABoundlessGridEndsWithTheLinesTheViewCanTellApart) {
  // Each case gives the grid's size and line spacing and the eye's x and height; From, To and
  // Apart describe the Y-parallel lines that must appear.
  struct TCase {
    const char* Name;
    float Side, Frequency, EyeX, EyeHeight;
    // Lines parallel to Y that must be drawn, and the step between drawn ones along x when not 1.
    float From, To, Apart;
  } Cases[] = {
      // 16.6 units either side in view, 6 pixels apart: all of them.
      {"width 1e8", 1e8f, 1, 0, 20, -16, 16, 1},
      // 10 x 10 in view, lines 0.6 millionths (0.006) of a pixel apart: only the major lines, 4 apart.
      {"width 10 at frequency 1e-7", 10, 1e-7f, 0, 20, -4, 4, 4},
      {"width 10 at frequency 0.001", 10, 0.001f, 0, 20, -4, 4, 4},
      // Close up, far from the centre: the lines near the eye, 24 pixels apart, all show.
      {"width 1e8 close up", 1e8f, 1, 100000, 5, 99996, 100004, 1},
  };
  // The reach from the header: 16.6 + 4 x 33.2 = 149.4, rounded up to 150.
  constexpr float Reach = 150;
  // 2 x (600 + 1 + 2) = 1206 lines, the most one family may draw.
  constexpr size_t MostAFamily = 2 * (2 * (200 + 100) + 1 + 2);
  for (const TCase& T : Cases) {
    SCOPED_TRACE(T.Name);
    auto Canvas = RecordingCanvas();
    Canvas->MaxDraws = 10 * MostAFamily;
    auto G = Make<TolGrid>();
    G->SetWidth(T.Side);
    G->SetHeight(T.Side);
    G->SetFrequency(T.Frequency);
    G->SetCanvas(Canvas.get());
    LookDown(Canvas.get(), T.EyeX, 0, T.EyeHeight);
    EXPECT_NO_THROW(G->Render());
    std::vector<float> Across, Down;
    size_t Far = 0;
    for (const auto& D : Canvas->Draws) {
      // Equal x at both ends means parallel to Y, recorded by its x; any other line is recorded by
      // its y.
      const bool IsAcross = D.A.X == D.B.X;
      (IsAcross ? Across : Down).push_back(IsAcross ? D.A.X : D.A.Y);
      // Y-parallel lines are measured from y = 0, where the eye stands; X-parallel ones from the
      // eye's x, which is 100000 in the close-up case.
      Far += IsAcross ? std::max(std::fabs(D.A.Y), std::fabs(D.B.Y)) > Reach
                      : std::max(std::fabs(D.A.X - T.EyeX), std::fabs(D.B.X - T.EyeX)) > Reach;
    }
    EXPECT_EQ(Far, 0u);
    EXPECT_LE(Across.size(), MostAFamily);
    EXPECT_LE(Down.size(), MostAFamily);
    // Each at the place of its index, each place once (the centre lines twice: at 0 and -0).
    size_t Misplaced = 0;
    // The expected place is index x Frequency, rounded in double and then cast to float, so a
    // place built up by repeated float additions would show as misplaced.
    for (float X : Across) Misplaced += X != static_cast<float>(std::nearbyint(X / double(T.Frequency)) * T.Frequency);
    EXPECT_EQ(Misplaced, 0u);
    std::vector<float> Places = Across;
    std::sort(Places.begin(), Places.end());
    // Only 0 may repeat, because +0 and -0 compare equal; any other repeat means an index was
    // drawn twice.
    EXPECT_EQ(std::adjacent_find(Places.begin(), Places.end(), [](float A, float B) { return A == B && A != 0; }),
              Places.end());
    size_t Missing = 0, Between = 0;
    // For the first case this walks -16, -15, ..., 16: 33 places that must each be drawn.
    for (float X = T.From; X <= T.To; X += T.Apart)
      Missing += std::find(Across.begin(), Across.end(), X) == Across.end();
    // With Apart 4, a minor line at x = 1 leaves remainder 1 and is counted; only the majors, at
    // multiples of 4, may be drawn.
    for (float X : Across) Between += std::fmod(X, T.Apart) != 0;
    EXPECT_EQ(Missing, 0u);
    EXPECT_EQ(Between, 0u);
  }
}

TEST(GridTest, SettersKeepFrequencyPositiveAndDepthFlat) {
  auto G = Make<TolGrid>();
  // Depth stays 0.01 whatever is assigned.
  EXPECT_EQ(G->Depth(), 0.01f);
  G->SetDepth(5);
  EXPECT_EQ(G->Depth(), 0.01f);
  for (float Bad : {0.0f, -2.0f}) {
    // Setting 3 first shows that a bad frequency is replaced by 0.01, not that the earlier value
    // is kept.
    G->SetFrequency(3);
    G->SetFrequency(Bad);
    EXPECT_EQ(G->Frequency(), 0.01f) << Bad;
  }
  // The colour reads back as hex text, and text assigned to it is parsed into the packed value
  // 0xFF112233.
  EXPECT_EQ(G->GetLineColor(), "#50505050");
  G->SetLineColor("#FF112233");
  EXPECT_EQ(G->LineColor(), 0xFF112233u);
}

TEST(GridTest, HitOnItsPlaneStrictlyInsideWritesThePointEvenOnAMiss) {
  auto G = Make<TolGrid>();
  G->SetWidth(10);
  G->SetHeight(6);
  G->Position()->SetPoint(MakePoint3D(1, 2, 3));
  struct TCase {
    float X, Y;
    bool Hit;
  };
  // The grid spans |x| < 5 and |y| < 3 in its own coordinates; x = 5, y = -3 and x = -6 lie on or
  // past an edge and miss.
  for (const TCase& C : {TCase{4.9f, 2.9f, true}, TCase{5, 0, false}, TCase{0, -3, false}, TCase{-6, 0, false}}) {
    TolVector Hit{};
    EXPECT_EQ(G->RayCastIntersect(V(C.X, C.Y, 10), V(0, 0, -1, 0), Hit), C.Hit) << C.X << "," << C.Y;
    // The ray is given in the grid's own coordinates and the point returns offset by its position
    // (1, 2, 3): (4.9, 2.9) comes back as (5.9, 4.9, 3), on a miss as well.
    ExpectPoint(Hit, C.X + 1, C.Y + 2, 3);
  }
  TolVector Hit = V(7, 7, 7);
  // A ray parallel to the plane leaves the point untouched.
  EXPECT_FALSE(G->RayCastIntersect(V(0, 0, 10), V(1, 0, 0, 0), Hit));  // parallel
  ExpectPoint(Hit, 7, 7, 7);
}

// ---------------------------------------------------------------------------------------------
// Box hit test

TEST(BoxHitTest, FacesInFixedOrderWithAGrazingTolerance) {
  // A 2 x 4 x 6 box spans x in [-1, 1], y in [-2, 2] and z in [-3, 3].
  auto Cube = Make<TolCube>();
  Cube->SetWidth(2);
  Cube->SetHeight(4);
  Cube->SetDepth(6);
  struct TCase {
    const char* Name;
    TolVector Pos, Dir;
    bool Hit;
    TolVector Expected;
  };
  // The edge ray from (-3, -4, 0) along (1, 1, 0) reaches x = -1 and y = -2 at the same step, so
  // two faces share the point (-1, -2, 0) and the fixed face order decides; 0.0015 past the z = 3
  // side still counts as a hit, 0.012 past does not.
  const TCase Cases[] = {
      {"from -X through the middle", V(-5, 0, 0), V(1, 0, 0, 0), true, V(-1, 0, 0)},
      {"from +Z through the middle", V(0, 0, 9), V(0, 0, -1, 0), true, V(0, 0, 3)},
      {"through an edge: +X is tried first", V(-3, -4, 0), V(1, 1, 0, 0), true, V(-1, -2, 0)},
      {"0.0005 x Width beside a side", V(-5, 0, 3.0015f), V(1, 0, 0, 0), true, V(-1, 0, 3.0015f)},
      {"0.002 x Depth beside a side", V(-5, 0, 3.012f), V(1, 0, 0, 0), false, {}},
      {"pointing away", V(-5, 0, 0), V(-1, 0, 0, 0), false, {}},
  };
  for (const TCase& C : Cases) {
    TolVector Hit = V(9, 9, 9);
    EXPECT_EQ(Cube->RayCastIntersect(C.Pos, C.Dir, Hit), C.Hit) << C.Name;
    if (C.Hit)
      ExpectPoint(Hit, C.Expected.X, C.Expected.Y, C.Expected.Z);
    else
      ExpectPoint(Hit, 9, 9, 9);
  }
}

// ---------------------------------------------------------------------------------------------
// Meshes

TolMeshData* TwoTrianglesAndARest(TolMesh& M) {
  TolMeshData* D = M.Data();
  // Triangle 0 lies off the ray; triangle 1 at z = -0.25, triangle 2 at z = 0.25 would be nearer to a
  // ray from +Z but comes later; the seventh index is an incomplete triple.
  D->Vertices = {MakeTexVertexNormal(0.3f, 0.3f, 0, 0, 0, 0, 0, 0),     MakeTexVertexNormal(0.5f, 0.3f, 0, 0, 0, 0, 0, 0),
                 MakeTexVertexNormal(0.3f, 0.5f, 0, 0, 0, 0, 0, 0),     MakeTexVertexNormal(-0.5f, -0.5f, -0.25f, 0, 0, 0, 0, 0),
                 MakeTexVertexNormal(0.5f, -0.5f, -0.25f, 0, 0, 0, 0, 0), MakeTexVertexNormal(0, 0.5f, -0.25f, 0, 0, 0, 0, 0)};
  // Vertices 0 to 2 form a small triangle at x and y of 0.3 to 0.5, off a ray down the z axis;
  // vertices 3 to 5 span the origin.
  D->Indices = {0, 1, 2, 3, 4, 5, 0};
  return D;
}

TEST(MeshHitTest, FirstTriangleInIndexOrderWinsAndIncompleteTriplesAreIgnored) {
  auto M = Make<TolMesh>();
  M->SetWidth(2);
  TolMeshData* D = TwoTrianglesAndARest(*M);
  TolVector Hit{};
  ASSERT_TRUE(M->RayCastIntersect(V(0, 0, 5), V(0, 0, -1, 0), Hit));
  ExpectPoint(Hit, 0, 0, -0.25f);

  // Triangles (0,1,2) twice, then (3,4,9) with no vertex 9, then a lone trailing 3: nothing valid
  // lies on the ray.
  D->Indices = {0, 1, 2, 0, 1, 2, 3, 4, 9, 3};  // the one triangle on the ray names a missing vertex
  EXPECT_FALSE(M->RayCastIntersect(V(0, 0, 5), V(0, 0, -1, 0), Hit));
  D->Indices = {3, 4, 5};
  EXPECT_FALSE(M->RayCastIntersect(V(3, 0, 5), V(0, 0, -1, 0), Hit)) << "outside the box";
}

// Neither the true nor the false return writes the point, so it stays at (9, 9, 9) throughout.
TEST(MeshHitTest, EmptyMeshIsHitOnlyWhileDesigningAndWithoutAPoint) {
  auto M = Make<TolMesh>();
  TolVector Hit = V(9, 9, 9);
  EXPECT_FALSE(M->RayCastIntersect(V(0, 0, 5), V(0, 0, -1, 0), Hit));
  M->SetDesigning(true);
  EXPECT_TRUE(M->RayCastIntersect(V(0, 0, 5), V(0, 0, -1, 0), Hit));
  EXPECT_FALSE(M->RayCastIntersect(V(5, 5, 5), V(0, 0, -1, 0), Hit)) << "the box still decides";
  ExpectPoint(Hit, 9, 9, 9);
}

TEST(MeshTest, DataAndMaterialAreCopiedAndTheirChangesRepaint) {
  TFakeScene3D Scene;
  auto* M = Scene.Add(Create<TolMesh>(nullptr));
  auto Source = Make<TolMeshData>();
  Source->Vertices.resize(3);
  Source->Indices = {0, 1, 2};
  auto Material = Make<TolMaterial>();
  Material->SetDiffuseColor(0xFF123456);
  // Adding the mesh to the scene may already request a repaint; resetting the count leaves one
  // request for each setter below.
  Scene.RepaintRequests = 0;
  M->SetData(Source.get());
  M->SetMaterial(Material.get());
  EXPECT_EQ(Scene.RepaintRequests, 2);
  EXPECT_EQ(M->Data()->Indices, Source->Indices);
  // Both setters copy: the mesh keeps its own data and material, so a later change to the source
  // material does not reach it.
  EXPECT_NE(M->Data(), Source.get());
  EXPECT_NE(M->Material(), Material.get());
  Material->SetDiffuseColor(0xFF000000);
  EXPECT_EQ(M->Material()->DiffuseColor(), 0xFF123456u);
}

TEST(MeshTest, RendersItsDataScaledIntoItsBox) {
  auto Canvas = RecordingCanvas();
  auto M = Make<TolMesh>();
  M->SetWidth(2);
  M->SetHeight(3);
  M->SetDepth(4);
  M->SetOpacity(0.5f);
  M->SetCanvas(Canvas.get());
  M->Render();
  // One FillMesh call gets the box's centre and size, the mesh's own data and its opacity.
  EXPECT_EQ(Canvas->TakeLog(), std::vector<std::string>{"FillMesh"});
  ExpectPoint(Canvas->MeshCenter, 0, 0, 0);
  ExpectPoint(Canvas->MeshSize, 2, 3, 4);
  EXPECT_EQ(Canvas->MeshData, M->Data());
  EXPECT_EQ(Canvas->MeshOpacity, 0.5f);
}

// ---------------------------------------------------------------------------------------------
// Shape base

TEST(ShapeTest, PaintLendsTheFadedMaterialToTheCanvasAndLeavesItsOwnAlone) {
  auto Canvas = RecordingCanvas();
  TFakeScene3D Scene(Canvas.get());
  auto* S = Scene.Add(Create<TolCube>(nullptr));
  S->Material()->SetDiffuseColor(0xFF804020);
  S->Material()->SetBitmap("Wood");
  S->SetOpacity(0.5f);
  Scene.RepaintRequests = 0;
  Canvas->TakeLog();
  // BeforePaint gives the canvas a faded copy of the material with the texture kept, leaves the
  // shape's own colour alone and requests no repaint.
  S->BeforePaint();
  EXPECT_EQ(Canvas->Material()->DiffuseColor(), ApplyOpacity(0xFF804020, 0.5f));
  EXPECT_EQ(Canvas->Material()->Bitmap(), "Wood");
  EXPECT_EQ(S->Material()->DiffuseColor(), 0xFF804020u);
  EXPECT_EQ(Scene.RepaintRequests, 0);
  EXPECT_EQ(Canvas->TakeLog(), std::vector<std::string>{"MaterialChanged"});
  // AfterPaint leaves the canvas in solid, Gouraud-shaded mode.
  S->AfterPaint();
  EXPECT_TRUE(Canvas->GetState(olStateSolid));
  EXPECT_TRUE(Canvas->GetState(olStateGouraud));
}

TEST(ShapeTest, RandomColoursAreOpaqueAndReproducible) {
  // The same seed yields the same colours in the same creation order; each colour's top byte is
  // 0xFF.
  RandSeed3D(7);
  auto A = Make<TolCube>();
  auto B = Make<TolSphere>();
  RandSeed3D(7);
  auto A2 = Make<TolCube>();
  auto B2 = Make<TolSphere>();
  EXPECT_EQ(A->Material()->DiffuseColor(), A2->Material()->DiffuseColor());
  EXPECT_EQ(B->Material()->DiffuseColor(), B2->Material()->DiffuseColor());
  EXPECT_NE(A->Material()->DiffuseColor(), B->Material()->DiffuseColor());
  EXPECT_EQ(A->Material()->DiffuseColor() >> 24, 0xFFu);
  EXPECT_EQ(Random3D(0), 0u);
}

TEST(StrokeCubeTest, UnlitAndDrawnAsTheEdgesOfItsBox) {
  auto Canvas = RecordingCanvas();
  auto S = Make<TolStrokeCube>();
  EXPECT_FALSE(S->Material()->Lighting());
  S->SetWidth(2);
  S->SetCanvas(Canvas.get());
  S->Render();
  // Width 2 with the default height and depth of 1 gives one cube outline at the centre, sized 2 x
  // 1 x 1; the hit lands on the top face at half the depth, 0.5.
  ASSERT_EQ(Canvas->Draws.size(), 1u);
  EXPECT_EQ(Canvas->Draws[0].Kind, "DrawCube");
  ExpectPoint(Canvas->Draws[0].A, 0, 0, 0);
  ExpectPoint(Canvas->Draws[0].B, 2, 1, 1);
  TolVector Hit;
  EXPECT_TRUE(S->RayCastIntersect(V(0, 0, 5), V(0, 0, -1, 0), Hit));
  ExpectPoint(Hit, 0, 0, 0.5f);
}

// ---------------------------------------------------------------------------------------------
// Plane and cube tables

TEST(PlaneTest, TableIsAnElevenByElevenGridOnTheBackFace) {
  auto P = Make<TolPlane>();
  const TolMeshData* D = P->Data();
  // 11 x 11 = 121 vertices; 10 x 10 cells x 2 triangles x 3 indices = 600.
  ASSERT_EQ(D->Vertices.size(), 121u);
  ASSERT_EQ(D->Indices.size(), 600u);
  EXPECT_EQ(std::vector<uint16_t>(D->Indices.begin(), D->Indices.begin() + 6),
            (std::vector<uint16_t>{11, 12, 0, 1, 0, 12}));
  struct TCase {
    int I, J;
    float NormalZ;
  };
  // Normals: 0.01 per triangle at the vertex.
  for (const TCase& C : {TCase{0, 0, 0.02f}, TCase{10, 0, 0.01f}, TCase{0, 10, 0.01f}, TCase{10, 10, 0.02f},
                         TCase{5, 0, 0.03f}, TCase{4, 7, 0.06f}}) {
    // Vertex (I, J) sits at index 11 x J + I; its NZ is 0.01 per touching triangle: two at corner
    // (0, 0), one at (10, 0), three on the edge at (5, 0), six inside at (4, 7).
    const TolTexVertexNormal& Vx = D->Vertices[11 * C.J + C.I];
    SCOPED_TRACE(C.I * 100 + C.J);
    EXPECT_NEAR(Vx.X, -0.5f + 0.1f * float(C.I), 1e-6f);
    EXPECT_NEAR(Vx.Y, -0.5f + 0.1f * float(C.J), 1e-6f);
    EXPECT_EQ(Vx.Z, -0.5f);
    EXPECT_NEAR(Vx.U, float(C.I) / 10, 1e-6f);
    // V runs downward: row J = 0 gets V = 1 and row 10 gets V = 0.
    EXPECT_NEAR(Vx.V, 1 - float(C.J) / 10, 1e-6f);
    EXPECT_NEAR(Vx.NZ, C.NormalZ, 1e-6f);
    EXPECT_EQ(Vx.NX, 0);
  }
}

TEST(PlaneTest, DepthIsFlatOnceAssignedAndTheBoxIsHit) {
  auto P = Make<TolPlane>();
  EXPECT_EQ(P->Depth(), 1);
  P->SetDepth(3);
  // Depth defaults to 1, but any assignment makes it 0.01, so the top is hit at z = 0.005.
  EXPECT_EQ(P->Depth(), 0.01f);
  TolVector Hit;
  EXPECT_TRUE(P->RayCastIntersect(V(0.5f, 0, 5), V(0, 0, -1, 0), Hit));
  ExpectPoint(Hit, 0.5f, 0, 0.005f);
}

TEST(CubeTest, TableHasFourHundredEightyOutwardTrianglesOnTheUnitBox) {
  const TolMeshData& D = CubeTable3D();
  // 1440 indices make 480 triangles.
  ASSERT_EQ(D.Indices.size(), 1440u);
  for (uint16_t I : D.Indices) ASSERT_LT(I, D.Vertices.size());
  for (size_t K = 0; K < D.Indices.size(); K += 3) {
    const TolVector N = TriangleNormal(D, D.Indices[K], D.Indices[K + 1], D.Indices[K + 2]);
    const auto& P = D.Vertices[D.Indices[K]];
    const auto& Q = D.Vertices[D.Indices[K + 1]];
    const auto& R = D.Vertices[D.Indices[K + 2]];
    const TolVector Centre = V((P.X + Q.X + R.X) / 3, (P.Y + Q.Y + R.Y) / 3, (P.Z + Q.Z + R.Z) / 3);
    // Each triangle's normal must point away from the box centre, checked against the triangle's
    // own centroid.
    ASSERT_GT(VectorDotProduct3D(N, Centre), 0) << K;
  }
  for (const auto& Vx : D.Vertices) {
    // Every vertex lies on the unit box surface: its largest coordinate magnitude is exactly 0.5.
    EXPECT_EQ(std::fmax(std::fabs(Vx.X), std::fmax(std::fabs(Vx.Y), std::fabs(Vx.Z))), 0.5f);
    EXPECT_GT(Vx.NX * Vx.X + Vx.NY * Vx.Y + Vx.NZ * Vx.Z, 0);
    EXPECT_GE(Vx.U, 0);
    EXPECT_LE(Vx.U, 1);
    // A non-zero NZ marks a top or bottom face; there V follows y and U follows x, mirrored on the
    // bottom; on the other faces V follows z.
    const bool TopOrBottom = Vx.NZ != 0;
    EXPECT_NEAR(Vx.V, TopOrBottom ? 0.5f - Vx.Y : 0.5f - Vx.Z, 1e-6f);
    if (TopOrBottom) {
      EXPECT_NEAR(Vx.U, Vx.Z > 0 ? Vx.X + 0.5f : 0.5f - Vx.X, 1e-6f);
    }
  }
}

TEST(CubeTest, EachInstanceOwnsACopyOfTheTable) {
  auto A = Make<TolCube>();
  auto B = Make<TolCube>();
  // Changing A's copy must leave B equal to the shared table.
  A->Data()->Vertices[0].X = 7;
  EXPECT_EQ(B->Data()->Vertices[0], CubeTable3D().Vertices[0]);
  EXPECT_EQ(B->Data()->Indices.size(), 1440u);
}

// ---------------------------------------------------------------------------------------------
// Registration

TEST(Objects3DModuleTest, RegistersTheShapesAndExtrudedShapesInTheirCategoriesInOrder) {
  // The registry is global: cleared before the module starts and again at scope end, so other
  // tests do not see these entries.
  FreeClassRegistry3D();
  const TAtScopeEnd ClearRegistry([] { FreeClassRegistry3D(); });
  Objects3DModule.Initialize();
  const auto& R = ClassRegistry3D();
  const std::pair<const char*, const char*> Entries[] = {  // newest first
      {"3D", "TolEllipse3D"},   {"3D", "TolRectangle3D"}, {"3D", "TolPath3D"},     {"3D", "TolText3D"},
      {"Shapes", "TolStrokeCube"}, {"Shapes", "TolGrid"},  {"Shapes", "TolImage"},  {"Shapes", "TolText"},
      {"Shapes", "TolCone"},    {"Shapes", "TolRoundCube"}, {"Shapes", "TolCylinder"}, {"Shapes", "TolSphere"},
      {"Shapes", "TolMesh"},    {"Shapes", "TolCube"},      {"Shapes", "TolPlane"}};
  ASSERT_EQ(R.size(), std::size(Entries));
  for (size_t I = 0; I < R.size(); ++I) {
    EXPECT_EQ(R[I].Category, Entries[I].first);
    EXPECT_EQ(R[I].Class->Name, Entries[I].second);
  }
  // The base shape classes are found by name even though no category lists them.
  EXPECT_NE(GetClass("TolShape"), nullptr);
  EXPECT_NE(GetClass("TolShape3D"), nullptr);
}

}  // namespace
