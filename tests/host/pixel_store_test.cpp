// Pixel stores start zeroed, hold every pixel asked for and go back whole, whether the allocator or a
// mapping on huge pages gave them.
#include "host/pixel_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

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

// Stores on huge pages share them: made in turn, freed in any order, none sees another's pixels, and
// each new one starts zeroed although the pages it lies on were written before.
TEST(PixelStore, StoresSharingHugePagesStayApartAndStartZeroed) {
  // An eighth, a third and a quarter of a 2 MB page, then one that no longer fits beside them.
  constexpr size_t Eighth = (1u << 21) / 8 / 4;
  const size_t Counts[] = {Eighth, Eighth * 8 / 3, Eighth * 2, Eighth * 5, Eighth + 1};
  std::vector<TPixelStore> Stores;
  auto Fill = [](const TPixelStore& S, size_t Count, uint32_t Mark) { std::fill(S.get(), S.get() + Count, Mark); };
  auto Holds = [](const TPixelStore& S, size_t Count, uint32_t Mark) {
    return std::all_of(S.get(), S.get() + Count, [Mark](uint32_t V) { return V == Mark; });
  };
  for (size_t I = 0; I < std::size(Counts); ++I) {
    Stores.push_back(NewZeroedPixelsOnHugePages(Counts[I]));
    ASSERT_NE(Stores.back(), nullptr);
    EXPECT_TRUE(Holds(Stores.back(), Counts[I], 0)) << I;
    Fill(Stores.back(), Counts[I], 0xA0000000u + static_cast<uint32_t>(I));
  }
  // Where the first opened huge pages of its own, the next two lie on the same page.
  const auto At = [&](size_t I) { return reinterpret_cast<uintptr_t>(Stores[I].get()); };
  if (At(0) % (1u << 21) == 0) {
    EXPECT_EQ(At(0) >> 21, (At(2) + Counts[2] * 4 - 1) >> 21);
  }
  // The middle ones go, a new one comes: the others keep their pixels, the new one starts zeroed.
  Stores[1].reset();
  Stores[3].reset();
  TPixelStore Next = NewZeroedPixelsOnHugePages(Eighth);
  ASSERT_NE(Next, nullptr);
  EXPECT_TRUE(Holds(Next, Eighth, 0));
  Fill(Next, Eighth, 0xB0000000u);
  for (size_t I : {size_t{0}, size_t{2}, size_t{4}})
    EXPECT_TRUE(Holds(Stores[I], Counts[I], 0xA0000000u + static_cast<uint32_t>(I))) << I;
  Stores.clear();
  EXPECT_TRUE(Holds(Next, Eighth, 0xB0000000u));
}

}  // namespace
