// The colour controls, the angle button and a window frame in a real window on the default style:
// dragged with the X pointer (xdotool), read back from the objects and from the X server's pixels.
#include <cmath>
#include <string>
#include <vector>

#include "controls2d/angle_button.h"
#include "controls2d/buttons.h"
#include "controls2d/colour_controls.h"
#include "controls2d/window_frames.h"
#include "tests/gtk/gtk_env.h"
#include "tests/gtk/on_screen.h"
#include "tests/gtk/pointer.h"
#include "tests/gtk/scene_form.h"

namespace {

// The real pointer over a scene; points are the scene's client coordinates where the pointer starts.
struct TPointer {
  TpxScene* Scene;
  // Presses at the first point, moves through the others and releases at the last. The path is fixed
  // on the screen when the drag starts: a dragged form moves under it, so only the press is aimed at it.
  ::testing::AssertionResult Drag(const std::vector<TPoint>& Path) {
    const TPoint O = Scene->ClientToScreen(TPoint{0, 0});
    auto Screen = [&](TPoint P) { return TPoint{O.X + P.X, O.Y + P.Y}; };
    ::testing::AssertionResult Done = PressAt({WindowOf(Scene->ParentForm()), Screen(Path.front())});
    for (size_t I = 1; I < Path.size() && Done; ++I) Done = DragStepTo(Screen(Path[I]));
    if (::testing::AssertionResult Released = ReleaseButton(); Done) Done = Released;
    return Done;
  }
};

template <class T>
T* AddTo(TSceneForm& F, float X, float Y, float W, float H) {
  T* O = Create<T>(F.Form);
  O->SetBounds(X, Y, W, H);
  F.Root->AddObject(O);
  return O;
}

bool Near(uint32_t A, uint32_t B, int Tolerance) {
  for (int S : {0, 8, 16})
    if (std::abs(Channel(A, S) - Channel(B, S)) > Tolerance) return false;
  return true;
}

// Waits for the scene's next paint to reach the X server.
void WaitForPaint(uint64_t Before) {
  PumpUntil([&] { return TGtkWidgetSet::PaintCount() > Before; });
  WaitDrawn();
}

TEST(ControlsWindow, DraggingInThePickerAndTheQuadPicksTheColourTheBoxShows) {
  REQUIRE_DISPLAY();
  TSceneForm F("colours", TRect{100, 100, 100 + 420, 100 + 250});
  auto* Picker = AddTo<TpxColorPicker>(F, 20, 20, 20, 200);
  auto* Quad = AddTo<TpxColorQuad>(F, 60, 20, 200, 200);
  auto* Box = AddTo<TpxColorBox>(F, 290, 20, 100, 100);
  Box->Stroke()->SetStyle(pnBrushNone);
  Quad->SetAlpha(1);
  Quad->SetColorBox(Box);
  Picker->SetColorQuad(Quad);
  F.ShowAndWait();
  TPointer P{F.Scene};

  // Down the strip to the middle: hue 0.5, handed to the quad. The mouse leaves the strip meanwhile.
  ASSERT_TRUE(P.Drag({{30, 30}, {30, 80}, {70, 100}, {30, 120}}));
  ASSERT_TRUE(PumpUntil([&] { return Picker->Hue() == 0.5f; })) << Picker->Hue();
  EXPECT_EQ(Quad->Hue(), 0.5f);
  // Across the square, past its edge and back: saturation 0.5, lightness 0.5.
  ASSERT_TRUE(P.Drag({{100, 100}, {300, 10}, {160, 120}}));
  ASSERT_TRUE(PumpUntil([&] { return Quad->Sat() == 0.5f && Quad->Lum() == 0.5f; }))
      << Quad->Sat() << " " << Quad->Lum();
  const TpxColor Picked = HSLToRGB(0.5f, 0.5f, 0.5f);
  EXPECT_EQ(Box->GetColor(), Picked);

  WaitForPaint(0);
  const std::vector<uint32_t> Shot = Screenshot(F.Scene->ClientToScreen(TPoint{0, 0}), 420, 250);
  auto At = [&](int X, int Y) { return Shot[static_cast<size_t>(Y) * 420 + X]; };
  EXPECT_TRUE(Near(At(340, 70), Picked, 2)) << std::hex << At(340, 70);
  // The strip at the marker's row shows cyan; the square's marker shows the picked colour inside rings.
  EXPECT_TRUE(Near(At(21, 120), HSLToRGB(0.5f, 0.9f, 0.5f), 8)) << std::hex << At(21, 120);
  EXPECT_TRUE(Near(At(160, 120), Picked, 8)) << std::hex << At(160, 120);
  EXPECT_TRUE(Near(At(160, 124), 0xFF000000u, 90) || Near(At(160, 123), 0xFFFFFFFFu, 90));
}

TEST(ControlsWindow, TheAngleButtonFollowsThePointerRoundItsCentre) {
  REQUIRE_DISPLAY();
  TSceneForm F("angle", TRect{140, 120, 140 + 200, 140 + 160});
  auto* A = AddTo<TpxAngleButton>(F, 40, 30, 80, 80);
  A->SetFrequency(15);
  A->SetShowValue(true);
  std::vector<float> Changes;
  A->OnChange = [&](TObject*) { Changes.push_back(A->Value()); };
  F.ShowAndWait();
  TPointer P{F.Scene};
  // Centre (80, 70): right of it 0, straight up 90, up and left 135; 37 degrees snaps to 30.
  ASSERT_TRUE(P.Drag({{110, 70}, {80, 40}, {50, 40}, {104, 52}}));
  ASSERT_TRUE(PumpUntil([&] { return Changes.size() >= 4; })) << Changes.size();
  EXPECT_EQ(Changes, (std::vector<float>{90, 135, 30, 30}));
  EXPECT_EQ(A->Value(), 30);
  auto* Text = As<TpxText>(A->FindResource("text"));
  ASSERT_NE(Text, nullptr);
  EXPECT_EQ(Text->Text(), u"30\u00B0");

  // The tick's dot is painted towards the angle: up and right of the centre.
  WaitForPaint(0);
  const std::vector<uint32_t> Shot = Screenshot(F.Scene->ClientToScreen(TPoint{40, 30}), 80, 80);
  double Sx = 0, Sy = 0, N = 0;
  for (int Y = 0; Y < 80; ++Y)
    for (int X = 0; X < 80; ++X) {
      const double Dx = X + 0.5 - 40, Dy = Y + 0.5 - 40;
      if (Dx * Dx + Dy * Dy < 20 * 20 || Dx * Dx + Dy * Dy > 36 * 36) continue;
      if (Channel(Shot[static_cast<size_t>(Y) * 80 + X], 8) < 0xD0) continue;
      Sx += Dx;
      Sy += Dy;
      ++N;
    }
  ASSERT_GT(N, 0);
  EXPECT_NEAR(std::atan2(-Sy, Sx) * 180 / 3.14159265358979, 30, 8);
}

// A frame over the whole scene of a form at (150, 120), 300 by 220.
template <class TFrame>
void MoveSizeAndClose() {
  TSceneForm F(TFrame::StaticClass().Name, TRect{150, 120, 150 + 300, 120 + 220});
  F.Scene->SetAllowDrag(true);
  F.Root->SetHitTest(false);
  auto* W = Create<TFrame>(F.Form);
  W->SetAlign(vaClient);
  W->SetText(u"A styled window");
  int CloseClicks = 0;
  W->OnCloseClick = [&](TObject*) { ++CloseClicks; };
  F.Root->AddObject(W);
  F.ShowAndWait();
  TPointer P{F.Scene};

  // A drag on the caption moves the form with the pointer.
  ASSERT_TRUE(P.Drag({{120, 10}, {140, 20}, {160, 30}, {180, 50}}));
  ASSERT_TRUE(PumpUntil([&] { return F.Form->Left() == 210 && F.Form->Top() == 160; }))
      << F.Form->Left() << "," << F.Form->Top();
  TPoint Frame;
  ASSERT_TRUE(PumpUntil([&] {
    Frame = FrameCorner(GTK_WIDGET(F.Toplevel()));
    return Frame == TPoint{210, 160};
  })) << Frame.X << "," << Frame.Y;

  // A drag on the size grip in the bottom-right corner sizes it.
  ASSERT_TRUE(P.Drag({{292, 212}, {310, 220}, {342, 252}}));
  ASSERT_TRUE(PumpUntil([&] { return F.Form->Width() == 350 && F.Form->Height() == 260; }))
      << F.Form->Width() << "x" << F.Form->Height();
  EXPECT_EQ(F.Form->Left(), 210);
  ASSERT_TRUE(PumpUntil([&] { return W->Width() == 350 && W->Height() == 260; })) << W->Width() << "x" << W->Height();
  // The grip followed the corner.
  const TpxRect G = W->FindResource("sizegrip")->AsVisualObject()->GetAbsoluteRect();
  EXPECT_NEAR(G.Right, 350, 4);
  EXPECT_NEAR(G.Bottom, 260, 4);
  // The window takes the form's new size once GTK has sized it, a frame later: its close button is there
  // only then.
  ASSERT_TRUE(PumpUntil([&] {
    GtkWidget* Client = ClientOf(F.Toplevel());
    return Client && gtk_widget_get_allocated_width(Client) == 350 && gtk_widget_get_allocated_height(Client) == 260;
  }));

  // The close button runs the handler and leaves the form open.
  const TpxRect C = W->FindResource("close")->AsVisualObject()->GetAbsoluteRect();
  ASSERT_TRUE(P.Drag({{static_cast<int>((C.Left + C.Right) / 2), static_cast<int>((C.Top + C.Bottom) / 2)}}));
  ASSERT_TRUE(PumpUntil([&] { return CloseClicks == 1; }));
  EXPECT_TRUE(F.Form->Visible());

  // What the screen shows is what the frame painted.
  WaitForPaint(0);
  TpxCanvas* Canvas = F.Scene->GetCanvas();
  const std::vector<uint32_t> Shot = Screenshot(F.Scene->ClientToScreen(TPoint{0, 0}), Canvas->Width(), Canvas->Height());
  int Off = 0;
  for (int I = 0; I < Canvas->Width() * Canvas->Height(); ++I)
    if (!Near(Canvas->BufferBits()[I], Shot[static_cast<size_t>(I)], 2)) ++Off;
  EXPECT_EQ(Off, 0);
}

TEST(ControlsWindow, AWindowFrameMovesAndSizesItsFormAndItsCloseButtonTakesOnCloseClick) {
  REQUIRE_DISPLAY();
  MoveSizeAndClose<TpxWindow>();
}

TEST(ControlsWindow, AHudWindowFrameDoesTheSame) {
  REQUIRE_DISPLAY();
  MoveSizeAndClose<TpxHudWindow>();
}

}  // namespace
