// A GUI object layer in a real 3D scene window: 2D controls of the default style, docked on a screen
// layer beside a cube, take real clicks, drags and hovers through the layer, while the cube behind is
// still picked where no control is.
#include <algorithm>
#include <string>
#include <vector>

#include "controls2d/buttons.h"
#include "controls2d/controls2d_module.h"
#include "controls2d/list_box.h"
#include "controls2d/range_controls.h"
#include "controls2d/text_control.h"
#include "host/forms.h"
#include "render3d/canvas_directx.h"
#include "render3d/object_layer.h"
#include "resources/resources.h"
#include "scene3d/objects3d.h"
#include "scene3d/primitives3d.h"
#include "tests/gtk/gtk_env.h"
#include "tests/gtk/on_screen.h"
#include "tests/gtk/pointer.h"
#include "tests/gtk/scene_form.h"

namespace {

// A form with a 480 x 360 scene: a lit cube on the right, and a 200-pixel GUI layer docked left holding
// a button, a track bar and a list box of five items.
struct TLayerForm : TScene3DForm {
  TolCube* Cube = nullptr;
  TolGUIObjectLayer* Layer = nullptr;
  TpxButton* Button = nullptr;
  TpxTrackBar* Track = nullptr;
  TpxListBox* List = nullptr;
  int Clicks = 0, CubeDowns = 0;

  explicit TLayerForm(const std::string& Caption) : TScene3DForm(Caption, TRect{40, 40, 40 + 480, 40 + 360}) {
    // The controls take their look from the default style of the program's resources.
    StartModule(ResourcesModule);
    StartModule(Controls2DModule);
    StartModule(PnLayer3DModule);
    Camera->Position()->SetPoint(MakePoint3D(0, -10, 0));
    Cube = Create<TolCube>(Form);
    Cube->SetParent(Root);
    Cube->Position()->SetX(2);
    Cube->SetWidth(3);
    Cube->SetHeight(3);
    Cube->SetDepth(3);
    Cube->RotateAngle()->SetZ(25);
    Cube->Material()->SetDiffuseColor(0xFFD06030);
    Cube->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, float, float, const TolVector&,
                               const TolVector&) { ++CubeDowns; };

    Layer = Create<TolGUIObjectLayer>(Form);
    Layer->SetParent(Root);
    Layer->SetWidth(200);
    Layer->SetLayerAlign(olLayerLeft);
    auto* Back = Create<TpxBackground>(Form);
    Back->Fill()->SetStyle(pnBrushSolid);
    Back->Fill()->SetColor("#FF404448");
    Layer->AddObject(Back);
    Button = Create<TpxButton>(Form);
    Button->SetBounds(20, 20, 160, 30);
    Button->SetText(u"Press");
    Button->OnClick = [this](TObject*) { ++Clicks; };
    Back->AddObject(Button);
    Track = Create<TpxTrackBar>(Form);
    Track->SetBounds(20, 70, 160, 20);
    Track->SetMax(100);
    Back->AddObject(Track);
    List = Create<TpxListBox>(Form);
    List->SetBounds(20, 110, 160, 120);
    Back->AddObject(List);
    List->BeginUpdate();
    for (int I = 0; I < 5; ++I) {
      auto* It = Create<TpxListBoxItem>(Form);
      It->SetHeight(20);
      It->SetParent(List);
      auto* L = Create<TpxLabel>(Form);
      L->SetText(u"Item " + std::u16string(1, char16_t(u'1' + I)));
      L->SetAlign(vaClient);
      It->AddObject(L);
    }
    List->EndUpdate();
  }
  // The layer repaints its whole buffer once after the first frame; then all is still.
  void ShowAndWait() { TScene3DForm::ShowAndWait(300); }
  TAim Aim(int X, int Y) const {
    const TPoint O = Origin();
    return TAim{GTK_WIDGET(Toplevel()), TPoint{O.X + X, O.Y + Y}};
  }
  std::vector<uint32_t> Shot(const std::string& Name) const {
    WaitDrawn();
    return Screenshot(Origin(), 480, 360, Name);
  }
};

uint32_t At(const std::vector<uint32_t>& Shot, int X, int Y) { return Shot[size_t(Y) * 480 + X]; }

// Pixels that differ between two shots inside a rectangle.
int Changed(const std::vector<uint32_t>& A, const std::vector<uint32_t>& B, TRect R) {
  int N = 0;
  for (int Y = R.Top; Y < R.Bottom; ++Y)
    for (int X = R.Left; X < R.Right; ++X) N += At(A, X, Y) != At(B, X, Y);
  return N;
}

TEST(LayerWindow3D, ControlsOnAGUILayerTakeRealInputAndTheCubeBehindIsStillPicked) {
  REQUIRE_DISPLAY();
  TLayerForm F("layer controls");
  if (!Direct3D9Object()) GTEST_SKIP() << "no EGL display for the OpenGL back end";
  F.ShowAndWait();
  ASSERT_EQ(F.Layer->Height(), 360);
  const std::vector<uint32_t> Idle = F.Shot("layer_window");
  // The layer's background left, the scene's fill colour in the corner of the right, the cube there.
  EXPECT_EQ(At(Idle, 5, 300), 0xFF404448u);
  EXPECT_EQ(At(Idle, 470, 10), 0xFF283848u);
  EXPECT_NE(At(Idle, 340, 180), 0xFF283848u);
  // The controls drew something of their own over the background.
  EXPECT_GT(Changed(Idle, std::vector<uint32_t>(Idle.size(), 0xFF404448u), TRect{20, 20, 180, 50}), 500);

  // Hovering the button starts its hover animation: the button's pixels change, the rest of the layer not.
  ASSERT_TRUE(PointerTo(F.Aim(100, 35)));
  ASSERT_TRUE(PumpUntil([&] { return F.Button->IsMouseOver(); }));
  ASSERT_TRUE(PumpUntil(AnimationsRest)) << "the hover animation ends";
  const std::vector<uint32_t> Hover = F.Shot("layer_window_hover");
  EXPECT_GT(Changed(Idle, Hover, TRect{20, 20, 180, 50}), 50);
  EXPECT_EQ(Changed(Idle, Hover, TRect{0, 60, 200, 360}), 0);

  // A click on the button.
  ASSERT_TRUE(ClickAt(F.Aim(100, 35)));
  ASSERT_TRUE(PumpUntil([&] { return F.Clicks == 1; }));

  // Dragging the track bar's thumb from its left end to the right.
  ASSERT_TRUE(PressAt(F.Aim(26, 80)));
  for (int X = 40; X <= 160; X += 20) ASSERT_TRUE(PointerTo(F.Aim(X, 80)));
  ASSERT_TRUE(ReleaseButton());
  ASSERT_TRUE(PumpUntil([&] { return !F.Track->IsMouseOver() || F.Track->Value() > 50; }));
  EXPECT_GT(F.Track->Value(), 50);
  // Picking the third item of the list.
  ASSERT_TRUE(ClickAt(F.Aim(100, 160)));
  ASSERT_TRUE(PumpUntil([&] { return F.List->ItemIndex() == 2; }));
  EXPECT_EQ(F.Clicks, 1);
  EXPECT_EQ(F.CubeDowns, 0);

  // Where no control is, the cube behind takes the press.
  ASSERT_TRUE(ClickAt(F.Aim(340, 180)));
  ASSERT_TRUE(PumpUntil([&] { return F.CubeDowns == 1; }));
  EXPECT_FALSE(F.Button->IsMouseOver());
  PumpUntil(AnimationsRest);
  F.Shot("layer_window_after");
}

TEST(LayerWindow3D, DockedLayersFollowTheWindowWhenItIsResized) {
  REQUIRE_DISPLAY();
  TLayerForm F("layer docking");
  if (!Direct3D9Object()) GTEST_SKIP() << "no EGL display for the OpenGL back end";
  auto* Top = Create<TolGUIObjectLayer>(F.Form);
  Top->SetParent(F.Layer->Parent());
  Top->SetHeight(40);
  Top->SetLayerAlign(olLayerTop);
  auto* Bar = Create<TpxBackground>(F.Form);
  Bar->Fill()->SetStyle(pnBrushSolid);
  Bar->Fill()->SetColor("#FF20A040");
  Top->AddObject(Bar);
  F.ShowAndWait();
  auto Check = [&](int W, int H, const std::string& Name) {
    const std::vector<uint32_t> S = Screenshot(F.Origin(), W, H, Name);
    auto Px = [&](int X, int Y) { return S[size_t(Y) * W + X]; };
    EXPECT_EQ(Px(W - 3, 3), 0xFF20A040u) << Name;  // the top bar spans the width
    EXPECT_EQ(Px(3, H - 3), 0xFF404448u) << Name;  // the left layer reaches the bottom
    EXPECT_EQ(Px(W - 3, H - 3), 0xFF283848u) << Name;
    EXPECT_EQ(F.Layer->Height(), H - 40) << Name;
  };
  Check(480, 360, "layer_docking");
  const uint64_t Before = TGtkWidgetSet::PaintCount();
  F.Form->SetBounds(40, 40, 560, 420);
  ASSERT_TRUE(PumpUntil([&] { return TGtkWidgetSet::PaintCount() > Before && F.Scene->GetCanvas()->Width() == 560; }));
  WaitDrawn();
  Check(560, 420, "layer_docking_resized");
}

}  // namespace
