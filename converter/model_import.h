// TModelImporter: what every model format's import shares. Import empties the holder and the bitmap
// list, lets the format read and validate its file (joining every point a mesh will hold to the
// model's bounds) and build its meshes, and places each mesh so that the whole model's largest extent
// is 1. Whatever fails, the holder and the bitmap list are emptied again before the error goes on, so
// nothing half-built is mistaken for the file's content; the holder is visible again either way.
//
// Bounds, extents and scale are computed in double: in single precision the extent of coordinates
// near the ends of the single range overflows, and so does the scale of an extent near the smallest
// singles. Vertices come out inside the unit box; a mesh axis too thin for a single at model scale is
// flat. A size or place that still is no finite single (a flat mesh's stand-in extent of 0.01 scaled
// up in a model smaller than about 1E-40) rejects the whole model through the format's own error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/streams.h"
#include "scene3d/vectors.h"

class TolBitmapList;
class TolDummy;
class TolMesh;

// Start and size per axis; an axis without extent gets 0.01 so that nothing divides by zero.
struct TModelExtent {
  double Min[3] = {0, 0, 0};
  double Size[3] = {0.01, 0.01, 0.01};
  double Centre(int A) const { return Min[A] + Size[A] / 2; }
  // Measured from the minimum, so the result stays within -0.5 .. 0.5 despite rounding.
  double Unit(int A, double P) const { return (P - Min[A]) / Size[A] - 0.5; }
  double Largest() const;
};

// Bounds that start from the first point.
struct TModelBox {
  double Min[3] = {0, 0, 0};
  double Max[3] = {0, 0, 0};
  bool Empty = true;

  void Add(double X, double Y, double Z);
  TModelExtent Measure() const;
};

// One mesh as the format builds it: positions in the file's units, normals and texture coordinates
// final, indices into Vertices.
struct TModelMesh {
  std::vector<TolTexVertexNormal> Vertices;
  std::vector<uint16_t> Indices;
};

class TModelImporter {
 public:
  TModelImporter(TolDummy* Holder, TolBitmapList* BitmapList) : FHolder(Holder), FBitmapList(BitmapList) {}
  virtual ~TModelImporter() = default;
  TModelImporter(const TModelImporter&) = delete;
  TModelImporter& operator=(const TModelImporter&) = delete;

  // Source holds the whole file and stays owned by the caller.
  void Import(TStream& Source);

 protected:
  // Reads and validates everything the build will use and joins every point a mesh will hold;
  // makes no object.
  virtual void Read(TStream& Source) = 0;
  // Makes the meshes through AddMesh; the model's scale is known by then.
  virtual void Build() = 0;
  [[noreturn]] virtual void Reject(const std::string& Message) const = 0;

  void Join(double X, double Y, double Z) { FModel.Add(X, Y, Z); }
  bool ModelEmpty() const { return FModel.Empty; }
  // File units to model units: the largest extent becomes 1.
  double Scale() const { return FScale; }
  // The model's extent on an axis in model units.
  float ModelSize(int Axis) const;
  // Moves Mesh's data into a new TolMesh under the holder, normalised to the unit box and sized and
  // placed in the model; rejects the model when a size or place is no finite single.
  TolMesh* AddMesh(TModelMesh& Mesh, const std::string& Name);

  TolDummy* const FHolder;
  TolBitmapList* const FBitmapList;

 private:
  float Single(double Value) const;

  TModelBox FModel;
  TModelExtent FModelExtent;
  double FScale = 1;
};
