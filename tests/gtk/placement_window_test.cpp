// Where forms and their popups show, read from the screen's own picture, the same way on X11 and on
// Wayland (the Wayland lane runs these against a compositor drawing on the test display): a form shows
// whole at the size the program gave it, and a combo box's list, a message popup, a popup box's menu and
// a 3D scene's design menu open at their controls, take their clicks and close on Escape and on a press
// outside them. A GDK point of a toplevel is a screen point moved by where the toplevel shows; the
// pointer is moved there, and clicks and keys go through xdotool.
#include <gdk/gdkwayland.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls2d/buttons.h"
#include "controls2d/combo_boxes.h"
#include "controls2d/expanders.h"
#include "controls2d/list_box.h"
#include "controls2d/popups.h"
#include "controls2d/text_control.h"
#include "converter/window/converter_module.h"
#include "converter/window/main_form.h"
#include "designers/designers_module.h"
#include "engine2d/shapes.h"
#include "host/forms.h"
#include "render3d/canvas_directx.h"
#include "render3d/render3d_module.h"
#include "scene3d/designer3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/shapes3d.h"
#include "scene3d/scene3d.h"
#include "resources/resources.h"
#include "tests/gtk/gtk_env.h"
#include "tests/gtk/on_screen.h"
#include "tests/gtk/pointer.h"
#include "tests/gtk/scene_form.h"
#include "tests/left_alone.h"
#include "tests/recording_designer.h"
#include "tests/scope_guards.h"

namespace {

// A popup's offset from its control as shown against the one it should have.
::testing::AssertionResult OffsetIs(TPoint Shown, TPoint Expected) {
  auto Text = [](TPoint P) { return "(" + std::to_string(P.X) + ", " + std::to_string(P.Y) + ")"; };
  if (Shown == Expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "shown at " << Text(Shown) << " from its control, not at " << Text(Expected);
}

// Whether the compositor sizes the toplevel of W itself: a tiling one gives each window its tile, as any
// does to a maximised or full-screen one. The size the program gives a form does not hold there.
bool SizeIsTheCompositors(GtkWidget* W) {
  GdkWindow* G = W ? gtk_widget_get_window(gtk_widget_get_toplevel(W)) : nullptr;
  return G && (gdk_window_get_state(G) &
               (GDK_WINDOW_STATE_TILED | GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) != 0;
}

// The form, the scene over its whole client area and GTK's client area have one size, whoever chose it.
::testing::AssertionResult SizeIsTheFormsOwn(TCustomForm* Form, GtkWidget* Client, TWinControl* Scene) {
  const int W = gtk_widget_get_allocated_width(Client), H = gtk_widget_get_allocated_height(Client);
  if (Form->ClientWidth() == W && Form->ClientHeight() == H && Scene->Width() == W && Scene->Height() == H)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "GTK's client area " << W << " x " << H << ", the form's "
                                       << Form->ClientWidth() << " x " << Form->ClientHeight() << ", its scene "
                                       << Scene->Width() << " x " << Scene->Height();
}

// Checks that cannot apply where the compositor decides, gathered while the rest runs: the test then ends
// skipped, naming them, once all that applies has passed.
struct TNotApplied {
  std::string Why;
  void Add(const std::string& Check) { Why += (Why.empty() ? "" : "; ") + Check; }
};
#define SKIP_WHAT_DID_NOT_APPLY(N) \
  if (!(N).Why.empty()) GTEST_SKIP() << "where the compositor decides: " << (N).Why

// The top-left of what a window shows opaque, in its own pixels: a window may draw a shadow around it.
TPoint OpaqueCorner(const TOwnPicture& P) {
  TPoint C{P.W, P.H};
  for (int Y = 0; Y < P.H; ++Y)
    for (int X = 0; X < P.W; ++X)
      if ((P.Px[static_cast<size_t>(Y) * static_cast<size_t>(P.W) + static_cast<size_t>(X)] >> 24) == 0xFF) {
        C.X = std::min(C.X, X);
        C.Y = std::min(C.Y, Y);
      }
  return C;
}

// Where the visible part of a popup's window shows on the screen.
bool PopupCorner(GtkWindow* W, TPoint& At) {
  TOwnPicture Pic;
  if (!WaitOnScreen(GTK_WIDGET(W), At, 20000, &Pic)) return false;
  const TPoint C = OpaqueCorner(Pic);
  At = TPoint{At.X + C.X, At.Y + C.Y};
  return true;
}

TPoint Plus(TPoint A, TPoint B) { return TPoint{A.X + B.X, A.Y + B.Y}; }
TPoint Minus(TPoint A, TPoint B) { return TPoint{A.X - B.X, A.Y - B.Y}; }

// The centre of entry Index of a shown menu, read from the entry as GTK laid it out (its rows take the
// height of the desktop's font and text size): its place in the menu's window, and where that window
// shows.
bool MenuEntryCentre(GtkWindow* MenuWindow, int Index, TAim& Aim) {
  GtkWidget* Menu = gtk_bin_get_child(GTK_BIN(MenuWindow));
  GList* Entries = gtk_container_get_children(GTK_CONTAINER(Menu));
  auto* Entry = static_cast<GtkWidget*>(g_list_nth_data(Entries, static_cast<guint>(Index)));
  g_list_free(Entries);
  TPoint Offset;
  if (!Entry || !ScreenOffsetOf(GTK_WIDGET(MenuWindow), Offset)) return false;
  Aim = TAim{Entry, Plus(GdkCentreOf(Entry), Offset), Offset};
  return true;
}

// The real keys.
bool PressKey(const std::string& Key) {
  const bool Done = XDoTool("key " + Key);
  PumpFor(80);
  return Done;
}

// A screen point on none of the program's windows: a corner of the screen away from Avoid, the screen
// rectangle of the one window shown; false when the window leaves none free (a compositor gave it the
// whole screen).
bool Outside(const TRect& Avoid, TPoint& Found) {
  const TScreenPicture S = GrabScreen();
  for (const TPoint P : {TPoint{S.W - 8, S.H - 8}, TPoint{8, S.H - 8}, TPoint{S.W - 8, 8}, TPoint{8, 8}})
    if (P.X < Avoid.Left || P.X >= Avoid.Right || P.Y < Avoid.Top || P.Y >= Avoid.Bottom) {
      Found = P;
      return true;
    }
  return false;
}

// A scene form whose picture can only show in one place: corners marked in four colours over its
// background.
struct TMarkedForm : TSceneForm {
  TMarkedForm(const std::string& Caption, TRect Bounds, TFormBorderStyle Border = bsSizeable)
      : TSceneForm(Caption, Bounds) {
    Form->SetBorderStyle(Border);
    const float W = static_cast<float>(Bounds.Width()), H = static_cast<float>(Bounds.Height());
    Mark(0, 0, "#FFE04030");
    Mark(W - 12, 0, "#FF30C040");
    Mark(0, H - 12, "#FFE0D020");
    Mark(W - 12, H - 12, "#FFA040E0");
  }
  void Mark(float X, float Y, const char* Color) {
    auto* R = Add<TpxRectangle>(X, Y, 12, 12, Color);
    R->Stroke()->SetStyle(pnBrushNone);
    Marks.push_back(R);
  }
  // Keeps the marks at the corners of a new size; moves the form by (Dx, Dy) at once.
  void Resize(int W, int H, int Dx = 0, int Dy = 0) {
    Form->SetBounds(Form->Left() + Dx, Form->Top() + Dy, W, H);
    Marks[1]->SetBounds(static_cast<float>(W) - 12, 0, 12, 12);
    Marks[2]->SetBounds(0, static_cast<float>(H) - 12, 12, 12);
    Marks[3]->SetBounds(static_cast<float>(W) - 12, static_cast<float>(H) - 12, 12, 12);
  }
  GtkWidget* Client() const { return ClientOf(Toplevel()); }
  // GDK's points of the form are the screen's moved by this.
  bool FindOffset(TPoint& O) const { return ScreenOffsetOf(Client(), O); }
  std::vector<TpxRectangle*> Marks;
};

// GTK takes a Wayland compositor whenever one is named, also beside an X display (the Wayland lane of the
// test command names one); else the X display.
TEST(DisplayPick, GtkTakesTheWaylandCompositorWhenOneIsNamed) {
  REQUIRE_DISPLAY();
  if (std::getenv("GDK_BACKEND")) GTEST_SKIP() << "GDK_BACKEND chooses the back end";
  const char* Named = std::getenv("WAYLAND_DISPLAY");
  EXPECT_EQ(GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default()), Named && *Named);
}

// A form at (60, 60) of W x H, given NewW x NewH and moved by (Dx, Dy) in one call.
struct TFormSize {
  TFormBorderStyle Border;
  int W, H, NewW, NewH, Dx, Dy;
};

TEST(Placement, AFormIsTheSizeItIsGivenAndShowsWhole) {
  REQUIRE_DISPLAY();
  TNotApplied NotApplied;
  const TFormSize Rows[] = {{bsSizeable, 360, 300, 400, 320, 0, 0}, {bsSingle, 360, 300, 400, 320, 0, 0},
                            {bsNone, 360, 300, 400, 320, 0, 0},     {bsSingle, 360, 300, 300, 240, 0, 0},
                            {bsSizeable, 360, 300, 300, 240, 0, 0}, {bsSingle, 360, 300, 300, 240, 40, 20}};
  for (const TFormSize& Row : Rows) {
    const std::string Name = "size " + std::to_string(int(Row.Border)) + " to " + std::to_string(Row.NewW) + " x " +
                             std::to_string(Row.NewH) + (Row.Dx || Row.Dy ? " moved" : "");
    TMarkedForm F(Name, TRect{60, 60, 60 + Row.W, 60 + Row.H}, Row.Border);
    F.ShowAndWait();
    TPoint At;
    EXPECT_TRUE(WaitOnScreen(F.Client(), At)) << Name << ": the client area does not show whole";
    EXPECT_TRUE(PumpUntil([&] { return SizeIsTheFormsOwn(F.Form, F.Client(), F.Scene); }))
        << Name << ": " << SizeIsTheFormsOwn(F.Form, F.Client(), F.Scene).message();
    if (SizeIsTheCompositors(F.Client())) {
      // The compositor keeps its size for the window, the one it had and the one it is asked for.
      NotApplied.Add(Name + " is " + std::to_string(Row.W) + " x " + std::to_string(Row.H) + " and then " +
                     std::to_string(Row.NewW) + " x " + std::to_string(Row.NewH));
      continue;
    }
    EXPECT_EQ(F.Form->Width(), Row.W) << Name;
    EXPECT_EQ(F.Form->Height(), Row.H) << Name;

    const TPoint Was{F.Form->Left(), F.Form->Top()};
    F.Resize(Row.NewW, Row.NewH, Row.Dx, Row.Dy);
    ASSERT_TRUE(PumpUntil([&] {
      return gtk_widget_get_allocated_width(F.Client()) == Row.NewW && SizeIsTheFormsOwn(F.Form, F.Client(), F.Scene);
    })) << Name << ": " << SizeIsTheFormsOwn(F.Form, F.Client(), F.Scene).message();
    EXPECT_EQ(F.Form->Width(), Row.NewW) << Name;
    EXPECT_EQ(F.Form->Height(), Row.NewH) << Name;
    // Where windows have places on the screen, the form is where it was put.
    if (!GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default())) {
      const TPoint Given{Was.X + Row.Dx, Was.Y + Row.Dy};
      TPoint Frame;
      EXPECT_TRUE(PumpUntil([&] {
        Frame = FrameCorner(GTK_WIDGET(F.Toplevel()));
        return Frame == Given && F.Form->Left() == Frame.X && F.Form->Top() == Frame.Y;
      })) << Name << ": the window at " << Frame.X << ", " << Frame.Y << ", the form at " << F.Form->Left() << ", "
          << F.Form->Top() << ", given " << Given.X << ", " << Given.Y;
    }
    // The window grows from where it shows; a compositor that placed it near the screen's edge leaves the
    // larger size cut by that edge.
    const TScreenPicture Screen = GrabScreen();
    if (At.X + Row.NewW > Screen.W || At.Y + Row.NewH > Screen.H) {
      NotApplied.Add(Name + " shows whole at " + std::to_string(Row.NewW) + " x " + std::to_string(Row.NewH) +
                     " (placed at " + std::to_string(At.X) + ", " + std::to_string(At.Y) + ")");
      continue;
    }
    EXPECT_TRUE(WaitOnScreen(F.Client(), At)) << Name << ": the resized client area does not show whole";
    KeepScreen(GrabScreen(), "placement_form_" + std::to_string(&Row - Rows));
  }
  SKIP_WHAT_DID_NOT_APPLY(NotApplied);
}

// Every editor and the windows of both trees, opened as a user of the libraries opens them, show whole at
// the size of their form. Windows of transparent scenes show nothing opaque to find.
TEST(Placement, EveryEditorAndSceneWindowShowsWholeAtTheSizeOfItsForm) {
  REQUIRE_DISPLAY();
  StartModule(ResourcesModule);
  StartModule(DesignersModule);
  for (const left_alone::TWindow& W : left_alone::Windows) {
    if (std::string(W.Name).starts_with("Transparent")) continue;
    SCOPED_TRACE(W.Name);
    W.Open([&](TCustomForm* Form) {
      ASSERT_TRUE(PumpUntil([&] { return Form->HandleAllocated() && ToplevelTitled(Form->Caption()); }));
      GtkWidget* Client = ClientOf(ToplevelTitled(Form->Caption()));
      ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(Client); }));
      // A busy machine takes its time to size and draw a window: the check waits for it.
      EXPECT_TRUE(PumpUntil([&] { return gtk_widget_get_allocated_width(Client) == Form->ClientWidth(); }))
          << gtk_widget_get_allocated_width(Client) << " against " << Form->ClientWidth();
      TPoint At;
      EXPECT_TRUE(WaitOnScreen(GTK_WIDGET(ToplevelTitled(Form->Caption())), At)) << "it does not show whole";
      KeepScreen(GrabScreen(), std::string("placement_") + W.Name);
    });
  }
}

TEST(Placement, TheMainWindowShowsWholeAndItsFormatMenuOpensAtTheBox) {
  REQUIRE_DISPLAY();
  StartModule(ConverterModule);
  auto* F = static_cast<TfrmMain*>(CreateForm(TfrmMain::StaticClass()));
  const TAtScopeEnd FreeTheForm([F] { Free(F); });
  ShowFormAndWait(F, 400);
  ASSERT_TRUE(PumpUntil([&] { return F->RenderCount() > 0; }));
  // Its client area is the size of its form, and all of it shows: the hint bar at the bottom of the view,
  // "About..." at the right, the 48 x 48 preview and the whole of the larger ones.
  GtkWidget* Client = ClientOf(ToplevelTitled(F->Caption()));
  TPoint Offset;
  ASSERT_TRUE(ScreenOffsetOf(Client, Offset)) << "the main window does not show whole";
  EXPECT_TRUE(PumpUntil([&] { return SizeIsTheFormsOwn(F, Client, F->olScene1); }))
      << SizeIsTheFormsOwn(F, Client, F->olScene1).message();
  TNotApplied NotApplied;
  if (SizeIsTheCompositors(Client)) {
    NotApplied.Add("the main window is 1082 x 695");
  } else {
    EXPECT_EQ(F->Width(), 1082);
    EXPECT_EQ(F->Height(), 695);
  }
  KeepScreen(GrabScreen(), "placement_main_window");

  // The format menu opens over its box, its entries lined up with the box's top edge as the box places it.
  TpxPopupBox* Box = F->popupFormat;
  auto* Layer = dynamic_cast<TolVisualObject*>(Box->Scene()->GetComponent());
  ASSERT_NE(Layer, nullptr);
  const TpxRect R = Box->GetAbsoluteRect();
  auto OnScreen = [&](float X, float Y) {
    const TPoint Client{int(Layer->Position()->X() - Layer->Width() / 2 + X),
                        int(Layer->Position()->Y() - Layer->Height() / 2 + Y)};
    return Plus(F->olScene1->ClientToScreen(Client), Offset);
  };
  const int Count = Box->Items()->GetCount();
  const TPoint Anchor = OnScreen(R.Left, R.Top + static_cast<float>(Trunc(Box->Height() / 2 - Count * 20.0f / 2)));
  const TAim OnTheBox{Client, OnScreen((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2), Offset};
  ASSERT_TRUE(ClickAt(OnTheBox));
  ASSERT_TRUE(PumpUntil([] { return ShownPopup(true) != nullptr; }));
  TPoint Menu;
  ASSERT_TRUE(PopupCorner(ShownPopup(true), Menu));
  KeepScreen(GrabScreen(), "placement_format_menu");
  EXPECT_TRUE(OffsetIs(Minus(Menu, Anchor), TPoint{}));
  // The menu opens at the same place each time.
  TAim Second{};
  ASSERT_TRUE(MenuEntryCentre(ShownPopup(true), 1, Second));
  ASSERT_TRUE(PressKey("Escape"));
  ASSERT_TRUE(PumpUntil([] { return ShownPopup(true) == nullptr; }));

  // It takes a quick pick: the hand leaves the box as it clicks, and comes back to click the second entry
  // as soon as the menu shows. The menu opened at the end of the click on the box: the pick's
  // release is not taken for the end of that click (GTK waits half a second for it after a press). The
  // click is a new one, past the double-click time since the first: the second press of a double click
  // opens nothing.
  ASSERT_TRUE(ClickAt(OnTheBox));
  ParkPointer();
  ASSERT_TRUE(PumpUntil([] { return ShownPopup(true) != nullptr; }));
  ASSERT_TRUE(WaitFrameShown(GTK_WIDGET(ShownPopup(true))));
  Second.On = GTK_WIDGET(ShownPopup(true));
  ASSERT_TRUE(ClickAt(Second));
  ASSERT_TRUE(PumpUntil([&] { return Box->ItemIndex() == 1; }));
  EXPECT_TRUE(PumpUntil([] { return ShownPopup(true) == nullptr; }));
  SKIP_WHAT_DID_NOT_APPLY(NotApplied);
}

// A form with a combo box, its list opened by real clicks.
struct TComboForm : TMarkedForm {
  TpxStringComboBox* Combo = nullptr;
  TPoint Offset;
  TComboForm() : TMarkedForm("combo placement", TRect{60, 60, 420, 360}) {
    Combo = Create<TpxStringComboBox>(Form);
    Combo->SetParent(Root);
    Combo->SetBounds(40, 30, 160, 23);
    for (const char16_t* S : {u"Mac OS X Icon", u"Windows Icon", u"PNG Image"}) Combo->Items()->Add(S);
    Combo->SetItemIndex(0);
  }
  void ShowAndFind() {
    ShowAndWait();
    ASSERT_TRUE(PumpUntil([&] { return Combo->StyleObject() != nullptr; }));
    ASSERT_TRUE(FindOffset(Offset));
  }
  // A point of the object on the screen, in the window On (the form's unless given).
  TAim At(TpxVisualObject* O, float X, float Y, GtkWidget* On = nullptr) const {
    const TpxPoint P = O->LocalToAbsolute(TpxPoint{X, Y});
    return TAim{On ? On : Client(), Plus(O->Scene()->ClientToScreen(TPoint{int(P.X), int(P.Y)}), Offset), Offset};
  }
  ::testing::AssertionResult Open() {
    if (::testing::AssertionResult Clicked = ClickAt(At(Combo, 80, 11)); !Clicked) return Clicked;
    if (PumpUntil([&] { return Combo->Popup()->IsOpen() && ShownPopup(false); })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the list does not open";
  }
};

TEST(Placement, AComboBoxListOpensUnderItsBoxTakesClicksAndClosesOnEscapeAndAPressOutside) {
  REQUIRE_DISPLAY();
  TComboForm F;
  F.ShowAndFind();
  ASSERT_TRUE(F.Open());
  TPoint List;
  ASSERT_TRUE(WaitOnScreen(GTK_WIDGET(ShownPopup(false)), List));
  KeepScreen(GrabScreen(), "placement_combo_list");
  EXPECT_TRUE(OffsetIs(Minus(List, F.At(F.Combo, 0, 0).At), TPoint{0, 23}));
  // A click on the third entry chooses it and closes the list.
  TpxListBoxItem* Third = F.Combo->ListBox()->GetItem(2);
  ASSERT_NE(Third, nullptr);
  ASSERT_TRUE(ClickAt(F.At(Third, 40, 8, GTK_WIDGET(ShownPopup(false)))));
  ASSERT_TRUE(PumpUntil([&] { return !F.Combo->Popup()->IsOpen(); }));
  EXPECT_EQ(F.Combo->ItemIndex(), 2);

  // The form with room for a title bar and a shadow around it.
  const TPoint TopLeft = F.At(F.Root, 0, 0).At, BottomRight = Plus(TopLeft, TPoint{F.Form->ClientWidth(), F.Form->ClientHeight()});
  const TRect Avoid{TopLeft.X - 60, TopLeft.Y - 60, BottomRight.X + 60, BottomRight.Y + 60};
  TPoint Away;
  const bool RoomOutside = Outside(Avoid, Away);
  TNotApplied NotApplied;
  if (!RoomOutside) NotApplied.Add("a press outside the program (its window takes the whole screen)");
  struct TWayOut {
    const char* Name;
    std::function<::testing::AssertionResult()> Do;
    bool Applies;
  };
  for (const TWayOut& Way :
       {TWayOut{"Escape", [] { return ::testing::AssertionResult(PressKey("Escape")); }, true},
        TWayOut{"a press on its form", [&] { return ClickAt(F.At(F.Root, 300, 250)); }, true},
        TWayOut{"a press outside the program", [&] { return ClickAt({nullptr, Away}); }, RoomOutside}}) {
    if (!Way.Applies) continue;
    ASSERT_TRUE(F.Open()) << Way.Name;
    ASSERT_TRUE(WaitFrameShown(GTK_WIDGET(ShownPopup(false)))) << Way.Name;
    ASSERT_TRUE(Way.Do()) << Way.Name;
    EXPECT_TRUE(PumpUntil([&] { return !F.Combo->Popup()->IsOpen(); })) << Way.Name << " leaves the list open";
    EXPECT_TRUE(PumpUntil([] { return ShownPopup(false) == nullptr; })) << Way.Name;
    EXPECT_EQ(F.Combo->ItemIndex(), 2) << Way.Name;
  }
  SKIP_WHAT_DID_NOT_APPLY(NotApplied);
}

TEST(Placement, AFormThatGoesWhileItsListOrMenuShowsTakesThemAlong) {
  REQUIRE_DISPLAY();
  for (const bool Menu : {false, true}) {
    TComboForm F;
    auto* Box = Create<TpxPopupBox>(F.Form);
    Box->SetParent(F.Root);
    Box->SetBounds(40, 90, 160, 22);
    for (const char16_t* S : {u"One", u"Two"}) Box->Items()->Add(S);
    F.ShowAndFind();
    if (Menu) {
      ASSERT_TRUE(ClickAt(F.At(Box, 80, 11)));
    } else {
      ASSERT_TRUE(F.Open());
    }
    ASSERT_TRUE(PumpUntil([&] { return ShownPopup(Menu) != nullptr; })) << Menu;
    ASSERT_TRUE(WaitFrameShown(GTK_WIDGET(ShownPopup(Menu)))) << Menu;
    // Freed from the loop while the popup shows: the popup goes first, quietly.
    EventLoop().Post([&] {
      Free(F.Form);
      F.Form = nullptr;
    });
    EXPECT_TRUE(PumpUntil([&] { return ShownPopup(Menu) == nullptr; })) << Menu;
    PumpFor(200);
  }
}

// Shown modally, as a message is: it stays open whatever is pressed outside it, and its button ends the run.
TEST(Placement, AMessagePopupShowsAtTheTopOfItsFormCentredAndTakesItsClicks) {
  REQUIRE_DISPLAY();
  TMarkedForm F("message placement", TRect{60, 60, 560, 360});
  F.ShowAndWait();
  TPoint Offset;
  ASSERT_TRUE(F.FindOffset(Offset));
  auto* M = Create<TpxMessagePopup>(F.Form);
  M->SetBounds(0, 0, 300, 120);
  F.Scene->AddObject(M);
  auto* Back = Create<TpxRectangle>(M);
  Back->SetParent(M);
  Back->SetBounds(0, 0, 300, 120);
  Back->Fill()->SetColor("#FF20A0A0");
  auto* Ok = Create<TpxButton>(M);
  Ok->SetParent(M);
  Ok->SetBounds(200, 84, 80, 24);
  Ok->SetText(u"OK");
  Ok->SetModalResult(mrOk);
  EXPECT_EQ(PopupModalWith(M, [&] {
    ASSERT_TRUE(PumpUntil([] { return ShownPopup(false) != nullptr; }));
    // It slides in: its button is in place once the animations' clock rests.
    ASSERT_TRUE(PumpUntil(AnimationsRest));
    GtkWidget* Popup = GTK_WIDGET(ShownPopup(false));
    TPoint PopupOffset;
    ASSERT_TRUE(ScreenOffsetOf(Popup, PopupOffset));
    KeepScreen(GrabScreen(), "placement_message");
    // The popup's window is its scene's client area.
    const TPoint At = Plus(M->PopupForm()->ClientToScreen(TPoint{0, 0}), PopupOffset);
    const TPoint Client = Plus(F.Form->ClientToScreen(TPoint{0, 0}), Offset);
    // Centred over the form: (500 - 300) / 2 = 100 for the form as given, the same of the width a
    // compositor gave it.
    EXPECT_TRUE(OffsetIs(Minus(At, Client), TPoint{(F.Form->Width() - 300) / 2, 0}));
    // A press on the form below it changes nothing.
    ASSERT_TRUE(ClickAt({F.Client(), Plus(Client, TPoint{250, 250}), Offset}));
    EXPECT_TRUE(M->IsOpen());
    const TpxPoint OnOk = Ok->LocalToAbsolute(TpxPoint{Ok->Width() / 2, Ok->Height() / 2});
    ASSERT_TRUE(ClickAt({Popup, Plus(At, TPoint{Trunc(OnOk.X), Trunc(OnOk.Y)}), PopupOffset}));
  }), mrOk);
  EXPECT_FALSE(M->IsOpen());
  EXPECT_TRUE(PumpUntil([] { return ShownPopup(false) == nullptr; }));
}

TEST(Placement, A3DScenesDesignMenuOpensAtThePointer) {
  REQUIRE_DISPLAY();
  StartModule(Render3DModule);
  if (!Direct3D9Object()) GTEST_SKIP() << "no EGL display for the OpenGL back end";
  auto* Designer = new TRecordingDesigner<TolDesigner, TolObject>();
  const TAtScopeEnd FreeTheDesigner([Designer] { Free(Designer); });
  const TScopedGlobal Designing(Designer3D, static_cast<TolDesigner*>(Designer));
  TForm* Form = nullptr;
  auto* Scene = DesignedScene<TolScene>(Form, TRect{60, 60, 540, 380});
  const TAtScopeEnd FreeTheForm([&Form] { Free(Form); });
  Form->SetCaption("design menu placement");
  Scene->SetFillColor("#FF305878");
  auto* Marker = Create<TolCube>(Form);
  Scene->AddObject(Marker);
  ShowFormAndWait(Form, 300);
  TPoint Offset;
  ASSERT_TRUE(ScreenOffsetOf(ClientOf(ToplevelTitled("design menu placement")), Offset));
  const TPoint Press = Plus(Scene->ClientToScreen(TPoint{30, 30}), Offset);
  ASSERT_TRUE(ClickAt({ClientOf(ToplevelTitled("design menu placement")), Press, Offset}, 3));
  ASSERT_TRUE(PumpUntil([] { return ShownPopup(true) != nullptr; }));
  TPoint Menu;
  ASSERT_TRUE(PopupCorner(ShownPopup(true), Menu));
  KeepScreen(GrabScreen(), "placement_design_menu");
  EXPECT_TRUE(OffsetIs(Minus(Menu, Press), TPoint{}));
  ASSERT_TRUE(PressKey("Escape"));
  EXPECT_TRUE(PumpUntil([] { return ShownPopup(true) == nullptr; }));
}

}  // namespace
