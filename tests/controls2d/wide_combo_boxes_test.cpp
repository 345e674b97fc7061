// Combo boxes side by side each draw their item into their face at every paint, however many stand on a
// form or in the frames that show panels of them: the picture is the one the budget of references lifted
// gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls2d/combo_boxes.h"
#include "core/draw_budget.h"
#include "engine2d/frame.h"
#include "engine2d/scene.h"
#include "host/forms.h"
#include "tests/controls2d/popup_fixture.h"
#include "tests/picture_regions.h"
#include "tests/reference_scenes.h"

namespace {

constexpr TDrawLimits Lifted{1 << 20, 1 << 30, 1 << 30};

class WideComboBoxes : public SceneFormFixture {
 protected:
  // A panel of N combo boxes (reference_scenes::ComboGrid, rows of ten), each showing its item.
  TpxVisualObject* Panel(int N) {
    TComponent* Root = reference_scenes::ReadScene(reference_scenes::ComboGrid(N, 10));
    SceneRoots.push_back(Root);
    return As<TpxVisualObject>(Root);
  }
  static void Choose(TpxObject* Root) {
    for (int I = 0; I < 4; ++I) Root->AsVisualObject()->ApplyStyle();
    // The rebuild of the items that comes with a look clears the choice.
    for (TpxObject* O : Root->Children())
      if (auto* C = As<TpxComboBox>(O)) C->SetItemIndex(0);
  }
  void Settle() {
    for (int I = 0; I < 50 && Loop.ProcessMessages(); ++I) {
    }
  }
  // What the scene shows, painted whole.
  std::vector<uint32_t> Picture(TpxScene* S) {
    RepaintObject(S->GetRoot()->AsVisualObject());
    Settle();
    TpxCanvas* C = S->GetCanvas();
    return std::vector<uint32_t>(C->BufferBits(), C->BufferBits() + size_t(C->Width()) * size_t(C->Height()));
  }
  // The 100 x 23 face of the combo box of cell I of a panel standing at (X, Y) of a picture Width wide.
  static std::vector<uint32_t> Face(const std::vector<uint32_t>& P, int Width, int X, int Y, int I) {
    return PicturePart(P, Width, X + reference_scenes::ComboGridX(I, 10), Y + reference_scenes::ComboGridY(I, 10), 100,
                       23);
  }
};

TEST_F(WideComboBoxes, EveryBoxShowsItsItemOnAFormAndInFrames) {
  // The face a box shows of its item, and the one it shows without.
  std::vector<uint32_t> Shown, Empty;
  {
    TpxVisualObject* One = Panel(1);
    TpxScene* S = SceneForm(110, 30, One, true);
    Choose(One);
    Shown = Face(Picture(S), 110, 0, 0, 0);
    As<TpxComboBox>(One->GetChild(0))->SetItemIndex(-1);
    Empty = Face(Picture(S), 110, 0, 0, 0);
    ASSERT_NE(Shown, Empty);
  }
  struct TPlace {
    int X, Y, First, Count;
  };
  struct TCase {
    const char* What;
    int Width, Height;
    std::vector<TPlace> Panels;  // where the panels stand in the picture
    bool Framed;
  } Cases[] = {
      {"300 combo boxes on a form", 1100, 900, {{0, 0, 0, 300}}, false},
      {"three frames, each showing a panel of 100", 1100, 900, {{0, 0, 0, 100}, {0, 300, 0, 100}, {0, 600, 0, 100}},
       true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TpxVisualObject* Root = nullptr;
    if (!C.Framed) {
      Root = Panel(300);
      Choose(Root);
    } else {
      TComponent* Host =
          reference_scenes::ReadScene("object Host: TpxRectangle\n  Width = 1100\n  Height = 900\nend\n");
      SceneRoots.push_back(Host);
      Root = As<TpxVisualObject>(Host);
      for (const TPlace& P : C.Panels) {
        TpxVisualObject* Shows = Panel(P.Count);
        TpxScene* Source = SceneForm(1100, 300, Shows, false);
        Choose(Shows);
        auto* F = Create<TpxFrame>(Host);
        F->SetBounds(float(P.X), float(P.Y), 1100, 300);
        F->SetParent(Root);
        F->SetSceneObject(Source);
      }
    }
    TpxScene* S = SceneForm(C.Width, C.Height, Root, true);
    Settle();
    const std::vector<uint32_t> Within = Picture(S);
    EXPECT_EQ(S->GetCanvas()->DrawBudget().Refused(), 0);
    int Showing = 0, All = 0;
    for (const TPlace& P : C.Panels)
      for (int I = P.First; I < P.First + P.Count; ++I, ++All) Showing += Face(Within, C.Width, P.X, P.Y, I) == Shown;
    EXPECT_EQ(Showing, All) << "faces that show their item";
    S->GetCanvas()->DrawBudget().SetLimits(Lifted);
    EXPECT_TRUE(Picture(S) == Within) << "the picture with the budget lifted";
  }
}

}  // namespace
