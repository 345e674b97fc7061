// Value objects of 3D objects: mesh geometry, surface materials and fonts. Each tells its owner of
// changes through OnChange.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/component.h"
#include "host/scoped.h"
#include "scene3d/positions.h"
#include "scene3d/vectors.h"

class TolBitmap;

PICTAVO_ENUM(TolTexMode, olTexModulate, olTexReplace)
PICTAVO_ENUM(TolFillMode, olSolid, olWireframe)
PICTAVO_ENUM(TolShadeMode, olFlat, olGouraud)
PICTAVO_ENUM(TolFontStyle, olFontRegular, olFontBold, olFontItalic, olFontBoldItalic)

// Vertices and 16-bit triangle indices (three per triangle). Streams as the binary property "Mesh";
// the four text views are for editing and are not stored.
class TolMeshData : public TPersistent {
  DECLARE_PUBLISHED(TolMeshData, TPersistent)
 public:
  TolMeshData() = default;

  void Assign(TPersistent* Source) override;
  // Sums the face normals of the triangles at their vertices (not normalized again). Triangles that
  // name a vertex that does not exist are left out. Fires no event.
  void CalcNormals();

  // "X Y Z  " per vertex.
  std::string GetPoints() const;
  std::string GetNormals() const;
  // "U V  " per vertex.
  std::string GetTexCoordinates() const;
  // Each index and a blank, one more blank after every third.
  std::string GetTriangleIndices() const;
  // The text's vertex count becomes the mesh's; fields whose numbers are missing or malformed keep
  // their values.
  void SetPoints(const std::string& Value);
  void SetNormals(const std::string& Value);
  void SetTexCoordinates(const std::string& Value);
  void SetTriangleIndices(const std::string& Value);

  void DefineProperties(TFiler* Filer) override;
  // The "Mesh" data: vertex count, vertices, index count, indices. Reading fires no event and raises
  // EReadError, leaving the mesh as it was, when a count does not match the bytes present.
  void ReadMesh(TStream& Stream);
  void WriteMesh(TStream& Stream) const;

  TEvent<TObject*> OnChange;
  std::vector<TolTexVertexNormal> Vertices;
  std::vector<uint16_t> Indices;

 private:
  std::string VertexText(int First, int Count) const;
  void SetVertexText(const std::string& Value, int First, int Count);
};

class TolMaterial : public TPersistent {
  DECLARE_PUBLISHED(TolMaterial, TPersistent)
 public:
  TolMaterial();

  // Colours as text: "#AARRGGBB" out, anything StringToColor reads in; text that does not read leaves
  // the colour as it was.
  std::string GetDiffuse() const { return ColorToString(FDiffuse); }
  void SetDiffuse(const std::string& Value) { SetDiffuseColor(StringToColorOr(Value, FDiffuse)); }
  std::string GetAmbient() const { return ColorToString(FAmbient); }
  void SetAmbient(const std::string& Value) { SetAmbientColor(StringToColorOr(Value, FAmbient)); }
  TolColor DiffuseColor() const { return FDiffuse; }
  void SetDiffuseColor(TolColor Value);
  TolColor AmbientColor() const { return FAmbient; }
  void SetAmbientColor(TolColor Value);

  // The name of a named bitmap; empty for no texture.
  const std::string& Bitmap() const { return FBitmap; }
  void SetBitmap(const std::string& Value);
  TolTexMode BitmapMode() const { return FBitmapMode; }
  void SetBitmapMode(TolTexMode Value);
  bool Lighting() const { return FLighting; }
  void SetLighting(bool Value);
  TolShadeMode ShadeMode() const { return FShadeMode; }
  void SetShadeMode(TolShadeMode Value);
  TolFillMode FillMode() const { return FFillMode; }
  void SetFillMode(TolFillMode Value);
  // Kept within [0.01, 10].
  float BitmapTileX() const { return FBitmapTileX; }
  void SetBitmapTileX(float Value);
  float BitmapTileY() const { return FBitmapTileY; }
  void SetBitmapTileY(float Value);
  TolBitmapRect* BitmapRect() const { return FBitmapRect.get(); }
  void SetBitmapRect(TolBitmapRect* Value) { FBitmapRect->Assign(Value); }

  // Copies everything but Texture, then one OnChange.
  void Assign(TPersistent* Source) override;
  // Texture when set, else the named bitmap that Bitmap names; nil when there is none.
  TolBitmap* FindBitmap() const;

  TEvent<TObject*> OnChange;
  // A bitmap of the drawing object's own, set around a draw; not streamed, not copied.
  TolBitmap* Texture = nullptr;

 private:
  static float ClampTile(float Value);
  TolColor FAmbient = 0xFF303030;
  std::string FBitmap;
  TolTexMode FBitmapMode = olTexModulate;
  bool FLighting = true;
  TolShadeMode FShadeMode = olGouraud;
  TolFillMode FFillMode = olSolid;
  float FBitmapTileX = 1;
  float FBitmapTileY = 1;
  TOwned<TolBitmapRect> FBitmapRect;
  TolColor FDiffuse = 0xFF707070;
};

class TolFont : public TPersistent {
  DECLARE_PUBLISHED(TolFont, TPersistent)
 public:
  TolFont() = default;

  float Size() const { return FSize; }
  void SetSize(float Value);
  const std::string& Family() const { return FFamily; }
  // Compared with regard to case.
  void SetFamily(const std::string& Value);
  TolFontStyle Style() const { return FStyle; }
  void SetStyle(TolFontStyle Value);

  // OnChange fires even when nothing differs.
  void Assign(TPersistent* Source) override;

  TEvent<TObject*> OnChange;

 private:
  float FSize = 12;
  std::string FFamily = "Tahoma";
  TolFontStyle FStyle = olFontRegular;
};
