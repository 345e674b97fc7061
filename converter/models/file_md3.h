// TFileMD3: reads an MD3 model from a stream into plain records: the header, frame 0's bounds and
// tags, and every surface with its skins, triangles, texture coordinates and frame 0's compressed
// vertices. Only frame 0 is ever used, so the later frames are checked to lie inside the file but
// never read: a model at the format's usual limits (1,024 frames) costs what its first frame does.
// The stream may be a file: the reader seeks past what it does not read.
//
// The file is outside input. Before anything is allocated or used, LoadFromStream checks the
// identifier "IDP3" and version 15, every count against the bytes that are there, every offset
// against the surface that holds it (but an empty array's, which is never followed) and every face
// index against the surface's vertex count; a file that breaks any of them raises EMD3Error,
// carrying its fault for the file's user (model_errors.h), and leaves the reader empty. After a load
// that succeeds, every surface in Meshes keeps these promises, so its consumers need no checks:
// - FrameCount >= 1 and 0 <= VertexCount <= MaxMD3Vertices (indices fit 16 bits);
// - TexCoords and Vertices (frame 0) hold VertexCount entries, Faces FaceCount, Skins SkinCount;
// - every face index lies in 0 .. VertexCount - 1.
// A model may have no frames of its own (its header's FrameCount 0): Bones and Tags are empty then.
// Reading and memory stay linear in what is read: each surface's arrays must lie inside the
// surface, and each surface starts where the previous one ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/streams.h"
#include "host/sysutils.h"
#include "scene3d/vectors.h"

PICTAVO_EXCEPTION(EMD3Error, Exception)

inline constexpr char MD3Ident[4] = {'I', 'D', 'P', '3'};
inline constexpr int32_t MD3Version = 15;
inline constexpr int32_t MaxMD3Vertices = 65536;
// Vertex coordinates are stored in these units: a stored 64 is 1.0.
inline constexpr float MD3XyzScale = 64;

// The records below mirror the file byte for byte (little-endian), NUL-padded names included.
struct TMD3Vector {
  float X, Y, Z;
};

struct TMD3Header {
  char Ident[4];
  int32_t Version;
  char Name[64];
  int32_t Flags;
  int32_t FrameCount;
  int32_t TagCount;  // per frame
  int32_t MeshCount;
  int32_t SkinCount;
  // Stored but not followed: frames, tags and surfaces are read in file order.
  int32_t FrameOffset;
  int32_t TagOffset;
  int32_t MeshOffset;
  int32_t EndOffset;
};

// Bounds of one frame.
struct TMD3Bone {
  TMD3Vector Min;
  TMD3Vector Max;
  TMD3Vector LocalOrigin;
  float Radius;
  char Name[16];
};

struct TMD3Tag {
  char Name[64];
  TMD3Vector Origin;
  TMD3Vector Axis[3];  // rows
};

struct TMD3Skin {
  char Name[64];
  int32_t Index;
};

struct TMD3Face {
  int32_t A, B, C;
};

struct TMD3TexCoord {
  float S, T;
};

// One vertex, despite the name: a position in 1/64 units and a packed normal (byte 0 the angle
// from the Z axis, byte 1 the angle around it), decoded by DecodeMD3Normal.
struct TMD3Triangle {
  int16_t X, Y, Z;
  uint8_t Normal[2];
};

struct TMD3MeshHeader {
  char Ident[4];
  char Name[64];
  int32_t Flags;
  int32_t FrameCount;
  int32_t SkinCount;
  int32_t VertexCount;  // per frame
  int32_t FaceCount;
  // From the surface's start. The skins are read right after this header, wherever SkinOffset
  // points; EndOffset is where the next surface starts.
  int32_t FaceOffset;
  int32_t SkinOffset;
  int32_t TexCoordOffset;
  int32_t VertexOffset;
  int32_t EndOffset;
};

// One surface: its header, then its arrays (Vertices: frame 0's).
struct TMD3MeshData : TMD3MeshHeader {
  std::vector<TMD3Skin> Skins;
  std::vector<TMD3Face> Faces;
  std::vector<TMD3TexCoord> TexCoords;
  std::vector<TMD3Triangle> Vertices;
};

class TFileMD3 : public TObject {
  DECLARE_CLASS(TFileMD3, TObject)
 public:
  // Replaces the contents with the model that starts at the stream's position; offsets in the
  // file count from there. Raises EMD3Error on a malformed file.
  void LoadFromStream(TStream& Stream);
  void Clear();

  TMD3Header Header{};
  std::vector<TMD3Bone> Bones;  // frame 0's: one entry, none without frames
  std::vector<TMD3Tag> Tags;    // frame 0's TagCount tags, none without frames
  std::vector<TMD3MeshData> Meshes;
};

// The characters of a NUL-padded name before its first NUL (all of them when there is none).
template <size_t N>
std::string MD3String(const char (&Chars)[N]) {
  size_t Length = 0;
  while (Length < N && Chars[Length] != 0) ++Length;
  return std::string(Chars, Length);
}

// The unit normal of a packed normal, from a table of the 256 angles; W is 0. The result is not
// normalised again.
TolVector DecodeMD3Normal(uint8_t B0, uint8_t B1);
