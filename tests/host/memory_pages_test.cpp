// Pages had in one step keep what they hold, the buffer's and its neighbours' alike; the heap's reserve
// lies on huge pages where the allocator takes it, and changes nothing where it does not.
#include "host/memory_pages.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(MemoryPages, WhatTheBytesAndTheirPagesHoldStays) {
  struct TCase {
    size_t Offset, Bytes;  // into a buffer of 1 MB of a known pattern
  };
  // Whole buffer; a part that starts and ends inside pages (its neighbours share them); one byte; none.
  const TCase Cases[] = {{0, 1 << 20}, {4097, 300000}, {12345, 1}, {100, 0}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Offset);
    std::vector<uint8_t> Buffer(1 << 20);
    for (size_t I = 0; I < Buffer.size(); ++I) Buffer[I] = static_cast<uint8_t>(I * 31 + 7);
    const std::vector<uint8_t> Before = Buffer;
    PopulatePages(Buffer.data() + C.Offset, C.Bytes);
    EXPECT_EQ(Buffer, Before);
  }
}

TEST(MemoryPages, FreshZeroedMemoryStaysZeroAndNilIsNothing) {
  constexpr size_t Count = 3 << 20;
  std::unique_ptr<uint8_t, decltype(&std::free)> Fresh(static_cast<uint8_t*>(std::calloc(Count, 1)), &std::free);
  ASSERT_NE(Fresh, nullptr);
  PopulatePages(Fresh.get(), Count);
  const uint8_t* P = Fresh.get();
  EXPECT_TRUE(std::all_of(P, P + Count, [](uint8_t B) { return B == 0; }));
  PopulatePages(nullptr, Count);
}

// The flags of the mapping that holds Address, as /proc/self/smaps lists them ("" when none does).
std::string MappingFlags(uintptr_t Address) {
  std::ifstream Maps("/proc/self/smaps");
  bool Inside = false;
  for (std::string Line; std::getline(Maps, Line);) {
    uintptr_t First = 0, End = 0;
    if (std::sscanf(Line.c_str(), "%lx-%lx ", &First, &End) == 2) {  // a mapping's first line
      Inside = First <= Address && Address < End;
      continue;
    }
    if (Inside && Line.rfind("VmFlags:", 0) == 0) return Line;
  }
  return "";
}

TEST(MemoryPages, HeapReserveLiesOnHugePagesOrNothingChanges) {
  const size_t Huge = HugePageSize();
  EXPECT_EQ(Huge & (Huge - 1), 0u);  // 0 or a power of two
  constexpr size_t Reserve = 8 << 20;
  char* const Before = static_cast<char*>(sbrk(0));
  ReserveHeapOnHugePages(Reserve);
  char* const After = static_cast<char*>(sbrk(0));
  if (After == Before) {
    // No huge pages, or an allocator of its own (the sanitizers'): nothing else was asked of the system.
    SUCCEED();
  } else {
    // The allocator's top block, which the heap's end bounds, starts at a huge page's bound and holds the
    // reserve but for the rest of the span the heap had in part.
    const size_t Top = mallinfo2().keepcost;
    EXPECT_EQ((reinterpret_cast<uintptr_t>(After) - Top) % Huge, 0u);
    EXPECT_GE(Top, Reserve - Huge);
    // The reserve's middle is marked for huge pages.
    EXPECT_NE(MappingFlags(reinterpret_cast<uintptr_t>(Before + Reserve / 2)).find(" hg"), std::string::npos);
  }
  // Either way the heap serves blocks as before, small and large, written whole.
  for (const size_t Bytes : {size_t{24}, size_t{200000}, Reserve / 2}) {
    std::unique_ptr<uint8_t, decltype(&std::free)> Block(static_cast<uint8_t*>(std::malloc(Bytes)), &std::free);
    ASSERT_NE(Block, nullptr);
    std::fill(Block.get(), Block.get() + Bytes, uint8_t{0x5A});
    EXPECT_EQ(Block.get()[Bytes - 1], 0x5A);
  }
}

}  // namespace
