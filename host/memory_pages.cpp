/*
 * Asks the kernel to map a range's pages before they are written, where the system offers that
 * request, and reads once from sysfs whether transparent huge pages are in use and how large they
 * are.
 */
#include "host/memory_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

void PopulatePages(void* P, size_t Bytes) {
#ifdef MADV_POPULATE_WRITE
  if (!P || Bytes == 0) return;
  // Read once per process; the mask below works only because the page size is a power of two.
  static const uintptr_t Page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // Whole pages around the bytes: the kernel maps pages, and a neighbour's page keeps what it holds.
  const uintptr_t First = reinterpret_cast<uintptr_t>(P) & ~(Page - 1);
  const uintptr_t End = reinterpret_cast<uintptr_t>(P) + Bytes;
  // The kernel rounds the length up to whole pages, so the page holding the last byte is included;
  // the result is ignored because populating only saves faults.
  madvise(reinterpret_cast<void*>(First), End - First, MADV_POPULATE_WRITE);
#else
  (void)P;
  (void)Bytes;
#endif
}

size_t HugePageSize() {
  static const size_t Size = [] {
    std::ifstream Enabled("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string Modes;
    std::getline(Enabled, Modes);
    // The chosen mode is the one in brackets; an unreadable file gives an empty line.
    if (Modes.find("[never]") != std::string::npos || Modes.empty()) return size_t{0};
    std::ifstream PmdSize("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
    unsigned long long Bytes = 0;
    // Only a nonzero power of two passes: 8 & 7 is 0, while 12 & 11 is 8.
    if (!(PmdSize >> Bytes) || Bytes == 0 || (Bytes & (Bytes - 1)) != 0) return size_t{0};
    return static_cast<size_t>(Bytes);
  }();
  return Size;
}
