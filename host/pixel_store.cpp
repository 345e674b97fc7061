#include "host/pixel_store.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "host/memory_pages.h"

namespace {

// Bytes of fresh zeroed memory on huge pages, its start and length a multiple of Huge; nil when the
// system does not map it.
uint32_t* MapOnHugePages(size_t Bytes, size_t Huge, size_t& Mapped) {
  const size_t Length = (Bytes + Huge - 1) / Huge * Huge;
  if (Length < Bytes || Length + Huge < Length) return nullptr;
  void* Raw = mmap(nullptr, Length + Huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Raw == MAP_FAILED) return nullptr;
  // Over-mapped by one huge page, then cut to the aligned part.
  const uintptr_t First = reinterpret_cast<uintptr_t>(Raw);
  const uintptr_t Start = (First + Huge - 1) & ~(Huge - 1);
  if (Start > First) munmap(Raw, Start - First);
  if (const size_t Tail = First + Length + Huge - (Start + Length); Tail > 0)
    munmap(reinterpret_cast<void*>(Start + Length), Tail);
  madvise(reinterpret_cast<void*>(Start), Length, MADV_HUGEPAGE);
  Mapped = Length;
  return reinterpret_cast<uint32_t*>(Start);
}

}  // namespace

void TPixelFree::operator()(uint32_t* P) const {
  if (Mapped > 0)
    munmap(P, Mapped);
  else
    std::free(P);
}

TPixelStore NewZeroedPixels(size_t Count) {
  if (Count == 0 || Count > SIZE_MAX / sizeof(uint32_t)) return nullptr;
  return TPixelStore(static_cast<uint32_t*>(std::calloc(Count, sizeof(uint32_t))));
}

TPixelStore NewZeroedPixelsOnHugePages(size_t Count) {
  if (Count == 0 || Count > SIZE_MAX / sizeof(uint32_t)) return nullptr;
  const size_t Bytes = Count * sizeof(uint32_t);
  if (const size_t Huge = HugePageSize(); Huge > 0 && Bytes >= Huge / 8) {
    size_t Mapped = 0;
    if (uint32_t* P = MapOnHugePages(Bytes, Huge, Mapped)) return TPixelStore(P, TPixelFree{Mapped});
  }
  return NewZeroedPixels(Count);
}
