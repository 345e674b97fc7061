// Check box, radio button groups and the splitter.
#include "controls2d/toggles.h"

#include <string>
#include <vector>

#include "controls2d/layouts.h"
#include "engine2d/animation.h"
#include "engine2d/shapes.h"
#include "tests/controls2d/style_fixture.h"

namespace {

class TogglesTest : public StyledTest {
 protected:
  std::vector<std::string> Events;
  void Listen(TpxToggle* T, const std::string& Name) {
    T->OnClick = [this, Name](TObject*) { Events.push_back("click " + Name); };
    T->OnChange = [this, Name, T](TObject* S) {
      EXPECT_EQ(S, T);
      Events.push_back("change " + Name);
    };
  }
  static void Click(TpxToggle* T, float UpX = 5) {
    T->MouseDown(mbLeft, {ssLeft}, 5, 5);
    T->MouseUp(mbLeft, {}, UpX, 5);
  }
};

TEST_F(TogglesTest, CheckBoxTogglesOnReleaseInsideAfterItsClick) {
  auto* C = Make<TpxCheckBox>();
  EXPECT_EQ(C->Width(), 120);
  EXPECT_EQ(C->Height(), 19);
  EXPECT_EQ(C->TextAlign(), pnTextAlignNear);
  Listen(C, "c");
  C->MouseDown(mbLeft, {ssLeft}, 5, 5);
  EXPECT_TRUE(C->IsPressed());
  C->MouseMove({ssLeft}, 500, 5, 495, 0);
  EXPECT_FALSE(C->IsPressed());
  C->MouseMove({ssLeft}, 120, 19, 0, 0);  // the edges count as inside
  EXPECT_TRUE(C->IsPressed());
  C->MouseUp(mbLeft, {}, 5, 5);
  EXPECT_FALSE(C->IsPressed());
  EXPECT_TRUE(C->IsChecked());
  EXPECT_EQ(Events, (std::vector<std::string>{"click c", "change c"}));
  // Released outside: no click, no change.
  Events.clear();
  Click(C, 500);
  EXPECT_TRUE(C->IsChecked());
  EXPECT_FALSE(C->IsPressed());
  EXPECT_TRUE(Events.empty());
  C->SetIsChecked(true);
  EXPECT_TRUE(Events.empty());
  // A right press does nothing; no key toggles.
  C->MouseDown(mbRight, {ssRight}, 5, 5);
  C->MouseUp(mbRight, {}, 5, 5);
  uint16_t Key = 32;
  char16_t Ch = u' ';
  C->KeyDown(Key, Ch, {});
  EXPECT_TRUE(C->IsChecked());
  EXPECT_EQ(C->GetData().AsBool(), true);
  C->SetData(TVariant(false));
  EXPECT_FALSE(C->IsChecked());
}

// The default style fades the check mark in and out over 0.1 s (Fill.Color from #00FFFFFF to #FFFFFFFF
// on IsChecked); a new style shows the state at once, and a later change still fades.
TEST_F(TogglesTest, ANewStyleShowsTheCheckedStateAtOnceAndAChangeFades) {
  for (const bool Checked : {true, false}) {
    SCOPED_TRACE(Checked);
    auto* C = Create<TpxCheckBox>(nullptr);
    Roots.push_back(C);
    C->SetIsChecked(Checked);
    Scene.AddObject(C);
    ApplyStyles(C);
    auto* Mark = As<TpxShape>(Part(C, "checkmark"));
    ASSERT_NE(Mark, nullptr);
    EXPECT_EQ(Mark->Fill()->GetSolidColor(), Checked ? 0xFFFFFFFFu : 0x00FFFFFFu);
    auto Running = [Mark] {
      int N = 0;
      for (TpxObject* A : Mark->Children()) N += As<TpxAnimation>(A)->Running();
      return N;
    };
    EXPECT_EQ(Running(), 0);
    C->SetIsChecked(!Checked);
    EXPECT_EQ(Mark->Fill()->GetSolidColor(), Checked ? 0xFFFFFFFFu : 0x00FFFFFFu);
    EXPECT_EQ(Running(), 1);
  }
}

TEST_F(TogglesTest, CheckingARadioButtonUnchecksItsGroupOnlyUnderItsParent) {
  auto* Box = Make<TpxLayout>(300, 300);
  auto Radio = [&](TpxObject* Parent, const std::string& Group, const std::string& Name) {
    auto* R = Create<TpxRadioButton>(nullptr);
    R->SetParent(Parent);
    R->SetGroupName(Group);
    Listen(R, Name);
    return R;
  };
  auto* A = Radio(Box, "g", "a");
  auto* B = Radio(Box, "g", "b");
  auto* C = Radio(Box, "g", "c");
  auto* Other = Radio(Box, "G", "other");  // names compare with case
  auto* Elsewhere = Radio(Make<TpxLayout>(), "g", "elsewhere");
  ApplyStyles(Box);
  Other->SetIsChecked(true);
  Elsewhere->SetIsChecked(true);
  A->SetIsChecked(true);
  Events.clear();
  Click(C);
  EXPECT_FALSE(A->IsChecked());
  EXPECT_FALSE(B->IsChecked());
  EXPECT_TRUE(C->IsChecked());
  EXPECT_TRUE(Other->IsChecked());
  EXPECT_TRUE(Elsewhere->IsChecked());
  EXPECT_EQ(Events, (std::vector<std::string>{"click c", "change a", "change c"}));
  // A click on the checked button leaves it checked; code cannot uncheck it either.
  Events.clear();
  Click(C);
  C->SetIsChecked(false);
  EXPECT_TRUE(C->IsChecked());
  EXPECT_EQ(Events, (std::vector<std::string>{"click c"}));
  // Alone in its group it stays checked.
  Other->SetIsChecked(false);
  EXPECT_TRUE(Other->IsChecked());
}

TEST_F(TogglesTest, SplitterResizesTheSiblingItIsAlignedAgainstWithinLimits) {
  auto* Parent = Make<TpxLayout>(400, 100);
  auto* Panel = Create<TpxLayout>(nullptr);
  Panel->SetParent(Parent);
  Panel->SetWidth(100);
  Panel->SetAlign(vaLeft);
  auto* Sp = Create<TpxSplitter>(nullptr);
  Sp->SetParent(Parent);
  ASSERT_FLOAT_EQ(Sp->Position()->X(), 100);
  // Each move measures from the press point in the splitter's own coordinates.
  Sp->MouseDown(mbLeft, {ssLeft}, 2, 10);
  Sp->MouseMove({ssLeft}, 22, 10, 20, 0);
  EXPECT_FLOAT_EQ(Panel->Width(), 120);
  EXPECT_FLOAT_EQ(Sp->Position()->X(), 120);
  Sp->MouseMove({ssLeft}, -300, 10, 0, 0);
  EXPECT_FLOAT_EQ(Panel->Width(), 30);  // MinSize
  Sp->MouseMove({ssLeft}, 1000, 10, 0, 0);
  EXPECT_FLOAT_EQ(Panel->Width(), 365);  // 400 - 30 - (100 + 5) + 100
  Sp->MouseUp(mbLeft, {}, 1000, 10);
  Sp->MouseMove({ssLeft}, 0, 10, 0, 0);
  EXPECT_FLOAT_EQ(Panel->Width(), 365);
  // Aligned to the client area it finds nothing to resize.
  Sp->SetAlign(vaClient);
  Sp->MouseDown(mbLeft, {ssLeft}, 2, 10);
  Sp->MouseMove({ssLeft}, 50, 10, 48, 0);
  Sp->MouseUp(mbLeft, {}, 50, 10);
  EXPECT_FLOAT_EQ(Panel->Width(), 365);
}

TEST_F(TogglesTest, ASplitterUnderAPlainObjectFindsNothingToResize) {
  auto* Parent = Create<TpxObject>(nullptr);
  auto* Panel = Create<TpxLayout>(nullptr);
  Panel->SetParent(Parent);
  Panel->SetWidth(100);
  auto* Sp = Create<TpxSplitter>(nullptr);
  Sp->SetParent(Parent);
  Sp->Position()->SetX(100);  // against the panel, as a visual parent would place it
  Sp->MouseDown(mbLeft, {ssLeft}, 2, 10);
  Sp->MouseMove({ssLeft}, 22, 10, 20, 0);
  Sp->MouseUp(mbLeft, {}, 22, 10);
  EXPECT_FLOAT_EQ(Panel->Width(), 100);
  Free(Parent);
}

TEST_F(TogglesTest, ASiblingFreedDuringASplitterDragIsLetGo) {
  auto* Parent = Make<TpxLayout>(400, 100);
  auto* Panel = Create<TpxLayout>(nullptr);
  Panel->SetParent(Parent);
  Panel->SetWidth(100);
  Panel->SetAlign(vaLeft);
  auto* Sp = Create<TpxSplitter>(nullptr);
  Sp->SetParent(Parent);
  Sp->MouseDown(mbLeft, {ssLeft}, 2, 10);
  Sp->MouseMove({ssLeft}, 22, 10, 20, 0);
  Free(Panel);
  Sp->MouseMove({ssLeft}, 42, 10, 20, 0);  // the sanitizer sees any write into the freed sibling
  Sp->MouseUp(mbLeft, {}, 42, 10);
  EXPECT_EQ(Parent->GetChildrenCount(), 1);
}

}  // namespace
