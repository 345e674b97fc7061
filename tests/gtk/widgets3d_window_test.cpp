// The 3D widgets in a real scene window: their default styles on screen, and real pointer input
// (xdotool) clicking a button, checking boxes, moving a window by its title and resizing it by its grip.
#include <algorithm>
#include <string>
#include <vector>

#include "host/forms.h"
#include "render3d/canvas_directx.h"
#include "render3d/render3d_module.h"
#include "scene3d/objects3d.h"
#include "scene3d/scene3d.h"
#include "tests/gtk/gtk_env.h"
#include "tests/gtk/pointer.h"
#include "tests/gtk/scene_form.h"
#include "widgets3d/widgets3d.h"

namespace {

constexpr int W = 520, H = 340;

// A scene window whose root dummy carries a button, and a window with a caption, a label, a check box,
// two radio buttons of one group, a close button and a size grip.
struct TWidgetForm {
  TForm* Form = nullptr;
  TolScene* Scene = nullptr;
  TolDummy* Root = nullptr;
  TolButton* Button = nullptr;
  TolWindow* Window = nullptr;
  TolLabel* Label = nullptr;
  TolCheckBox* Check = nullptr;
  TolRadioButton* Radio[2] = {};
  TolCloseButton* Close = nullptr;
  TolSizeGrip* Grip = nullptr;
  int Clicks = 0, Closes = 0;

  // The place is set after the alignment: a corner's first layout pass moves the object by all the
  // growth of its parent since that parent's last pass.
  template <class T>
  T* Make(TolObject* Parent, float X, float Y, float Width, float Height, TolAlign Align = olNone) {
    T* O = Create<T>(Form);
    O->SetParent(Parent);
    O->SetAlign(Align);
    O->Position()->SetPoint(MakePoint3D(X, Y, 0));
    if (Width > 0) O->SetWidth(Width);
    if (Height > 0) O->SetHeight(Height);
    return O;
  }

  explicit TWidgetForm(const std::string& Caption) {
    StartModule(Render3DModule);
    StartModule(Widgets3DModule);
    Form = TCustomForm::CreateNew<TForm>(nullptr);
    Form->SetCaption(Caption);
    Form->SetBounds(50, 50, W, H);
    Scene = Create<TolScene>(Form);
    Scene->SetParent(Form);
    Scene->SetAlign(alClient);
    Scene->SetUsingDesignCamera(false);
    Scene->SetFillColor("#FF283848");
    auto* Camera = Create<TolCamera>(Form);
    Scene->AddObject(Camera);
    Scene->SetCamera(Camera);
    Root = Create<TolDummy>(Form);
    Scene->AddObject(Root);
    Button = Make<TolButton>(Root, 420, 50, 120, 32);
    Button->SetText(u"Press me");
    Button->OnClick = [this](TObject*) { ++Clicks; };
    Window = Make<TolWindow>(Root, 180, 170, 280, 220);
    Window->SetText(u"Widgets");
    Label = Make<TolLabel>(Window, -40, -40, 160, 24);
    Label->SetText(u"A label in a window");
    Check = Make<TolCheckBox>(Window, -40, -10, 160, 19);
    Check->SetText(u"Check box");
    for (int I = 0; I < 2; ++I) {
      Radio[I] = Make<TolRadioButton>(Window, -40, 20 + 24 * float(I), 160, 19);
      Radio[I]->SetText(I == 0 ? u"First choice" : u"Second choice");
      Radio[I]->SetGroupName("choice");
    }
    Radio[0]->SetIsChecked(true);
    // In the title bar and the panel's corner (the skin leaves room for a shadow around the panel);
    // both keep their places to their corners when the window grows.
    Close = Make<TolCloseButton>(Window, 108, -86, 22, 22, olTopRight);
    Close->OnClick = [this](TObject*) { ++Closes; };
    Grip = Make<TolSizeGrip>(Window, 112, 82, 0, 0, olBottomRight);
  }
  ~TWidgetForm() { Free(Form); }

  void ShowAndWait() {
    const uint64_t Before = TGtkWidgetSet::PaintCount();
    Form->Show();
    ASSERT_TRUE(PumpUntil([&] { return TGtkWidgetSet::PaintCount() > Before; }));
    gdk_display_sync(gdk_display_get_default());
    PumpFor(300);
  }
  TPoint Origin() const { return Scene->ClientToScreen(TPoint{0, 0}); }
  // Where a point of an object's own coordinates lies in the window.
  static TPoint At(TolVisualObject* O, float X = 0, float Y = 0) {
    const TolPoint P = O->LocalToAbsolute(MakePoint3D(X, Y, 0));
    return TPoint{int32_t(P.X), int32_t(P.Y)};
  }
  // The window point P on the screen.
  TAim Aim(TPoint P) const {
    const TPoint O = Origin();
    return TAim{GTK_WIDGET(ToplevelTitled(Form->Caption())), TPoint{O.X + P.X, O.Y + P.Y}};
  }
  // The pointer steps to P with the button held, each step on its own (GTK merges waiting motions).
  ::testing::AssertionResult DragTo(TPoint From, TPoint To, int Steps = 8) {
    for (int I = 1; I <= Steps; ++I)
      if (auto Moved = PointerTo(Aim(TPoint{From.X + (To.X - From.X) * I / Steps, From.Y + (To.Y - From.Y) * I / Steps}));
          !Moved)
        return Moved;
    return ::testing::AssertionSuccess();
  }
  std::vector<uint32_t> Shot(const std::string& Name) {
    PumpFor(300);  // the style animations end and the frame reaches the server
    gdk_display_sync(gdk_display_get_default());
    return Screenshot(Origin(), W, H, Name);
  }
};

uint32_t Pixel(const std::vector<uint32_t>& S, TPoint P) { return S[size_t(P.Y) * W + size_t(P.X)]; }

// The brightest pixel of a box: text and marks are light on dark.
int Brightest(const std::vector<uint32_t>& S, TPoint C, int R) {
  int Best = 0;
  for (int Y = C.Y - R; Y <= C.Y + R; ++Y)
    for (int X = C.X - R; X <= C.X + R; ++X) Best = std::max(Best, Channel(S[size_t(Y) * W + size_t(X)], 8));
  return Best;
}

TEST(Widgets3DWindow, TheWidgetsShowTheirDefaultStylesAndAnswerRealInput) {
  REQUIRE_DISPLAY();
  TWidgetForm F("widgets3d");
  if (!Direct3D9Object()) GTEST_SKIP() << "no EGL display for the OpenGL back end";
  F.ShowAndWait();
  std::vector<uint32_t> S = F.Shot("widgets3d_start");
  // The fill colour outside, the skin's greys on the button and the window, a grey caption.
  EXPECT_EQ(Pixel(S, TPoint{5, 330}), 0xFF283848u);
  const uint32_t Face = Pixel(S, TWidgetForm::At(F.Button, -45, 8));
  EXPECT_EQ(Channel(Face, 16), Channel(Face, 8)) << std::hex << Face;
  EXPECT_GT(Channel(Face, 16), 0x40) << std::hex << Face;
  EXPECT_LT(Channel(Face, 16), 0x70) << std::hex << Face;
  EXPECT_GT(Brightest(S, TWidgetForm::At(F.Button), 6), 0x90);  // caption #A0A0A0
  const uint32_t Panel = Pixel(S, TWidgetForm::At(F.Window, 60, 60));
  EXPECT_EQ(Channel(Panel, 16), Channel(Panel, 0)) << std::hex << Panel;
  // The checked radio shows its mark, the other and the check box none yet.
  // The marks sit in a 17-wide column at the left edge: 80 - 8.5 left of the centre.
  const TPoint Mark0 = TWidgetForm::At(F.Radio[0], -71.5f, 0), Mark1 = TWidgetForm::At(F.Radio[1], -71.5f, 0);
  const TPoint CheckMark = TWidgetForm::At(F.Check, -71.5f, 0);
  EXPECT_GT(Brightest(S, Mark0, 2), 0xC0);
  EXPECT_LT(Brightest(S, Mark1, 2), 0x80);
  EXPECT_LT(Brightest(S, CheckMark, 2), 0x80);

  // A click on the button.
  ASSERT_TRUE(PointerTo(F.Aim(TWidgetForm::At(F.Button))));
  ASSERT_TRUE(PumpUntil([&] { return F.Button->IsMouseOver(); }));
  ASSERT_TRUE(PressAt(F.Aim(TWidgetForm::At(F.Button))));
  ASSERT_TRUE(PumpUntil([&] { return F.Button->IsPressed(); }));
  F.Shot("widgets3d_pressed");
  ASSERT_TRUE(ReleaseButton());
  ASSERT_TRUE(PumpUntil([&] { return F.Clicks == 1; }));
  EXPECT_FALSE(F.Button->IsPressed());
  // Pressed, moved off and released outside: no click.
  ASSERT_TRUE(PressAt(F.Aim(TWidgetForm::At(F.Button))));
  ASSERT_TRUE(PumpUntil([&] { return F.Button->IsPressed(); }));
  ASSERT_TRUE(F.DragTo(TWidgetForm::At(F.Button), TPoint{470, 200}, 4));
  ASSERT_TRUE(PumpUntil([&] { return !F.Button->IsPressed(); }));
  ASSERT_TRUE(ReleaseButton());
  PumpFor(100);
  EXPECT_EQ(F.Clicks, 1);

  // Check boxes by a click on their text.
  auto Click = [&](TolVisualObject* O) { return ClickAt(F.Aim(TWidgetForm::At(O))); };
  ASSERT_TRUE(Click(F.Check));
  ASSERT_TRUE(PumpUntil([&] { return F.Check->IsChecked(); }));
  ASSERT_TRUE(Click(F.Radio[1]));
  ASSERT_TRUE(PumpUntil([&] { return F.Radio[1]->IsChecked(); }));
  EXPECT_FALSE(F.Radio[0]->IsChecked());
  S = F.Shot("widgets3d_checked");
  EXPECT_GT(Brightest(S, CheckMark, 2), 0xC0);
  EXPECT_GT(Brightest(S, Mark1, 2), 0xC0);
  EXPECT_LT(Brightest(S, Mark0, 2), 0x80);

  // The window moves by its title, taking its widgets along.
  const TPoint Title = TWidgetForm::At(F.Window, -60, -90);
  ASSERT_TRUE(PressAt(F.Aim(Title)));
  ASSERT_TRUE(PumpUntil([&] { return F.Scene->Captured() == F.Window; }));
  ASSERT_TRUE(F.DragTo(Title, TPoint{Title.X + 40, Title.Y + 20}));
  ASSERT_TRUE(ReleaseButton());
  ASSERT_TRUE(PumpUntil([&] { return F.Scene->Captured() == nullptr; }));
  EXPECT_EQ(F.Window->Position()->GetPoint(), MakePoint3D(220, 190, 0));

  // The grip in its corner makes the window larger about its centre.
  const TPoint Corner = TWidgetForm::At(F.Grip);
  ASSERT_TRUE(PressAt(F.Aim(Corner)));
  ASSERT_TRUE(PumpUntil([&] { return F.Scene->Captured() == F.Grip; }));
  ASSERT_TRUE(F.DragTo(Corner, TPoint{Corner.X + 20, Corner.Y + 10}));
  ASSERT_TRUE(ReleaseButton());
  ASSERT_TRUE(PumpUntil([&] { return F.Scene->Captured() == nullptr; }));
  EXPECT_EQ(F.Window->Width(), 320);
  EXPECT_EQ(F.Window->Height(), 240);
  S = F.Shot("widgets3d_moved");
  // The grip follows the corner, the style's panel the new size.
  EXPECT_EQ(TWidgetForm::At(F.Grip).X, Corner.X + 20);
  const uint32_t NewPanel = Pixel(S, TWidgetForm::At(F.Window, 140, 100));
  EXPECT_NE(NewPanel, 0xFF283848u);

  // The close button clicks.
  ASSERT_TRUE(Click(F.Close));
  ASSERT_TRUE(PumpUntil([&] { return F.Closes == 1; }));
}

}  // namespace
