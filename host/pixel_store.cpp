#include "host/pixel_store.h"

#include <cstdint>
#include <cstdlib>

void TPixelFree::operator()(uint32_t* P) const { std::free(P); }

TPixelStore NewZeroedPixels(size_t Count) {
  if (Count == 0 || Count > SIZE_MAX / sizeof(uint32_t)) return nullptr;
  return TPixelStore(static_cast<uint32_t*>(std::calloc(Count, sizeof(uint32_t))));
}
