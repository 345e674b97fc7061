// Pixel stores start zeroed, hold every pixel asked for and go back whole.
#include "host/pixel_store.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace {

TEST(PixelStore, ZeroedWritableWholeAtEverySize) {
  // Pixels: a few; a window layer's canvas; 2 MB and a bit, a mapping of its own.
  const size_t Counts[] = {1, 1000, 279 * 633, (1u << 21) / 4 + 17};
  for (const size_t Count : Counts) {
    SCOPED_TRACE(Count);
    TPixelStore Store = NewZeroedPixels(Count);
    ASSERT_NE(Store, nullptr);
    uint32_t* P = Store.get();
    EXPECT_TRUE(std::all_of(P, P + Count, [](uint32_t V) { return V == 0; }));
    for (size_t I = 0; I < Count; ++I) P[I] = static_cast<uint32_t>(I * 2654435761u);
    EXPECT_EQ(P[Count - 1], static_cast<uint32_t>((Count - 1) * 2654435761u));
  }
}

// A large store goes back to the system whole when it goes (the allocator would keep it resident for
// its own reuse); a small one comes from the allocator.
TEST(PixelStore, ALargeStoreIsAMappingOfItsOwn) {
  const size_t Count = OwnMappingBytes / 4 + 1000;
  TPixelStore Store = NewZeroedPixels(Count);
  ASSERT_NE(Store, nullptr);
  EXPECT_GE(Store.get_deleter().MappedBytes, Count * 4);
  std::fill(Store.get(), Store.get() + Count, 0xFF00FF00u);
  auto* Start = reinterpret_cast<uint8_t*>(Store.get());
  const size_t Length = Count * 4;
  std::vector<unsigned char> Pages((Length + 4095) / 4096);
  ASSERT_EQ(mincore(Start, Length, Pages.data()), 0);
  EXPECT_TRUE(std::all_of(Pages.begin(), Pages.end(), [](unsigned char P) { return P & 1; }));
  Store.reset();
  EXPECT_EQ(mincore(Start, Length, Pages.data()), -1);
  EXPECT_EQ(errno, ENOMEM);
  EXPECT_EQ(NewZeroedPixels(OwnMappingBytes / 4 - 1).get_deleter().MappedBytes, 0u);
}

TEST(PixelStore, NoneOrTooManyIsNil) {
  EXPECT_EQ(NewZeroedPixels(0), nullptr);
  EXPECT_EQ(NewZeroedPixels(SIZE_MAX / 2), nullptr);
}

}  // namespace
