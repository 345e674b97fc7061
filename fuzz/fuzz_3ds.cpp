// The 3DS reader on arbitrary bytes: loading and extracting every mesh and material must end in
// records or in the reader's own errors, never in a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>

#include "converter/models/file_3ds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TReadOnlyMemoryStream Stream(Data, static_cast<int64_t>(Size));
  TFile3DS File;
  try {
    File.LoadFromStream(Stream);
    TObjectList& Objects = File.ObjectList();
    TMaterialList& Materials = File.MaterialList();
    for (int I = 0, N = Objects.GetMeshCount(); I < N; ++I) {
      try {
        TMesh3DS* M = Objects.GetMesh(I);
        for (const TObjMat3DS& G : M->MaterialGroups) Materials.FindMaterial(G.Name);
      } catch (const Exception&) {
      }
    }
    for (int I = 0, N = Materials.GetCount(); I < N; ++I) {
      try {
        Materials.GetMaterial(I);
      } catch (const Exception&) {
      }
    }
  } catch (const Exception&) {
  }
  return 0;
}
