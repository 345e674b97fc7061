// Layouts, the grid, the scaled layout and the scroll box.
#include "controls2d/layouts.h"

#include <algorithm>
#include <vector>

#include "engine2d/shapes.h"
#include "tests/controls2d/style_fixture.h"
#include "tests/engine2d/recording_canvas.h"

namespace {

class LayoutsTest : public StyledTest {
 protected:
  template <class T = TpxRectangle>
  T* Child(TpxObject* Parent, float X, float Y, float W, float H) {
    // Placed before it joins: a scroll box measures its children when they are added.
    auto* C = Create<T>(nullptr);
    C->SetBounds(X, Y, W, H);
    C->SetParent(Parent);
    return C;
  }
};

TEST_F(LayoutsTest, ALayoutIsBlindToTheMouseAndDrawsOnlyInTheDesigner) {
  auto* L = Make<TpxLayout>(100, 100);
  EXPECT_FALSE(L->HitTest());
  auto* Canvas = Create<TRecordingCanvas>(100, 100);
  Scene.Canvas = Canvas;
  Canvas->Log.clear();
  L->Paint();
  EXPECT_TRUE(Canvas->Log.empty());
  Scene.DesignTime = true;
  L->Paint();
  EXPECT_FALSE(Canvas->Log.empty());
  Scene.Canvas = nullptr;
  Free(Canvas);
}

TEST_F(LayoutsTest, GridWrapsItsCellsIntoRowsOrColumns) {
  auto* G = Make<TpxGrid>(200, 200);
  for (int I = 0; I < 4; ++I) Child(G, 0, 0, 10, 10);
  G->Realign();
  // Three 64-wide cells fit in 200; the fourth starts the next row.
  const float Rows[][2] = {{0, 0}, {64, 0}, {128, 0}, {0, 64}};
  for (int I = 0; I < 4; ++I) {
    auto* C = G->GetChild(I)->AsVisualObject();
    EXPECT_FLOAT_EQ(C->Position()->X(), Rows[I][0]) << I;
    EXPECT_FLOAT_EQ(C->Position()->Y(), Rows[I][1]) << I;
    EXPECT_FLOAT_EQ(C->Width(), 64);
  }
  G->SetOrientation(pnVertical);
  EXPECT_FLOAT_EQ(G->GetChild(3)->AsVisualObject()->Position()->X(), 64);
  EXPECT_FLOAT_EQ(G->GetChild(1)->AsVisualObject()->Position()->Y(), 64);
}

TEST_F(LayoutsTest, ScaledLayoutScalesItsChildrenFromTheDesignSize) {
  auto* S = Make<TpxScaledLayout>();
  EXPECT_FLOAT_EQ(S->OriginalWidth(), 50);
  S->SetWidth(100);
  auto* C = Child(S, 10, 10, 10, 10);
  const TpxPoint P = C->LocalToAbsolute(TpxPoint{0, 0});
  EXPECT_FLOAT_EQ(P.X, 20);
  EXPECT_FLOAT_EQ(P.Y, 10);
  S->SetOriginalWidth(0);
  EXPECT_FLOAT_EQ(S->OriginalWidth(), 1);
}

TEST_F(LayoutsTest, ScrollBoxShowsTheBarsItsChildrenNeed) {
  auto* B = Make<TpxScrollBox>(200, 200);
  TpxScrollBar* H = B->HScrollBar();
  TpxScrollBar* V = B->VScrollBar();
  auto* Fits = Child(B, 10, 10, 50, 50);
  EXPECT_EQ(Fits->Parent(), B->Content());
  EXPECT_FALSE(H->Enabled());
  EXPECT_FALSE(V->Visible());
  EXPECT_FLOAT_EQ(B->Content()->Position()->Y(), 0);
  EXPECT_FLOAT_EQ(B->Content()->Width(), 200);

  Child(B, 0, 300, 50, 50);
  EXPECT_TRUE(V->Enabled());
  EXPECT_TRUE(V->Visible());
  EXPECT_FLOAT_EQ(V->Max(), 350);
  EXPECT_FLOAT_EQ(V->ViewportSize(), 200);
  V->SetValue(150);
  EXPECT_FLOAT_EQ(B->Content()->Position()->Y(), -150);
  // The bars belong to the box: they stay at its edges while the content moves.
  EXPECT_EQ(V->Parent(), B);
  EXPECT_FLOAT_EQ(V->GetAbsoluteRect().Top, B->GetAbsoluteRect().Top);
  bool Handled = false;
  B->MouseWheel({}, 120, Handled);
  EXPECT_TRUE(Handled);
  EXPECT_FLOAT_EQ(V->Value(), 126);

  Child(B, -40, 0, 10, 10);
  EXPECT_TRUE(H->Visible());
  EXPECT_FLOAT_EQ(H->Min(), -40);
  // The clip window excludes the bars.
  const TpxRect Clip = B->Content()->GetClipRect();
  EXPECT_FLOAT_EQ(Clip.Right - Clip.Left, 200 - V->Width());
  EXPECT_FLOAT_EQ(Clip.Bottom - Clip.Top, 200 - H->Height());
}

// Each bar takes room beside the other, so a content that fits one way may not fit beside the other bar.
// Both bars are settled in one layout, whatever the box showed before: a box grown until its content
// fits and shrunk back shows the bars of a fresh one. The box is 200 x 150 and each bar 16 thick, so
// the room beside a bar is 184 wide or 134 high.
TEST_F(LayoutsTest, ScrollBoxSettlesBothBarsInOneLayout) {
  const struct {
    float W, H;  // the child's size, at (0, 0)
    bool HOn, VOn;
  } Cases[] = {
      {450, 500, true, true},    // too large both ways
      {190, 200, true, true},    // too high; then 190 > 184 beside the vertical bar
      {184, 200, false, true},   // too high; 184 fits beside the vertical bar
      {250, 140, true, true},    // too wide; then 140 > 134 above the horizontal bar
      {250, 134, true, false},   // too wide; 134 fits above the horizontal bar
      {190, 140, false, false},  // fits while neither bar shows
  };
  auto Bars = [](TpxScrollBox* B) {
    std::vector<float> S;
    for (TpxScrollBar* Bar : {B->HScrollBar(), B->VScrollBar()})
      S.insert(S.end(), {static_cast<float>(Bar->Enabled()), static_cast<float>(Bar->Visible()), Bar->Position()->X(),
                         Bar->Position()->Y(), Bar->Width(), Bar->Height(), Bar->Min(), Bar->Max(),
                         Bar->ViewportSize()});
    return S;
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.W << " x " << C.H);
    auto* Fresh = Make<TpxScrollBox>(200, 150);
    Child(Fresh, 0, 0, C.W, C.H);
    TpxScrollBar* H = Fresh->HScrollBar();
    TpxScrollBar* V = Fresh->VScrollBar();
    EXPECT_EQ(H->Enabled(), C.HOn);
    EXPECT_EQ(H->Visible(), C.HOn);
    EXPECT_EQ(V->Enabled(), C.VOn);
    EXPECT_EQ(V->Visible(), C.VOn);
    EXPECT_FLOAT_EQ(H->Width(), C.VOn ? 184 : 200);
    EXPECT_FLOAT_EQ(V->Height(), C.HOn ? 134 : 150);
    // A viewport is narrowed only while both bars show.
    EXPECT_FLOAT_EQ(H->ViewportSize(), C.HOn && C.VOn ? 184 : 200);
    EXPECT_FLOAT_EQ(V->ViewportSize(), C.HOn && C.VOn ? 134 : 150);
    EXPECT_FLOAT_EQ(H->Max(), std::max(C.W, 200.0f));
    EXPECT_FLOAT_EQ(V->Max(), std::max(C.H, 150.0f));
    const TpxRect Clip = Fresh->Content()->GetClipRect();
    EXPECT_FLOAT_EQ(Clip.Right - Clip.Left, C.VOn ? 184 : 200);
    EXPECT_FLOAT_EQ(Clip.Bottom - Clip.Top, C.HOn ? 134 : 150);

    auto* Resized = Make<TpxScrollBox>(200, 150);
    Child(Resized, 0, 0, C.W, C.H);
    Resized->SetBounds(0, 0, std::max(C.W, 200.0f), std::max(C.H, 150.0f));
    ASSERT_FALSE(Resized->HScrollBar()->Visible());
    ASSERT_FALSE(Resized->VScrollBar()->Visible());
    Resized->SetBounds(0, 0, 200, 150);
    EXPECT_EQ(Bars(Resized), Bars(Fresh));
    // Settled: another layout moves nothing.
    const std::vector<float> Settled = Bars(Fresh);
    Fresh->Realign();
    EXPECT_EQ(Bars(Fresh), Settled);
  }
}

// Without AutoHide both bars stay in view and are only disabled when not needed; switching it while
// the box runs shows the bars it had hidden, and switching back hides them again.
TEST_F(LayoutsTest, WithoutAutoHideTheBarsStayAndAreOnlyDisabled) {
  auto* B = Make<TpxScrollBox>(200, 200);
  TpxScrollBar* H = B->HScrollBar();
  TpxScrollBar* V = B->VScrollBar();
  Child(B, 10, 10, 50, 50);
  ASSERT_FALSE(H->Visible());
  ASSERT_FALSE(V->Visible());
  B->SetAutoHide(false);
  EXPECT_TRUE(H->Visible());
  EXPECT_TRUE(V->Visible());
  EXPECT_FALSE(H->Enabled());
  EXPECT_FALSE(V->Enabled());
  // Each bar leaves the corner to the other one, needed or not.
  EXPECT_FLOAT_EQ(H->Width(), 200 - 16);
  EXPECT_FLOAT_EQ(V->Height(), 200 - 16);
  Child(B, 0, 300, 50, 50);
  EXPECT_TRUE(V->Enabled());
  EXPECT_FALSE(H->Enabled());
  EXPECT_TRUE(H->Visible());
  B->SetAutoHide(true);
  EXPECT_FALSE(H->Visible());
  EXPECT_TRUE(V->Visible());
  EXPECT_FLOAT_EQ(V->Height(), 200);
}

TEST_F(LayoutsTest, DisabledMouseWheelLeavesTheTurnToOthers) {
  auto* B = Make<TpxScrollBox>(200, 200);
  Child(B, 0, 300, 50, 50);
  struct {
    bool Disable;
    bool Handled;
    float Value;  // 100 - 120 / 5 when the box scrolls
  } Cases[] = {{false, true, 76}, {true, false, 100}};
  for (const auto& C : Cases) {
    B->VScrollBar()->SetValue(100);
    B->SetDisableMouseWheel(C.Disable);
    bool Handled = false;
    B->MouseWheel({}, 120, Handled);
    EXPECT_EQ(Handled, C.Handled) << C.Disable;
    EXPECT_FLOAT_EQ(B->VScrollBar()->Value(), C.Value) << C.Disable;
  }
}

// The scroll resource styles the bars that show when it is set; a hidden bar keeps its look.
TEST_F(LayoutsTest, TheScrollResourceStylesTheVisibleBars) {
  auto* B = Make<TpxScrollBox>(200, 200);
  Child(B, 0, 300, 50, 50);
  TpxScrollBar* H = B->HScrollBar();
  TpxScrollBar* V = B->VScrollBar();
  ASSERT_TRUE(V->Visible());
  ASSERT_FALSE(H->Visible());
  B->SetScrollResource("hudscrollbarstyle");
  EXPECT_EQ(V->Resource(), "hudscrollbarstyle");
  EXPECT_EQ(H->Resource(), "");
  // The named template begins with its left button, the bars' own with a background.
  ApplyStyles(B);
  ASSERT_NE(V->StyleObject(), nullptr);
  EXPECT_EQ(V->StyleObject()->GetChild(0)->ClassName(), "TpxButton");
  ASSERT_NE(H->StyleObject(), nullptr);
  EXPECT_EQ(H->StyleObject()->GetChild(0)->ClassName(), "TpxRectangle");
}

}  // namespace
