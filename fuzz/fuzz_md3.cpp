// The MD3 reader on arbitrary bytes: a load must end in records that keep the reader's promises or
// in its own errors, never in a crash, a hang or a leak. The promises are checked here because the
// mesh conversion relies on them without checks of its own.
#include <cstddef>
#include <cstdint>

#include "converter/models/file_md3.h"
#include "fuzz/fuzz_checks.h"

using fuzz::Require;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::DefaultMaxLen(argc, argv, fuzz::MD3MaxLen);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TReadOnlyMemoryStream Stream(Data, static_cast<int64_t>(Size));
  TFileMD3 File;
  try {
    File.LoadFromStream(Stream);
  } catch (const Exception&) {
    Require(File.Meshes.empty() && File.Bones.empty() && File.Tags.empty());
    return 0;
  }
  const TMD3Header& H = File.Header;
  Require(H.FrameCount >= 0 && File.Bones.size() == (H.FrameCount > 0 ? 1u : 0u));
  Require(File.Tags.size() == (H.FrameCount > 0 ? size_t(H.TagCount) : 0u));
  Require(File.Meshes.size() == size_t(H.MeshCount));
  float Sum = 0;
  for (const TMD3MeshData& M : File.Meshes) {
    Require(M.FrameCount >= 1 && M.VertexCount >= 0 && M.VertexCount <= MaxMD3Vertices);
    Require(M.TexCoords.size() == size_t(M.VertexCount));
    Require(M.Vertices.size() == size_t(M.VertexCount));
    Require(M.Faces.size() == size_t(M.FaceCount) && M.Skins.size() == size_t(M.SkinCount));
    for (const TMD3Face& F : M.Faces) {
      for (int32_t I : {F.A, F.B, F.C}) {
        Require(I >= 0 && I < M.VertexCount);
        Sum += M.TexCoords[size_t(I)].S;
      }
    }
    for (int32_t V = 0; V < M.VertexCount; ++V) {
      const TMD3Triangle& T = M.Vertices[size_t(V)];
      Sum += DecodeMD3Normal(T.Normal[0], T.Normal[1]).Z + float(T.X) / MD3XyzScale;
    }
    Sum += float(MD3String(M.Name).size());
  }
  // Keeps the reads above from being optimised away.
  volatile float Sink = Sum;
  (void)Sink;
  return 0;
}
