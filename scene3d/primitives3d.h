// The ready-made meshes (sphere, cylinder, rounded cube, cone), flat text and a picture on a quad, and
// the module that registers every shape class by category.
#pragma once

#include <string>

#include "host/modules.h"
#include "host/scoped.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/shapes3d.h"

// A geodesic sphere filling the box; hit as the ellipsoid itself, not its triangles.
class TolSphere : public TolCustomMesh {
  DECLARE_PUBLISHED(TolSphere, TolCustomMesh)
 public:
  explicit TolSphere(TComponent* AOwner);
  ~TolSphere() override;

  void Render() override;
  // The entry point from outside, the exit point from inside; never hit with a zero extent.
  bool RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) override;
  // An ellipsoid body, also in a scene that is invisible at run time.
  void CreateBody() override;
};

// Along X, with an 18-sided section.
class TolCylinder : public TolCustomMesh {
  DECLARE_PUBLISHED(TolCylinder, TolCustomMesh)
 public:
  explicit TolCylinder(TComponent* AOwner);
  void Render() override;
  // A cylinder body (radius Width / 2, length Depth, along X), also in a scene that is invisible at
  // run time.
  void CreateBody() override;
};

// The box with its edges and corners rounded (radius 0.08 of the unit box).
class TolRoundCube : public TolCustomMesh {
  DECLARE_PUBLISHED(TolRoundCube, TolCustomMesh)
 public:
  explicit TolRoundCube(TComponent* AOwner);
  void Render() override;
};

// Along X: the base at -Width/2, the apex at +Width/2.
class TolCone : public TolCustomMesh {
  DECLARE_PUBLISHED(TolCone, TolCustomMesh)
 public:
  explicit TolCone(TComponent* AOwner);
  void Render() override;
  // A cone body (radius Width / 2, length Depth, along X), also in a scene that is invisible at run
  // time.
  void CreateBody() override;
};

// One line of text centred on the origin, measured anew each frame.
class TolText : public TolShape {
  DECLARE_PUBLISHED(TolText, TolShape)
 public:
  explicit TolText(TComponent* AOwner);

  void Render() override;
  bool RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) override;

  TolFont* Font() const { return FFont.get(); }
  // Copies.
  void SetFont(TolFont* Value);
  const std::u16string& Text() const { return FText; }
  void SetText(const std::u16string& Value);

 private:
  TOwned<TolFont> FFont;
  std::u16string FText;
};

// Bitmap on a quad in the object's XZ plane (Width across, Depth deep); Height only thickens the hit box.
class TolImage : public TolCustomMesh {
  DECLARE_PUBLISHED(TolImage, TolCustomMesh)
 public:
  // 4 x 0.1 x 3, with an empty bitmap.
  explicit TolImage(TComponent* AOwner);

  // A screen-projection image is always 0.1 deep.
  void SetDepth(float Value) override;
  // Nothing while the bitmap has no area.
  void Render() override;
  bool RayCastIntersect(const TolVector& RayPos, const TolVector& RayDir, TolVector& Hit) override;

  TolBitmap* Bitmap() const { return FBitmap.get(); }
  TolMeshData* Quad() const { return FQuad.get(); }

 private:
  TOwned<TolMeshData> FQuad;
  TOwned<TolBitmap> FBitmap;
};

// The constant geometry tables, as every new instance receives them.
const TolMeshData& SphereTable3D();
const TolMeshData& CylinderTable3D();
const TolMeshData& RoundCubeTable3D();
const TolMeshData& ConeTable3D();

// The module ol_objects: registers TolShape for streaming, then the shapes under "Shapes". No shut-down.
extern const TModuleInfo Objects3DModule;
