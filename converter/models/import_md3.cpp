/*
 * Loads an MD3 model's frame 0 as the converter's meshes. Read parses the file with TFileMD3 and
 * joins each surface's vertex positions, scaled from 1/64 units, into the model's extents. Build
 * then uses both the parsed file and those extents, so it must run after Read. Build sizes the
 * holder from the extents and turns each surface with vertices into one mesh, with the file's
 * packed normals decoded and its texture coordinates. A mesh is drawn from both sides when its
 * faces disagree on the side they face. Faults found by the base class are raised as EMD3Error.
 */
#include "converter/models/import_md3.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "converter/models/file_md3.h"
#include "converter/models/model_errors.h"
#include "converter/models/model_import.h"
#include "converter/models/winding.h"
#include "scene3d/objects3d.h"

namespace {

class TMD3Importer : public TModelImporter {
 public:
  using TModelImporter::TModelImporter;

 protected:
  void Read(TStream& Source) override {
    FFile.LoadFromStream(Source);
    for (const TMD3MeshData& Surface : FFile.Meshes)
      for (int32_t I = 0; I < Surface.VertexCount; ++I) {
        // The reader's promise that Vertices holds VertexCount entries keeps this index in range.
        const TMD3Triangle& V = Surface.Vertices[size_t(I)];
        // A stored 128 becomes 2.0 here, in the same units as the vertices AddSurface builds.
        Join(V.X / MD3XyzScale, V.Y / MD3XyzScale, V.Z / MD3XyzScale);
      }
  }

  void Build() override {
    if (ModelEmpty()) {
      SetHolderSize(1, 1, 1);
      return;
    }
    // The holder takes the model's extent along each axis.
    SetHolderSize(ModelSize(0), ModelSize(1), ModelSize(2));
    // A surface without vertices has no place and nothing to draw.
    for (const TMD3MeshData& Surface : FFile.Meshes)
      if (Surface.VertexCount > 0) AddSurface(Surface);
  }

  [[noreturn]] void Reject(const std::string& Message, const std::string& What) const override {
    throw EModelFault<EMD3Error>(Message, TModelFault::Damaged(What));
  }

 private:
  void AddSurface(const TMD3MeshData& Surface) {
    TModelMesh Mesh;
    Mesh.Vertices.resize(size_t(Surface.VertexCount));
    Mesh.Indices.reserve(Surface.Faces.size() * 3);
    // The reader guarantees every face index below VertexCount <= 65536.
    for (const TMD3Face& F : Surface.Faces)
      for (int32_t V : {F.A, F.B, F.C}) {
        Mesh.Indices.push_back(uint16_t(V));
        // Coordinates are indexed by vertex, so a vertex shared by several faces gets the same
        // values each time; a vertex that no face uses keeps U and V at 0.
        Mesh.Vertices[size_t(V)].U = Surface.TexCoords[size_t(V)].S;
        Mesh.Vertices[size_t(V)].V = Surface.TexCoords[size_t(V)].T;
      }
    for (size_t I = 0; I < Mesh.Vertices.size(); ++I) {
      const TMD3Triangle& P = Surface.Vertices[I];
      const TolVector Normal = DecodeMD3Normal(P.Normal[0], P.Normal[1]);
      TolTexVertexNormal& V = Mesh.Vertices[I];
      V.X = P.X / MD3XyzScale;
      V.Y = P.Y / MD3XyzScale;
      V.Z = P.Z / MD3XyzScale;
      V.NX = Normal.X;
      V.NY = Normal.Y;
      V.NZ = Normal.Z;
    }
    AddMesh(Mesh, MD3String(Surface.Name)).TwoSide = !Winding(Surface).Consistent;
  }

  // The file's normals are the surface's own: only the culling needs to know.
  static TWinding Winding(const TMD3MeshData& Surface) {
    // Positions stay in stored units, since a uniform positive scale changes no face's side.
    std::vector<std::array<float, 3>> Positions(Surface.Vertices.size());
    for (size_t I = 0; I < Positions.size(); ++I)
      Positions[I] = {float(Surface.Vertices[I].X), float(Surface.Vertices[I].Y), float(Surface.Vertices[I].Z)};
    std::vector<std::array<uint32_t, 3>> Triangles(Surface.Faces.size());
    for (size_t T = 0; T < Triangles.size(); ++T)
      Triangles[T] = {uint32_t(Surface.Faces[T].A), uint32_t(Surface.Faces[T].B), uint32_t(Surface.Faces[T].C)};
    return FindWinding(Positions, Triangles);
  }

  TFileMD3 FFile;
};

}  // namespace

void LoadMD3Meshes(const std::string& FileName, TolBitmapList* BitmapList, TStream& Source, TStream* Output,
                   TolDummy* Holder) {
  (void)Output;
  NewMD3Importer(FileName, BitmapList, Holder)->Import(Source);
}

std::unique_ptr<TModelImporter> NewMD3Importer(const std::string& FileName, TolBitmapList* BitmapList,
                                               TolDummy* Holder) {
  (void)FileName;
  return std::make_unique<TMD3Importer>(Holder, BitmapList);
}
