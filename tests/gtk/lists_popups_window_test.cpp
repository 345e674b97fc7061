// Styled controls in a real scene window, driven by real X input (xdotool through XTEST): combo box and
// popup box picked with the mouse and the keys, a tree opened, closed and chosen from, tabs switched,
// files dropped from another window, message popups shown and closed; and the toggles, tracks, scroll
// bars and list boxes clicked, dragged and keyed. Screenshots go to PICTAVO_SCREENSHOT_DIR when it is set.
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "controls2d/combo_boxes.h"
#include "controls2d/control_helpers.h"
#include "controls2d/expanders.h"
#include "controls2d/image_lists.h"
#include "controls2d/list_box.h"
#include "controls2d/popups.h"
#include "controls2d/range_controls.h"
#include "controls2d/string_lists.h"
#include "controls2d/tab_control.h"
#include "controls2d/text_control.h"
#include "controls2d/toggles.h"
#include "controls2d/tree_view.h"
#include "tests/gtk/gtk_env.h"
#include "tests/gtk/on_screen.h"
#include "tests/gtk/pointer.h"
#include "tests/gtk/scene_form.h"

namespace {

// Two clicks on one spot closer than this are a double click.
constexpr int DoubleClickGap = 600;

// A scene form with a dark background root, and the real pointer and keys over it.
class ListsAndPopupsWindow : public ::testing::Test {
 protected:
  void Open(const std::string& Caption, int W, int H) {
    Win = std::make_unique<TSceneForm>(Caption, TRect{60, 60, 60 + W, 60 + H});
    Win->Root->Fill()->SetColor("#FF404040");
    Form = Win->Form;
    Scene = Win->Scene;
    Root = Win->Root;
  }
  void TearDown() override {
    Win.reset();
    // Without a display the test skipped before it opened anything.
    if (GtkHost()) PumpFor(30);
  }
  template <class T>
  T* Add(float X, float Y, float W, float H) {
    T* C = Create<T>(Form);
    C->SetParent(Root);
    C->SetBounds(X, Y, W, H);
    return C;
  }
  // Shows the form and waits until every control on it has taken its look (at its first paint): a busy
  // machine may paint the form in more than one pass.
  void ShowAndWait() {
    Win->ShowAndWait();
    ASSERT_TRUE(PumpUntil([&] {
      for (int I = 0; I < Root->GetChildrenCount(); ++I)
        if (auto* C = As<TpxControl>(Root->GetChild(I)); C && C->Visible() && !C->StyleObject()) return false;
      return true;
    }));
    Settle();
    Origin = Scene->ClientToScreen(TPoint{0, 0});
  }
  // Lets Ms pass (a double-click time), the animations reach their end and the X server take the frame
  // that shows it.
  static void Settle(int Ms = 120) {
    PumpFor(Ms);
    PumpUntil(AnimationsRest);
    WaitDrawn();
  }
  // The pointer's aim at a point of a visual object, in the window that shows it.
  static TAim At(TpxVisualObject* O, float X, float Y) {
    const TpxPoint P = O->LocalToAbsolute(TpxPoint{X, Y});
    IpnScene* S = O->Scene();
    return TAim{WindowOf(O), S ? S->ClientToScreen(TPoint{static_cast<int>(P.X), static_cast<int>(P.Y)}) : TPoint{}};
  }
  static bool Key(const std::string& Keys) { return XDoTool("key " + Keys); }
  void FocusForm() {
    ASSERT_TRUE(XDoTool("search --name '^" + Form->Caption() + "$' windowfocus --sync"));
    PumpFor(50);
  }
  // Saves the screen rectangle for a look, when asked to.
  static void Shot(const std::string& Name, TRect R) {
    const char* Dir = std::getenv("PICTAVO_SCREENSHOT_DIR");
    if (!Dir) return;
    GdkPixbuf* P = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), R.Left, R.Top, R.Width(), R.Height());
    if (!P) return;
    gdk_pixbuf_save(P, (std::string(Dir) + "/" + Name + ".png").c_str(), "png", nullptr, nullptr);
    g_object_unref(P);
  }

  std::unique_ptr<TSceneForm> Win;
  TForm* Form = nullptr;
  TpxScene* Scene = nullptr;
  TpxBackground* Root = nullptr;
  TPoint Origin;
};

TEST_F(ListsAndPopupsWindow, ComboBoxOpensItsListWindowAndPicksWithMouseAndKeys) {
  REQUIRE_DISPLAY();
  Open("combo", 360, 300);
  auto* C = Add<TpxStringComboBox>(20, 20, 160, 23);
  for (const char16_t* S : {u"Mac OS X Icon", u"Windows Icon", u"PNG Image"}) C->Items()->Add(S);
  C->SetItemIndex(0);
  int Changes = 0;
  C->OnChange = [&](TObject*) { ++Changes; };
  ShowAndWait();

  ASSERT_TRUE(ClickAt(At(C, 80, 11)));
  ASSERT_TRUE(PumpUntil([&] { return C->Popup()->IsOpen(); }));
  Settle(400);  // the list fades in
  TpxPopupForm* F = C->Popup()->PopupForm();
  ASSERT_NE(F, nullptr);
  // The list's window opens under the box, as wide as the box.
  const TPoint Below = At(C, 0, 23).At;
  EXPECT_EQ(F->Left(), Below.X);
  EXPECT_EQ(F->Top(), Below.Y);
  EXPECT_EQ(F->Width(), 160);
  Shot("combo_box_open", TRect{Origin.X, Origin.Y, Origin.X + 360, Origin.Y + 220});

  // A click on the third item chooses it and closes the list.
  TpxListBoxItem* Third = C->ListBox()->GetItem(2);
  ASSERT_NE(Third, nullptr);
  ASSERT_TRUE(ClickAt(At(Third, 40, 8)));
  ASSERT_TRUE(PumpUntil([&] { return !C->Popup()->IsOpen(); }));
  EXPECT_EQ(C->ItemIndex(), 2);
  EXPECT_EQ(Changes, 1);
  Settle(DoubleClickGap);

  // The keys move the choice in the open list; Escape closes it.
  ASSERT_TRUE(ClickAt(At(C, 80, 11)));
  ASSERT_TRUE(PumpUntil([&] { return C->Popup()->IsOpen(); }));
  Settle();
  ASSERT_TRUE(Key("Up"));
  ASSERT_TRUE(PumpUntil([&] { return C->ItemIndex() == 1; }));
  ASSERT_TRUE(Key("Escape"));
  ASSERT_TRUE(PumpUntil([&] { return !C->Popup()->IsOpen(); }));
  EXPECT_EQ(C->ItemIndex(), 1);
  Settle(DoubleClickGap);  // the next click lands where the last one did

  // A click outside the open list closes it and changes nothing.
  ASSERT_TRUE(ClickAt(At(C, 80, 11)));
  ASSERT_TRUE(PumpUntil([&] { return C->Popup()->IsOpen(); }));
  Settle();
  ASSERT_TRUE(ClickAt(At(Root, 300, 280)));
  ASSERT_TRUE(PumpUntil([&] { return !C->Popup()->IsOpen(); }));
  EXPECT_EQ(C->ItemIndex(), 1);
  Settle();
  Shot("combo_box_closed", TRect{Origin.X, Origin.Y, Origin.X + 360, Origin.Y + 80});
}

// The face of a dropped-down combo box shows what a whole repaint of the window shows: it draws the
// selected item, which the list lays out anew as it opens and which the keys change in the open list.
TEST_F(ListsAndPopupsWindow, ADroppedDownComboBoxsFaceShowsWhatAWholeRepaintShows) {
  REQUIRE_DISPLAY();
  Open("combo face", 700, 520);
  auto* C = Add<TpxStringComboBox>(300, 300, 180, 26);
  for (const char16_t* S : {u"Tree", u"Street Lamp", u"Bench", u"Fountain"}) C->Items()->Add(S);
  C->SetItemIndex(1);
  ShowAndWait();
  const TPoint Face = At(C, 0, 0).At;
  auto Shown = [&](const std::string& Name) {
    WaitDrawn();
    return Screenshot(Face, 180, 26, Name);
  };
  // The pixels of the face that a whole repaint changes.
  auto OffAWholeRepaint = [&](const std::vector<uint32_t>& Seen, const std::string& Name) {
    Scene->Invalidate();
    const std::vector<uint32_t> Whole = Shown(Name);
    int N = 0;
    for (size_t I = 0; I < Seen.size(); ++I) N += Seen[I] != Whole[I];
    return N;
  };
  const std::vector<uint32_t> Closed = Shown("combo_face_closed");

  ASSERT_TRUE(ClickAt(At(C, 90, 13)));
  ASSERT_TRUE(PumpUntil([&] { return C->Popup()->IsOpen(); }));
  Settle();  // the list fades in
  const std::vector<uint32_t> Dropped = Shown("combo_face_dropped");
  Shot("combo_face_open", TRect{Origin.X, Origin.Y, Origin.X + 700, Origin.Y + 520});
  EXPECT_NE(Dropped, Closed) << "the open list lays the item out anew";
  EXPECT_EQ(OffAWholeRepaint(Dropped, "combo_face_dropped_whole"), 0);

  ASSERT_TRUE(Key("Down"));
  ASSERT_TRUE(PumpUntil([&] { return C->ItemIndex() == 2; }));
  Settle();
  const std::vector<uint32_t> Chosen = Shown("combo_face_chosen");
  EXPECT_NE(Chosen, Dropped) << "the face shows the item chosen";
  EXPECT_EQ(OffAWholeRepaint(Chosen, "combo_face_chosen_whole"), 0);
  ASSERT_TRUE(Key("Escape"));
  ASSERT_TRUE(PumpUntil([&] { return !C->Popup()->IsOpen(); }));
}

// The menu the window system shows; nil while none is mapped.
GtkMenuShell* ShownMenu() {
  GtkWindow* Shown = ShownPopup(true);
  return Shown ? GTK_MENU_SHELL(gtk_bin_get_child(GTK_BIN(Shown))) : nullptr;
}

TEST_F(ListsAndPopupsWindow, PopupBoxPicksFromTheNativeMenuWithMouseAndKeys) {
  REQUIRE_DISPLAY();
  Open("popupbox", 360, 200);
  auto* B = Add<TpxPopupBox>(40, 80, 160, 21);
  for (const char16_t* S : {u"Mac OS X Icon", u"Windows Icon", u"PNG Image"}) B->Items()->Add(S);
  B->SetItemIndex(0);
  ShowAndWait();

  ASSERT_TRUE(ClickAt(At(B, 80, 10)));
  GtkMenuShell* M = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (M = ShownMenu()) != nullptr; }));
  Settle();
  GList* Items = gtk_container_get_children(GTK_CONTAINER(M));
  ASSERT_EQ(g_list_length(Items), 3u);
  GtkWidget* Third = GTK_WIDGET(g_list_nth_data(Items, 2));
  g_list_free(Items);
  Shot("popup_box_menu", TRect{Origin.X, Origin.Y, Origin.X + 360, Origin.Y + 200});
  ASSERT_TRUE(ClickAt({Third, GdkCentreOf(Third)}));
  ASSERT_TRUE(PumpUntil([&] { return B->ItemIndex() == 2; }));
  EXPECT_EQ(B->GetText(), u"PNG Image");
  ASSERT_TRUE(PumpUntil([&] { return ShownMenu() == nullptr; }));

  // With the keys: the first entry, then Return.
  Settle(DoubleClickGap);
  ASSERT_TRUE(ClickAt(At(B, 80, 10)));
  ASSERT_TRUE(PumpUntil([&] { return ShownMenu() != nullptr; }));
  Settle();
  ASSERT_TRUE(Key("Down"));
  Settle(50);
  ASSERT_TRUE(Key("Return"));
  ASSERT_TRUE(PumpUntil([&] { return B->ItemIndex() == 0; }));
  EXPECT_EQ(B->GetText(), u"Mac OS X Icon");
}

TEST_F(ListsAndPopupsWindow, TreeOpensClosesAndChoosesWithTheMouse) {
  REQUIRE_DISPLAY();
  Open("tree", 300, 260);
  auto* T = Add<TpxTreeView>(20, 20, 200, 200);
  T->SetHideSelectionUnfocused(false);
  auto Item = [](TpxObject* Parent, const char16_t* Text) {
    auto* It = Create<TpxTreeViewItem>(nullptr);
    It->SetText(Text);
    It->SetParent(Parent);
    return It;
  };
  TpxTreeViewItem* A = Item(T, u"Meshes");
  TpxTreeViewItem* A1 = Item(A, u"Body");
  Item(A, u"Wheels");
  TpxTreeViewItem* B = Item(T, u"Lights");
  Item(B, u"Sun");
  ShowAndWait();

  // The button left of "Meshes" closes it; "Lights" moves up to the second row.
  ASSERT_TRUE(ClickAt(At(A->Button(), 8, 8)));
  ASSERT_TRUE(PumpUntil([&] { return !A->IsExpanded(); }));
  EXPECT_FLOAT_EQ(B->Position()->Y(), 19);
  Settle(DoubleClickGap);
  ASSERT_TRUE(ClickAt(At(A->Button(), 8, 8)));
  ASSERT_TRUE(PumpUntil([&] { return A->IsExpanded(); }));
  EXPECT_FLOAT_EQ(B->Position()->Y(), 57);
  // A click on a row chooses that item.
  ASSERT_TRUE(ClickAt(At(A1, 60, 9)));
  ASSERT_TRUE(PumpUntil([&] { return T->Selected() == A1; }));
  Settle(200);
  Shot("tree_view", TRect{Origin.X, Origin.Y, Origin.X + 260, Origin.Y + 240});
}

TEST_F(ListsAndPopupsWindow, TabsSwitchOnRelease) {
  REQUIRE_DISPLAY();
  Open("tabs", 320, 240);
  auto* T = Add<TpxTabControl>(20, 20, 260, 180);
  std::vector<TpxTabItem*> Tabs;
  for (const char16_t* S : {u"Model", u"Shadow", u"Export"}) {
    auto* Tab = Create<TpxTabItem>(Form);
    Tab->SetParent(T);
    Tab->SetWidth(70);
    Tab->SetText(S);
    auto* Page = Create<TpxLabel>(Form);
    Page->SetParent(T);
    Page->SetText(std::u16string(u"Page: ") + S);
    Tab->SetLayout(Page);
    Tabs.push_back(Tab);
  }
  T->SetItemIndex(0);
  ShowAndWait();
  ASSERT_TRUE(ClickAt(At(Tabs[2], 30, 10)));
  ASSERT_TRUE(PumpUntil([&] { return T->ItemIndex() == 2; }));
  EXPECT_TRUE(Tabs[2]->Layout()->Visible());
  EXPECT_FALSE(Tabs[0]->Layout()->Visible());
  Settle(300);
  Shot("tab_control", TRect{Origin.X, Origin.Y, Origin.X + 320, Origin.Y + 240});
}

// A window of plain GTK that offers a file for dragging: the program's drop target must take a drop
// from a window that is not one of its forms.
struct TFileSource {
  GtkWidget* Window = nullptr;
  std::string Uri;
  static void OnGet(GtkWidget*, GdkDragContext*, GtkSelectionData* D, guint, guint, gpointer Self) {
    auto* S = static_cast<TFileSource*>(Self);
    gchar* Uris[] = {const_cast<gchar*>(S->Uri.c_str()), nullptr};
    gtk_selection_data_set_uris(D, Uris);
  }
  explicit TFileSource(const std::string& FileUri) : Uri(FileUri) {
    Window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(Window), "file source");
    gtk_window_set_default_size(GTK_WINDOW(Window), 120, 120);
    gtk_window_move(GTK_WINDOW(Window), 700, 100);
    GtkWidget* Box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(Window), Box);
    static const GtkTargetEntry Uris[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
    gtk_drag_source_set(Box, GDK_BUTTON1_MASK, Uris, 1, GDK_ACTION_COPY);
    g_signal_connect(Box, "drag-data-get", G_CALLBACK(OnGet), this);
    gtk_widget_show_all(Window);
  }
  ~TFileSource() { gtk_widget_destroy(Window); }
};

TEST_F(ListsAndPopupsWindow, DropTargetTakesAFileDroppedFromAnotherWindow) {
  REQUIRE_DISPLAY();
  Open("drop", 300, 220);
  auto* D = Add<TpxDropTarget>(60, 40, 150, 130);
  D->SetText(u"Drop a model");
  std::vector<std::u16string> Dropped;
  D->OnDroped = [&](TObject*, const TpxDragObject& Data, const TpxPoint&) { Dropped = Data.Files; };
  ShowAndWait();
  TFileSource Source("file:///tmp/a%20model.3ds");
  ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(Source.Window) != 0; }));
  Settle(200);
  gint SX = 0, SY = 0;
  gdk_window_get_origin(gtk_widget_get_window(Source.Window), &SX, &SY);
  ASSERT_TRUE(PressAt({Source.Window, TPoint{SX + 60, SY + 60}}));
  // The drag starts past GTK's threshold and follows the pointer to the target.
  const TPoint To = At(D, 75, 65).At;
  for (int I = 1; I <= 10; ++I)
    ASSERT_TRUE(PointerAlong(TPoint{SX + 60 + (To.X - SX - 60) * I / 10, SY + 60 + (To.Y - SY - 60) * I / 10}));
  // Over the target the drag lights it up.
  ASSERT_TRUE(PumpUntil([&] { return D->IsDragOver(); }));
  Settle(200);
  // GTK takes the drop's release itself, apart from its widgets.
  ASSERT_TRUE(XDoTool("mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return !Dropped.empty(); }, 10000));
  ASSERT_EQ(Dropped.size(), 1u);
  EXPECT_EQ(Dropped[0], u"/tmp/a model.3ds");
  EXPECT_FALSE(D->IsDragOver());
}

TEST_F(ListsAndPopupsWindow, MessagePopupsShowAtTheTopOfTheFormAndClose) {
  REQUIRE_DISPLAY();
  Open("messages", 500, 300);
  ShowAndWait();
  for (const char* Icon : {"iconinformation", "iconwarning", "iconerror", "iconconfirmation"}) {
    // A root of the scene, owned by the form: it shows at the top of the form's client area.
    auto* M = Create<TpxMessagePopup>(Form);
    M->SetBounds(0, 0, 300, 120);
    Scene->AddObject(M);
    auto* Pic = Create<TpxControl>(M);
    Pic->SetParent(M);
    Pic->SetResource(Icon);
    Pic->SetBounds(16, 16, 32, 32);
    auto* L = Create<TpxLabel>(M);
    L->SetParent(M);
    L->SetBounds(60, 20, 220, 60);
    const std::string Kind(Icon + 4);
    L->SetText(u"A message of the kind " + std::u16string(Kind.begin(), Kind.end()) + u".");
    auto* Ok = Create<TpxButton>(M);
    Ok->SetParent(M);
    Ok->SetBounds(200, 84, 80, 24);
    Ok->SetText(u"OK");
    Ok->SetModalResult(mrOk);
    // Shown modally: the rest of the scene takes no input until OK is clicked.
    const TModalResult R = PopupModalWith(M, [&] {
      PumpUntil([&] { return M->IsOpen(); });
      Settle(500);  // the message slides in
      TpxPopupForm* F = M->PopupForm();
      ASSERT_NE(F, nullptr);
      // Centred across the form, at the top of its client area.
      EXPECT_EQ(F->Left(), Origin.X + 100);
      EXPECT_EQ(F->Top(), Origin.Y);
      EXPECT_FALSE(Root->Enabled());
      Shot(std::string("message_") + Icon, TRect{Origin.X, Origin.Y, Origin.X + 500, Origin.Y + 300});
      ASSERT_TRUE(ClickAt(At(Ok, 40, 12)));
    });
    EXPECT_EQ(R, mrOk) << Icon;
    EXPECT_FALSE(M->IsOpen());
    EXPECT_TRUE(Root->Enabled());
    Free(M);
    Settle(50);
  }
}

// The checks of the toggles, ranges and lists with real input.
TEST_F(ListsAndPopupsWindow, CheckBoxTrackScrollBarAndListFollowTheRealMouseAndKeys) {
  REQUIRE_DISPLAY();
  Open("ranges", 420, 320);
  auto* Check = Add<TpxCheckBox>(20, 20, 140, 19);
  Check->SetText(u"Show Shadow");
  auto* Track = Add<TpxTrackBar>(20, 60, 200, 20);
  auto* Bar = Add<TpxScrollBar>(20, 100, 200, 16);
  Bar->SetViewportSize(0.25f);
  auto* List = Add<TpxStringListBox>(240, 20, 160, 120);
  for (const char16_t* S : {u"Body", u"Wheels", u"Glass", u"Lights", u"Seats"}) List->Items()->Add(S);
  std::vector<std::string> Events;
  Check->OnChange = [&](TObject*) { Events.push_back("check"); };
  Track->OnChange = [&](TObject*) { Events.push_back("track"); };
  ShowAndWait();

  ASSERT_TRUE(ClickAt(At(Check, 8, 9)));
  ASSERT_TRUE(PumpUntil([&] { return Check->IsChecked(); }));
  EXPECT_EQ(Events.front(), "check");

  // Dragging the track's thumb from the left end to the middle.
  TpxVisualObject* Thumb = Track->GetThumb();
  ASSERT_NE(Thumb, nullptr);
  std::vector<TAim> Path{At(Thumb, Thumb->Width() / 2, Thumb->Height() / 2)};
  for (int I = 1; I <= 5; ++I) Path.push_back({Path[0].On, TPoint{Path[0].At.X + 20 * I, Path[0].At.Y}});
  ASSERT_TRUE(DragThrough(Path));
  ASSERT_TRUE(PumpUntil([&] { return Track->Value() > 0.3f; }));
  EXPECT_LT(Track->Value(), 0.8f);

  // The scroll bar's thumb dragged right.
  TpxVisualObject* BarThumb = VisualPart(Bar->FindResource("thumb"));
  ASSERT_NE(BarThumb, nullptr);
  const float Before = Bar->Value();
  Path = {At(BarThumb, BarThumb->Width() / 2, BarThumb->Height() / 2)};
  for (int I = 1; I <= 5; ++I) Path.push_back({Path[0].On, TPoint{Path[0].At.X + 12 * I, Path[0].At.Y}});
  ASSERT_TRUE(DragThrough(Path));
  ASSERT_TRUE(PumpUntil([&] { return Bar->Value() > Before; }));

  // A click on the third line, then the keys.
  ASSERT_TRUE(ClickAt(At(List->GetItem(2), 40, 9)));
  ASSERT_TRUE(PumpUntil([&] { return List->ItemIndex() == 2; }));
  FocusForm();
  ASSERT_TRUE(Key("Down"));
  ASSERT_TRUE(PumpUntil([&] { return List->ItemIndex() == 3; }));
  ASSERT_TRUE(Key("Home"));
  ASSERT_TRUE(PumpUntil([&] { return List->ItemIndex() == 0; }));
  Settle(200);
  Shot("ranges_and_list", TRect{Origin.X, Origin.Y, Origin.X + 420, Origin.Y + 160});
}

}  // namespace
