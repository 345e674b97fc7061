// Pixel stores start zeroed, hold every pixel asked for and go back whole, whether the allocator or a
// mapping on huge pages gave them.
#include "host/pixel_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

TEST(PixelStore, ZeroedWritableWholeAtEverySize) {
  // Pixels: a few; just under and at an eighth of a 2 MB huge page (where huge pages start); a window
  // layer's canvas; one huge page and a bit, whose tail is not a whole huge page.
  const size_t Counts[] = {1, 1000, (1u << 21) / 8 / 4 - 1, (1u << 21) / 8 / 4, 279 * 633, (1u << 21) / 4 + 17};
  for (auto* New : {&NewZeroedPixels, &NewZeroedPixelsOnHugePages}) {
    for (const size_t Count : Counts) {
      SCOPED_TRACE(Count);
      TPixelStore Store = New(Count);
      ASSERT_NE(Store, nullptr);
      uint32_t* P = Store.get();
      EXPECT_TRUE(std::all_of(P, P + Count, [](uint32_t V) { return V == 0; }));
      for (size_t I = 0; I < Count; ++I) P[I] = static_cast<uint32_t>(I * 2654435761u);
      EXPECT_EQ(P[Count - 1], static_cast<uint32_t>((Count - 1) * 2654435761u));
    }
  }
}

TEST(PixelStore, NoneOrTooManyIsNil) {
  for (auto* New : {&NewZeroedPixels, &NewZeroedPixelsOnHugePages}) {
    EXPECT_EQ(New(0), nullptr);
    EXPECT_EQ(New(SIZE_MAX / 2), nullptr);
  }
}

}  // namespace
