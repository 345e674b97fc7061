// Meshes whose triangles disagree on the side they face are found, and each triangle that faces
// against its surface is named.
#include "converter/models/winding.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using TPositions = std::vector<std::array<float, 3>>;
using TTriangles = std::vector<std::array<uint32_t, 3>>;

// A box from (0, 0, 0) to (2, 2, 2), every triangle counter-clockwise seen from outside.
const TPositions Corners = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 2}, {2, 0, 2}, {2, 2, 2}, {0, 2, 2}};
const TTriangles Box = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 5, 4}, {0, 1, 5},
                        {1, 6, 5}, {1, 2, 6}, {2, 7, 6}, {2, 3, 7}, {3, 4, 7}, {3, 0, 4}};

TTriangles Flip(TTriangles T, const std::vector<size_t>& Which) {
  for (size_t I : Which) std::swap(T[I][1], T[I][2]);
  return T;
}

// The same box with every triangle on corners of its own, as a file with seams lays it out.
void Unshared(const TTriangles& Tris, TPositions& P, TTriangles& T) {
  for (const auto& Tri : Tris) {
    T.push_back({uint32_t(P.size()), uint32_t(P.size() + 1), uint32_t(P.size() + 2)});
    for (uint32_t V : Tri) P.push_back(Corners[V]);
  }
}

TEST(Winding, FindsTheTrianglesThatFaceAgainstTheirSurface) {
  struct TCase {
    const char* Name;
    TTriangles Tris;
    std::vector<size_t> Against;  // expected; empty when consistent
  };
  const TCase Cases[] = {
      {"closed box", Box, {}},
      // Wound all the other way, it still agrees with itself: culling shows it as the file has it.
      {"inside out", Flip(Box, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), {}},
      {"half flipped", Flip(Box, {0, 2, 4, 6, 8, 10}), {0, 2, 4, 6, 8, 10}},
      // Outward wins over the majority: the box encloses a volume.
      {"most flipped", Flip(Box, {0, 1, 2, 3, 4, 5, 6, 7, 8}), {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"one flipped", Flip(Box, {7}), {7}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    for (bool Seams : {false, true}) {
      SCOPED_TRACE(Seams ? "every triangle on corners of its own" : "shared corners");
      TPositions P = Corners;
      TTriangles T = C.Tris;
      if (Seams) {
        P.clear();
        T.clear();
        Unshared(C.Tris, P, T);
      }
      const TWinding W = FindWinding(P, T);
      EXPECT_EQ(W.Consistent, C.Against.empty());
      if (C.Against.empty()) continue;
      ASSERT_EQ(W.Reversed.size(), T.size());
      std::vector<size_t> Found;
      for (size_t I = 0; I < T.size(); ++I)
        if (W.Reversed[I]) Found.push_back(I);
      EXPECT_EQ(Found, C.Against);
    }
  }
}

// A flat strip of four triangles encloses nothing: most of them decide. A degenerate triangle and a
// second surface, flipped as a whole, do not change it.
TEST(Winding, AnOpenSurfaceFollowsMostOfItsTriangles) {
  const TPositions P = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0},
                        {5, 5, 5}, {6, 5, 5}, {5, 6, 5}, {9, 9, 9}};
  const TTriangles T = {{0, 1, 2}, {2, 1, 3}, {1, 3, 5}, {1, 4, 5},  // a strip, the third flipped
                        {9, 9, 0},                                    // degenerate
                        {6, 8, 7}};                                   // alone, facing -Z
  const TWinding W = FindWinding(P, T);
  ASSERT_FALSE(W.Consistent);
  EXPECT_EQ(W.Reversed, (std::vector<bool>{false, false, true, false, false, false}));
}

}  // namespace
