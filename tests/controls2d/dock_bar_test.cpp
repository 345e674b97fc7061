// The dock bar: the row at rest and under the mouse, its order by X, and the children it leaves alone.
#include "controls2d/dock_bar.h"

#include <cmath>
#include <vector>

#include "engine2d/animations.h"
#include "engine2d/shapes.h"
#include "tests/controls2d/style_fixture.h"

namespace {

class DockBarTest : public StyledTest {
 protected:
  // A 300 by 70 bar with items at the given X positions, in child order.
  TpxDockBar* MakeBar(const std::vector<float>& Xs) {
    auto* Bar = Make<TpxDockBar>(300, 70);
    for (float X : Xs) {
      auto* R = Create<TpxRectangle>(nullptr);
      R->SetParent(Bar);
      R->Position()->SetX(X);
      R->SetHitTest(false);
      Items.push_back(R);
    }
    Bar->Realign();
    return Bar;
  }
  struct TBox {
    float X, Y, Size;
  };
  static void ExpectBox(TpxVisualObject* O, TBox B) {
    EXPECT_NEAR(O->Position()->X(), B.X, 0.01f);
    EXPECT_NEAR(O->Position()->Y(), B.Y, 0.01f);
    EXPECT_NEAR(O->Width(), B.Size, 0.01f);
    EXPECT_NEAR(O->Height(), B.Size, 0.01f);
  }
  std::vector<TpxRectangle*> Items;
};

TEST_F(DockBarTest, AtRestTheItemsAreMinSizeSquaresCentredOnTheBottom) {
  auto* Bar = MakeBar({0, 10, 20});
  EXPECT_EQ(Bar->MinSize(), 32);
  EXPECT_EQ(Bar->MaxSize(), 64);
  // 300 / 2 - 3 x 32 / 2 = 102; Y = 70 - 32.
  ExpectBox(Items[0], {102, 38, 32});
  ExpectBox(Items[1], {134, 38, 32});
  ExpectBox(Items[2], {166, 38, 32});
}

TEST_F(DockBarTest, UnderTheMouseAnItemGrowsToMaxSizeAndItsNeighboursByNearness) {
  auto* Bar = MakeBar({0, 10, 20});
  // At the middle item's centre: its neighbours' centres are 32 away, R = 96, so they are
  // cos(pi/6) x 32 + 32 = 59.71; the row is 183.43 wide from 58.29, one unit above the bottom.
  Bar->MouseMove({}, 150, 50, 0, 0);
  const float N = std::cos(3.14159265f / 6) * 32 + 32;
  const float Left = 150 - (64 + 2 * N) / 2;
  ExpectBox(Items[0], {Left, 70 - N - 1, N});
  ExpectBox(Items[1], {118, 5, 64});
  ExpectBox(Items[2], {182, 70 - N - 1, N});
  EXPECT_NEAR(Left, 58.29f, 0.01f);
  // Gone: back at rest.
  Bar->MouseLeave();
  ExpectBox(Items[1], {134, 38, 32});
  // Over the bar but over no item: all at MinSize, one unit higher than at rest.
  Bar->MouseMove({}, 20, 50, 0, 0);
  ExpectBox(Items[0], {102, 37, 32});
  // X exactly 0 counts as away.
  Bar->MouseMove({}, 0, 50, 0, 0);
  ExpectBox(Items[0], {102, 38, 32});
}

TEST_F(DockBarTest, ItemsAreLaidOutByTheirXAndOthersAreLeftAlone) {
  // Children in any order: the one with the largest X stays last; equal X keep child order.
  auto* Bar = MakeBar({50, 5, 900, 5});
  ExpectBox(Items[1], {86, 38, 32});
  ExpectBox(Items[3], {118, 38, 32});
  ExpectBox(Items[0], {150, 38, 32});
  ExpectBox(Items[2], {182, 38, 32});
  // Hidden and non-visual children are left where they are.
  Items[0]->SetVisible(false);
  Items[0]->Position()->SetX(7);
  auto* Ani = Create<TpxFloatAnimation>(nullptr);
  Ani->SetParent(Bar);
  Bar->Realign();
  EXPECT_EQ(Items[0]->Position()->X(), 7);
  ExpectBox(Items[1], {102, 38, 32});
  // A new MinSize shows at the next layout.
  Bar->SetMinSize(20);
  ExpectBox(Items[1], {102, 38, 32});
  Bar->MouseMove({}, 0, 10, 0, 0);
  ExpectBox(Items[1], {120, 50, 20});
}

}  // namespace
