#include "scene3d/shapes3d.h"

#include <cmath>
#include <utility>

#include "scene3d/canvas3d.h"
#include "scene3d/random.h"

namespace {

TolVector Vec(float X, float Y, float Z) { return MakeVector3D(X, Y, Z, 1); }

float Frac(float X) { return X - std::trunc(X); }

}  // namespace

TolVector TriangleNormal(const TolMeshData& Mesh, uint16_t I0, uint16_t I1, uint16_t I2) {
  auto Pos = [&Mesh](uint16_t I) {
    const TolTexVertexNormal& V = Mesh.Vertices[I];
    return Vec(V.X, V.Y, V.Z);
  };
  const TolVector P2 = Pos(I2);
  return VectorCrossProduct3D(VectorSubtract3D(Pos(I1), P2), VectorSubtract3D(Pos(I0), P2));
}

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
  FMaterial->SetDiffuseColor(Random3D(0xFFFFFF) | 0xFF000000);
  FMaterial->OnChange = [this](TObject*) { Repaint(); };
}

void TolShape::SetMaterial(TolMaterial* Value) { FMaterial->Assign(Value); }

void TolShape::BeforePaint() {
  inherited::BeforePaint();
  TolCanvas* C = GetCanvas();
  if (!C) return;
  // The faded colour is lent to the canvas only: the shape must not see a change of its own.
  TEvent<TObject*> Handler;
  std::swap(Handler, FMaterial->OnChange);
  const TolColor Saved = FMaterial->DiffuseColor();
  FMaterial->SetDiffuseColor(ApplyOpacity(Saved, GetAbsoluteOpacity()));
  C->SetMaterial(FMaterial.get());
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

TolGrid::TolGrid(TComponent* AOwner) : TolVisualObject(AOwner) { SetDepth(0); }

TolGrid::~TolGrid() = default;

void TolGrid::SetDepth(float) { inherited::SetDepth(0.01f); }

std::string TolGrid::GetLineColor() const { return ColorToString(FLineColor); }

void TolGrid::SetLineColor(const std::string& Value) {
  FLineColor = StringToColorOr(Value, FLineColor);
}

void TolGrid::SetFrequency(float Value) {
  if (Value == FFrequency) return;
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
  // Both directions fade minor lines by the absolute opacity, so that a grid inside a faded parent
  // fades evenly.
  auto LineColorAt = [&](float F) {
    const float Q = F / FMarks;
    const bool Major = Frac(F) == 0 && Frac(Q) == 0;
    return Major ? ApplyOpacity((FLineColor & 0x00FFFFFF) | 0xA0000000, Opacity)
                 : ApplyOpacity(FLineColor, Opacity);
  };
  for (float F = 0; F < W; F = F + FFrequency) {
    M->SetDiffuseColor(LineColorAt(F));
    C->DrawLine(Vec(F, -H, 0), Vec(F, H, 0), Opacity);
    C->DrawLine(Vec(-F, -H, 0), Vec(-F, H, 0), Opacity);
  }
  for (float F = 0; F < H; F = F + FFrequency) {
    M->SetDiffuseColor(LineColorAt(F));
    C->DrawLine(Vec(-W, F, 0), Vec(W, F, 0), Opacity);
    C->DrawLine(Vec(-W, -F, 0), Vec(W, -F, 0), Opacity);
  }
}

bool TolGrid::RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) {
  TolVector P;
  if (!RayCastPlaneIntersect3D(RayPos, RayDir, Vec(0, 0, 0), MakeVector3D(0, 0, 1, 0), P)) return false;
  Hit = PointToVector3D(LocalToAbsolute(VectorToPoint3D(P)), 1);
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
  FData.reset(Create<TolMeshData>());
  FData->OnChange = [this](TObject*) { Repaint(); };
}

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
  if (!RayCastBoxIntersect3D(*this, RayPos, RayDir, BoxHit)) return false;
  const auto& V = FData->Vertices;
  const auto& I = FData->Indices;
  if (V.empty() || I.empty()) return IsDesigning();
  const float W = Width(), H = Height(), D = Depth();
  auto Corner = [&](uint16_t K) { return Vec(V[K].X * W, V[K].Y * H, V[K].Z * D); };
  for (size_t K = 0; K + 2 < I.size(); K += 3) {
    if (I[K] >= V.size() || I[K + 1] >= V.size() || I[K + 2] >= V.size()) continue;
    TolVector P;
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

void TolPlane::SetDepth(float) { TolVisualObject::SetDepth(0.01f); }

void TolPlane::Render() { inherited::Render(); }

bool TolPlane::RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) {
  return RayCastBoxIntersect3D(*this, RayPos, RayDir, Hit);
}

// ---------------------------------------------------------------------------------------------
// TolCube

const TolMeshData& CubeTable3D() {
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
      const uint16_t Base = uint16_t(T->Vertices.size());
      for (int B = 0; B <= F.Along; ++B)
        for (int A = 0; A <= F.Across; ++A) {
          const float U = float(A) / float(F.Across), V = float(B) / float(F.Along);
          const TolVector P = VectorCombine3D(VectorCombine3D(F.Origin, F.DirU, U), F.DirV, V);
          T->Vertices.push_back(MakeTexVertexNormal(P.X, P.Y, P.Z, 0, 0, 0, U, V));
        }
      const TolVector Out = VectorCombine3D(VectorCombine3D(F.Origin, F.DirU, 0.5f), F.DirV, 0.5f);
      for (int B = 0; B < F.Along; ++B)
        for (int A = 0; A < F.Across; ++A) {
          const uint16_t K00 = uint16_t(Base + B * (F.Across + 1) + A), K10 = uint16_t(K00 + 1),
                         K01 = uint16_t(K00 + F.Across + 1), K11 = uint16_t(K01 + 1);
          uint16_t Tri[2][3] = {{K00, K10, K01}, {K10, K11, K01}};
          for (auto& Tr : Tri) {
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
