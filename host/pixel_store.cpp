/*
 * Hands out zeroed pixel buffers from calloc, or from an anonymous mapping at OwnMappingBytes and
 * above, whose deleter keeps the mapping's length to unmap it.
 */
#include "host/pixel_store.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

void TPixelFree::operator()(uint32_t* P) const {
  if (MappedBytes)
    munmap(P, MappedBytes);
  else
    std::free(P);
}

TPixelStore NewZeroedPixels(size_t Count) {
  // The bound keeps Count * 4 from overflowing on the next line.
  if (Count == 0 || Count > SIZE_MAX / sizeof(uint32_t)) return nullptr;
  const size_t Bytes = Count * sizeof(uint32_t);
  if (Bytes < OwnMappingBytes) return TPixelStore(static_cast<uint32_t*>(std::calloc(Count, sizeof(uint32_t))));
  void* P = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (P == MAP_FAILED) return nullptr;
  return TPixelStore(static_cast<uint32_t*>(P), TPixelFree{Bytes});
}
