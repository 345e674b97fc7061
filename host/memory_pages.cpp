#include "host/memory_pages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

void PopulatePages(void* P, size_t Bytes) {
#ifdef MADV_POPULATE_WRITE
  if (!P || Bytes == 0) return;
  static const uintptr_t Page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // Whole pages around the bytes: the kernel maps pages, and a neighbour's page keeps what it holds.
  const uintptr_t First = reinterpret_cast<uintptr_t>(P) & ~(Page - 1);
  const uintptr_t End = reinterpret_cast<uintptr_t>(P) + Bytes;
  madvise(reinterpret_cast<void*>(First), End - First, MADV_POPULATE_WRITE);
#else
  (void)P;
  (void)Bytes;
#endif
}

namespace {
// Never read nor freed: the block that keeps the heap's partly used huge page span from new blocks.
void* volatile HeapFiller = nullptr;
}  // namespace

size_t HugePageSize() {
  static const size_t Size = [] {
    std::ifstream Enabled("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string Modes;
    std::getline(Enabled, Modes);
    if (Modes.find("[never]") != std::string::npos || Modes.empty()) return size_t{0};
    std::ifstream PmdSize("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
    unsigned long long Bytes = 0;
    if (!(PmdSize >> Bytes) || Bytes == 0 || (Bytes & (Bytes - 1)) != 0) return size_t{0};
    return static_cast<size_t>(Bytes);
  }();
  return Size;
}

void ReserveHeapOnHugePages(size_t Reserve) {
  const size_t Huge = HugePageSize();
  if (Huge == 0 || Reserve < Huge) return;
  char* const Before = static_cast<char*>(sbrk(0));
  if (Before == reinterpret_cast<char*>(-1)) return;
  // Each growth of the heap then takes the reserve beyond the block asked for, and blocks up to its size
  // come from the heap. An allocator that takes neither (a checking one) is left as it is.
  if (mallopt(M_MMAP_THRESHOLD, static_cast<int>(Reserve)) != 1 || mallopt(M_TOP_PAD, static_cast<int>(Reserve)) != 1)
    return;
  // The top block, which the allocator splits before it grows the heap (read after the settings, which
  // may have merged free blocks into it).
  const size_t Top = mallinfo2().keepcost;
  // A block just beyond the top one makes the heap grow now; freed, it goes back to the top (and the heap
  // gives back what lies beyond the reserve).
  void* const Grow = std::malloc(Top + 64);
  if (!Grow) return;
  std::free(Grow);
  char* const After = static_cast<char*>(sbrk(0));
  if (After == reinterpret_cast<char*>(-1) || After <= Before) return;
  static const uintptr_t Page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t Start = (reinterpret_cast<uintptr_t>(Before) + Page - 1) & ~(Page - 1);
  const uintptr_t End = reinterpret_cast<uintptr_t>(After) & ~(Page - 1);
  if (End <= Start || madvise(reinterpret_cast<void*>(Start), End - Start, MADV_HUGEPAGE) != 0) return;
  // The top block, which ends at the heap's end, starts inside a huge page's span that the heap had in
  // part, whose pages stay 4 KB ones (up to 2 MB of them): one block that lives as long as the process
  // covers the rest of that span, so that the blocks after it come from whole huge pages. It costs
  // address space alone, as only its first bytes are written.
  const uintptr_t TopStart = reinterpret_cast<uintptr_t>(After) - mallinfo2().keepcost;
  const uintptr_t Gap = ((TopStart + Huge - 1) & ~(Huge - 1)) - TopStart;
  // A block of N bytes takes N plus its size field, rounded up to 16.
  if (Gap >= 64 && !HeapFiller) HeapFiller = std::malloc(Gap - sizeof(size_t));
}
