/*
 * Builds the meshes of an MD3 model from frame 0 of each of its surfaces, one locked mesh per
 * surface that has vertices. A first pass measures all surfaces together to find the scale S that
 * makes the largest extent of the whole model 1. Each surface is then measured alone and its
 * vertices placed through its own box. Its mesh is sized by that box times S and placed by the
 * box's offset from the whole model's centre. The holder is emptied and hidden while the load
 * runs.
 */
#include "converter/olmd3filter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "converter/filemd3.h"
#include "converter/model_bounds.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/mesh_data.h"
#include "scene3d/objects3d.h"
#include "scene3d/shapes3d.h"

namespace {


// Frame 0 is the first VertexCount entries.
void AddFrame0(TModelBox& Box, const TMD3MeshData& Surface) {
  for (int32_t I = 0; I < Surface.VertexCount; ++I) {
    const TMD3Triangle& V = Surface.Vertices[size_t(I)];
    // Positions are stored scaled. Dividing by MD3XyzScale gives the model units that both the
    // global box and each surface's box are measured in.
    Box.Add(V.X / MD3XyzScale, V.Y / MD3XyzScale, V.Z / MD3XyzScale);
  }
}

void AddSurface(const TMD3MeshData& Surface, TolDummy* Holder, const TModelExtent& Global, float S) {
  const size_t N = size_t(Surface.VertexCount);
  std::vector<TolTexVertexNormal> Verts(N);
  std::vector<uint16_t> Indices;
  Indices.reserve(Surface.Faces.size() * 3);
  // The reader guarantees every face index below VertexCount <= 65536.
  for (const TMD3Face& F : Surface.Faces)
    for (int32_t V : {F.A, F.B, F.C}) {
      // A vertex shared by several faces has its texture coordinates written each time with the
      // same values. A vertex that no face uses keeps the values it was made with.
      Indices.push_back(uint16_t(V));
      Verts[size_t(V)].U = Surface.TexCoords[size_t(V)].S;
      Verts[size_t(V)].V = Surface.TexCoords[size_t(V)].T;
    }
  TModelBox Box;
  AddFrame0(Box, Surface);
  const TModelExtent E = MeasureModelBox(Box);
  for (size_t I = 0; I < N; ++I) {
    const TMD3Triangle& P = Surface.Vertices[I];
    const TolVector Normal = DecodeMD3Normal(P.Normal[0], P.Normal[1]);
    TolTexVertexNormal& V = Verts[I];
    V.X = E.Unit(0, P.X / MD3XyzScale);
    V.Y = E.Unit(1, P.Y / MD3XyzScale);
    V.Z = E.Unit(2, P.Z / MD3XyzScale);
    V.NX = Normal.X;
    V.NY = Normal.Y;
    V.NZ = Normal.Z;
  }
  auto* Mesh = Create<TolMesh>(Holder->Owner());
  Mesh->SetParent(Holder);
  Mesh->Data()->Vertices = std::move(Verts);
  Mesh->Data()->Indices = std::move(Indices);
  // Aligned first: the holder's first layout may rescale its scaled children, and the geometry
  // set afterwards must stay as computed.
  Mesh->SetAlign(olScale);
  Mesh->SetWidth(E.Size[0] * S);
  Mesh->SetHeight(E.Size[1] * S);
  Mesh->SetDepth(E.Size[2] * S);
  // The offset is scaled by S, like the size, so the surfaces keep their places relative to each
  // other.
  Mesh->Position()->SetX((E.Centre(0) - Global.Centre(0)) * S);
  Mesh->Position()->SetY((E.Centre(1) - Global.Centre(1)) * S);
  Mesh->Position()->SetZ((E.Centre(2) - Global.Centre(2)) * S);
  Mesh->DisplayName = MD3String(Surface.Name);
  Mesh->SetLocked(true);
  Mesh->SetHitTest(false);
}

void Convert(const TFileMD3& File, TolDummy* Holder) {
  TModelBox Global;
  for (const TMD3MeshData& Surface : File.Meshes) AddFrame0(Global, Surface);
  // With no vertices in any surface, the holder becomes a unit box and gets no meshes.
  if (Global.Empty) {
    Holder->SetWidth(1);
    Holder->SetHeight(1);
    Holder->SetDepth(1);
    return;
  }
  const TModelExtent G = MeasureModelBox(Global);
  // For example, extents 2, 4 and 0.5 give S = 0.25, and a holder of 0.5 x 1 x 0.125.
  const float S = 1 / std::max({G.Size[0], G.Size[1], G.Size[2]});
  Holder->SetWidth(G.Size[0] * S);
  Holder->SetHeight(G.Size[1] * S);
  Holder->SetDepth(G.Size[2] * S);
  // A surface without vertices has no place and nothing to draw.
  for (const TMD3MeshData& Surface : File.Meshes)
    if (Surface.VertexCount > 0) AddSurface(Surface, Holder, G, S);
}

}  // namespace

void LoadMD3Meshes(const std::string& FileName, TolBitmapList* BitmapList, TStream& Source, TStream* Output,
                   TolDummy* Holder) {
  (void)FileName;
  (void)Output;
  Holder->DeleteChildren();
  Holder->SetVisible(false);
  if (BitmapList) BitmapList->Bitmaps()->Clear();
  try {
    TFileMD3 File;
    File.LoadFromStream(Source);
    Convert(File, Holder);
  } catch (...) {
    // Any meshes already added are removed, so a failed file leaves the holder empty but visible
    // before the error goes on.
    Holder->DeleteChildren();
    Holder->SetVisible(true);
    throw;
  }
  Holder->SetVisible(true);
}
