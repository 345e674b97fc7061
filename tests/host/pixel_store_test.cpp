// Pixel stores start zeroed, hold every pixel asked for and go back whole.
#include "host/pixel_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

TEST(PixelStore, ZeroedWritableWholeAtEverySize) {
  // Pixels: a few; a window layer's canvas; 2 MB and a bit, which the allocator maps apart.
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

TEST(PixelStore, NoneOrTooManyIsNil) {
  EXPECT_EQ(NewZeroedPixels(0), nullptr);
  EXPECT_EQ(NewZeroedPixels(SIZE_MAX / 2), nullptr);
}

}  // namespace
