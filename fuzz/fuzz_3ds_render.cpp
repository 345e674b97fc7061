// 3DS files from outside, with their textures, through conversion into the icon render (see
// render_checks.h).
#include "converter/models/import_3ds.h"
#include "fuzz/render_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz::CheckModelRender(Load3DSModel, Data, Size);
  return 0;
}
