// Scenes that are merely wide or large, on a real display: every rectangle's shadow or bevel, every combo
// box's item (on the form, and in frames that show panels of them), every window of a street of visual
// brushes of a house of visual brushes of a window, and every 3D proxy of a grid shows at the first paint,
// after the pointer moved over the window and after it was resized, and the picture is the one the budget
// of references lifted gives.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "controls2d/combo_boxes.h"
#include "core/draw_budget.h"
#include "engine2d/frame.h"
#include "engine2d/scene.h"
#include "scene3d/canvas3d.h"
#include "tests/gtk/gtk_env.h"
#include "tests/gtk/on_screen.h"
#include "tests/gtk/pointer.h"
#include "tests/gtk/scene_form.h"
#include "tests/picture_regions.h"
#include "tests/reference_scenes.h"

namespace {

namespace rs = reference_scenes;
constexpr TDrawLimits Lifted{1 << 20, 1 << 30, 1 << 30};
constexpr int Left = 40, Top = 40;

using TShot = std::vector<uint32_t>;

// What a window shows at its client area's top-left W x H.
struct TLook {
  TPoint Origin;
  int W, H;
  TShot Take(const std::string& Name) const {
    WaitDrawn();
    return Screenshot(Origin, W, H, Name);
  }
};

class WideReferencesWindow : public ::testing::Test {
 protected:
  void TearDown() override {
    // A frame's borrowed root leaves it before the forms go, the last made first.
    for (auto It = Roots.rbegin(); It != Roots.rend(); ++It) Free(*It);
    Roots.clear();
    for (TForm* F : Panels) Free(F);
    if (GtkHost()) PumpFor(30);
  }
  // A root read from Text, freed after the test.
  TpxVisualObject* Read(const std::string& Text) {
    Roots.push_back(rs::ReadScene(Text));
    return As<TpxVisualObject>(Roots.back());
  }
  // Looks first; the rebuild of a combo box's items that comes with its look clears its choice.
  static void Choose(TpxVisualObject* Root) {
    for (int I = 0; I < 4; ++I) Root->ApplyStyle();
    for (TpxObject* O : Root->Children())
      if (auto* C = As<TpxComboBox>(O)) C->SetItemIndex(0);
  }
  // A panel of 100 combo boxes on a form of its own, never shown, for a frame to show.
  TpxScene* Panel() {
    TpxVisualObject* Root = Read(rs::ComboGrid(100, 10));
    auto* F = TCustomForm::CreateNew<TForm>(nullptr);
    Panels.push_back(F);
    auto* S = Create<TpxScene>(F);
    S->SetParent(F);
    S->AddObject(Root);
    Choose(Root);
    return S;
  }
  // After the first paint: the pointer moved to Gaps in turn (client points where no reference stands), then
  // the window grown by Grow until its canvas is Wide, and what it shows then; and that with the budget
  // lifted by Lift. Whole: the grown window's whole picture, else the part the first one had.
  static void PartsThenLifted(TForm* Form, const TLook& L, const std::vector<TPoint>& Gaps, TPoint Grow, bool Whole,
                              const std::function<int()>& Wide, TShot& Moved, TShot& Unbounded,
                              const std::function<void()>& Lift) {
    for (const TPoint& G : Gaps) ASSERT_TRUE(PointerTo({WindowOf(Form), TPoint{L.Origin.X + G.X, L.Origin.Y + G.Y}}));
    Form->SetBounds(Left, Top, L.W + Grow.X, L.H + Grow.Y);
    ASSERT_TRUE(PumpUntil([&] { return Wide() == L.W + Grow.X; }));
    ParkPointer();
    const TLook After{L.Origin, Whole ? L.W + Grow.X : L.W, Whole ? L.H + Grow.Y : L.H};
    Moved = After.Take("");
    Lift();
    Unbounded = After.Take("");
  }

  std::vector<TComponent*> Roots;
  std::vector<TForm*> Panels;
};

TEST_F(WideReferencesWindow, EveryEffectAndComboBoxShowsAtEveryPaint) {
  REQUIRE_DISPLAY();
  constexpr uint32_t Grey = 0xFFC0C0C0;
  // Where the cells show their reference: right of and below a rectangle, where its shadow falls; the
  // middle of a rectangle, whose bevel's image replaces its painting; a combo box's face, which shows its
  // item as the first box's does.
  struct TCase {
    const char* What;
    int W, H;
    int Count;
    std::function<void(TpxVisualObject* Root)> Make;
    std::function<bool(const TShot&, int I)> Shows;
  };
  auto Effect = [](int Columns, TPoint Probe) {
    return [Columns, Probe](const TShot& S, int I) {
      const int W = 20 * Columns;
      return ColourDiffers(S[size_t(20 * (I / Columns) + Probe.Y) * W + size_t(20 * (I % Columns) + Probe.X)], Grey, 16);
    };
  };
  // Box I of panel I / 100 of three, each 300 high, or of one panel of 300.
  auto Face = [](const TShot& S, int W, int I) {
    return PicturePart(S, W, rs::ComboGridX(I % 100, 10), 300 * (I / 100) + rs::ComboGridY(I % 100, 10), 100, 23);
  };
  // All 12 windows of house I of a street of visual brushes show as house 0's first does.
  auto Windows = [](const TShot& S, int I) {
    constexpr int W = 36 * 30;
    auto At = [&](int House, int Row, int Column) {
      return S[size_t(rs::BrushStreetWindowY(Row)) * W + size_t(rs::BrushStreetWindowX(House, Column))];
    };
    for (int Row = 0; Row < 3; ++Row)
      for (int Column = 0; Column < 4; ++Column)
        if (At(I, Row, Column) != At(0, 0, 0)) return false;
    return true;
  };
  const TCase Cases[] = {
      {"shadows", 1000, 400, 1000,
       [this](TpxVisualObject* Root) { Read(rs::EffectGrid(1000, 50, "TpxShadowEffect"))->SetParent(Root); },
       Effect(50, {15, 12})},
      {"bevels", 400, 300, 300,
       [this](TpxVisualObject* Root) { Read(rs::EffectGrid(300, 20, "TpxBevelEffect"))->SetParent(Root); },
       Effect(20, {9, 9})},
      {"combo_boxes", 1100, 900, 300,
       [this](TpxVisualObject* Root) {
         TpxVisualObject* Boxes = Read(rs::ComboGrid(300, 10));
         Boxes->SetParent(Root);
         Choose(Boxes);
       },
       [&](const TShot& S, int I) { return Face(S, 1100, I) == Face(S, 1100, 0); }},
      // 390 draws inside the one brush that shows the street.
      {"brush_street", 36 * 30, 40, 30,
       [this](TpxVisualObject* Root) { Read(rs::BrushStreet(30))->SetParent(Root); }, Windows},
      {"framed_combo_boxes", 1100, 900, 300,
       [this](TpxVisualObject* Root) {
         for (int P = 0; P < 3; ++P) {
           auto* F = Create<TpxFrame>(nullptr);
           Roots.push_back(F);
           F->SetBounds(0, float(300 * P), 1100, 300);
           F->SetParent(Root);
           F->SetSceneObject(Panel());
         }
       },
       [&](const TShot& S, int I) { return Face(S, 1100, I) == Face(S, 1100, 0); }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TSceneForm F(std::string("wide ") + C.What, TRect{Left, Top, Left + C.W, Top + C.H});
    F.Root->Fill()->SetColor("#FFC0C0C0");
    C.Make(F.Root);
    F.ShowAndWait();
    const TLook L{F.Scene->ClientToScreen(TPoint{0, 0}), C.W, C.H};
    auto Showing = [&](const TShot& S) {
      int N = 0;
      for (int I = 0; I < C.Count; ++I) N += C.Shows(S, I);
      return N;
    };
    const TShot First = L.Take(std::string("wide_") + C.What + "_first");
    EXPECT_EQ(Showing(First), C.Count) << "at the first paint";
    EXPECT_EQ(F.Scene->GetCanvas()->DrawBudget().Refused(), 0);
    TShot Moved, Unbounded;
    PartsThenLifted(F.Form, L, {{2, 2}, {C.W / 2 + 2, 2}, {C.W - 3, C.H - 3}}, {40, 40}, false,
                    [&] { return F.Scene->GetCanvas()->Width(); }, Moved, Unbounded, [&] {
      F.Scene->GetCanvas()->DrawBudget().SetLimits(Lifted);
      RepaintObject(F.Root);
    });
    EXPECT_EQ(Showing(Moved), C.Count) << "after the pointer moved and the window was resized";
    EXPECT_TRUE(Moved == Unbounded) << "the picture with the budget lifted";
    for (auto It = Roots.rbegin(); It != Roots.rend(); ++It) Free(*It);
    Roots.clear();
  }
}

TEST_F(WideReferencesWindow, EveryProxyOfAGridShowsInASceneWindow) {
  REQUIRE_DISPLAY();
  constexpr int W = 800, H = 400;
  TScene3DForm F("wide proxies", TRect{Left, Top, Left + W, Top + H}, "#FF303030");
  // 1,000 proxies of a cube, seen from where the grid's own camera stands; nothing else draws.
  // Its parent frees it.
  TComponent* Grid = rs::ReadScene(rs::ProxyGrid(50, 20));
  F.Camera->Position()->SetPoint(As<TolCamera>(Grid->FindComponent("Eye"))->Position()->GetPoint());
  As<TolVisualObject>(Grid)->SetParent(F.Root);
  F.ShowAndWait();
  const TLook L{F.Origin(), W, H};
  const TShot First = L.Take("wide_proxies_first");
  EXPECT_EQ(PictureRegions(First, W, H, 0xFF303030, 2), 1000);
  TShot Moved, Unbounded;
  // Grown as wide as high, the view sees the grid whole, larger.
  PartsThenLifted(F.Form, L, {{2, 2}, {W / 2, H / 2}, {W - 3, H - 3}}, {40, 20}, true,
                  [&] { return F.Scene->GetCanvas()->Width(); }, Moved, Unbounded, [&] {
    F.Scene->GetCanvas()->DrawBudget().SetLimits(Lifted);
    F.Scene->Invalidate();
  });
  EXPECT_EQ(PictureRegions(Moved, W + 40, H + 20, 0xFF303030, 2), 1000)
      << "after the pointer moved and the window was resized";
  EXPECT_TRUE(Moved == Unbounded) << "the picture with the budget lifted";
}

}  // namespace
