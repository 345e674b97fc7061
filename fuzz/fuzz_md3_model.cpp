// MD3 files from outside through the whole model conversion (see model_checks.h).
#include "converter/models/import_md3.h"
#include "fuzz/model_checks.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::DefaultMaxLen(argc, argv, fuzz::MD3MaxLen);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz::CheckModelLoad(LoadMD3Meshes, Data, Size);
  return 0;
}
