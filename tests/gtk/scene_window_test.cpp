// The scene window on a real display: what the X server shows is what the scene painted, and real X
// input (xdotool through XTEST) reaches the objects under the pointer and the focused object.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls2d/buttons.h"
#include "controls2d/range_controls.h"
#include "engine2d/shapes.h"
#include "tests/engine2d/probe_object.h"
#include "tests/gtk/gtk_env.h"
#include "tests/gtk/pointer.h"
#include "tests/gtk/scene_form.h"

namespace {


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

  ASSERT_TRUE(PointerTo(F.At(50, 50)));
  ASSERT_TRUE(PumpUntil([&] { return A->Saw("enter"); }));
  ASSERT_TRUE(ClickAt(F.At(50, 50)));
  ASSERT_TRUE(PumpUntil([&] { return A->Saw("click"); }));
  EXPECT_TRUE(A->Saw("down 30,30"));
  EXPECT_TRUE(A->Saw("up 30,30"));
  EXPECT_EQ(F.Scene->GetFocused(), A) << "a press focuses a focusable object";
  // A double click within GTK's time and distance: its second press carries the double flag.
  ASSERT_TRUE(ClickAt(F.At(50, 50), 1, 2));
  ASSERT_TRUE(PumpUntil([&] { return A->Saw("down 30,30 double"); }));

  // The wheel reaches the object under the pointer: button 4 turns up.
  ASSERT_TRUE(ClickAt(F.At(50, 50), 4));
  ASSERT_TRUE(PumpUntil([&] { return A->Saw("wheel 120"); }));

  // Moving over B leaves A; a right press on B shows no click.
  ASSERT_TRUE(PointerTo(F.At(260, 60)));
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

// A styled button lit by the hovering pointer goes back to its resting look when the pointer leaves
// the window straight from it.
TEST(SceneWindow, TheHoverLookEndsWhenThePointerLeavesTheWindow) {
  REQUIRE_DISPLAY();
  TSceneForm F("hover", TRect{100, 100, 100 + 200, 100 + 120});
  auto* B = Create<TpxButton>(F.Form);
  B->SetBounds(0, 30, 120, 40);
  B->SetText(u"Hover");
  F.Root->AddObject(B);
  F.ShowAndWait();
  const TPoint O = F.Scene->ClientToScreen(TPoint{0, 0});
  auto Look = [&](const char* Name) { return Screenshot(TPoint{O.X, O.Y + 30}, 120, 40, Name); };
  const std::vector<uint32_t> Resting = Look("hover_resting");
  // Off the window first, so the pointer's way in starts outside it.
  const TAim Outside{nullptr, TPoint{O.X - 30, O.Y + 50}};
  ASSERT_TRUE(PointerTo(Outside));
  ASSERT_TRUE(PointerTo(F.At(10, 50)));
  ASSERT_TRUE(PumpUntil([&] { return B->IsMouseOver(); }));
  ASSERT_TRUE(PumpUntil([&] { return Look("hover_lit") != Resting; })) << "the button shows that it is hovered";
  // Out through the left edge, where the button touches it: no move lands on the empty scene.
  ASSERT_TRUE(PointerTo(Outside));
  ASSERT_TRUE(PumpUntil([&] { return !B->IsMouseOver(); }));
  EXPECT_EQ(F.Scene->Hovered(), nullptr);
  EXPECT_TRUE(PumpUntil([&] { return Look("hover_left") == Resting; })) << "the resting look comes back";
}

// An object dragged by the real pointer is dropped on another, then refused over itself; each drag's
// carrier goes once the drag ends.
TEST(SceneWindow, AnAutomaticDragDropsOnATargetAndLeavesNoCarrier) {
  REQUIRE_DISPLAY();
  TSceneForm F("auto drag", TRect{120, 120, 120 + 360, 120 + 200});
  auto* Source = F.Add<TProbe>(20, 20, 100, 80, "#FFE04040");
  auto* Target = F.Add<TProbe>(200, 20, 100, 80, "#FF40E040");
  Source->SetDragMode(pnDragAutomatic);
  F.ShowAndWait();

  ASSERT_TRUE(DragThrough({F.At(60, 60), F.At(150, 60), F.At(240, 55), F.At(250, 60)}));
  ASSERT_TRUE(PumpUntil([&] { return Target->Saw("drop"); }));
  EXPECT_EQ(F.Scene->ControlCount(), 0);
  EXPECT_EQ(F.Scene->AutoDragObject(), nullptr);

  Target->Log.clear();
  ASSERT_TRUE(DragThrough({F.At(60, 60), F.At(70, 65), F.At(80, 70)}));
  ASSERT_TRUE(PumpUntil([&] { return F.Scene->ControlCount() == 0 && !GetCaptureControl(); }));
  EXPECT_FALSE(Target->Saw("drop"));
  EXPECT_FALSE(Source->Saw("drop")) << "refused over itself";
}

// A message box shown during a press takes the mouse, and the release with it, until it is answered: shown
// by the loop for a press handler's raise once the object took the mouse, or by the scene's own press
// handler before the object is pressed (as a focus change's message is). Either way the press of the
// object ends with a release that gives no click, and the scene holds no mouse after the box: the pressed
// object takes no move with no button held (a track's thumb that the pointer passes over stays where it
// is), and a click on another form reaches that form.
TEST(SceneWindow, AMessageBoxShownDuringAPressTakesTheMouseFromTheScene) {
  REQUIRE_DISPLAY();
  struct TCase {
    const char* Name;
    bool BeforeTheObject;
    const char* Message;
    bool Track;  // the object pressed is a track's thumb, else a rectangle that takes the mouse
  };
  for (const TCase& C : {TCase{"an object's raise", false, "refused", false},
                         TCase{"the scene's message", true, "checked", false},
                         TCase{"the scene's message over a track", true, "checked", true}}) {
    SCOPED_TRACE(C.Name);
    TSceneForm F("pressed", TRect{80, 80, 80 + 300, 80 + 200});
    TProbe* A = nullptr;
    TpxTrackBar* Track = nullptr;
    TpxVisualObject* Pressed = nullptr;
    if (C.Track) {
      Track = Create<TpxTrackBar>(F.Form);
      Track->SetBounds(20, 20, 240, 24);
      Track->SetMax(100);
      F.Root->AddObject(Track);
    } else {
      A = F.Add<TProbe>(20, 20, 120, 80, "#FFE04040");
      A->AutoCapture();
      Pressed = A;
    }
    if (C.BeforeTheObject)
      F.Scene->OnMouseDown = [](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { MessageDlg("checked"); };
    else
      A->OnMouseDown = [](TObject*, TMouseButton, TShiftState, float, float) { throw EInvalidOperation("refused"); };
    TSceneForm G("beside", TRect{420, 80, 420 + 200, 80 + 200});
    auto* B = G.Add<TProbe>(20, 20, 120, 80, "#FF40E040");
    F.ShowAndWait();
    G.ShowAndWait();
    if (Track) Pressed = Track->GetThumb();
    ASSERT_NE(Pressed, nullptr);
    int Ups = 0, Clicks = 0;
    Pressed->OnMouseUp = [&Ups](TObject*, TMouseButton, TShiftState, float, float) { ++Ups; };
    Pressed->OnClick = [&Clicks](TObject*) { ++Clicks; };
    // The pressed object's centre in the scene.
    const TpxPoint Centre = Pressed->LocalToAbsolute(TpxPoint{Pressed->Width() / 2, Pressed->Height() / 2});
    const int X = Trunc(Centre.X), Y = Trunc(Centre.Y);
    // The button comes up while the box shows, and the box is answered after.
    GtkHost()->Loop().SetQuiet(false);
    std::string Message;
    AnswerNextDialog([&Message, Ticks = 0](GtkDialog* D) mutable {
      if (++Ticks == 3) XDoTool("mouseup 1");
      if (Ticks < 8) return false;
      gchar* T = nullptr;
      g_object_get(D, "text", &T, nullptr);
      Message = T ? T : "";
      g_free(T);
      gtk_dialog_response(D, GTK_RESPONSE_OK);
      return true;
    });
    ASSERT_TRUE(PressAt(F.At(X, Y)));
    const bool Answered = PumpUntil([&] { return !Message.empty(); });
    GtkHost()->Loop().SetQuiet(true);
    GtkHost()->Loop().ClearShownExceptions();
    ASSERT_TRUE(Answered);
    EXPECT_EQ(Message, C.Message);
    EXPECT_EQ(GetCaptureControl(), nullptr);
    EXPECT_EQ(F.Scene->GetCaptured(), nullptr);
    EXPECT_EQ(Ups, 1) << "the press ends with a release";
    if (Track) {
      // Over the thumb and on, with no button held.
      for (int I = 1; I <= 6; ++I) ASSERT_TRUE(PointerTo(F.At(X + 5 * I, Y)));
      EXPECT_EQ(Track->Value(), 0.0f) << "the thumb followed the pointer";
    }
    if (A) A->Log.clear();
    ASSERT_TRUE(ClickAt(G.At(50, 50)));
    EXPECT_TRUE(PumpUntil([&] { return B->Saw("click"); }));
    if (A) {
      EXPECT_TRUE(std::none_of(A->Log.begin(), A->Log.end(), [](const std::string& L) { return L.rfind("move", 0) == 0; }))
          << "the object pressed took the moves to the other form";
    }
    EXPECT_EQ(Clicks, 0);
  }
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
  // Where the client area shows, whether a window manager placed the form or not.
  const TPoint O = F.Scene->ClientToScreen(TPoint{0, 0});
  const std::vector<uint32_t> Shot = Screenshot(O, 240, 180);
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
  EXPECT_EQ(Screenshot(O, 240, 180)[90 * 240 + 120], 0xFF20C040u);
}

}  // namespace
