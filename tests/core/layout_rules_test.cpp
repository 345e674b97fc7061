// The layout rules of both trees as one table: each rule's value in 2D and in 3D, and what it makes of
// a small fixture. Every fixture is one child in a parent of 100 x 50 x 30 whose box runs from 0 to its
// size (the trees' own boxes differ: a 3D box is centred, so a 3D row here shows the rule alone).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/layout_rules.h"

namespace {

class TItem : public ILayoutItem {
 public:
  TLayoutAlign Align = laNone;
  TLayoutVec Pos{}, Size{10, 10, 10}, PadLo{}, PadHi{};
  int Axes = 3;  // those of the rules at work: the others are not stored
  TLayoutAlign LayoutAlign() const override { return Align; }
  bool LayoutCollected() const override { return true; }
  bool LayoutVisible() const override { return true; }
  float LayoutPosition(int Axis) const override { return Pos[Axis]; }
  float LayoutSize(int Axis) const override { return Size[Axis]; }
  float LayoutPadding(int Axis, bool High) const override { return High ? PadHi[Axis] : PadLo[Axis]; }
  void StoreLayoutPosition(const TLayoutVec& P) override { std::copy_n(P.begin(), Axes, Pos.begin()); }
  void StoreLayoutSize(const TLayoutVec& S) override { std::copy_n(S.begin(), Axes, Size.begin()); }
  void ShiftLayoutPosition(const TLayoutVec& Delta, const std::array<bool, 2>& Move) override {
    for (int A = 0; A < 2; ++A)
      if (Move[A]) Pos[A] += Delta[A];
  }
  void LayoutMatrixChanged() override {}
  void LayoutRealign() override {}
};

class THost : public ILayoutHost {
 public:
  TLayoutVec Size{100, 50, 30}, Last{100, 50, 30};
  TItem Child;
  bool Guard = false;
  bool Fitted = false;
  bool LayoutDisabled() const override { return false; }
  bool LayoutLoading() const override { return false; }
  bool& LayoutGuard() override { return Guard; }
  float LayoutSize(int Axis) const override { return Size[Axis]; }
  float LastLayoutSize(int Axis) const override { return Last[Axis]; }
  void RememberLayoutSize() override { Last = Size; }
  int LayoutChildCount() const override { return 1; }
  ILayoutItem* LayoutChild(int) const override { return const_cast<TItem*>(&Child); }
  bool LayoutAnyAligned() const override { return Child.Align != laNone; }
  TLayoutBox LayoutBox() const override { return TLayoutBox{{0, 0, 0}, Size}; }
  void FitLayoutChild(ILayoutItem&) override { Fitted = true; }
  void LayoutDone() override { RememberLayoutSize(); }
};

std::string Text(std::initializer_list<float> Values) {
  std::ostringstream S;
  for (float V : Values) S << (S.tellp() > 0 ? " " : "") << V;
  return S.str();
}

const char* const AlignNames[] = {"None",     "TopLeft",  "TopRight",   "BottomLeft", "BottomRight", "Top",     "Left",
                                  "Right",    "Bottom",   "MostLeft",   "MostRight",  "Client",      "Contents", "Center",
                                  "VertCenter", "HorzCenter", "Horizontal", "Vertical", "Scale",    "Fit"};
static_assert(std::size(AlignNames) == laFit + 1);

TEST(LayoutRules, EachRuleInBothTreesAndWhatItMakesOfAFixture) {
  const struct {
    const char* Rule;
    std::function<std::string(const TLayoutRules&)> Value;
    const char* Value2D;
    const char* Value3D;
    const char* Fixture;
    std::function<void(THost&)> Make;
    std::function<std::string(const THost&)> Result;
    const char* Result2D;
    const char* Result3D;
  } Rows[] = {
      {"Axes", [](const TLayoutRules& R) { return std::to_string(R.Axes); }, "2", "3",
       "a client child of 10 x 10 x 10: its size", [](THost& H) { H.Child.Align = laClient; },
       [](const THost& H) { return Text({H.Child.Size[0], H.Child.Size[1], H.Child.Size[2]}); },
       // 2D fills the box's two axes and leaves the depth; 3D fills all three.
       "100 50 10", "100 50 30"},
      {"Origin", [](const TLayoutRules& R) { return Text({R.Origin}); }, "0", "0.5",
       "the same child: its position", [](THost& H) { H.Child.Align = laClient; },
       [](const THost& H) { return Text({H.Child.Pos[0], H.Child.Pos[1], H.Child.Pos[2]}); },
       // The cell starts at the box's low edge 0 plus Origin x the child's size before the step, 10.
       "0 0 0", "5 5 5"},
      {"Origin", [](const TLayoutRules& R) { return Text({R.Origin}); }, "0", "0.5",
       "a top-left child at (10, 10) in a parent grown from 80 x 40: its position",
       [](THost& H) {
         H.Child.Align = laTopLeft;
         H.Child.Pos = {10, 10, 0};
         H.Last = {80, 40, 30};
       },
       [](const THost& H) { return Text({H.Child.Pos[0], H.Child.Pos[1]}); },
       // It moves by the growth (20, 10) x (corner 0 - Origin): 2D by nothing (nor has it the pass),
       // 3D by (-10, -5).
       "10 10", "0 5"},
      {"Origin", [](const TLayoutRules& R) { return Text({R.Origin}); }, "0", "0.5",
       "a bottom-right child at (10, 10) in a parent grown from 80 x 40: its position",
       [](THost& H) {
         H.Child.Align = laBottomRight;
         H.Child.Pos = {10, 10, 0};
         H.Last = {80, 40, 30};
       },
       [](const THost& H) { return Text({H.Child.Pos[0], H.Child.Pos[1]}); },
       // By (20, 10) x (corner 1 - Origin): 2D by (20, 10), 3D by (10, 5).
       "30 20", "20 15"},
      {"MinExtent", [](const TLayoutRules& R) { return Text({R.MinExtent}); }, "2", "0.2",
       "a client child in a parent 1 wide: its size",
       [](THost& H) {
         H.Child.Align = laClient;
         H.Size = H.Last = {1, 50, 30};
       },
       [](const THost& H) { return Text({H.Child.Size[0], H.Child.Size[1], H.Child.Size[2]}); },
       // 1 lies within 2 of 0, so 2D lays out nothing; 3D fills 1 x 50 x 30.
       "10 10 10", "1 50 30"},
      {"CentreOffset", [](const TLayoutRules& R) { return Text({R.CentreOffset(15), R.CentreOffset(-3)}); },
       // Half of 15 and of -3: truncated 7 and -1; rounded to the nearest even whole number 8 and -2.
       "7 -1", "8 -2", "a centred child 10 wide in a parent 25 wide: its x",
       [](THost& H) {
         H.Child.Align = laCenter;
         H.Size[0] = H.Last[0] = 25;
       },
       [](const THost& H) { return Text({H.Child.Pos[0]}); },
       // The room is 25 - 10 = 15: x = 0 + offset + Origin x 10, so 2D 7 + 0, 3D 8 + 5.
       "7", "13"},
      {"KeptPlacePaddingSign", [](const TLayoutRules& R) { return Text({R.KeptPlacePaddingSign}); }, "1", "-1",
       "a vertically stretched child at x 10 with a left padding of 3: its x",
       [](THost& H) {
         H.Child.Align = laVertical;
         H.Child.Pos[0] = 10;
         H.Child.PadLo[0] = 3;
       },
       [](const THost& H) { return Text({H.Child.Pos[0]}); },
       // x = 10 + Sign x 3 + the padding 3: 2D 16, 3D 10.
       "16", "10"},
      {"Passes",
       [](const TLayoutRules& R) {
         std::string S;
         for (TLayoutAlign A : R.Passes) S += std::string(S.empty() ? "" : " ") + AlignNames[A];
         return S;
       },
       "MostLeft MostRight Top Bottom Left Right Client Horizontal Vertical Contents Center HorzCenter VertCenter "
       "Scale Fit TopRight BottomLeft BottomRight",
       "Scale Contents MostLeft MostRight Top Bottom Left Right Client Horizontal Vertical Contents Center TopLeft "
       "TopRight BottomLeft BottomRight",
       "a child centred across only, 10 wide: its x", [](THost& H) { H.Child.Align = laHorzCenter; },
       [](const THost& H) { return Text({H.Child.Pos[0]}); },
       // 2D has the pass: x = trunc((100 - 10) / 2) = 45; 3D has none and leaves it at 0.
       "45", "0"},
      {"Passes", [](const TLayoutRules& R) { return std::to_string(R.Passes.size()); }, "18", "17",
       "a fitted child: whether the parent was asked to fit it", [](THost& H) { H.Child.Align = laFit; },
       [](const THost& H) { return std::string(H.Fitted ? "fitted" : "not fitted"); },
       // Fit is among 2D's passes only.
       "fitted", "not fitted"},
  };
  for (const auto& R : Rows) {
    EXPECT_EQ(R.Value(LayoutRules2D), R.Value2D) << R.Rule;
    EXPECT_EQ(R.Value(LayoutRules3D), R.Value3D) << R.Rule;
    for (const TLayoutRules* Rules : {&LayoutRules2D, &LayoutRules3D}) {
      THost H;
      H.Child.Axes = Rules->Axes;
      R.Make(H);
      RealignChildren(H, *Rules);
      EXPECT_EQ(R.Result(H), Rules == &LayoutRules2D ? R.Result2D : R.Result3D)
          << R.Rule << " in " << (Rules == &LayoutRules2D ? "2D" : "3D") << ": " << R.Fixture;
    }
  }
}

}  // namespace
