#include "host/pixel_store.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#include "host/memory_pages.h"

// Huge pages mapped as one, handed out front to back to the stores made on them.
struct THugePageShare {
  uintptr_t Start = 0;
  size_t Length = 0;
  // Bytes handed out from Start, and how many of the stores they went to are still held.
  size_t Used = 0;
  size_t Live = 0;
};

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

// Each store starts on a cache line of its own.
constexpr size_t StoreAlign = 64;

std::mutex GShareLock;
// The share the next store goes into when it fits; nil before the first and after it went.
THugePageShare* GOpenShare = nullptr;

}  // namespace

void TPixelFree::operator()(uint32_t* P) const {
  if (!Share) return std::free(P);
  std::lock_guard<std::mutex> Lock(GShareLock);
  if (--Share->Live > 0) return;
  munmap(reinterpret_cast<void*>(Share->Start), Share->Length);
  if (GOpenShare == Share) GOpenShare = nullptr;
  delete Share;
}

TPixelStore NewZeroedPixels(size_t Count) {
  if (Count == 0 || Count > SIZE_MAX / sizeof(uint32_t)) return nullptr;
  return TPixelStore(static_cast<uint32_t*>(std::calloc(Count, sizeof(uint32_t))));
}

TPixelStore NewZeroedPixelsOnHugePages(size_t Count) {
  if (Count == 0 || Count > SIZE_MAX / sizeof(uint32_t)) return nullptr;
  const size_t Bytes = Count * sizeof(uint32_t);
  const size_t Huge = HugePageSize();
  if (Huge == 0 || Bytes < Huge / 8 || Bytes > SIZE_MAX - StoreAlign) return NewZeroedPixels(Count);
  const size_t Span = (Bytes + StoreAlign - 1) / StoreAlign * StoreAlign;
  std::lock_guard<std::mutex> Lock(GShareLock);
  THugePageShare* Share = GOpenShare;
  if (!Share || Share->Length - Share->Used < Span) {
    size_t Mapped = 0;
    uint32_t* P = MapOnHugePages(Span, Huge, Mapped);
    if (!P) return NewZeroedPixels(Count);
    Share = new (std::nothrow) THugePageShare{reinterpret_cast<uintptr_t>(P), Mapped};
    if (!Share) {
      munmap(P, Mapped);
      return NewZeroedPixels(Count);
    }
    // The share with more room left takes the stores that follow.
    if (!GOpenShare || Mapped - Span > GOpenShare->Length - GOpenShare->Used) GOpenShare = Share;
  }
  auto* P = reinterpret_cast<uint32_t*>(Share->Start + Share->Used);
  Share->Used += Span;
  ++Share->Live;
  return TPixelStore(P, TPixelFree{Share});
}
