// TModelImporter: what every model format's import shares. Prepare reads the whole file, validates
// it (joining every point a mesh will hold to the model's bounds) and builds the new model beside the
// current one: its meshes' data, sizes and places, materials and textures, none of it in the scene
// yet. Only Commit touches the holder and the bitmap list: it replaces their contents with the new
// model at once, so a file that fails to load, however late, changes nothing. Import does both.
//
// Bounds, extents and scale are computed in double: in single precision the extent of coordinates
// near the ends of the single range overflows, and so does the scale of an extent near the smallest
// singles. Vertices come out inside the unit box; a mesh axis too thin for a single at model scale is
// flat. A size or place that still is no finite single (a flat mesh's stand-in extent of 0.01 scaled
// up in a model smaller than about 1E-40) rejects the whole model through the format's own error.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/streams.h"
#include "scene3d/vectors.h"

class TolBitmap;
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

// A mesh of the new model, ready to be put under the holder.
struct TPreparedMesh {
  TModelMesh Data;  // normalised to the unit box
  std::string Name;
  float Size[3] = {1, 1, 1};
  float Place[3] = {0, 0, 0};
  bool HasDiffuse = false;
  TolColor Diffuse = 0;
  std::string Bitmap;  // the name of a texture of the new model, or empty
  // Its triangles disagree on the side they face (winding.h): drawn from both sides.
  bool TwoSide = false;
};

// A texture the new model names but is shown without, and why, in words that follow its name ("is
// missing").
struct TLeftOutTexture {
  std::string Name;
  std::string Reason;
};

class TModelImporter {
 public:
  TModelImporter(TolDummy* Holder, TolBitmapList* BitmapList) : FHolder(Holder), FBitmapList(BitmapList) {}
  virtual ~TModelImporter();
  TModelImporter(const TModelImporter&) = delete;
  TModelImporter& operator=(const TModelImporter&) = delete;

  // Source holds the file (from its start) and stays owned by the caller; it is not used after
  // Prepare. Raises the format's errors, leaving the holder and the bitmap list as they were.
  void Prepare(TStream& Source);
  // Empties the holder and the bitmap list and puts the prepared model in their place, with the
  // holder's scene suspended meanwhile; the holder is visible afterwards.
  void Commit();
  void Import(TStream& Source) {
    Prepare(Source);
    Commit();
  }
  // Whether the prepared model has a triangle with area to draw: one whose corners do not lie on one
  // line within the rounding of its coordinates to the singles the renderer keeps. A model with no
  // face, or whose faces all collapsed to lines or points, draws nothing.
  bool HasMeshToDraw() const;
  // Whether the prepared model, shrunk or grown to fit the view, keeps two sides that can be drawn.
  bool FitsTheView() const;
  // The textures the prepared model goes without, in the order its materials name them, each once.
  const std::vector<TLeftOutTexture>& LeftOutTextures() const { return FLeftOut; }

 protected:
  // Reads and validates everything the build will use and joins every point a mesh will hold;
  // makes no object.
  virtual void Read(TStream& Source) = 0;
  // Prepares the meshes through AddMesh (and the holder's size, the textures); the model's scale is
  // known by then.
  virtual void Build() = 0;
  // After Commit has filled the holder.
  virtual void Committed() {}
  // Raises the format's error with Message, carrying What for the file's user.
  [[noreturn]] virtual void Reject(const std::string& Message, const std::string& What) const = 0;

  void Join(double X, double Y, double Z) { FModel.Add(X, Y, Z); }
  bool ModelEmpty() const { return FModel.Empty; }
  // File units to model units: the largest extent becomes 1.
  double Scale() const { return FScale; }
  // The model's extent on an axis in model units.
  float ModelSize(int Axis) const;
  // Moves Mesh's data into a new prepared mesh, normalised to the unit box and sized and placed in the
  // model; rejects the model when a size or place is no finite single.
  TPreparedMesh& AddMesh(TModelMesh& Mesh, const std::string& Name);
  // The holder's size once committed; it keeps its own without this.
  void SetHolderSize(float Width, float Height, float Depth);
  // Adds a texture of the new model under Name (taken over); a prepared mesh names it in its Bitmap.
  void AddTexture(const std::string& Name, TolBitmap* Bitmap);
  void LeaveOutTexture(const std::string& Name, const std::string& Reason);

  TolDummy* const FHolder;
  TolBitmapList* const FBitmapList;

 private:
  float Single(double Value) const;
  // The prepared meshes under the holder, each sized, placed and aligned.
  void AddPreparedMeshes();

  TModelBox FModel;
  TModelExtent FModelExtent;
  double FScale = 1;
  bool FPrepared = false;
  std::vector<TPreparedMesh> FMeshes;
  bool FHolderSized = false;
  float FHolderSize[3] = {1, 1, 1};
  std::vector<std::pair<std::string, TolBitmap*>> FTextures;  // owned until Commit hands them over
  std::vector<TLeftOutTexture> FLeftOut;
};
