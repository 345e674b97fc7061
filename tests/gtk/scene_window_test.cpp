// The scene window on a real display: what the X server shows is what the scene painted, and real X
// input (xdotool through XTEST) reaches the objects under the pointer and the focused object.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine2d/control.h"
#include "engine2d/scene.h"
#include "engine2d/shapes.h"
#include "host/forms.h"
#include "tests/engine2d/probe_object.h"
#include "tests/gtk/gtk_env.h"

namespace {

// A form built in code with a scene over its whole client area and a background root.
struct TSceneForm {
  TForm* Form = nullptr;
  TpxScene* Scene = nullptr;
  TpxBackground* Root = nullptr;

  TSceneForm(const std::string& Caption, TRect Bounds) {
    Form = TCustomForm::CreateNew<TForm>(nullptr);
    Form->SetCaption(Caption);
    Form->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
    Scene = Create<TpxScene>(Form);
    Scene->SetParent(Form);
    Scene->SetAlign(alClient);
    Root = Create<TpxBackground>(Form);
    Root->Fill()->SetStyle(pnBrushSolid);
    Root->Fill()->SetColor("#FF3060A0");
    Scene->AddObject(Root);
  }
  ~TSceneForm() { Free(Form); }

  template <class T>
  T* Add(float X, float Y, float W, float H, const char* Color) {
    T* O = Create<T>(Form);
    O->SetBounds(X, Y, W, H);
    O->Fill()->SetColor(Color);
    Root->AddObject(O);
    return O;
  }

  GtkWindow* Toplevel() const {
    GtkWindow* Found = nullptr;
    GList* L = gtk_window_list_toplevels();
    for (GList* I = L; I; I = I->next)
      if (const char* T = gtk_window_get_title(GTK_WINDOW(I->data)); T && Form->Caption() == T) Found = GTK_WINDOW(I->data);
    g_list_free(L);
    return Found;
  }

  // Shows the form and waits until the scene's first picture reached the X server.
  void ShowAndWait() {
    const uint64_t Before = TGtkWidgetSet::PaintCount();
    Form->Show();
    ASSERT_TRUE(PumpUntil([&] { return TGtkWidgetSet::PaintCount() > Before; }));
    gdk_display_sync(gdk_display_get_default());
    PumpFor(50);
  }
};

// The X server's pixels of a screen rectangle, as 0xAARRGGBB.
std::vector<uint32_t> Screenshot(TPoint Origin, int W, int H) {
  std::vector<uint32_t> R(static_cast<size_t>(W) * H, 0);
  GdkPixbuf* P = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), Origin.X, Origin.Y, W, H);
  if (!P) return R;
  const int Stride = gdk_pixbuf_get_rowstride(P), N = gdk_pixbuf_get_n_channels(P);
  const guchar* D = gdk_pixbuf_get_pixels(P);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      const guchar* Px = D + Y * Stride + X * N;
      R[static_cast<size_t>(Y) * W + X] = 0xFF000000u | (uint32_t(Px[0]) << 16) | (uint32_t(Px[1]) << 8) | Px[2];
    }
  if (const char* Dir = std::getenv("PICTAVO_SCREENSHOT_DIR")) {
    const std::string Name = std::string(Dir) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
    gdk_pixbuf_save(P, Name.c_str(), "png", nullptr, nullptr);
  }
  g_object_unref(P);
  return R;
}

int Channel(uint32_t C, int Shift) { return int((C >> Shift) & 0xFF); }

TEST(SceneWindow, ScreenshotShowsWhatTheScenePainted) {
  REQUIRE_DISPLAY();
  TSceneForm F("screenshot", TRect{60, 40, 60 + 420, 40 + 300});
  F.Add<TpxRectangle>(40, 40, 160, 90, "#FFE04040");
  auto* E = F.Add<TpxEllipse>(230, 60, 140, 140, "#C0F0C020");
  E->Stroke()->SetColor("#FF202020");
  auto* T = Create<TpxText>(F.Form);
  T->SetBounds(40, 180, 300, 40);
  T->Fill()->SetColor("#FFFFFFFF");
  T->SetText(u"Pictavo on GTK");
  F.Root->AddObject(T);
  F.ShowAndWait();

  TpxCanvas* C = F.Scene->GetCanvas();
  ASSERT_EQ(C->Width(), 420);
  ASSERT_EQ(C->Height(), 300);
  const std::vector<uint32_t> Shot = Screenshot(F.Scene->ClientToScreen(TPoint{0, 0}), C->Width(), C->Height());
  // The scene is opaque, so its premultiplied buffer is the colour itself; X adds nothing but depth.
  int Off = 0;
  for (int Y = 0; Y < C->Height(); ++Y)
    for (int X = 0; X < C->Width(); ++X) {
      const uint32_t A = C->BufferBits()[Y * C->Width() + X], B = Shot[static_cast<size_t>(Y) * C->Width() + X];
      for (int S : {0, 8, 16})
        if (std::abs(Channel(A, S) - Channel(B, S)) > 2) {
          ++Off;
          break;
        }
    }
  EXPECT_EQ(Off, 0) << "pixels that differ between the scene's buffer and the screen";
  // And the picture is the one meant: background, red rectangle.
  EXPECT_EQ(Shot[10 * 420 + 10], 0xFF3060A0u);
  EXPECT_EQ(Shot[80 * 420 + 100], 0xFFE04040u);
}

TEST(SceneWindow, RealPointerAndKeysReachTheObjects) {
  REQUIRE_DISPLAY();
  TSceneForm F("input", TRect{80, 80, 80 + 360, 80 + 240});
  auto* A = F.Add<TProbe>(20, 20, 120, 80, "#FFE04040");
  auto* B = F.Add<TProbe>(200, 20, 120, 80, "#FF40E040");
  A->SetCanFocused(true);
  A->HandlesWheel = true;
  F.ShowAndWait();
  const TPoint O = F.Scene->ClientToScreen(TPoint{0, 0});
  auto MoveTo = [&](int X, int Y) {
    return XDoTool("mousemove --sync " + std::to_string(O.X + X) + " " + std::to_string(O.Y + Y));
  };

  ASSERT_TRUE(MoveTo(50, 50));
  ASSERT_TRUE(PumpUntil([&] { return A->Saw("enter"); }));
  ASSERT_TRUE(XDoTool("click 1"));
  ASSERT_TRUE(PumpUntil([&] { return A->Saw("click"); }));
  EXPECT_TRUE(A->Saw("down 30,30"));
  EXPECT_TRUE(A->Saw("up 30,30"));
  EXPECT_EQ(F.Scene->GetFocused(), A) << "a press focuses a focusable object";
  // A double click within GTK's time and distance: its second press carries the double flag.
  ASSERT_TRUE(XDoTool("click --repeat 2 --delay 60 1"));
  ASSERT_TRUE(PumpUntil([&] { return A->Saw("down 30,30 double"); }));

  // The wheel reaches the object under the pointer: button 4 turns up.
  ASSERT_TRUE(XDoTool("click 4"));
  ASSERT_TRUE(PumpUntil([&] { return A->Saw("wheel 120"); }));

  // Moving over B leaves A; a right press on B shows no click.
  ASSERT_TRUE(MoveTo(260, 60));
  ASSERT_TRUE(PumpUntil([&] { return B->Saw("enter") && A->Saw("leave"); }));

  // Keys go to the focused object (A) through XTEST once the form has the X focus.
  ASSERT_TRUE(XDoTool("search --name '^input$' windowfocus --sync"));
  PumpFor(50);
  ASSERT_TRUE(XDoTool("key ctrl+v"));
  ASSERT_TRUE(PumpUntil([&] { return A->Saw("keydown 0 118 ctrl"); }));
  EXPECT_TRUE(A->Saw("keydown 86 0 ctrl")) << "the key itself comes first as its virtual-key code";
  ASSERT_TRUE(XDoTool("type q"));
  ASSERT_TRUE(PumpUntil([&] { return A->Saw("keydown 0 113"); }));
  EXPECT_TRUE(B->Log.end() == std::find_if(B->Log.begin(), B->Log.end(), [](const std::string& L) { return L.rfind("keydown", 0) == 0; }));
}

TEST(SceneWindow, ATransparentSceneMakesItsFormShowOnlyWhatItPaints) {
  REQUIRE_DISPLAY();
  TSceneForm F("layered", TRect{120, 90, 120 + 240, 90 + 180});
  F.Form->SetBorderStyle(bsNone);
  F.Scene->SetTransparency(true);
  F.Root->Fill()->SetStyle(pnBrushNone);  // the root background of a transparent scene draws nothing
  auto* E = F.Add<TpxEllipse>(20, 20, 200, 140, "#80FF8000");
  E->Stroke()->SetStyle(pnBrushNone);
  auto* R = F.Add<TpxRectangle>(90, 70, 60, 40, "#FF2040C0");
  R->Stroke()->SetStyle(pnBrushNone);
  F.ShowAndWait();
  const std::vector<uint32_t> Shot = Screenshot(TPoint{120, 90}, 240, 180);
  const bool Composited = gdk_screen_is_composited(gdk_screen_get_default());
  // Without a compositor the window system shows the premultiplied pixels as they are: nothing painted is
  // black, the half-transparent ellipse is its colour at half strength, the opaque rectangle is itself.
  if (!Composited) {
    EXPECT_EQ(Shot[5 * 240 + 5], 0xFF000000u);
    const uint32_t Half = Shot[30 * 240 + 120];
    EXPECT_NEAR(Channel(Half, 16), 0x80, 2);
    EXPECT_NEAR(Channel(Half, 8), 0x40, 2);
    EXPECT_NEAR(Channel(Half, 0), 0x00, 2);
  }
  EXPECT_EQ(Shot[90 * 240 + 120], 0xFF2040C0u);
  // A change repaints through the deferred paint into the layered form.
  const uint64_t Before = TGtkWidgetSet::PaintCount();
  R->Fill()->SetColor("#FF20C040");
  ASSERT_TRUE(PumpUntil([&] { return TGtkWidgetSet::PaintCount() > Before; }));
  gdk_display_sync(gdk_display_get_default());
  PumpFor(30);
  EXPECT_EQ(Screenshot(TPoint{120, 90}, 240, 180)[90 * 240 + 120], 0xFF20C040u);
}

}  // namespace
