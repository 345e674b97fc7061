// Records of the 3DS reader: the chunk tree with its decoded payloads, and the mesh and material
// records extracted from it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TPoint3DS {
  float X, Y, Z;
};
struct TTexVert3DS {
  float U, V;
};
struct TFace3DS {
  uint16_t A, B, C, Flags;
};
struct TColor3DS {
  float R, G, B;
};
struct TColor24_3DS {
  uint8_t R, G, B;
};
using TMatrix3DS = std::array<float, 12>;  // four rows of X, Y, Z

// ---------------------------------------------------------------------------------------------
// Decoded chunk payloads. The shape follows the chunk id; a payload owns its arrays and strings.

struct TChunkData3DS {
  virtual ~TChunkData3DS() = default;
};
// One fixed value or record (a colour, a percentage, a float, a string, a matrix ...).
template <class T>
struct TChunkValue3DS : TChunkData3DS {
  T Value{};
};
// A counted list, a length-counted list or a raw block of bytes.
template <class T>
struct TChunkList3DS : TChunkData3DS {
  std::vector<T> Items;
};
// The faces of a mesh that use one material.
struct TChunkMatGroup3DS : TChunkData3DS {
  std::string Name;
  std::vector<uint16_t> Faces;
};
// How a mesh's texture coordinates were made.
struct TMapInfo3DS {
  int16_t MapType;
  float TileU, TileV;
  TPoint3DS Center;
  float Scale;
  TMatrix3DS Matrix;
  float PlanarWidth, PlanarHeight, CylinderHeight;
};
struct TAutoReflect3DS {
  uint8_t Antialias, Filter;
  uint16_t Flags;
  int32_t Size, FrameStep;
};

// ---------------------------------------------------------------------------------------------
// The chunk tree.

struct TChunkNode3DS {
  uint16_t Id = 0;
  uint32_t Length = 0;  // as read
  uint32_t Offset = 0;  // of the header
  // Where the chunk's bytes really stop: Offset + Length, cut at its parent's end and the file's end.
  uint32_t End = 0;
  std::unique_ptr<TChunkData3DS> Payload;
  TChunkNode3DS* NextSibling = nullptr;  // owned with the whole chain
  TChunkNode3DS* FirstChild = nullptr;   // owned
};

struct TChunkListEntry3DS {
  std::string Name;
  TChunkNode3DS* Chunk = nullptr;  // not owned
};

struct TChunkIndex3DS {
  std::vector<TChunkListEntry3DS> Entries;
  int Count() const { return static_cast<int>(Entries.size()); }
};

struct TChunkTree3DS {
  TChunkNode3DS* Root = nullptr;
  bool NamedObjectsStale = true;
  bool MaterialsStale = true;
  std::unique_ptr<TChunkIndex3DS> NamedObjects;
  std::unique_ptr<TChunkIndex3DS> Materials;
  // The named objects that hold a mesh, in index order, so that a mesh is found without a scan.
  std::vector<TChunkNode3DS*> MeshObjects;
};

// ---------------------------------------------------------------------------------------------
// Extracted records. A value-initialised record is zero-filled; the readers apply the defaults.

struct TObjMat3DS {
  std::string Name;
  std::vector<uint16_t> Faces;
  size_t FaceCount() const { return Faces.size(); }
};

struct TMesh3DS {
  std::string Name;
  bool Hidden, LofterVisible, Matte, NoCastShadow, Fast, NoReceiveShadow, Frozen;
  std::vector<TPoint3DS> Vertices;
  std::vector<uint16_t> VertexFlags;
  std::vector<TTexVert3DS> TexCoords;
  bool HasMapInfo;
  int16_t MapType;
  float MapTileU, MapTileV;
  TPoint3DS MapCenter;
  float MapScale;
  TMatrix3DS MapMatrix;
  float MapPlanarWidth, MapPlanarHeight, MapCylinderHeight;
  TMatrix3DS LocalMatrix;
  std::vector<TFace3DS> Faces;  // indices as stored: check them before use
  std::vector<uint32_t> SmoothingGroups;  // may be shorter or longer than Faces
  bool HasBoxMap;
  std::array<std::string, 6> BoxMaps;
  uint8_t MeshColor;
  std::vector<TObjMat3DS> MaterialGroups;
  bool Procedural;
  std::string ProcName;
  std::vector<uint8_t> ProcData;

  size_t VertexCount() const { return Vertices.size(); }
  size_t TexCoordCount() const { return TexCoords.size(); }
  size_t FaceCount() const { return Faces.size(); }
  size_t MaterialGroupCount() const { return MaterialGroups.size(); }
};

struct TBitmap3DS {
  std::string Name;
  float Percent;
  int32_t Tiling;
  bool IgnoreAlpha;
  int32_t FilterFlag;
  float Blur;
  bool Mirror, Negative;
  float UScale, VScale, UOffset, VOffset, MapRotation;
  int32_t TintSource;
  TColor3DS Tint1, Tint2, RedTint, GreenTint, BlueTint;
  std::vector<uint8_t> MapData;
};

struct TMapSet3DS {
  TBitmap3DS Map, Mask;
};

struct TRMapSet3DS {
  TBitmap3DS Map;
  bool AutoReflection, AutoReflectFlagA, AutoReflectFlagB;
  int32_t AutoReflectSize, AutoReflectFrameStep;
  TBitmap3DS Mask;
};

struct TMaterial3DS {
  std::string Name;
  TColor3DS AmbientColor, DiffuseColor, SpecularColor;
  float Shininess, ShininessStrength, ReflectionBlur, Transparency, TransparencyFalloff,
      SelfIllumPercent, WireSize;
  int32_t Shading;
  bool UseReflectionBlur, UseTransparencyFalloff, TwoSided, SelfIllumination, Additive, WireUnits,
      FaceMap, Soften;
  TMapSet3DS TextureMap, Texture2Map, OpacityMap, BumpMap, SpecularMap, ShininessMap, SelfIllumMap;
  TRMapSet3DS ReflectionMap;
};
