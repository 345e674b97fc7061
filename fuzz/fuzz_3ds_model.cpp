// 3DS files from outside through the whole model conversion (see model_checks.h).
#include "converter/models/import_3ds.h"
#include "fuzz/model_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz::CheckModelLoad(Load3DSModel, Data, Size);
  return 0;
}
