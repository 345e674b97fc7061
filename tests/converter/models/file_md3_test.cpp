/*
 * Tests for the MD3 reader TFileMD3. Each test builds a model with the test builder, turns it into
 * bytes, loads them and compares what the reader kept against the model: the header, frame 0's
 * bounds and tags, and every surface through ExpectSurface. Malformed files are made by patching
 * single 32-bit fields of a good file. Each must throw EMD3Error with an exact message and leave
 * the reader empty. The last test checks that every pair of packed normal bytes decodes to a unit
 * vector.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include "converter/models/file_md3.h"
#include "tests/converter/models/builder_md3.h"

using namespace bmd3;

namespace {

// Compares a loaded vertex with a built one: the three coordinates and both packed normal bytes,
// with no tolerance.
bool SameVertex(const TMD3Triangle& T, const Vertex& V) {
  return T.X == V.X && T.Y == V.Y && T.Z == V.Z && T.Normal[0] == V.N0 && T.Normal[1] == V.N1;
}

// The name is compared only up to 64 characters, so a name that fills its field with no terminator
// must still read back whole. Skins must keep their file order, with an index equal to their
// position. Vertex counts come from the texture coordinates, one per vertex per frame.
void ExpectSurface(const TMD3MeshData& M, const Surface& S) {
  EXPECT_EQ(MD3String(M.Name), S.Name.substr(0, 64));
  EXPECT_EQ(M.FrameCount, S.FrameCount);
  EXPECT_EQ(M.VertexCount, int32_t(S.TexCoords.size()));
  EXPECT_EQ(M.FaceCount, int32_t(S.Faces.size()));
  ASSERT_EQ(M.Skins.size(), S.Skins.size());
  for (size_t I = 0; I < S.Skins.size(); ++I) {
    EXPECT_EQ(MD3String(M.Skins[I].Name), S.Skins[I]);
    EXPECT_EQ(M.Skins[I].Index, int32_t(I));
  }
  ASSERT_EQ(M.Faces.size(), S.Faces.size());
  for (size_t I = 0; I < S.Faces.size(); ++I) {
    EXPECT_EQ(M.Faces[I].A, S.Faces[I].A);
    EXPECT_EQ(M.Faces[I].B, S.Faces[I].B);
    EXPECT_EQ(M.Faces[I].C, S.Faces[I].C);
  }
  ASSERT_EQ(M.TexCoords.size(), S.TexCoords.size());
  for (size_t I = 0; I < S.TexCoords.size(); ++I) {
    EXPECT_EQ(M.TexCoords[I].S, S.TexCoords[I].S);
    EXPECT_EQ(M.TexCoords[I].T, S.TexCoords[I].T);
  }
  // Frame 0's vertices only.
  ASSERT_EQ(M.Vertices.size(), S.TexCoords.size());
  // Frame 0 occupies the first TexCoords.size() entries of S.Vertices, so this compares only
  // those. The index is streamed so a failure names the vertex.
  for (size_t I = 0; I < M.Vertices.size(); ++I) EXPECT_TRUE(SameVertex(M.Vertices[I], S.Vertices[I])) << I;
}

// Two frames, two tags per frame, and two surfaces laid out differently.
Model TwoSurfaceModel() {
  Model M;
  M.FrameCount = 2;
  M.TagCount = 2;
  Surface A = Triangle("tri");
  A.FrameCount = 2;
  A.Skins = {"skin_a", "skin_b"};
  // These three vertices form A's second frame, after the triangle's own three, so A's vertex
  // array holds two frames.
  A.Vertices.insert(A.Vertices.end(), {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, {11, 12, 13, 14, 15}});
  Surface B;
  B.Name = std::string(64, 'n');  // fills the field: no NUL
  B.TexCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // The coordinates sit at both ends of the int16 range, including -32768.
  B.Vertices = {{-32767, 0, 0}, {32767, 0, 0}, {0, -32768, 0}, {0, 0, 32767, 255, 255}};
  B.Faces = {{0, 1, 2}, {2, 3, 0}};
  B.Gap = 5;
  B.Reversed = true;
  M.Surfaces = {A, B};
  return M;
}

TEST(FileMD3, ReadsEveryRecordWhereverTheStreamStarts) {
  const Model M = TwoSurfaceModel();
  // The same bytes are read with a lead of 0 and of 13; SCOPED_TRACE labels any failure with the
  // lead.
  for (size_t Lead : {size_t(0), size_t(13)}) {
    SCOPED_TRACE(Lead);
    TFileMD3 F;
    Load(F, Build(M), Lead);

    EXPECT_EQ(MD3String(F.Header.Ident), "IDP3");
    EXPECT_EQ(F.Header.Version, 15);
    EXPECT_EQ(MD3String(F.Header.Name), "model");
    EXPECT_EQ(F.Header.FrameCount, 2);
    EXPECT_EQ(F.Header.TagCount, 2);
    EXPECT_EQ(F.Header.MeshCount, 2);

    // Frame 0's bounds and tags; frame 1's are passed over.
    ASSERT_EQ(F.Bones.size(), 1u);
    const TMD3Bone& B = F.Bones[0];
    EXPECT_EQ(B.Min.Z, -BoneValue(0));
    EXPECT_EQ(B.Max.X, BoneValue(0));
    EXPECT_EQ(B.LocalOrigin.Y, 0);
    EXPECT_EQ(B.Radius, BoneValue(0));
    EXPECT_EQ(MD3String(B.Name), "frame 0");
    ASSERT_EQ(F.Tags.size(), 2u);
    for (int Tag = 0; Tag < 2; ++Tag) {
      const TMD3Tag& T = F.Tags[Tag];
      EXPECT_EQ(MD3String(T.Name), "tag_" + std::to_string(Tag));
      EXPECT_EQ(T.Origin.X, TagValue(0, Tag));
      EXPECT_EQ(T.Axis[0].X, 1);
      EXPECT_EQ(T.Axis[1].Y, 1);
      EXPECT_EQ(T.Axis[2].Z, 1);
    }
    ASSERT_EQ(F.Meshes.size(), 2u);
    ExpectSurface(F.Meshes[0], M.Surfaces[0]);
    ExpectSurface(F.Meshes[1], M.Surfaces[1]);
  }
}

TEST(FileMD3, ModelsWithoutFramesSurfacesOrVerticesLoad) {
  Model NoSurfaces;
  NoSurfaces.FrameCount = 3;
  NoSurfaces.TagCount = 1;
  Model EmptySurface;
  EmptySurface.Surfaces = {Surface{}};
  // The model's own frames (bounds and tags) are not what its surfaces draw.
  Model NoFrames;
  NoFrames.FrameCount = 0;
  NoFrames.TagCount = 2;
  NoFrames.Surfaces = {Triangle()};
  for (const Model& M : {NoSurfaces, EmptySurface, NoFrames}) {
    TFileMD3 F;
    Load(F, Build(M));
    EXPECT_EQ(F.Header.FrameCount, M.FrameCount);
    // Tags belong to frames. NoFrames declares 2 tags but has 0 frames, so it must load no bones
    // and no tags while its surface still loads.
    EXPECT_EQ(F.Bones.size(), M.FrameCount > 0 ? 1u : 0u);
    EXPECT_EQ(F.Tags.size(), M.FrameCount > 0 ? size_t(M.TagCount) : 0u);
    ASSERT_EQ(F.Meshes.size(), M.Surfaces.size());
    for (size_t K = 0; K < F.Meshes.size(); ++K) ExpectSurface(F.Meshes[K], M.Surfaces[K]);
  }
}

// A stream over bytes that counts what is read from it.
class TCountingStream : public TReadOnlyMemoryStream {
 public:
  using TReadOnlyMemoryStream::TReadOnlyMemoryStream;
  // This adds what the base Read returned, not what was asked for, so a short read at the end
  // counts only the bytes actually delivered.
  int64_t Read(void* Buffer, int64_t Count) override {
    const int64_t N = TReadOnlyMemoryStream::Read(Buffer, Count);
    BytesRead += N;
    return N;
  }
  int64_t BytesRead = 0;
};

// 256 frames of a surface of 300 vertices: the file holds 256 x (56 + 3 x 112 + 300 x 8) bytes of
// frames, tags and vertices; the reader takes frame 0's and the rest of the surface (faces, texture
// coordinates), and reads nothing of the other 255 frames.
TEST(FileMD3, ReadsFrameZeroAndPassesOverTheOtherFrames) {
  Model M;
  M.FrameCount = 256;
  M.TagCount = 3;
  Surface S = Grid(20, 15, 200);
  S.FrameCount = 256;
  // Each later frame copies frame 0 with X shifted by the frame number, so no two frames hold the
  // same vertices.
  const std::vector<Vertex> First = S.Vertices;
  for (int F = 1; F < 256; ++F)
    for (const Vertex& V : First) S.Vertices.push_back({int16_t(V.X + F), V.Y, V.Z});
  M.Surfaces = {S};
  const Bytes B = Build(M);
  TCountingStream Stream(B.data(), int64_t(B.size()));
  TFileMD3 F;
  F.LoadFromStream(Stream);
  ASSERT_EQ(F.Meshes.size(), 1u);
  ExpectSurface(F.Meshes[0], S);
  // This is header 108 + one frame 56 + three tags 336 + surface header 108 + 200 faces of 12
  // bytes + 300 texture coordinates of 8 bytes + 300 frame-0 vertices of 8 bytes, which comes to
  // 7808 bytes.
  const int64_t FrameZero = 108 + 56 + 3 * 112 + 108 + 200 * 12 + 300 * 8 + 300 * 8;
  EXPECT_EQ(Stream.BytesRead, FrameZero);
  // The file holds 256 x 2792 = 714752 bytes of frames, tags and vertices, well over 50 x 7808 =
  // 390400, so a reader that read every frame could not match BytesRead.
  EXPECT_GT(int64_t(B.size()), 50 * FrameZero);
}

// The error messages below give 65536 as the limit, so a face using index MaxMD3Vertices - 1 is
// the highest one that must pass.
TEST(FileMD3, AcceptsTheLargestVertexCount) {
  Surface S;
  S.TexCoords.resize(MaxMD3Vertices, {0.5f, 0.5f});
  S.Vertices.resize(MaxMD3Vertices, {1, 2, 3});
  S.Faces = {{MaxMD3Vertices - 1, 0, 1}};
  Model M;
  M.Surfaces = {S};
  TFileMD3 F;
  Load(F, Build(M));
  ASSERT_EQ(F.Meshes.size(), 1u);
  EXPECT_EQ(F.Meshes[0].Vertices.size(), size_t(MaxMD3Vertices));
  EXPECT_EQ(F.Meshes[0].Faces[0].A, MaxMD3Vertices - 1);
}

// Reads a little-endian 32-bit field at Offset and reinterprets it as signed, so negative offsets
// come back as written.
int32_t Get32(const Bytes& B, size_t Offset) {
  uint32_t V = 0;
  for (int I = 0; I < 4; ++I) V |= uint32_t(B[Offset + I]) << (8 * I);
  return int32_t(V);
}

// An empty array is not read, so its offset may point anywhere: before the file (its surface starts at
// 164, after the header and one frame) as well as past it. The surface after it reads as usual.
TEST(FileMD3, AnEmptyArrayMayPointAnywhere) {
  // Array offsets are relative to the surface start. With the surface at 164, -165 points to
  // absolute -1, one byte before the file. Surface{} has no texture coordinates or vertices, so
  // both of its offsets can be moved.
  Surface NoFaces = Triangle("no faces");
  NoFaces.Faces.clear();
  struct TCase {
    const char* Name;
    Surface First;
    std::vector<size_t> Fields;
    int32_t Offset;
  } Cases[] = {
      {"faces just before the file", NoFaces, {at::SurfFaceOffset}, -165},
      {"faces far before it", NoFaces, {at::SurfFaceOffset}, INT32_MIN},
      {"vertices before it", Surface{}, {at::SurfTexCoordOffset, at::SurfVertexOffset}, -1000},
      {"vertices past it", Surface{}, {at::SurfTexCoordOffset, at::SurfVertexOffset}, INT32_MAX},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Model M;
    M.Surfaces = {C.First, Triangle("after")};
    std::vector<size_t> Starts;
    Bytes B = Build(M, &Starts);
    ASSERT_EQ(Starts[0], 164u);
    for (size_t Field : C.Fields) Patch32(B, Starts[0] + Field, C.Offset);
    TFileMD3 F;
    ASSERT_NO_THROW(Load(F, B));
    ASSERT_EQ(F.Meshes.size(), 2u);
    ExpectSurface(F.Meshes[0], C.First);
    ExpectSurface(F.Meshes[1], M.Surfaces[1]);
  }
}

TEST(FileMD3, RejectsMalformedFilesAndIsLeftEmpty) {
  Model Base;
  Base.TagCount = 1;
  Base.Surfaces = {Triangle(), Triangle()};
  std::vector<size_t> Starts;
  const Bytes Good = Build(Base, &Starts);
  const size_t S0 = Starts[0];
  // End, FaceOffset and VertexOffset are surface 0's own fields. Because offsets are relative, End
  // is also the surface's length in bytes, which is the bound the messages quote.
  const int32_t End = Get32(Good, S0 + at::SurfEndOffset);
  const int32_t FaceOffset = Get32(Good, S0 + at::SurfFaceOffset);
  const int32_t VertexOffset = Get32(Good, S0 + at::SurfVertexOffset);
  const std::string Surf0 = "Invalid MD3 file: surface 0 ";
  auto Outside = [&](const std::string& What, int32_t Offset) {
    return Surf0 + What + " at offset " + std::to_string(Offset) + " lie outside its " + std::to_string(End) +
           " bytes";
  };

  struct Case {
    const char* Name;
    std::function<void(Bytes&)> Break;
    std::string Message;
  };
  // Index rules shown here: "face index at the vertex count" puts 3 in face 0's second index
  // (FaceOffset + 4) of a 3-vertex surface, so the valid range is 0 to 2. "more vertices than
  // stored" claims 4 vertices at an unchanged offset, which runs the array past End. "truncated"
  // removes one byte, so surface 1's end, equal to End since both surfaces are alike, lies past
  // the file.
  const std::vector<Case> Cases = {
      {"empty", [](Bytes& B) { B.clear(); }, "Invalid MD3 file: the header needs 108 bytes, the file has 0"},
      {"short header", [](Bytes& B) { B.resize(107); },
       "Invalid MD3 file: the header needs 108 bytes, the file has 107"},
      {"ident", [](Bytes& B) { B[at::Ident + 3] = '2'; }, "Invalid MD3 file: the identifier is not \"IDP3\""},
      {"version", [](Bytes& B) { Patch32(B, at::Version, 8); },
       "Invalid MD3 file: version 8 is not supported (15 expected)"},
      {"negative frames", [](Bytes& B) { Patch32(B, at::FrameCount, -1); },
       "Invalid MD3 file: frame count is negative (-1)"},
      {"huge frames", [](Bytes& B) { Patch32(B, at::FrameCount, 2147483647); },
       "Invalid MD3 file: frame count 2147483647 is more than the file holds"},
      {"negative tags", [](Bytes& B) { Patch32(B, at::TagCount, -1); },
       "Invalid MD3 file: tag count is negative (-1)"},
      {"huge tags", [](Bytes& B) { Patch32(B, at::TagCount, 2147483647); },
       "Invalid MD3 file: tag count 2147483647 is more than the file holds"},
      {"negative surfaces", [](Bytes& B) { Patch32(B, at::MeshCount, -1); },
       "Invalid MD3 file: surface count is negative (-1)"},
      {"huge surfaces", [](Bytes& B) { Patch32(B, at::MeshCount, 2147483647); },
       "Invalid MD3 file: surface count 2147483647 is more than the file holds"},
      {"missing surface", [](Bytes& B) { Patch32(B, at::MeshCount, 3); },
       "Invalid MD3 file: surface 2 starts past the end of the file"},
      {"negative skins", [](Bytes& B) { Patch32(B, at::SkinCount, -1); },
       "Invalid MD3 file: skin count is negative (-1)"},
      {"surface without frames", [&](Bytes& B) { Patch32(B, S0 + at::SurfFrameCount, 0); },
       Surf0 + "has 0 frames, at least 1 is needed"},
      {"too many vertices", [&](Bytes& B) { Patch32(B, S0 + at::SurfVertexCount, MaxMD3Vertices + 1); },
       Surf0 + "has 65537 vertices, 0 to 65536 are allowed"},
      {"negative vertices", [&](Bytes& B) { Patch32(B, S0 + at::SurfVertexCount, -1); },
       Surf0 + "has -1 vertices, 0 to 65536 are allowed"},
      {"negative surface skins", [&](Bytes& B) { Patch32(B, S0 + at::SurfSkinCount, -1); },
       Surf0 + "skin count is negative (-1)"},
      {"negative faces", [&](Bytes& B) { Patch32(B, S0 + at::SurfFaceCount, -1); },
       Surf0 + "face count is negative (-1)"},
      {"skins past the surface", [&](Bytes& B) { Patch32(B, S0 + at::SurfSkinCount, 3); },
       Outside("skins", 108)},
      {"faces before the surface", [&](Bytes& B) { Patch32(B, S0 + at::SurfFaceOffset, -4); },
       Outside("faces", -4)},
      {"texture coordinates past the surface",
       [&](Bytes& B) { Patch32(B, S0 + at::SurfTexCoordOffset, End - 8); },
       Outside("texture coordinates", End - 8)},
      {"vertices past the surface",
       [&](Bytes& B) { Patch32(B, S0 + at::SurfVertexOffset, VertexOffset + 1); },
       Outside("vertices", VertexOffset + 1)},
      {"more vertices than stored", [&](Bytes& B) { Patch32(B, S0 + at::SurfVertexCount, 4); },
       Outside("vertices", VertexOffset)},
      {"end inside the header", [&](Bytes& B) { Patch32(B, S0 + at::SurfEndOffset, 107); },
       Surf0 + "ends at offset 107, inside its own header"},
      {"end past the file", [&](Bytes& B) { Patch32(B, Starts[1] + at::SurfEndOffset, End + 1); },
       "Invalid MD3 file: surface 1 ends at offset " + std::to_string(End + 1) +
           ", past the end of the file"},
      {"truncated", [](Bytes& B) { B.pop_back(); },
       "Invalid MD3 file: surface 1 ends at offset " + std::to_string(End) + ", past the end of the file"},
      {"face index at the vertex count", [&](Bytes& B) { Patch32(B, S0 + FaceOffset + 4, 3); },
       Surf0 + "face 0 uses vertex 3, the surface has 3 vertices"},
      {"negative face index", [&](Bytes& B) { Patch32(B, S0 + FaceOffset + 8, -1); },
       Surf0 + "face 0 uses vertex -1, the surface has 3 vertices"},
  };
  // F is first filled from the good file, so each case checks that a failed load clears earlier
  // contents. If no exception is thrown, Message stays empty and the comparison fails.
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Bytes B = Good;
    C.Break(B);
    TFileMD3 F;
    Load(F, Good);
    std::string Message;
    try {
      Load(F, B);
    } catch (const EMD3Error& E) {
      Message = E.Message();
    }
    EXPECT_EQ(Message, C.Message);
    EXPECT_EQ(F.Header.FrameCount, 0);
    EXPECT_TRUE(F.Bones.empty() && F.Tags.empty() && F.Meshes.empty());
  }
}

// Each case gives two packed bytes and the expected unit vector.
TEST(FileMD3, NormalTableDecodesPackedNormals) {
  struct Case {
    uint8_t B0, B1;
    float X, Y, Z;
  };
  // Byte 0 = 64 is slightly past the equator: 2 pi x 64 / 255 is a little more than pi / 2.
  for (Case C : {Case{0, 0, 0, 0, 1}, Case{0, 200, 0, 0, 1}, Case{255, 0, 0, 0, 1},
                 Case{64, 0, 0.99998f, 0, -0.00616f}, Case{128, 64, 0.00008f, -0.01232f, -0.99992f},
                 Case{64, 64, -0.00616f, 0.99996f, -0.00616f}}) {
    SCOPED_TRACE(testing::Message() << int(C.B0) << ", " << int(C.B1));
    const TolVector N = DecodeMD3Normal(C.B0, C.B1);
    EXPECT_NEAR(N.X, C.X, 1e-5);
    EXPECT_NEAR(N.Y, C.Y, 1e-5);
    EXPECT_NEAR(N.Z, C.Z, 1e-5);
    // W must be 0, so the result acts as a direction.
    EXPECT_EQ(N.W, 0);
  }
  // All 65536 byte pairs are checked to have length 1 within 1e-6.
  for (int B0 = 0; B0 < 256; ++B0) {
    for (int B1 = 0; B1 < 256; ++B1) {
      const TolVector N = DecodeMD3Normal(uint8_t(B0), uint8_t(B1));
      ASSERT_NEAR(std::sqrt(N.X * N.X + N.Y * N.Y + N.Z * N.Z), 1, 1e-6) << B0 << ", " << B1;
    }
  }
}

}  // namespace
