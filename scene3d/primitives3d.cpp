#include "scene3d/primitives3d.h"

#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "scene3d/canvas3d.h"
#include "scene3d/physics3d.h"
#include "scene3d/extrusions3d.h"

namespace {

TolVector Vec(float X, float Y, float Z) { return MakeVector3D(X, Y, Z, 1); }

float Frac(float X) { return X - std::floor(X); }

// Collects triangles into a table. Vertices that agree in place, texture and group are shared, so a
// group keeps its own normals (a cap does not bend the side's); triangles are turned to face Out.
class TTableBuilder {
 public:
  uint16_t Vertex(const TolVector& P, float U, float V, int Group = 0) {
    // Rounded for the key only: the same point reached by two computations is one vertex.
    auto Q = [](float X) { return std::lround(X * 100000.0f); };
    const std::array<long, 6> Key{Q(P.X), Q(P.Y), Q(P.Z), Q(U), Q(V), Group};
    const auto [It, New] = FIndex.try_emplace(Key, uint16_t(Table.Vertices.size()));
    if (New) Table.Vertices.push_back(MakeTexVertexNormal(P.X, P.Y, P.Z, 0, 0, 0, U, V));
    return It->second;
  }
  // A triangle of no area keeps the order given.
  void Triangle(uint16_t A, uint16_t B, uint16_t C, const TolVector& Out) {
    if (VectorDotProduct3D(TriangleNormal(Table, A, B, C), Out) < 0) std::swap(B, C);
    Table.Indices.insert(Table.Indices.end(), {A, B, C});
  }
  // A, B, C, D round the quad; both halves turn as (A, B, D) must, which has area even where C and D
  // meet (a quad collapsing into a point).
  void Quad(uint16_t A, uint16_t B, uint16_t C, uint16_t D, const TolVector& Out) {
    if (VectorDotProduct3D(TriangleNormal(Table, A, B, D), Out) < 0) {
      std::swap(B, D);
    }
    Table.Indices.insert(Table.Indices.end(), {A, B, D, B, C, D});
  }
  TolVector Pos(uint16_t I) const {
    const TolTexVertexNormal& V = Table.Vertices[I];
    return Vec(V.X, V.Y, V.Z);
  }

  TolMeshData Table;

 private:
  std::map<std::array<long, 6>, uint16_t> FIndex;
};

// A table that lives as long as the program.
const TolMeshData* Keep(TolMeshData& Table) {
  auto* T = new TolMeshData();
  T->Vertices = std::move(Table.Vertices);
  T->Indices = std::move(Table.Indices);
  return T;
}

// Texture u of a ring position, kept rising across the seam within one quad or triangle.
void Unwrap(std::initializer_list<float*> Us) {
  float Lo = 2, Hi = -2;
  for (float* U : Us) Lo = std::fmin(Lo, *U), Hi = std::fmax(Hi, *U);
  if (Hi - Lo <= 0.5f) return;
  for (float* U : Us)
    if (*U < 0.5f) *U += 1;
}

const TolMeshData* MakeSphere() {
  TTableBuilder B;
  const float S5 = 1 / std::sqrt(5.0f), R5 = 2 * S5;
  std::array<TolVector, 12> Ico;
  Ico[0] = Vec(0, 0, 1);
  Ico[11] = Vec(0, 0, -1);
  for (int I = 0; I < 5; ++I) {
    const float Up = DegToRad(72.0f * float(I)), Down = DegToRad(36.0f + 72.0f * float(I));
    Ico[1 + I] = Vec(R5 * std::cos(Up), R5 * std::sin(Up), S5);
    Ico[6 + I] = Vec(R5 * std::cos(Down), R5 * std::sin(Down), -S5);
  }
  std::array<std::array<int, 3>, 20> Faces;
  for (int I = 0; I < 5; ++I) {
    const int N = (I + 1) % 5;
    Faces[I] = {0, 1 + I, 1 + N};
    Faces[5 + I] = {1 + I, 6 + I, 1 + N};
    Faces[10 + I] = {6 + I, 6 + N, 1 + N};
    Faces[15 + I] = {11, 6 + I, 6 + N};
  }
  constexpr int Freq = 6;
  auto Point = [&](const std::array<int, 3>& F, int I, int J) {
    const TolVector P = VectorAdd3D(
        VectorAdd3D(Ico[F[0]], VectorScale3D(VectorSubtract3D(Ico[F[1]], Ico[F[0]]), float(I) / Freq)),
        VectorScale3D(VectorSubtract3D(Ico[F[2]], Ico[F[0]]), float(J) / Freq));
    TolVector N = VectorScale3D(VectorNormalize3D(P), 0.5f);
    N.W = 1;
    return N;
  };
  auto Emit = [&](std::array<TolVector, 3> P) {
    std::array<float, 3> U{}, V{};
    std::array<bool, 3> Pole{};
    for (int K = 0; K < 3; ++K) {
      Pole[K] = std::fabs(P[K].X) < 1e-6f && std::fabs(P[K].Y) < 1e-6f;
      U[K] = 0.5f + RadToDeg(std::atan2(P[K].Y, P[K].X)) / 360;
      V[K] = RadToDeg(std::acos(std::fmax(-1.0f, std::fmin(1.0f, P[K].Z / 0.5f)))) / 180;
    }
    float* Around[3];
    int Count = 0;
    for (int K = 0; K < 3; ++K)
      if (!Pole[K]) Around[Count++] = &U[K];
    if (Count == 2) Unwrap({Around[0], Around[1]});
    if (Count == 3) Unwrap({Around[0], Around[1], Around[2]});
    // A pole takes the longitude of the triangle it belongs to.
    for (int K = 0; K < 3; ++K)
      if (Pole[K]) U[K] = (U[(K + 1) % 3] + U[(K + 2) % 3]) / 2;
    const TolVector Centre = VectorScale3D(VectorAdd3D(VectorAdd3D(P[0], P[1]), P[2]), 1.0f / 3);
    B.Triangle(B.Vertex(P[0], U[0], V[0]), B.Vertex(P[1], U[1], V[1]), B.Vertex(P[2], U[2], V[2]), Centre);
  };
  for (const auto& F : Faces)
    for (int I = 0; I < Freq; ++I)
      for (int J = 0; I + J < Freq; ++J) {
        Emit({Point(F, I, J), Point(F, I + 1, J), Point(F, I, J + 1)});
        if (I + J < Freq - 1) Emit({Point(F, I + 1, J), Point(F, I + 1, J + 1), Point(F, I, J + 1)});
      }
  B.Table.CalcNormals();
  return Keep(B.Table);
}

// Rings of a solid of revolution about X: Sides segments starting at angle 0, where the section
// point is Section(theta, radius); u = 0.75 + theta / 360 wrapped.
template <class F>
void AddRevolutionSide(TTableBuilder& B, int Sides, const float* Xs, const float* Radii, int Rings, F Section,
                       float (*TexV)(float)) {
  const float Step = 360.0f / float(Sides);
  for (int R = 0; R + 1 < Rings; ++R)
    for (int K = 0; K < Sides; ++K) {
      const float T0 = Step * float(K), T1 = Step * float(K + 1);
      float U0 = Frac(0.75f + T0 / 360), U1 = Frac(0.75f + T1 / 360);
      Unwrap({&U0, &U1});
      auto At = [&](int Ring, float Theta, float U) {
        const TolVector S = Section(Theta, Radii[Ring]);
        return B.Vertex(Vec(Xs[Ring], S.Y, S.Z), U, TexV(Xs[Ring]));
      };
      const uint16_t A = At(R, T0, U0), Bv = At(R, T1, U1), C = At(R + 1, T1, U1), D = At(R + 1, T0, U0);
      // Outwards: away from the axis (the cone's side leans, but keeps a positive radial part).
      const TolVector Mid = VectorScale3D(VectorAdd3D(B.Pos(A), B.Pos(Bv)), 0.5f);
      B.Quad(A, Bv, C, D, Vec(0, Mid.Y, Mid.Z));
    }
}

// A fan closing the end at X: its own vertices, so that its normals stay along the axis.
template <class F>
void AddFan(TTableBuilder& B, int Sides, float X, float Radius, int Group, F Section) {
  const float Step = 360.0f / float(Sides);
  const TolVector Out = Vec(X < 0 ? -1.0f : 1.0f, 0, 0);
  const uint16_t Centre = B.Vertex(Vec(X, 0, 0), 0.5f, 0.5f, Group);
  for (int K = 0; K < Sides; ++K) {
    auto At = [&](int I) {
      const TolVector S = Section(Step * float(I), Radius);
      return B.Vertex(Vec(X, S.Y, S.Z), S.Y + 0.5f, 0.5f - S.Z, Group);
    };
    B.Triangle(Centre, At(K), At(K + 1), Out);
  }
}

const TolMeshData* MakeCylinder() {
  TTableBuilder B;
  const float Stretch = 1 / std::sin(DegToRad(80));
  auto Section = [Stretch](float Theta, float R) {
    const float A = DegToRad(Theta);
    return Vec(0, R * std::sin(A) * Stretch, R * std::cos(A));
  };
  const float Xs[6] = {0.5f, 0.3f, 0.1f, -0.1f, -0.3f, -0.5f};
  const float Radii[6] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  AddRevolutionSide(B, 18, Xs, Radii, 6, Section, [](float X) { return X + 0.5f; });
  AddFan(B, 18, 0.5f, 0.5f, 1, Section);
  AddFan(B, 18, -0.5f, 0.5f, 2, Section);
  SumTriangleNormals3D(B.Table);
  return Keep(B.Table);
}

const TolMeshData* MakeCone() {
  TTableBuilder B;
  auto Section = [](float Theta, float R) {
    const float A = DegToRad(Theta);
    return Vec(0, R * std::sin(A), -R * std::cos(A));
  };
  const float Xs[5] = {-0.5f, -0.25f, 0, 0.25f, 0.5f};
  const float Radii[5] = {0.5f, 0.375f, 0.25f, 0.125f, 0};
  AddRevolutionSide(B, 20, Xs, Radii, 5, Section, [](float X) { return 0.5f - X; });
  AddFan(B, 20, -0.5f, 0.5f, 1, Section);
  // The apex is closed by triangles of no area: the side's last band already meets in the point.
  AddFan(B, 20, 0.5f, 0, 2, Section);
  SumTriangleNormals3D(B.Table);
  return Keep(B.Table);
}

// Where a point of the rounded cube's side band lies round the box, 0..1: the side y = -0.5 with
// rising x first, counter-clockwise seen from +Z.
float AroundBox(const TolVector& P, const TolVector& N) {
  const float DX = (N.X != 0 || N.Y != 0) ? N.X : P.X, DY = (N.X != 0 || N.Y != 0) ? N.Y : P.Y;
  if (DY <= -std::fabs(DX)) return (P.X + 0.5f) / 4;
  if (DX >= std::fabs(DY)) return (1 + P.Y + 0.5f) / 4;
  if (DY >= std::fabs(DX)) return (2 + 0.5f - P.X) / 4;
  return (3 + 0.5f - P.Y) / 4;
}

const TolMeshData* MakeRoundCube() {
  TTableBuilder B;
  constexpr float Inner = 0.42f, Radius = 0.08f;
  // A point of the rounding: the corner (SX, SY, SZ) of the inner box pushed out along N.
  struct TSurf {
    TolVector P, N;
  };
  auto Round = [&](float SX, float SY, float SZ, float Phi, float Lambda) {
    // Phi from the pole (+Z or -Z as SZ says), Lambda round Z.
    const float P = DegToRad(Phi), L = DegToRad(Lambda);
    const TolVector N = Vec(std::sin(P) * std::cos(L), std::sin(P) * std::sin(L), SZ * std::cos(P));
    return TSurf{Vec(SX * Inner + Radius * N.X, SY * Inner + Radius * N.Y, SZ * Inner + Radius * N.Z), N};
  };
  // The octant of corner (SX, SY) starts at this longitude.
  auto Lambda0 = [](float SX, float SY) { return SX > 0 ? (SY > 0 ? 0.0f : 270.0f) : (SY > 0 ? 90.0f : 180.0f); };
  // Band texture for everything but the flat top and bottom.
  auto Band = [&](std::initializer_list<TSurf> Ps, std::array<uint16_t, 4>& Out) {
    std::array<float, 4> U{};
    int K = 0;
    for (const TSurf& S : Ps) U[K++] = AroundBox(S.P, S.N);
    if (K == 3) Unwrap({&U[0], &U[1], &U[2]});
    if (K == 4) Unwrap({&U[0], &U[1], &U[2], &U[3]});
    K = 0;
    for (const TSurf& S : Ps) {
      Out[K] = B.Vertex(S.P, U[K], 0.5f - S.P.Z);
      ++K;
    }
  };
  std::array<uint16_t, 4> Q{};
  const float Signs[2] = {-1, 1};
  for (float SX : Signs)
    for (float SY : Signs)
      for (float SZ : Signs) {
        const float L0 = Lambda0(SX, SY);
        const TolVector Out = Vec(SX, SY, SZ);
        // The corner: a fan at the pole, then two bands of three quads.
        for (int K = 0; K < 3; ++K) {
          const float La = L0 + 30.0f * float(K), Lb = La + 30;
          Band({Round(SX, SY, SZ, 0, La), Round(SX, SY, SZ, 30, La), Round(SX, SY, SZ, 30, Lb)}, Q);
          B.Triangle(Q[0], Q[1], Q[2], Out);
          for (int R = 1; R < 3; ++R) {
            const float Pa = 30.0f * float(R), Pb = Pa + 30;
            Band({Round(SX, SY, SZ, Pa, La), Round(SX, SY, SZ, Pa, Lb), Round(SX, SY, SZ, Pb, Lb),
                  Round(SX, SY, SZ, Pb, La)},
                 Q);
            B.Quad(Q[0], Q[1], Q[2], Q[3], Out);
          }
        }
      }
  // The vertical edges: between the equators of the corners above and below.
  for (float SX : Signs)
    for (float SY : Signs) {
      const float L0 = Lambda0(SX, SY);
      for (int K = 0; K < 3; ++K) {
        const float La = L0 + 30.0f * float(K), Lb = La + 30;
        Band({Round(SX, SY, 1, 90, La), Round(SX, SY, 1, 90, Lb), Round(SX, SY, -1, 90, Lb),
              Round(SX, SY, -1, 90, La)},
             Q);
        B.Quad(Q[0], Q[1], Q[2], Q[3], Vec(SX, SY, 0));
      }
    }
  // The horizontal edges: along X (meridian at 90 or 270 degrees) and along Y (0 or 180).
  for (float SZ : Signs)
    for (float S : Signs) {
      const float LX = S > 0 ? 90.0f : 270.0f, LY = S > 0 ? 0.0f : 180.0f;
      for (int K = 0; K < 3; ++K) {
        const float Pa = 30.0f * float(K), Pb = Pa + 30;
        Band({Round(-1, S, SZ, Pa, LX), Round(1, S, SZ, Pa, LX), Round(1, S, SZ, Pb, LX), Round(-1, S, SZ, Pb, LX)},
             Q);
        B.Quad(Q[0], Q[1], Q[2], Q[3], Vec(0, S, SZ));
        Band({Round(S, -1, SZ, Pa, LY), Round(S, 1, SZ, Pa, LY), Round(S, 1, SZ, Pb, LY), Round(S, -1, SZ, Pb, LY)},
             Q);
        B.Quad(Q[0], Q[1], Q[2], Q[3], Vec(S, 0, SZ));
      }
    }
  // The flat faces: top and bottom textured across the face, the sides with the band.
  for (float SZ : Signs) {
    auto At = [&](float X, float Y) { return B.Vertex(Vec(X, Y, SZ * 0.5f), X + 0.5f, 0.5f - Y, 3); };
    B.Quad(At(-Inner, -Inner), At(Inner, -Inner), At(Inner, Inner), At(-Inner, Inner), Vec(0, 0, SZ));
  }
  for (float S : Signs) {
    Band({Round(S, -1, 1, 90, S > 0 ? 0.0f : 180.0f), Round(S, 1, 1, 90, S > 0 ? 0.0f : 180.0f),
          Round(S, 1, -1, 90, S > 0 ? 0.0f : 180.0f), Round(S, -1, -1, 90, S > 0 ? 0.0f : 180.0f)},
         Q);
    B.Quad(Q[0], Q[1], Q[2], Q[3], Vec(S, 0, 0));
    Band({Round(-1, S, 1, 90, S > 0 ? 90.0f : 270.0f), Round(1, S, 1, 90, S > 0 ? 90.0f : 270.0f),
          Round(1, S, -1, 90, S > 0 ? 90.0f : 270.0f), Round(-1, S, -1, 90, S > 0 ? 90.0f : 270.0f)},
         Q);
    B.Quad(Q[0], Q[1], Q[2], Q[3], Vec(0, S, 0));
  }
  SumTriangleNormals3D(B.Table);
  return Keep(B.Table);
}

TolVector ToLocal(const TolVector& V, float W, float H, float D) { return Vec(V.X * W, V.Y * H, V.Z * D); }

}  // namespace

const TolMeshData& SphereTable3D() {
  static const TolMeshData* Table = MakeSphere();
  return *Table;
}
const TolMeshData& CylinderTable3D() {
  static const TolMeshData* Table = MakeCylinder();
  return *Table;
}
const TolMeshData& RoundCubeTable3D() {
  static const TolMeshData* Table = MakeRoundCube();
  return *Table;
}
const TolMeshData& ConeTable3D() {
  static const TolMeshData* Table = MakeCone();
  return *Table;
}

// ---------------------------------------------------------------------------------------------
// TolSphere, TolCylinder, TolRoundCube, TolCone

void TolSphere::Publish(TPublisher<TolSphere>&) {}

TolSphere::TolSphere(TComponent* AOwner) : TolCustomMesh(AOwner) { SetTable(SphereTable3D()); }

TolSphere::~TolSphere() = default;

void TolSphere::Render() { inherited::Render(); }

void TolSphere::CreateBody() { CreateShapedBody(&TolPhysics::CreateSphere, false); }

bool TolSphere::RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) {
  const float W = Width(), H = Height(), D = Depth();
  if (W == 0 || H == 0 || D == 0) return false;
  const TolVector O = Vec(2 * RayPos.X / W, 2 * RayPos.Y / H, 2 * RayPos.Z / D);
  const TolVector Dir = VectorNormalize3D(MakeVector3D(RayDir.X * (2 / W), RayDir.Y * (2 / H), RayDir.Z * (2 / D), 0));
  TolVector I1, I2;
  if (RayCastSphereIntersect3D(O, Dir, Vec(0, 0, 0), 1, I1, I2) == 0) return false;
  Hit = PointToVector3D(LocalToAbsolute(VectorToPoint3D(ToLocal(I1, W / 2, H / 2, D / 2))), 1);
  return true;
}

void TolCylinder::Publish(TPublisher<TolCylinder>&) {}
TolCylinder::TolCylinder(TComponent* AOwner) : TolCustomMesh(AOwner) { SetTable(CylinderTable3D()); }
void TolCylinder::Render() { inherited::Render(); }

void TolCylinder::CreateBody() { CreateShapedBody(&TolPhysics::CreateCylinder, false); }

void TolRoundCube::Publish(TPublisher<TolRoundCube>&) {}
TolRoundCube::TolRoundCube(TComponent* AOwner) : TolCustomMesh(AOwner) { SetTable(RoundCubeTable3D()); }
void TolRoundCube::Render() { inherited::Render(); }

void TolCone::Publish(TPublisher<TolCone>&) {}
TolCone::TolCone(TComponent* AOwner) : TolCustomMesh(AOwner) { SetTable(ConeTable3D()); }
void TolCone::Render() { inherited::Render(); }

void TolCone::CreateBody() { CreateShapedBody(&TolPhysics::CreateCone, false); }

// ---------------------------------------------------------------------------------------------
// TolText

void TolText::Publish(TPublisher<TolText>& c) {
  c.Object("Font", &TolText::Font, &TolText::SetFont);
  c.WString("Text", &TolText::Text, &TolText::SetText);
}

TolText::TolText(TComponent* AOwner) : TolShape(AOwner) {
  FFont.reset(Create<TolFont>());
  FFont->OnChange = [this](TObject*) { Repaint(); };
  SetHeight(0.1f);
  Material()->SetLighting(false);
  SetZWrite(false);
}

void TolText::SetFont(TolFont* Value) { FFont->Assign(Value); }

void TolText::SetText(const std::u16string& Value) {
  if (Value == FText) return;
  FText = Value;
  Repaint();
}

void TolText::Render() {
  TolCanvas* C = GetCanvas();
  if (!C) return;
  C->Font()->Assign(FFont.get());
  const TolPoint Size = C->MeasureText(FText);
  C->FillText(FText, -Size.X / 2, -Size.Y / 2, GetAbsoluteOpacity());
}

bool TolText::RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) {
  return RayCastBoxIntersect3D(*this, RayPos, RayDir, Hit);
}

// ---------------------------------------------------------------------------------------------
// TolImage

void TolImage::Publish(TPublisher<TolImage>& c) { c.Object("Bitmap", &TolImage::Bitmap); }

TolImage::TolImage(TComponent* AOwner) : TolCustomMesh(AOwner) {
  FQuad.reset(Create<TolMeshData>());
  FBitmap.reset(Create<TolBitmap>(0, 0));
  FBitmap->OnChange = [this](TObject*) { Repaint(); };
  FQuad->Vertices = {MakeTexVertexNormal(-0.5f, 0, -0.5f, 0, -1, 0, 0, 1),
                     MakeTexVertexNormal(0.5f, 0, -0.5f, 0, -1, 0, 1, 1),
                     MakeTexVertexNormal(0.5f, 0, 0.5f, 0, -1, 0, 1, 0),
                     MakeTexVertexNormal(-0.5f, 0, 0.5f, 0, -1, 0, 0, 0)};
  FQuad->Indices = {0, 3, 1, 3, 2, 1};
  SetWidth(4);
  SetHeight(0.1f);
  TolImage::SetDepth(3);
}

void TolImage::SetDepth(float Value) { inherited::SetDepth(Projection() == olProjectionScreen ? 0.1f : Value); }

void TolImage::Render() {
  if (int64_t(FBitmap->Width()) * FBitmap->Height() < 1) return;
  TolCanvas* C = GetCanvas();
  if (!C) return;
  TolMaterial* M = C->Material();
  M->Texture = FBitmap.get();
  M->SetDiffuseColor(ApplyOpacity(0xFFFFFFFF, GetAbsoluteOpacity()));
  M->SetLighting(false);
  M->SetBitmapMode(olTexReplace);
  C->SetState(olStateTexLinear);
  C->FillMesh(Vec(0, 0, 0), Vec(Width(), 0, Depth()), FQuad.get(), GetAbsoluteOpacity());
  M->Texture = nullptr;
}

bool TolImage::RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) {
  return RayCastBoxIntersect3D(*this, RayPos, RayDir, Hit);
}

// ---------------------------------------------------------------------------------------------
// The module

static void InitializeObjects3D() {
  RegisterClasses<TolShape, TolShape3D>();
  RegisterClassesInCategory3D<TolPlane, TolCube, TolMesh, TolSphere, TolCylinder, TolRoundCube, TolCone, TolText,
                              TolImage, TolGrid, TolStrokeCube>("Shapes");
  RegisterClassesInCategory3D<TolText3D, TolPath3D, TolRectangle3D, TolEllipse3D>("3D");
}

const TModuleInfo Objects3DModule = {"ol_objects", &InitializeObjects3D, nullptr, {&Scene3DModule}};
