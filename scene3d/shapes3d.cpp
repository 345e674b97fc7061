/*
 * Builds the geometry and drawing of the basic 3D shapes: a material holder, a flat grid of lines,
 * a stroked box, and triangle meshes with shared plane and cube tables. TolShape gives every shape
 * its own material, handed to the canvas faded by opacity before painting. The mesh classes keep
 * vertices in unit coordinates that Render and hit testing scale by Width, Height and Depth. The
 * plane and cube tables are built once, on first use, with per-vertex normals summed from the
 * triangles. Each shape answers ray hits in its own way: the grid against its plane, the others
 * against their box or triangles.
 */
#include "scene3d/shapes3d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "engine2d/canvas.h"
#include "scene3d/canvas3d.h"
#include "scene3d/random.h"

namespace {

// A point rather than a direction: w is 1, so translations apply to it.
TolVector Vec(float X, float Y, float Z) { return MakeVector3D(X, Y, Z, 1); }

// Keeps the sign of X, e.g. Frac(-2.25) is -0.25; it is zero exactly for whole numbers.
float Frac(float X) { return X - std::trunc(X); }

}  // namespace

// Not normalised: the cross product's length is twice the triangle's area, and its direction
// follows the winding order I0, I1, I2, which the cube table relies on to orient faces.
TolVector TriangleNormal(const TolMeshData& Mesh, uint16_t I0, uint16_t I1, uint16_t I2) {
  auto Pos = [&Mesh](uint16_t I) {
    const TolTexVertexNormal& V = Mesh.Vertices[I];
    return Vec(V.X, V.Y, V.Z);
  };
  const TolVector P2 = Pos(I2);
  return VectorCrossProduct3D(VectorSubtract3D(Pos(I1), P2), VectorSubtract3D(Pos(I0), P2));
}

// Normals are zeroed, then each triangle adds its unnormalised normal to its three vertices, so
// larger triangles weigh more; fewer than three trailing indices are ignored.
void SumTriangleNormals3D(TolMeshData& Mesh) {
  for (TolTexVertexNormal& V : Mesh.Vertices) V.NX = V.NY = V.NZ = 0;
  const auto& I = Mesh.Indices;
  for (size_t K = 0; K + 2 < I.size(); K += 3) {
    const TolVector N = TriangleNormal(Mesh, I[K], I[K + 1], I[K + 2]);
    for (size_t J = K; J < K + 3; ++J) {
      TolTexVertexNormal& V = Mesh.Vertices[I[J]];
      V.NX += N.X;
      V.NY += N.Y;
      V.NZ += N.Z;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// TolShape

void TolShape::Publish(TPublisher<TolShape>& c) {
  PublishLayoutFields3D(c);
  c.Object("Material", &TolShape::Material, &TolShape::SetMaterial);
}

TolShape::TolShape(TComponent* AOwner) : TolVisualObject(AOwner) {
  FMaterial.reset(Create<TolMaterial>());
  // Each new shape gets a random colour with its top byte, the one opacity acts on, forced to
  // 0xFF.
  FMaterial->SetDiffuseColor(Random3D(0xFFFFFF) | 0xFF000000);
  FMaterial->OnChange = [this](TObject*) { Repaint(); };
}

// Copies the given material's values into the shape's own one, which the shape keeps owning.
void TolShape::SetMaterial(TolMaterial* Value) { FMaterial->Assign(Value); }

void TolShape::BeforePaint() {
  inherited::BeforePaint();
  TolCanvas* C = GetCanvas();
  if (!C) return;
  // The faded colour is lent to the canvas only: the shape must not see a change of its own.
  TEvent<TObject*> Handler;
  // With the handler swapped out, the two colour changes below raise no Repaint during painting;
  // swapping back restores it.
  std::swap(Handler, FMaterial->OnChange);
  const TolColor Saved = FMaterial->DiffuseColor();
  FMaterial->SetDiffuseColor(ApplyOpacity(Saved, GetAbsoluteOpacity()));
  C->SetMaterial(FMaterial.get());
  // The colour is restored straight after SetMaterial, so only what the canvas takes during that
  // call carries the fade.
  FMaterial->SetDiffuseColor(Saved);
  std::swap(Handler, FMaterial->OnChange);
}

void TolShape::AfterPaint() {
  inherited::AfterPaint();
  TolCanvas* C = GetCanvas();
  if (!C) return;
  C->SetState(olStateSolid);
  C->SetState(olStateGouraud);
}

// ---------------------------------------------------------------------------------------------
// TolGrid

void TolGrid::Publish(TPublisher<TolGrid>& c) {
  PublishLayoutFields3D(c);
  c.Float("Marks", &TolGrid::Marks, &TolGrid::SetMarks).Default(4.0f);
  c.Float("Frequency", &TolGrid::Frequency, &TolGrid::SetFrequency).Default(1.0f);
  c.String("LineColor", &TolGrid::GetLineColor, &TolGrid::SetLineColor);
}

// Any depth given to a grid is replaced by 0.01 in SetDepth below.
TolGrid::TolGrid(TComponent* AOwner) : TolVisualObject(AOwner) { TolGrid::SetDepth(0); }

TolGrid::~TolGrid() = default;

void TolGrid::SetDepth(float) { inherited::SetDepth(0.01f); }

std::string TolGrid::GetLineColor() const { return ColorToString(FLineColor); }

void TolGrid::SetLineColor(const std::string& Value) {
  FLineColor = StringToColorOr(Value, FLineColor);
}

void TolGrid::SetFrequency(float Value) {
  if (Value == FFrequency) return;
  // A zero, negative or NaN frequency becomes 0.01, since line indices are found by dividing by
  // it.
  FFrequency = Value > 0 ? Value : 0.01f;
  Repaint();
}

void TolGrid::SetMarks(float Value) {
  if (Value == FMarks) return;
  FMarks = Value;
  Repaint();
}

void TolGrid::Render() {
  inherited::Render();
  TolCanvas* C = GetCanvas();
  if (!C) return;
  TolMaterial* M = C->Material();
  M->SetLighting(false);
  M->SetBitmap(std::string());
  const float Opacity = GetAbsoluteOpacity();
  const float W = Width() / 2, H = Height() / 2;
  // A major line sits at a whole place that is also a whole multiple of Marks: with Marks 4,
  // places 0, 4 and 8 are major, 2 and 6 are not.
  auto Major = [&](float F) { return Frac(F) == 0 && Frac(F / FMarks) == 0; };
  // Both directions fade minor lines by the absolute opacity, so that a grid inside a faded parent
  // fades evenly.
  auto LineColorAt = [&](float F) {
    // Major lines take the line colour's RGB with a fixed top byte of 0xA0; minor lines keep the
    // line colour as it is.
    return Major(F) ? ApplyOpacity((FLineColor & 0x00FFFFFF) | 0xA0000000, Opacity)
                    : ApplyOpacity(FLineColor, Opacity);
  };
  if (!std::isfinite(W) || !std::isfinite(H)) return;
  const TolShownPlane Shown = C->ShownPlane(TpxRect{-W, -H, W, H});
  double X0, Y0, X1, Y1;
  // Nothing is drawn when no part of the grid's plane shows.
  if (!Shown.Part.Bounds(X0, Y0, X1, Y1)) return;
  // Lines are counted by index, f = i x Frequency for i = 0, 1, .. while f < Half, each drawn at f and -f:
  // those that cross the view (Lo .. Hi across them), and of those only every so many when neighbours
  // would lie nearer than a pixel on the target, or more of them would cross the view than its outline
  // has pixels to tell them apart. The minor lines go first.
  const double Frequency = FFrequency;
  auto Place = [&](double I) { return I == 0 ? 0.0f : static_cast<float>(I * Frequency); };
  auto Lines = [&](float Half, double Lo, double Hi, double Unit, auto&& DrawAt) {
    if (!(Half > 0)) return;
    // One past the last index that can lie inside: Half 5 and Frequency 2 give 3, whose place 6 is
    // then cut off by the check on Half.
    const double End = std::floor(Half / Frequency) + 1;
    // The indices of the lines at f, and at -f, that cross Lo .. Hi, and one more each side for rounding.
    auto Crossing = [&](double From, double To, double& A, double& B) {
      // E.g. Frequency 1, Lo -1.5, Hi 3.2: indices 0 to 4 on the positive side, and for -f (From
      // -3.2, To 1.5) indices 0 to 2.
      A = std::max(std::ceil(From / Frequency) - 1, 0.0);
      B = std::min(std::floor(To / Frequency) + 1, End);
      return A <= B ? B - A + 1 : 0.0;
    };
    double PA, PB, NA, NB;
    const double Count = Crossing(Lo, Hi, PA, PB) + Crossing(-Hi, -Lo, NA, NB);
    if (!(Count > 0)) return;
    // E.g. 2000 crossing lines on an outline of 499 pixels give a step of at least ceil(2000 /
    // 500) = 4 indices.
    double Step = std::max(StepsToAPixel(Unit * Frequency), std::ceil(Count / (Shown.Outline + 1)));
    const double Marks = std::nearbyint(FMarks / Frequency);
    // When lines are thinned, the step is rounded up to a multiple of the major spacing so the
    // major lines stay: Marks 4 turns a step of 3 into 4 and 5 into 8.
    if (Step > 1 && Marks >= 1 && Major(Place(Marks))) Step = Marks * std::ceil(Step / Marks);
    // The union of both sides' index ranges; a side with no indices (A > B) is left out.
    const double A = PA <= PB ? (NA <= NB ? std::min(PA, NA) : PA) : NA;
    const double B = PA <= PB ? (NA <= NB ? std::max(PB, NB) : PB) : NB;
    // Only multiples of Step are drawn, so the same index serves both f and -f and the chosen
    // lines stay put as the view shifts.
    const double First = std::ceil(A / Step) * Step;
    const double N = First <= B ? std::floor((B - First) / Step) + 1 : 0;
    float Last = NAN;
    for (int64_t K = 0; K < N; ++K) {
      const double I = First + static_cast<double>(K) * Step;
      const float F = Place(I);
      if (!(F < Half)) break;
      const bool AtF = PA <= I && I <= PB, AtMinusF = NA <= I && I <= NB;
      // An index whose place rounds to the last one's draws the same line.
      if (F == Last || (!AtF && !AtMinusF)) continue;
      Last = F;
      M->SetDiffuseColor(LineColorAt(F));
      if (AtF) DrawAt(F);
      if (AtMinusF) DrawAt(-F);
    }
  };
  // A line far longer than the view loses its place where the renderer cuts it to the view in single
  // precision: it ends at most four times the view's extent past the view.
  auto Within = [](float Half, double Lo, double Hi) {
    // E.g. a view from 0 to 10 gives a pad of 40, so lines run from -40 to 50, further clamped to
    // the grid's half size.
    const double Pad = 4 * (Hi - Lo);
    return std::pair(static_cast<float>(std::max<double>(-Half, Lo - Pad)),
                     static_cast<float>(std::min<double>(Half, Hi + Pad)));
  };
  // Lines along Y are cut to the view's Y range and lines along X to its X range.
  const std::pair<float, float> Vertical = Within(H, Y0, Y1);
  const std::pair<float, float> Horizontal = Within(W, X0, X1);
  Lines(W, X0, X1, Shown.UnitX,
        [&](float X) { C->DrawLine(Vec(X, Vertical.first, 0), Vec(X, Vertical.second, 0), Opacity); });
  Lines(H, Y0, Y1, Shown.UnitY,
        [&](float Y) { C->DrawLine(Vec(Horizontal.first, Y, 0), Vec(Horizontal.second, Y, 0), Opacity); });
}

bool TolGrid::RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) {
  TolVector P;
  // The grid's plane is local z = 0 with normal +Z.
  if (!RayCastPlaneIntersect3D(RayPos, RayDir, Vec(0, 0, 0), MakeVector3D(0, 0, 1, 0), P)) return false;
  Hit = PointToVector3D(LocalToAbsolute(VectorToPoint3D(P)), 1);
  // Hit is written even when the point falls outside; only points strictly inside half the width
  // and height count.
  return std::fabs(P.X) < Width() / 2 && std::fabs(P.Y) < Height() / 2;
}

// ---------------------------------------------------------------------------------------------
// TolStrokeCube

void TolStrokeCube::Publish(TPublisher<TolStrokeCube>&) {}

TolStrokeCube::TolStrokeCube(TComponent* AOwner) : TolShape(AOwner) { Material()->SetLighting(false); }

TolStrokeCube::~TolStrokeCube() = default;

void TolStrokeCube::Render() {
  if (TolCanvas* C = GetCanvas()) C->DrawCube(Vec(0, 0, 0), Vec(Width(), Height(), Depth()), GetAbsoluteOpacity());
}

bool TolStrokeCube::RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) {
  return RayCastBoxIntersect3D(*this, RayPos, RayDir, Hit);
}

// ---------------------------------------------------------------------------------------------
// TolCustomMesh

void TolCustomMesh::Publish(TPublisher<TolCustomMesh>&) {}

TolCustomMesh::TolCustomMesh(TComponent* AOwner) : TolShape(AOwner) {
  // Edits of the owned mesh data repaint the mesh through its change event.
  FData.reset(Create<TolMeshData>());
  FData->OnChange = [this](TObject*) { Repaint(); };
}

// Copies only vertices and indices, which stay in unit coordinates until scaled by the shape's
// size.
void TolCustomMesh::SetTable(const TolMeshData& Table) {
  FData->Vertices = Table.Vertices;
  FData->Indices = Table.Indices;
}

void TolCustomMesh::Render() {
  if (TolCanvas* C = GetCanvas())
    C->FillMesh(Vec(0, 0, 0), Vec(Width(), Height(), Depth()), FData.get(), GetAbsoluteOpacity());
}

bool TolCustomMesh::RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) {
  TolVector BoxHit;
  // The box test rejects rays cheaply before any triangle is tried.
  if (!RayCastBoxIntersect3D(*this, RayPos, RayDir, BoxHit)) return false;
  const auto& V = FData->Vertices;
  const auto& I = FData->Indices;
  // A mesh with no vertices or indices counts as hit only while designing.
  if (V.empty() || I.empty()) return IsDesigning();
  const float W = Width(), H = Height(), D = Depth();
  auto Corner = [&](uint16_t K) { return Vec(V[K].X * W, V[K].Y * H, V[K].Z * D); };
  for (size_t K = 0; K + 2 < I.size(); K += 3) {
    // Triangles with an index past the vertex list are skipped rather than read.
    if (I[K] >= V.size() || I[K + 1] >= V.size() || I[K + 2] >= V.size()) continue;
    TolVector P;
    // The first triangle in index order that the ray crosses gives the hit.
    if (RayCastTriangleIntersect3D(RayPos, RayDir, Corner(I[K]), Corner(I[K + 1]), Corner(I[K + 2]), &P)) {
      Hit = PointToVector3D(LocalToAbsolute(VectorToPoint3D(P)), 1);
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// TolMesh

void TolMesh::Publish(TPublisher<TolMesh>& c) { c.Object("Data", &TolCustomMesh::Data, &TolMesh::SetData); }

void TolMesh::SetData(TolMeshData* Value) { Data()->Assign(Value); }

// ---------------------------------------------------------------------------------------------
// TolPlane

const TolMeshData& PlaneTable3D() {
  // Built on the first call and shared by every plane: 11 x 11 vertices 0.1 apart across -0.5 ..
  // 0.5 at z = -0.5, with v counting down from 1.
  static const TolMeshData* Table = [] {
    auto* T = new TolMeshData();
    for (int J = 0; J <= 10; ++J)
      for (int I = 0; I <= 10; ++I)
        T->Vertices.push_back(MakeTexVertexNormal(-0.5f + 0.1f * float(I), -0.5f + 0.1f * float(J), -0.5f, 0, 0, 0,
                                                  float(I) / 10, 1 - float(J) / 10));
    for (int J = 0; J < 10; ++J)
      for (int I = 0; I < 10; ++I) {
        const uint16_t A = uint16_t(11 * J + I), B = uint16_t(11 * (J + 1) + I);
        T->Indices.insert(T->Indices.end(), {B, uint16_t(B + 1), A, uint16_t(A + 1), A, uint16_t(B + 1)});
      }
    SumTriangleNormals3D(*T);
    return T;
  }();
  return *Table;
}

void TolPlane::Publish(TPublisher<TolPlane>&) {}

TolPlane::TolPlane(TComponent* AOwner) : TolCustomMesh(AOwner) { SetTable(PlaneTable3D()); }

TolPlane::~TolPlane() = default;

// Whatever depth is asked for, a plane keeps 0.01.
void TolPlane::SetDepth(float) { TolVisualObject::SetDepth(0.01f); }

void TolPlane::Render() { inherited::Render(); }

// A plane is hit-tested against its thin box, not against its triangles.
bool TolPlane::RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) {
  return RayCastBoxIntersect3D(*this, RayPos, RayDir, Hit);
}

// ---------------------------------------------------------------------------------------------
// TolCube

const TolMeshData& CubeTable3D() {
  // Each face has its own vertices, so summed normals stay per face and edges stay hard: 2 x 7 x 7
  // + 4 x 7 x 8 = 322 vertices and 480 triangles.
  static const TolMeshData* Table = [] {
    auto* T = new TolMeshData();
    // One face: a grid of Across x Along quads spanning Origin + a * DirU + b * DirV for a, b in 0..1,
    // with texture (a, b) mapped through Tex. Triangles wind so that their normals point out.
    struct TFace {
      TolVector Origin, DirU, DirV;
      int Across, Along;
    };
    const TFace Faces[6] = {
        // z = -0.5: u = 0.5 - x, v = 0.5 - y.
        {Vec(0.5f, 0.5f, -0.5f), Vec(-1, 0, 0), Vec(0, -1, 0), 6, 6},
        // z = +0.5: u = x + 0.5, v = 0.5 - y.
        {Vec(-0.5f, 0.5f, 0.5f), Vec(1, 0, 0), Vec(0, -1, 0), 6, 6},
        // The sides counter-clockwise from +Z, starting with y = -0.5; v = 0.5 - z.
        {Vec(-0.5f, -0.5f, 0.5f), Vec(1, 0, 0), Vec(0, 0, -1), 6, 7},
        {Vec(0.5f, -0.5f, 0.5f), Vec(0, 1, 0), Vec(0, 0, -1), 6, 7},
        {Vec(0.5f, 0.5f, 0.5f), Vec(-1, 0, 0), Vec(0, 0, -1), 6, 7},
        {Vec(-0.5f, 0.5f, 0.5f), Vec(0, -1, 0), Vec(0, 0, -1), 6, 7},
    };
    for (const TFace& F : Faces) {
      // Index of the face's first vertex, e.g. 49 for the second face after the first face's 7 x
      // 7.
      const uint16_t Base = uint16_t(T->Vertices.size());
      for (int B = 0; B <= F.Along; ++B)
        for (int A = 0; A <= F.Across; ++A) {
          const float U = float(A) / float(F.Across), V = float(B) / float(F.Along);
          const TolVector P = VectorCombine3D(VectorCombine3D(F.Origin, F.DirU, U), F.DirV, V);
          T->Vertices.push_back(MakeTexVertexNormal(P.X, P.Y, P.Z, 0, 0, 0, U, V));
        }
      // The face's centre, which from the cube's centre at the origin points outward.
      const TolVector Out = VectorCombine3D(VectorCombine3D(F.Origin, F.DirU, 0.5f), F.DirV, 0.5f);
      for (int B = 0; B < F.Along; ++B)
        for (int A = 0; A < F.Across; ++A) {
          // Row stride is Across + 1 vertices: K00 and K10 are a quad's lower corners, K01 and K11
          // the ones a row above.
          const uint16_t K00 = uint16_t(Base + B * (F.Across + 1) + A), K10 = uint16_t(K00 + 1),
                         K01 = uint16_t(K00 + F.Across + 1), K11 = uint16_t(K01 + 1);
          uint16_t Tri[2][3] = {{K00, K10, K01}, {K10, K11, K01}};
          for (auto& Tr : Tri) {
            // A triangle whose normal points inward gets two indices swapped, which reverses its
            // winding and normal.
            if (VectorDotProduct3D(TriangleNormal(*T, Tr[0], Tr[1], Tr[2]), Out) < 0) std::swap(Tr[1], Tr[2]);
            T->Indices.insert(T->Indices.end(), {Tr[0], Tr[1], Tr[2]});
          }
        }
    }
    SumTriangleNormals3D(*T);
    return T;
  }();
  return *Table;
}

void TolCube::Publish(TPublisher<TolCube>&) {}

TolCube::TolCube(TComponent* AOwner) : TolCustomMesh(AOwner) { SetTable(CubeTable3D()); }

TolCube::~TolCube() = default;

void TolCube::Render() { inherited::Render(); }

bool TolCube::RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) {
  return RayCastBoxIntersect3D(*this, RayPos, RayDir, Hit);
}
