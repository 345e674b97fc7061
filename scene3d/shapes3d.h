// The drawable objects of a scene tree besides cameras, lights and dummies: the shape base (an object
// drawn with a surface material), the design grid, the stroke cube, and the meshes (TolMesh holds
// the geometry that model converters fill; plane and cube carry a fixed table).
#pragma once

#include "host/scoped.h"
#include "scene3d/mesh_data.h"
#include "scene3d/visual_object3d.h"


class TolShape : public TolVisualObject {
  DECLARE_PUBLISHED(TolShape, TolVisualObject)
 public:
  // The material starts with a random opaque diffuse colour.
  explicit TolShape(TComponent* AOwner);

  // Puts the material, faded by the absolute opacity, on the canvas; the own material is untouched.
  void BeforePaint() override;
  // Leaves the canvas solid and Gouraud-shaded.
  void AfterPaint() override;

  TolMaterial* Material() const { return FMaterial.get(); }
  // Copies.
  void SetMaterial(TolMaterial* Value);

 private:
  TOwned<TolMaterial> FMaterial;
};

// Lines in the object's XY plane, Frequency apart; the lines at whole multiples of Marks stand out.
class TolGrid : public TolVisualObject {
  DECLARE_PUBLISHED(TolGrid, TolVisualObject)
 public:
  explicit TolGrid(TComponent* AOwner);
  ~TolGrid() override;

  // Always 0.01: the grid is flat.
  void SetDepth(float Value) override;
  void Render() override;
  // On the grid's plane, strictly inside its Width x Height; Hit is written whenever the plane is hit.
  bool RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) override;

  TolColor LineColor() const { return FLineColor; }
  // As colour text; no repaint.
  std::string GetLineColor() const;
  void SetLineColor(const std::string& Value);
  float Frequency() const { return FFrequency; }
  // Not above 0 becomes 0.01.
  void SetFrequency(float Value);
  float Marks() const { return FMarks; }
  void SetMarks(float Value);

 private:
  TolColor FLineColor = 0x50505050;
  float FFrequency = 1;
  float FMarks = 4;
};

// A box drawn as its twelve edges, unlit.
class TolStrokeCube : public TolShape {
  DECLARE_PUBLISHED(TolStrokeCube, TolShape)
 public:
  explicit TolStrokeCube(TComponent* AOwner);
  ~TolStrokeCube() override;

  void Render() override;
  bool RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) override;
};

// Draws Data scaled into the object's box: vertex positions are given in the unit box (-0.5 .. 0.5).
class TolCustomMesh : public TolShape {
  DECLARE_PUBLISHED(TolCustomMesh, TolShape)
 public:
  explicit TolCustomMesh(TComponent* AOwner);

  void Render() override;
  // The box first; then the first triangle hit in index order (not the nearest). An empty mesh is hit
  // only while designing, without a hit point.
  bool RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) override;

  TolMeshData* Data() const { return FData.get(); }

 protected:
  // Copies a constant table into Data without a change notification.
  void SetTable(const TolMeshData& Table);

 private:
  TOwned<TolMeshData> FData;
};

// A custom mesh whose geometry is published and streamed.
class TolMesh : public TolCustomMesh {
  DECLARE_PUBLISHED(TolMesh, TolCustomMesh)
 public:
  explicit TolMesh(TComponent* AOwner) : TolCustomMesh(AOwner) {}

  // Copies.
  void SetData(TolMeshData* Value);
};

// An 11 x 11 vertex grid on the back face of the box (z = -Depth/2).
class TolPlane : public TolCustomMesh {
  DECLARE_PUBLISHED(TolPlane, TolCustomMesh)
 public:
  explicit TolPlane(TComponent* AOwner);
  ~TolPlane() override;

  // Always 0.01 once assigned; a new plane keeps Depth 1.
  void SetDepth(float Value) override;
  void Render() override;
  bool RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) override;
};

// The whole box, each face subdivided and textured on its own.
class TolCube : public TolCustomMesh {
  DECLARE_PUBLISHED(TolCube, TolCustomMesh)
 public:
  explicit TolCube(TComponent* AOwner);
  ~TolCube() override;

  void Render() override;
  bool RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) override;
};

// The face normal of the triangle (I0, I1, I2) of Mesh, in the orientation CalcNormals gives it (the
// vertices run clockwise seen from the side it points to), unnormalized: its length is twice the area.
TolVector TriangleNormal(const TolMeshData& Mesh, uint16_t I0, uint16_t I1, uint16_t I2);
// Each vertex's normal becomes the sum of the unnormalized normals of the triangles that use it, so
// big triangles weigh more. The indices must be valid.
void SumTriangleNormals3D(TolMeshData& Mesh);

// The constant geometry tables, as every new instance receives them.
const TolMeshData& PlaneTable3D();
const TolMeshData& CubeTable3D();
