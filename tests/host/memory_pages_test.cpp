// Pages had in one step keep what they hold, the buffer's and its neighbours' alike.
#include "host/memory_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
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

}  // namespace
