// Builds small 3DS files in memory for the reader's tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "converter/models/file_3ds.h"
#include "host/streams.h"

namespace b3ds {

using Bytes = std::vector<uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> Parts) {
  Bytes R;
  for (const Bytes& P : Parts) R.insert(R.end(), P.begin(), P.end());
  return R;
}

inline Bytes U8(uint8_t V) { return {V}; }
inline Bytes U16(uint16_t V) { return {uint8_t(V), uint8_t(V >> 8)}; }
inline Bytes U32(uint32_t V) { return {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)}; }
inline Bytes F32(float V) {
  uint32_t U;
  std::memcpy(&U, &V, 4);
  return U32(U);
}
inline Bytes Str(std::string_view S) {
  Bytes R(S.begin(), S.end());
  R.push_back(0);
  return R;
}

// A chunk with the given length field, whatever its content.
inline Bytes ChunkWithLength(uint16_t Id, uint32_t Length, std::initializer_list<Bytes> Parts = {}) {
  return Cat({U16(Id), U32(Length), Cat(Parts)});
}
// A well-formed chunk.
inline Bytes Chunk(uint16_t Id, std::initializer_list<Bytes> Parts = {}) {
  Bytes Body = Cat(Parts);
  return Cat({U16(Id), U32(uint32_t(Body.size() + 6)), Body});
}

inline Bytes Vertices(const std::vector<TPoint3DS>& Points) {
  Bytes R = U16(uint16_t(Points.size()));
  for (const TPoint3DS& P : Points) R = Cat({R, F32(P.X), F32(P.Y), F32(P.Z)});
  return Chunk(Chunk3DS::VertexList, {R});
}
inline Bytes FaceData(std::initializer_list<TFace3DS> Faces) {
  Bytes R = U16(uint16_t(Faces.size()));
  for (const TFace3DS& F : Faces) R = Cat({R, U16(F.A), U16(F.B), U16(F.C), U16(F.Flags)});
  return R;
}
// A mesh's vertices and its one face over them.
inline Bytes Triangle(TPoint3DS A, TPoint3DS B, TPoint3DS C) {
  return Cat({Vertices({A, B, C}), Chunk(Chunk3DS::FaceList, {FaceData({{0, 1, 2, 7}})})});
}
inline Bytes Triangle() { return Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}); }
inline Bytes Object(std::string_view Name, std::initializer_list<Bytes> Children) {
  return Chunk(Chunk3DS::NamedObject, {Str(Name), Cat(Children)});
}
inline Bytes MeshObject(std::string_view Name, std::initializer_list<Bytes> MeshChildren = {}) {
  return Object(Name, {Chunk(Chunk3DS::Mesh, {Cat(MeshChildren)})});
}
inline Bytes Material(std::string_view Name, std::initializer_list<Bytes> Children = {}) {
  return Chunk(Chunk3DS::MaterialEntry, {Chunk(Chunk3DS::MatName, {Str(Name)}), Cat(Children)});
}
inline Bytes Percent(uint16_t Id, int16_t Value) {
  return Chunk(Id, {Chunk(Chunk3DS::PercentInt, {U16(uint16_t(Value))})});
}
// A scene file: the main chunk around the editor data.
inline Bytes Scene(std::initializer_list<Bytes> EditorChildren) {
  return Chunk(Chunk3DS::Main, {Chunk(Chunk3DS::EditorData, {Cat(EditorChildren)})});
}

// A smoothed grid object (all faces in smoothing group 1, so its vertices are shared) standing in the
// XZ plane, facing -Y: Cols x Rows vertices 1 unit apart, centred on Centre, and the first Faces
// triangles of its quads in row order (two a quad). Built in one pass, for fixtures of any size.
inline Bytes SmoothGrid(std::string_view Name, int Cols, int Rows, int Faces, TPoint3DS Centre = {0, 0, 0}) {
  Bytes Points = U16(uint16_t(Cols * Rows)), List = U16(uint16_t(Faces)), Groups;
  auto Append = [](Bytes& B, const Bytes& P) { B.insert(B.end(), P.begin(), P.end()); };
  for (int R = 0; R < Rows; ++R)
    for (int C = 0; C < Cols; ++C)
      for (float V : {Centre.X + float(C) - float(Cols - 1) / 2, Centre.Y, Centre.Z + float(R) - float(Rows - 1) / 2})
        Append(Points, F32(V));
  for (int F = 0; F < Faces; ++F) {
    const int Q = F / 2, C = Q % (Cols - 1), R = Q / (Cols - 1);
    const uint16_t A = uint16_t(R * Cols + C), B = uint16_t(A + 1), D = uint16_t(A + Cols), E = uint16_t(D + 1);
    const uint16_t Tri[2][3] = {{A, B, D}, {B, E, D}};
    for (uint16_t I : Tri[F % 2]) Append(List, U16(I));
    Append(List, U16(7));
    Append(Groups, U32(1));
  }
  return MeshObject(Name, {Chunk(Chunk3DS::VertexList, {Points}),
                           Chunk(Chunk3DS::FaceList, {List, Chunk(Chunk3DS::SmoothingGroups, {Groups})})});
}

// A box of side 2 around Centre, every face counter-clockwise seen from outside, or with every other
// face turned the other way (Flipped: half of them disagree with their neighbours), in the material
// Paint when one is named. Smoothed, each side's two faces share their vertices (a smoothing group per
// side); else every face is flat.
inline Bytes BoxObject(std::string_view Name, TPoint3DS Centre, bool Flipped, bool Smoothed,
                       std::string_view Paint = {}) {
  const uint16_t Tris[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 5, 4}, {0, 1, 5},
                                {1, 6, 5}, {1, 2, 6}, {2, 7, 6}, {2, 3, 7}, {3, 4, 7}, {3, 0, 4}};
  Bytes List = U16(12), Groups, Painted = Cat({Str(Paint), U16(12)});
  for (int F = 0; F < 12; ++F) {
    const bool Turn = Flipped && F % 2 == 0;
    for (uint16_t I : {Tris[F][0], Tris[F][Turn ? 2 : 1], Tris[F][Turn ? 1 : 2], uint16_t(0)})
      List.insert(List.end(), {uint8_t(I), uint8_t(I >> 8)});
    const Bytes G = U32(1u << (F / 2)), P = U16(uint16_t(F));
    Groups.insert(Groups.end(), G.begin(), G.end());
    Painted.insert(Painted.end(), P.begin(), P.end());
  }
  if (!Paint.empty()) List = Cat({List, Chunk(Chunk3DS::FaceMaterial, {Painted})});
  if (Smoothed) List = Cat({List, Chunk(Chunk3DS::SmoothingGroups, {Groups})});
  auto C = [&Centre](float X, float Y, float Z) { return TPoint3DS{Centre.X + X, Centre.Y + Y, Centre.Z + Z}; };
  return MeshObject(Name, {Vertices({C(-1, -1, -1), C(1, -1, -1), C(1, 1, -1), C(-1, 1, -1), C(-1, -1, 1),
                                     C(1, -1, 1), C(1, 1, 1), C(-1, 1, 1)}),
                           Chunk(Chunk3DS::FaceList, {List})});
}

// An orange material, for meshes whose colour a test compares.
inline Bytes OrangePaint(std::string_view Name = "Paint") {
  return Material(Name, {Chunk(Chunk3DS::MatDiffuse, {Chunk(Chunk3DS::Color24, {U8(0xC0), U8(0x80), U8(0x40)})})});
}

// One orange box of BoxObject around the origin.
inline Bytes Box(bool Flipped, bool Smoothed = false) {
  return Scene({OrangePaint(), BoxObject("Box", {0, 0, 0}, Flipped, Smoothed, "Paint")});
}

// A reader loaded from bytes; the stream lives as long as the reader.
struct TLoaded {
  TMemoryStream Stream;
  TFile3DS File;
  explicit TLoaded(const Bytes& B) {
    Stream.WriteBuffer(B.data(), int64_t(B.size()));
    Stream.SetPosition(0);
    File.LoadFromStream(Stream);
  }
  TChunkNode3DS* Root() { return File.Database().Root; }
};

}  // namespace b3ds
