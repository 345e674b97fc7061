// TolDirectXCanvas's primitives: everything goes through the two rings, appended to and drawn from
// where it was appended; meshes and triangle lists larger than the rings go in batches that fit them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/sysutils.h"
#include "render3d/canvas_directx.h"
#include "render3d/d3d_helpers.h"
#include "scene3d/mesh_data.h"

namespace {

// Set with every batch, so the device reads the rings' vertices as a position, a normal, a diffuse
// colour and one pair of texture coordinates, spaced VertexStride bytes apart.
constexpr uint32_t VertexFormat = D3DFvf::XYZ | D3DFvf::Normal | D3DFvf::Diffuse | D3DFvf::Tex1;

// A point whose X is 65535 or more marks a break between two contours of an outline, not a point;
// the bounds, fan and wall code all step over it.
bool IsBreak(const TpxPoint& P) { return P.X >= 65535; }

}  // namespace

// Every primitive checks this first, because WriteBatch and the draw calls dereference the device
// and both rings without checking them.
bool TolDirectXCanvas::CanDraw() const { return FDevice && FVertexBuffer && FIndexBuffer; }

// The material's diffuse colour after ApplyOpacity; each primitive writes it into every one of its
// vertices.
TolColor TolDirectXCanvas::CurrentColor(float Opacity) const {
  return ApplyOpacity(Material()->DiffuseColor(), Opacity);
}

// Appends one batch at the rings' write positions and returns where it landed as byte offsets. A
// batch larger than a whole ring fails. A batch that would run past the ring's end restarts that
// ring at byte 0, and each ring wraps on its own.
bool TolDirectXCanvas::WriteBatch(const TolColorTexVertexNormal* Vertices, uint32_t VertexCount,
                                  const uint16_t* Indices, uint32_t IndexCount, int32_t& VertexBase,
                                  int32_t& IndexBase) {
  // Indices are 16-bit, so two bytes each; the 64-bit product keeps a huge count from wrapping
  // before the size check.
  const uint64_t VBytes = uint64_t(VertexCount) * VertexStride, IBytes = uint64_t(IndexCount) * 2;
  if (VBytes > VertexBufferSize || IBytes > IndexBufferSize) return false;
  // NoOverwrite tells the device that the region being written is not read by draws still queued.
  // Discard, used only when a ring restarts at 0, lets those queued draws keep the old contents.
  uint32_t VFlags = D3DLock::NoOverwrite, IFlags = D3DLock::NoOverwrite;
  if (FVertexWritePos + VBytes > VertexBufferSize) {
    FVertexWritePos = 0;
    VFlags = D3DLock::Discard;
  }
  if (FIndexWritePos + IBytes > IndexBufferSize) {
    FIndexWritePos = 0;
    IFlags = D3DLock::Discard;
  }
  void* VData = nullptr;
  if (D3DFailed(FVertexBuffer->Lock(uint32_t(FVertexWritePos), uint32_t(VBytes), VData, VFlags))) return false;
  std::memcpy(VData, Vertices, VBytes);
  void* IData = nullptr;
  // The vertex ring is unlocked before returning. The write positions have not moved yet, so the
  // vertices just copied count for nothing and the next batch writes over them.
  if (D3DFailed(FIndexBuffer->Lock(uint32_t(FIndexWritePos), uint32_t(IBytes), IData, IFlags))) {
    FVertexBuffer->Unlock();
    return false;
  }
  std::memcpy(IData, Indices, IBytes);
  FVertexBuffer->Unlock();
  FIndexBuffer->Unlock();
  // The format, index buffer and stream are set again for every batch, so a draw never relies on
  // device state left by earlier code.
  FDevice->SetFVF(VertexFormat);
  FDevice->SetIndices(FIndexBuffer.get());
  FDevice->SetStreamSource(0, FVertexBuffer.get(), 0, VertexStride);
  // These are byte offsets; DrawBatch and FillText divide them by the stride and by 2.
  VertexBase = FVertexWritePos;
  IndexBase = FIndexWritePos;
  FVertexWritePos += int32_t(VBytes);
  FIndexWritePos += int32_t(IBytes);
  return true;
}

bool TolDirectXCanvas::DrawBatch(TD3DPrimitiveType Type, const TolColorTexVertexNormal* Vertices,
                                 uint32_t VertexCount, const uint16_t* Indices, uint32_t IndexCount,
                                 uint32_t PrimitiveCount) {
  if (!CanDraw() || VertexCount == 0 || IndexCount == 0 || PrimitiveCount == 0) return false;
  int32_t VertexBase = 0, IndexBase = 0;
  if (!WriteBatch(Vertices, VertexCount, Indices, IndexCount, VertexBase, IndexBase)) return false;
  CountDraw();
  // The base vertex makes the batch's indices, which count from 0, point into its own vertices.
  // With a 32-byte stride, a batch written at vertex byte 640 starts at vertex 20; index byte 100
  // is start index 50.
  FDevice->DrawIndexedPrimitive(Type, VertexBase / int32_t(VertexStride), 0, VertexCount, uint32_t(IndexBase / 2),
                                PrimitiveCount);
  return true;
}

// A line list of one segment: zero normal, texture corners (0, 0) and (1, 1), drawn as a batch of
// its own.
void TolDirectXCanvas::DrawLine(const TolVector& P1, const TolVector& P2, float Opacity) {
  if (!CanDraw()) return;
  const TolColor K = CurrentColor(Opacity);
  const TolColorTexVertexNormal V[2] = {MakeColorTexVertexNormal(P1.X, P1.Y, P1.Z, 0, 0, 0, K, 0, 0),
                                        MakeColorTexVertexNormal(P2.X, P2.Y, P2.Z, 0, 0, 0, K, 1, 1)};
  const uint16_t I[2] = {0, 1};
  DrawBatch(TD3DPrimitiveType::LineList, V, 2, I, 2, 1);
}

void TolDirectXCanvas::PrimitiveHook(const TolVector& P1, const TolVector& P2, float Opacity) {
  (void)P1;
  (void)P2;
  (void)Opacity;
}

// The twelve edges of the box as twelve separate lines, four parallel to each axis, one at each
// pair of the other two axes' extremes.
void TolDirectXCanvas::DrawCube(const TolVector& Center, const TolVector& Size, float Opacity) {
  if (!CanDraw()) return;
  // P and Q are opposite corners: centre (0, 0, 0) and size (2, 4, 6) give P (-1, -2, -3) and Q
  // (1, 2, 3).
  const TolVector P = VectorSubtract3D(Center, VectorScale3D(Size, 0.5f));
  const TolVector Q = VectorAdd3D(Center, VectorScale3D(Size, 0.5f));
  auto V = [](float X, float Y, float Z) { return TolVector{X, Y, Z, 1}; };
  const float YZ[4][2] = {{P.Y, Q.Z}, {P.Y, P.Z}, {Q.Y, Q.Z}, {Q.Y, P.Z}};
  for (const auto& E : YZ) DrawLine(V(P.X, E[0], E[1]), V(Q.X, E[0], E[1]), Opacity);
  const float XZ[4][2] = {{P.X, P.Z}, {P.X, Q.Z}, {Q.X, P.Z}, {Q.X, Q.Z}};
  for (const auto& E : XZ) DrawLine(V(E[0], P.Y, E[1]), V(E[0], Q.Y, E[1]), Opacity);
  const float XY[4][2] = {{P.X, P.Y}, {Q.X, P.Y}, {P.X, Q.Y}, {Q.X, Q.Y}};
  for (const auto& E : XY) DrawLine(V(E[0], E[1], P.Z), V(E[0], E[1], Q.Z), Opacity);
}

// Each face has four vertices of its own, 24 in all, so that every face keeps a flat normal and
// the whole texture. The 12 triangles go in one batch.
void TolDirectXCanvas::FillCube(const TolVector& Center, const TolVector& Size, float Opacity) {
  if (!CanDraw()) return;
  const TolVector P = VectorSubtract3D(Center, VectorScale3D(Size, 0.5f));
  const TolVector Q = VectorAdd3D(Center, VectorScale3D(Size, 0.5f));
  const TolColor K = CurrentColor(Opacity);
  // The normals are not unit length: each is scaled by the area of its face. Size (2, 3, 4) gives
  // AX 12, AY 8 and AZ 6, and an axis of size 0 zeroes the normals of the faces across the other
  // two.
  const float AX = std::fabs(Size.Y * Size.Z), AY = std::fabs(Size.X * Size.Z), AZ = std::fabs(Size.X * Size.Y);
  struct TFace {
    float N[3];
    float C[4][3];
  };
  // The faces in order are -Y, +X, -X, +Y, +Z and -Z, and each face's corners follow the order of
  // UV below.
  const TFace Faces[6] = {
      {{0, -AY, 0}, {{P.X, P.Y, Q.Z}, {Q.X, P.Y, Q.Z}, {Q.X, P.Y, P.Z}, {P.X, P.Y, P.Z}}},
      {{AX, 0, 0}, {{Q.X, P.Y, Q.Z}, {Q.X, Q.Y, Q.Z}, {Q.X, Q.Y, P.Z}, {Q.X, P.Y, P.Z}}},
      {{-AX, 0, 0}, {{P.X, Q.Y, Q.Z}, {P.X, P.Y, Q.Z}, {P.X, P.Y, P.Z}, {P.X, Q.Y, P.Z}}},
      {{0, AY, 0}, {{Q.X, Q.Y, Q.Z}, {P.X, Q.Y, Q.Z}, {P.X, Q.Y, P.Z}, {Q.X, Q.Y, P.Z}}},
      {{0, 0, AZ}, {{P.X, Q.Y, Q.Z}, {Q.X, Q.Y, Q.Z}, {Q.X, P.Y, Q.Z}, {P.X, P.Y, Q.Z}}},
      {{0, 0, -AZ}, {{P.X, P.Y, P.Z}, {Q.X, P.Y, P.Z}, {Q.X, Q.Y, P.Z}, {P.X, Q.Y, P.Z}}}};
  const float UV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  TolColorTexVertexNormal V[24];
  uint16_t I[36];
  for (int F = 0; F < 6; ++F) {
    for (int J = 0; J < 4; ++J) {
      const float* C = Faces[F].C[J];
      V[4 * F + J] = MakeColorTexVertexNormal(C[0], C[1], C[2], Faces[F].N[0], Faces[F].N[1], Faces[F].N[2], K,
                                              UV[J][0], UV[J][1]);
    }
    const uint16_t B = uint16_t(4 * F);
    // Two triangles, (0, 1, 3) and (3, 1, 2), share the diagonal from corner 1 to corner 3. For
    // face 2, B is 8 and the indices are 8, 9, 11, 11, 9, 10.
    const uint16_t Tri[6] = {B, uint16_t(B + 1), uint16_t(B + 3), uint16_t(B + 3), uint16_t(B + 1), uint16_t(B + 2)};
    std::copy(Tri, Tri + 6, I + 6 * F);  // NOLINT(bugprone-implicit-widening-of-multiplication-result): F is 0 to 5
  }
  DrawBatch(TD3DPrimitiveType::TriangleList, V, 24, I, 36, 12);
}

namespace {

// A triangle with any index at or past the vertex count is dropped rather than drawn.
bool ValidTriangle(const uint16_t* T, size_t VertexCount) {
  return T[0] < VertexCount && T[1] < VertexCount && T[2] < VertexCount;
}

}  // namespace

// Drops a trailing partial triangle and any invalid one. What fits one batch is drawn directly;
// anything larger is cut into runs of whole triangles.
void TolDirectXCanvas::DrawTriangles(std::span<const TolColorTexVertexNormal> Vertices,
                                     std::span<const uint16_t> Indices) {
  // Rounds down to whole triangles: 10 indices give Whole 9.
  const size_t N = Vertices.size(), Whole = Indices.size() / 3 * 3;
  std::vector<uint16_t> Idx;
  Idx.reserve(std::min<size_t>(Whole, MaxBatchIndices));
  // One batch with all N vertices. If every triangle is dropped, Idx is empty and DrawBatch
  // refuses a count of 0.
  if (N <= MaxBatchVertices && Whole <= MaxBatchIndices) {
    for (size_t I = 0; I < Whole; I += 3)
      if (ValidTriangle(&Indices[I], N)) Idx.insert(Idx.end(), {Indices[I], Indices[I + 1], Indices[I + 2]});
    DrawBatch(TD3DPrimitiveType::TriangleList, Vertices.data(), uint32_t(N), Idx.data(), uint32_t(Idx.size()),
              uint32_t(Idx.size() / 3));
    return;
  }
  // Runs of whole triangles, each with the vertices it uses renumbered from 0.
  std::vector<int32_t> Local(N, -1);
  std::vector<uint16_t> Used;  // the mesh's vertices in the batch, in batch order
  std::vector<TolColorTexVertexNormal> Batch;
  Batch.reserve(std::min<size_t>(N, MaxBatchVertices));
  // Draws the batch, then resets only the Local entries listed in Used. Local maps each mesh
  // vertex to its number in the batch, or -1 while it is not in it, so a flush costs the batch's
  // size and not N.
  auto Flush = [&] {
    if (!Idx.empty())
      DrawBatch(TD3DPrimitiveType::TriangleList, Batch.data(), uint32_t(Batch.size()), Idx.data(),
                uint32_t(Idx.size()), uint32_t(Idx.size() / 3));
    for (uint16_t G : Used) Local[G] = -1;
    Used.clear();
    Batch.clear();
    Idx.clear();
  };
  for (size_t I = 0; I < Whole; I += 3) {
    const uint16_t* T = &Indices[I];
    if (!ValidTriangle(T, N)) continue;
    // Counts the vertices this triangle would add, counting a repeated index once: triangle (5, 5,
    // 7) with neither vertex in the batch adds 2. The check runs before adding, so no triangle is
    // split across two batches.
    const size_t New = size_t(Local[T[0]] < 0) + size_t(Local[T[1]] < 0 && T[1] != T[0]) +
                       size_t(Local[T[2]] < 0 && T[2] != T[0] && T[2] != T[1]);
    if (Batch.size() + New > MaxBatchVertices || Idx.size() + 3 > MaxBatchIndices) Flush();
    for (int K = 0; K < 3; ++K) {
      int32_t& L = Local[T[K]];
      if (L < 0) {
        L = int32_t(Batch.size());
        Batch.push_back(Vertices[T[K]]);
        Used.push_back(T[K]);
      }
      Idx.push_back(uint16_t(L));
    }
  }
  // Draws what is left of the last run.
  Flush();
}

// Places the unit mesh's vertices at Center plus Size times each coordinate, in the current
// colour, and draws them through DrawTriangles.
void TolDirectXCanvas::FillMesh(const TolVector& Center, const TolVector& Size, TolMeshData* MeshData,
                                float Opacity) {
  if (!CanDraw() || !MeshData || MeshData->Vertices.empty() || MeshData->Indices.empty()) return;
  const std::vector<TolTexVertexNormal>& Src = MeshData->Vertices;
  // 16-bit indices reach no further.
  const size_t N = std::min<size_t>(Src.size(), 65536);
  const TolColor K = CurrentColor(Opacity);
  const bool Screen = InScreenProjection();
  std::vector<TolColorTexVertexNormal> V(N);
  for (size_t I = 0; I < N; ++I) {
    const TolTexVertexNormal& P = Src[I];
    float X = Center.X + Size.X * P.X, Y = Center.Y + Size.Y * P.Y;
    // Snaps to the pixel grid: Trunc(10.7) gives 10, so X becomes 9.5. Z is never snapped.
    if (Screen) {
      X = float(Trunc(X)) - 0.5f;
      Y = float(Trunc(Y)) - 0.5f;
    }
    V[I] = MakeColorTexVertexNormal(X, Y, Center.Z + Size.Z * P.Z, P.NX, P.NY, P.NZ, K, P.U, P.V);
  }
  // Triangles that reach vertices past the 65536 kept are dropped by ValidTriangle.
  DrawTriangles(V, MeshData->Indices);
}

// The vertices keep the colours they bring, so Opacity changes nothing. Only the first 65536
// vertices are kept.
void TolDirectXCanvas::FillTriangles(std::span<const TolColorTexVertexNormal> Vertices,
                                     std::span<const uint16_t> Indices, float Opacity) {
  (void)Opacity;
  if (!CanDraw() || Vertices.empty() || Indices.empty()) return;
  DrawTriangles(Vertices.first(std::min<size_t>(Vertices.size(), 65536)), Indices);
}

// Brings back the states FillPolygon changes: stencil off, all colour channels written, depth
// writes and culling set from the canvas states. CullNone is checked after CullCW, so it wins when
// both are set.
void TolDirectXCanvas::RestoreGroupStates() {
  using RS = TD3DRenderState;
  FDevice->SetRenderState(RS::StencilEnable, 0u);
  FDevice->SetRenderState(RS::ColorWriteEnable, D3DColorWrite::All);
  FDevice->SetRenderState(RS::ZWriteEnable, GetState(olStateZWriteOff) ? 0u : 1u);
  TD3DCull Cull = TD3DCull::CCW;
  if (GetState(olStateCullCW)) Cull = TD3DCull::CW;
  if (GetState(olStateCullNone)) Cull = TD3DCull::None;
  FDevice->SetRenderState(RS::CullMode, Cull);
}

// ---------------------------------------------------------------------------------------------
// FillPolygon: a flat outline extruded through a box. Each cap counts in the stencil buffer how often
// the outline's fan covers a pixel and then covers the box's face where that count is odd, so concave
// outlines and holes fill right; the walls join the caps along each contour.

namespace {

// The front cap's and the walls' texture coordinates stay 2% inside the texture's edges, where a
// filtered lookup would blend in the opposite edge.
constexpr float InsetTexCoord(float N) { return N * 0.96f + 0.02f; }

// The bounds of the outline points, widened by Rect when it is not empty; false without an outline
// point.
bool PolygonBounds(std::span<const TpxPoint> Polygon, const TpxRect& Rect, TpxRect& Bounds) {
  // The bounds start inverted, so that the first outline point sets all four sides.
  Bounds = TpxRect{65535, 65535, -65535, -65535};
  bool Any = false;
  for (const TpxPoint& P : Polygon) {
    if (IsBreak(P)) continue;
    Any = true;
    Bounds.Left = std::min(Bounds.Left, P.X);
    Bounds.Top = std::min(Bounds.Top, P.Y);
    Bounds.Right = std::max(Bounds.Right, P.X);
    Bounds.Bottom = std::max(Bounds.Bottom, P.Y);
  }
  if (!Any) return false;
  if (!RectIsEmpty(Rect)) {
    Bounds.Left = std::min(Bounds.Left, Rect.Left);
    Bounds.Top = std::min(Bounds.Top, Rect.Top);
    Bounds.Right = std::max(Bounds.Right, Rect.Right);
    Bounds.Bottom = std::max(Bounds.Bottom, Rect.Bottom);
  }
  return true;
}

// The outline in the box it fills: every point normalised to 0 .. 1 across the bounds (a break marker
// stays at 0), and where such a point lands in the box of centre C and size S.
struct TPolygonBox {
  // Only a view of the caller's points: the outline must outlive the box.
  std::span<const TpxPoint> Polygon;
  // Index for index with Polygon, and a break's entry stays zero.
  std::vector<TpxPoint> Normal;
  TolVector C, S;
  bool Screen;
  TolColor Color;

  size_t Count() const { return Polygon.size(); }
  bool BreakAt(size_t I) const { return IsBreak(Polygon[I]); }
  // Whole pixels in screen projection. In camera projection a cap's Y is flipped (the outline's y axis
  // points down, the scene's up); the walls' mesh is flipped already.
  TolVector Place(float X, float Y, float Z, bool CapY) const {
    // Z 0 is the back face, C.Z - S.Z / 2; Z 1 is the front face.
    TolVector R{0, 0, C.Z - S.Z / 2 + S.Z * Z, 1};
    if (Screen) {
      // The offset is rounded to a whole pixel and then moved to the pixel's centre: S.X 100 and X
      // 0.25 give C.X - 50 + 25.5.
      R.X = C.X - S.X / 2 + std::nearbyint(S.X * X) + 0.5f;
      R.Y = C.Y - S.Y / 2 + std::nearbyint(S.Y * Y) + 0.5f;
    } else {
      R.X = C.X - S.X / 2 + S.X * X;
      // With CapY, Y 0 (the outline's top) lands at the box's top, C.Y + S.Y / 2.
      R.Y = CapY ? C.Y + S.Y / 2 - S.Y * Y : C.Y - S.Y / 2 + S.Y * Y;
    }
    return R;
  }
};

// False when the bounds have no area: an outline on one line fills nothing.
bool NormalisePolygon(TPolygonBox& Box, const TpxRect& Bounds) {
  const float DX = std::fabs(Bounds.Right - Bounds.Left), DY = std::fabs(Bounds.Bottom - Bounds.Top);
  // The negated tests also reject a NaN width or height.
  if (!(DX > 0) || !(DY > 0)) return false;
  Box.Normal.assign(Box.Count(), TpxPoint{});
  for (size_t I = 0; I < Box.Count(); ++I)
    if (!Box.BreakAt(I))
      Box.Normal[I] = TpxPoint{(Box.Polygon[I].X - Bounds.Left) / DX, (Box.Polygon[I].Y - Bounds.Top) / DY};
  return true;
}

// A fan from each contour's first point; a triangle that reaches a break marker is left out, it would
// reach a point that is none.
std::vector<uint16_t> FanIndices(const TPolygonBox& Box) {
  // Each contour's first triangle is (Start, Start + 1, Start), which has no area and so covers no
  // pixel. Points 0 to 3, a break, then points 5 to 7 give (0, 1, 0), (0, 2, 1), (0, 3, 2), (5, 6,
  // 5), (5, 7, 6).
  std::vector<uint16_t> Fan;
  size_t Start = 0;
  for (size_t I = 0; I + 1 < Box.Count(); ++I) {
    if (Box.BreakAt(I)) {
      Start = I + 1;
      continue;
    }
    if (Box.BreakAt(I + 1)) continue;
    Fan.insert(Fan.end(), {uint16_t(Start), uint16_t(I + 1), uint16_t(I)});
  }
  return Fan;
}

// The fan's vertices on the front (z = 1) or back (z = 0) face; a break marker's vertex is zeroed.
std::vector<TolColorTexVertexNormal> CapVertices(const TPolygonBox& Box, bool Front) {
  // Break markers keep zeroed vertices, which the fan never indexes.
  std::vector<TolColorTexVertexNormal> V(Box.Count());
  for (size_t I = 0; I < Box.Count(); ++I) {
    if (Box.BreakAt(I)) continue;
    const TpxPoint N = Box.Normal[I];
    const TolVector P = Box.Place(N.X, N.Y, Front ? 1.0f : 0.0f, true);
    // Only the front cap's texture coordinates are inset; the back cap uses the normalised point
    // as it is.
    const float U = Front ? InsetTexCoord(N.X) : N.X, W = Front ? InsetTexCoord(N.Y) : N.Y;
    V[I] = MakeColorTexVertexNormal(P.X, P.Y, P.Z, 0, 0, Front ? 1.0f : -1.0f, Box.Color, U, W);
  }
  return V;
}

// The box's front or back face, corners in the order of the texture's (0, 0), (1, 0), (1, 1), (0, 1).
std::array<TolColorTexVertexNormal, 4> CoverQuad(const TPolygonBox& Box, bool Front) {
  // In screen projection the corners go through Place, snapped and flipped; in camera projection
  // they are placed directly about C, with (0, 0) at C.X - S.X / 2, C.Y - S.Y / 2.
  static constexpr float Corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const TolVector &C = Box.C, &S = Box.S;
  std::array<TolColorTexVertexNormal, 4> Q;
  for (int J = 0; J < 4; ++J) {
    const TolVector P = Box.Screen ? Box.Place(Corner[J][0], Corner[J][1], Front ? 1.0f : 0.0f, true)
                                   : TolVector{C.X + (Corner[J][0] - 0.5f) * S.X, C.Y + (Corner[J][1] - 0.5f) * S.Y,
                                               C.Z + (Front ? 0.5f : -0.5f) * S.Z, 1};
    Q[size_t(J)] =
        MakeColorTexVertexNormal(P.X, P.Y, P.Z, 0, 0, Front ? 1.0f : -1.0f, Box.Color, Corner[J][0], Corner[J][1]);
  }
  return Q;
}

// The walls in the unit box: point I at the front (vertex I) and at the back (vertex Count + I), two
// triangles between each pair of neighbouring outline points, and the normals of that mesh.
void WallMesh(const TPolygonBox& Box, TolMeshData& Walls) {
  // In camera projection Y is flipped here as 1 - N.Y, because Place does not flip the walls; the
  // texture's V is the inset 1 - N.Y in both projections.
  const size_t L = Box.Count();
  Walls.Vertices.resize(2 * L);
  for (size_t I = 0; I < L; ++I) {
    if (Box.BreakAt(I)) continue;
    const TpxPoint N = Box.Normal[I];
    const float Vy = Box.Screen ? N.Y : 1 - N.Y;
    const float U = InsetTexCoord(N.X), W = InsetTexCoord(1 - N.Y);
    Walls.Vertices[I] = MakeTexVertexNormal(N.X, Vy, 1, 0, 0, 0, U, W);
    Walls.Vertices[L + I] = MakeTexVertexNormal(N.X, Vy, 0, 0, 0, 0, U, W);
  }
  // One quad per pair of neighbouring points. With L 4, the first pair gives A 0, B 4, B1 5, A1 1,
  // so the triangles are (0, 4, 5) and (5, 1, 0).
  for (size_t I = 0; I + 1 < L; ++I)
    if (!Box.BreakAt(I) && !Box.BreakAt(I + 1)) {
      const uint16_t A = uint16_t(I), B = uint16_t(L + I), B1 = uint16_t(L + I + 1), A1 = uint16_t(I + 1);
      Walls.Indices.insert(Walls.Indices.end(), {A, B, B1, B1, A1, A});
    }
  // Normals are computed only when there is at least one triangle.
  if (!Walls.Indices.empty()) Walls.CalcNormals();
}

// The wall mesh placed in the box.
std::vector<TolColorTexVertexNormal> WallVertices(const TPolygonBox& Box, const TolMeshData& Walls) {
  std::vector<TolColorTexVertexNormal> V(Walls.Vertices.size());
  for (size_t I = 0; I < V.size(); ++I) {
    const TolTexVertexNormal& P = Walls.Vertices[I];
    const TolVector Q = Box.Place(P.X, P.Y, P.Z, false);
    V[I] = MakeColorTexVertexNormal(Q.X, Q.Y, Q.Z, P.NX, P.NY, P.NZ, Box.Color, P.U, P.V);
  }
  return V;
}

}  // namespace

// Clears the stencil to 0, and each fan triangle inverts the pixels it covers that pass the depth
// test. Inverting twice gives 0 again, so a pixel inside a hole, covered by the outer and the
// inner fan, ends at 0. Colour and depth writes are off, and culling is off so that both windings
// count.
void TolDirectXCanvas::StencilPolygonCap(std::span<const TolColorTexVertexNormal> Cap,
                                         std::span<const uint16_t> Fan) {
  using RS = TD3DRenderState;
  TD3DDevice& D = *FDevice;
  D.SetRenderState(RS::StencilEnable, 1u);
  D.Clear(D3DClear::Stencil, 0, 0.0f, 0);
  D.SetRenderState(RS::StencilFunc, TD3DCmp::Always);
  D.SetRenderState(RS::StencilPass, TD3DStencilOp::Invert);
  D.SetRenderState(RS::StencilFail, TD3DStencilOp::Keep);
  D.SetRenderState(RS::StencilZFail, TD3DStencilOp::Keep);
  D.SetRenderState(RS::StencilMask, 0xFFFFFFFFu);
  D.SetRenderState(RS::ColorWriteEnable, 0u);
  D.SetRenderState(RS::ZWriteEnable, 0u);
  D.SetRenderState(RS::CullMode, TD3DCull::None);
  if (!Fan.empty())
    DrawBatch(TD3DPrimitiveType::TriangleList, Cap.data(), uint32_t(Cap.size()), Fan.data(), uint32_t(Fan.size()),
              uint32_t(Fan.size() / 3));
  // The stencil stays on, because CoverPolygonCap draws against what the fan left there.
  D.SetRenderState(RS::CullMode, TD3DCull::CCW);
  D.SetRenderState(RS::ColorWriteEnable, D3DColorWrite::All);
}

// Draws the box's face only where the stencil is not equal to the reference, which with a
// reference of 0 means the pixels the fan covered an odd number of times. Depth writes are turned
// on for it.
void TolDirectXCanvas::CoverPolygonCap(std::span<const TolColorTexVertexNormal, 4> Quad, bool Front) {
  // Both faces wind to face out of the box.
  static constexpr uint16_t FrontIdx[6] = {0, 3, 1, 1, 3, 2}, BackIdx[6] = {0, 1, 3, 1, 2, 3};
  using RS = TD3DRenderState;
  TD3DDevice& D = *FDevice;
  D.SetRenderState(RS::StencilFunc, TD3DCmp::NotEqual);
  D.SetRenderState(RS::StencilPass, TD3DStencilOp::Keep);
  D.SetRenderState(RS::ZWriteEnable, 1u);
  DrawBatch(TD3DPrimitiveType::TriangleList, Quad.data(), 4, Front ? FrontIdx : BackIdx, 6, 2);
  // Stencil testing ends with each cap, and the next cap clears the stencil again.
  D.SetRenderState(RS::StencilEnable, 0u);
}

void TolDirectXCanvas::FillPolygon(const TolVector& C, const TolVector& S, const TpxRect& ARect,
                                   std::span<const TpxPoint> Polygon, float Opacity) {
  // Counts over 65535 are refused, because the fan's indices are 16-bit.
  if (!CanDraw() || Polygon.empty() || Polygon.size() > 65535) return;
  TpxRect Bounds;
  if (!PolygonBounds(Polygon, ARect, Bounds)) return;
  TPolygonBox Box{Polygon, {}, C, S, InScreenProjection(), CurrentColor(Opacity)};
  if (!NormalisePolygon(Box, Bounds)) return;
  const std::vector<uint16_t> Fan = FanIndices(Box);
  // Front first, then back: each cap fills the stencil and then covers its face.
  for (const bool Front : {true, false}) {
    StencilPolygonCap(CapVertices(Box, Front), Fan);
    CoverPolygonCap(CoverQuad(Box, Front), Front);
  }
  TolMeshData Walls;
  WallMesh(Box, Walls);
  if (!Walls.Indices.empty()) {
    const std::vector<TolColorTexVertexNormal> V = WallVertices(Box, Walls);
    // The walls are drawn with culling off so both of their sides show; RestoreGroupStates then
    // sets culling back from the canvas states.
    FDevice->SetRenderState(TD3DRenderState::CullMode, TD3DCull::None);
    DrawBatch(TD3DPrimitiveType::TriangleList, V.data(), uint32_t(V.size()), Walls.Indices.data(),
              uint32_t(Walls.Indices.size()), uint32_t(Walls.Indices.size() / 3));
  }
  RestoreGroupStates();
}
