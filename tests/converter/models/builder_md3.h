// Builds small MD3 files in memory for the reader's tests. Fields are written one by one, not
// copied from the reader's records, so a layout mistake in those records shows.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "converter/models/file_md3.h"
#include "host/streams.h"

namespace bmd3 {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& B, uint32_t V) {
  for (int I = 0; I < 4; ++I) B.push_back(uint8_t(V >> (8 * I)));
}
inline void PutI32(Bytes& B, int32_t V) { Put32(B, uint32_t(V)); }
inline void PutI16(Bytes& B, int16_t V) {
  B.push_back(uint8_t(uint16_t(V)));
  B.push_back(uint8_t(uint16_t(V) >> 8));
}
inline void PutF32(Bytes& B, float V) {
  uint32_t U;
  std::memcpy(&U, &V, 4);
  Put32(B, U);
}
// NUL-padded (or cut) to Size bytes.
inline void PutName(Bytes& B, std::string_view S, size_t Size) {
  for (size_t I = 0; I < Size; ++I) B.push_back(I < S.size() ? uint8_t(S[I]) : 0);
}
inline void Patch32(Bytes& B, size_t Offset, int32_t V) {
  for (int I = 0; I < 4; ++I) B[Offset + I] = uint8_t(uint32_t(V) >> (8 * I));
}

struct Vertex {
  int16_t X, Y, Z;
  uint8_t N0 = 0, N1 = 0;
};
struct Face {
  int32_t A, B, C;
};
struct TexCoord {
  float S, T;
};

struct Surface {
  std::string Name = "surface";
  int32_t FrameCount = 1;
  // The vertex count written; -1 writes the number of texture coordinates.
  int32_t VertexCount = -1;
  std::vector<std::string> Skins;
  std::vector<Face> Faces;
  std::vector<TexCoord> TexCoords;
  std::vector<Vertex> Vertices;  // frame after frame
  // Layout knobs: bytes of padding after each array, and the arrays in reverse order.
  size_t Gap = 0;
  bool Reversed = false;
};

struct Model {
  int32_t FrameCount = 1;
  int32_t TagCount = 0;
  std::vector<Surface> Surfaces;
};

// Offsets of the fields that tests patch, from the file's or the surface's start.
namespace at {
constexpr size_t Ident = 0, Version = 4, FrameCount = 76, TagCount = 80, MeshCount = 84, SkinCount = 88;
constexpr size_t SurfFrameCount = 72, SurfSkinCount = 76, SurfVertexCount = 80, SurfFaceCount = 84,
                 SurfFaceOffset = 88, SurfTexCoordOffset = 96, SurfVertexOffset = 100, SurfEndOffset = 104;
}  // namespace at

inline Bytes SurfaceBytes(const Surface& S) {
  const int32_t VertexCount = S.VertexCount < 0 ? int32_t(S.TexCoords.size()) : S.VertexCount;
  Bytes Skins, Faces, TexCoords, Vertices;
  for (size_t I = 0; I < S.Skins.size(); ++I) {
    PutName(Skins, S.Skins[I], 64);
    PutI32(Skins, int32_t(I));
  }
  for (const Face& F : S.Faces) {
    PutI32(Faces, F.A);
    PutI32(Faces, F.B);
    PutI32(Faces, F.C);
  }
  for (const TexCoord& T : S.TexCoords) {
    PutF32(TexCoords, T.S);
    PutF32(TexCoords, T.T);
  }
  for (const Vertex& V : S.Vertices) {
    PutI16(Vertices, V.X);
    PutI16(Vertices, V.Y);
    PutI16(Vertices, V.Z);
    Vertices.push_back(V.N0);
    Vertices.push_back(V.N1);
  }
  // Skins always follow the header; the other arrays go in the chosen order.
  Bytes Body;
  auto Place = [&](const Bytes& A) {
    int32_t Offset = int32_t(108 + Body.size());
    Body.insert(Body.end(), A.begin(), A.end());
    Body.insert(Body.end(), S.Gap, 0xEE);
    return Offset;
  };
  Place(Skins);
  int32_t FaceOffset, TexCoordOffset, VertexOffset;
  if (S.Reversed) {
    VertexOffset = Place(Vertices);
    TexCoordOffset = Place(TexCoords);
    FaceOffset = Place(Faces);
  } else {
    FaceOffset = Place(Faces);
    TexCoordOffset = Place(TexCoords);
    VertexOffset = Place(Vertices);
  }
  Bytes B;
  PutName(B, "IDP3", 4);
  PutName(B, S.Name, 64);
  PutI32(B, 0);  // flags
  PutI32(B, S.FrameCount);
  PutI32(B, int32_t(S.Skins.size()));
  PutI32(B, VertexCount);
  PutI32(B, int32_t(S.Faces.size()));
  PutI32(B, FaceOffset);
  PutI32(B, 108);
  PutI32(B, TexCoordOffset);
  PutI32(B, VertexOffset);
  PutI32(B, int32_t(108 + Body.size()));
  B.insert(B.end(), Body.begin(), Body.end());
  return B;
}

// Frame F's bounds and tag T of frame F carry values made from F and T, so tests can find them.
inline float BoneValue(int F) { return float(F) + 0.5f; }
inline float TagValue(int F, int T) { return float(F * 10 + T); }

inline Bytes Build(const Model& M, std::vector<size_t>* SurfaceStarts = nullptr) {
  Bytes Frames, Tags, Surfaces;
  for (int F = 0; F < M.FrameCount; ++F) {
    const float V = BoneValue(F);
    for (float C : {-V, -V, -V, V, V, V, 0.f, 0.f, 0.f, V}) PutF32(Frames, C);  // min, max, origin, radius
    PutName(Frames, "frame " + std::to_string(F), 16);
    for (int T = 0; T < M.TagCount; ++T) {
      PutName(Tags, "tag_" + std::to_string(T), 64);
      for (float C : {TagValue(F, T), 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}) PutF32(Tags, C);
    }
  }
  const size_t S0 = 108 + Frames.size() + Tags.size();
  for (const Surface& S : M.Surfaces) {
    if (SurfaceStarts) SurfaceStarts->push_back(S0 + Surfaces.size());
    Bytes SB = SurfaceBytes(S);
    Surfaces.insert(Surfaces.end(), SB.begin(), SB.end());
  }
  Bytes B;
  PutName(B, "IDP3", 4);
  PutI32(B, 15);
  PutName(B, "model", 64);
  PutI32(B, 0);  // flags
  PutI32(B, M.FrameCount);
  PutI32(B, M.TagCount);
  PutI32(B, int32_t(M.Surfaces.size()));
  PutI32(B, 0);  // skins
  PutI32(B, 108);
  PutI32(B, int32_t(108 + Frames.size()));
  PutI32(B, int32_t(S0));
  PutI32(B, int32_t(S0 + Surfaces.size()));
  for (const Bytes* P : {&Frames, &Tags, &Surfaces}) B.insert(B.end(), P->begin(), P->end());
  return B;
}

// A one-frame triangle with distinct positions, normals and texture coordinates.
inline Surface Triangle(std::string Name = "tri") {
  Surface S;
  S.Name = std::move(Name);
  S.TexCoords = {{0.25f, 0.75f}, {1, 0}, {0, 1}};
  S.Vertices = {{64, 0, -64, 0, 0}, {128, 32, 0, 64, 0}, {-64, 64, 640, 128, 64}};
  S.Faces = {{0, 1, 2}};
  return S;
}

// A surface standing in the XZ plane: Cols x Rows vertices 1 unit (64 stored units) apart, centred on
// the origin, and the first Triangles triangles of its quads in row order (two a quad).
inline Surface Grid(int Cols, int Rows, int Triangles, std::string Name = "grid") {
  Surface S;
  S.Name = std::move(Name);
  S.TexCoords.assign(size_t(Cols) * size_t(Rows), {0, 0});
  for (int R = 0; R < Rows; ++R)
    for (int C = 0; C < Cols; ++C)
      S.Vertices.push_back({int16_t((2 * C - (Cols - 1)) * 32), 0, int16_t((2 * R - (Rows - 1)) * 32)});
  for (int T = 0; T < Triangles; ++T) {
    const int Q = T / 2, C = Q % (Cols - 1), R = Q / (Cols - 1);
    const int32_t A = R * Cols + C, B = A + 1, D = A + Cols, E = D + 1;
    S.Faces.push_back(T % 2 ? Face{B, D, E} : Face{A, D, B});
  }
  return S;
}

// The box of b3ds::Box as one surface: corners at +-1 (64 stored units), every triangle
// counter-clockwise seen from outside, or every other one turned the other way.
inline Surface Box(bool Flipped, std::string Name = "box") {
  Surface S;
  S.Name = std::move(Name);
  S.TexCoords.assign(8, {0, 0});
  S.Vertices = {{-64, -64, -64}, {64, -64, -64}, {64, 64, -64}, {-64, 64, -64},
                {-64, -64, 64},  {64, -64, 64},  {64, 64, 64},  {-64, 64, 64}};
  const int32_t Tris[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 5, 4}, {0, 1, 5},
                               {1, 6, 5}, {1, 2, 6}, {2, 7, 6}, {2, 3, 7}, {3, 4, 7}, {3, 0, 4}};
  for (int F = 0; F < 12; ++F) {
    const bool Turn = Flipped && F % 2 == 0;
    S.Faces.push_back({Tris[F][0], Tris[F][Turn ? 2 : 1], Tris[F][Turn ? 1 : 2]});
  }
  return S;
}

// Loads B into F through a memory stream; the stream is discarded afterwards.
inline void Load(TFileMD3& F, const Bytes& B, size_t Lead = 0) {
  TMemoryStream Stream;
  Bytes Padded(Lead, 0x5A);
  Padded.insert(Padded.end(), B.begin(), B.end());
  Stream.WriteBuffer(Padded.data(), int64_t(Padded.size()));
  Stream.SetPosition(int64_t(Lead));
  F.LoadFromStream(Stream);
}

}  // namespace bmd3
