// What both trees' visual objects make of their own values and their visual parents' (core/tree_cache.h):
// one table of steps on a chain Root > Middle > Leaf, each row run in 2D and in 3D with the same
// expected values. Before the steps: opacities 0.5, 0.5, 0.8 and X positions 10, 5, 1 (no scale, no
// rotation), so the Leaf's absolute opacity is their product and its origin's absolute X their sum.
#include "core/tree_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>
#include <type_traits>

#include "engine2d/visual_object.h"
#include "scene3d/objects3d.h"

namespace {

template <class TVisual>
struct TChain {
  TChain() {
    Middle->SetParent(Root);
    Leaf->SetParent(Middle);
    for (auto [O, Opacity, X] : {std::tuple{Root, 0.5f, 10.0f}, {Middle, 0.5f, 5.0f}, {Leaf, 0.8f, 1.0f}}) {
      O->SetOpacity(Opacity);
      O->Position()->SetX(X);
    }
  }
  ~TChain() { Free(Root); }
  // Reads every cached value of the Leaf, so that a later step finds them worked out.
  void Read() {
    (void)Leaf->GetAbsoluteOpacity();
    (void)Leaf->GetAbsoluteMatrix();
  }
  float LeafX() {
    if constexpr (std::is_same_v<TVisual, TpxVisualObject>)
      return Leaf->LocalToAbsolute(TpxPoint{0, 0}).X;
    else
      return Leaf->LocalToAbsolute(TolPoint{0, 0, 0}).X;
  }

  TVisual* Root = Create<TVisual>(nullptr);
  TVisual* Middle = Create<TVisual>(nullptr);
  TVisual* Leaf = Create<TVisual>(nullptr);
};

template <class TVisual>
class TreeCache : public ::testing::Test {};
using Trees = ::testing::Types<TpxVisualObject, TolDummy>;
TYPED_TEST_SUITE(TreeCache, Trees);

TYPED_TEST(TreeCache, LeafValuesFollowEveryChangeAboveThem) {
  using C = TChain<TypeParam>;
  const struct {
    const char* Case;
    std::function<void(C&)> Steps;
    float Opacity, X;
  } Rows[] = {
      // 0.5 * 0.5 * 0.8; 10 + 5 + 1.
      {"as built", [](C&) {}, 0.2f, 16},
      // Read first: the values are cached. 1 * 0.5 * 0.8; 20 + 5 + 1.
      {"root changed after the leaf was read",
       [](C& T) {
         T.Read();
         T.Root->SetOpacity(1);
         T.Root->Position()->SetX(20);
       },
       0.4f, 26},
      // 0.5 * 0.25 * 0.8; 10 - 5 + 1.
      {"middle changed after the leaf was read",
       [](C& T) {
         T.Read();
         T.Middle->SetOpacity(0.25f);
         T.Middle->Position()->SetX(-5);
       },
       0.1f, 6},
      // The root's 2 is kept as 1: 1 * 0.5 * 0.8.
      {"opacity above 1", [](C& T) { T.Read(); T.Root->SetOpacity(2); }, 0.4f, 16},
      // The middle's -1 is kept as 0, and so is the leaf's product.
      {"opacity below 0", [](C& T) { T.Read(); T.Middle->SetOpacity(-1); }, 0, 16},
      // NaN is kept as 0.
      {"opacity NaN", [](C& T) { T.Read(); T.Leaf->SetOpacity(std::nanf("")); }, 0, 16},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Case);
    C T;
    R.Steps(T);
    EXPECT_FLOAT_EQ(T.Leaf->GetAbsoluteOpacity(), R.Opacity);
    EXPECT_FLOAT_EQ(T.LeafX(), R.X);
  }
}

}  // namespace
