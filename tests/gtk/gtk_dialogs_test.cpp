// GTK's own dialogs, popup menu (with an item freed while it is shown), clipboard and document handler
// behind the window layer. Each dialog is opened for real and answered through GTK, as a user's click
// would.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/dialogs.h"
#include "host/eventloop.h"
#include "host/forms.h"
#include "host/menus.h"
#include "host/weak.h"
#include "tests/chooser_pick.h"
#include "tests/gtk/gtk_env.h"
#include "tests/gtk/pointer.h"

#include <gtest/gtest-spi.h>

namespace {

// The first of W and its parts, popovers and a dialog's own parts included, for which Is holds; nil when
// none does.
GtkWidget* FindPart(GtkWidget* W, bool (*Is)(GtkWidget*)) {
  if (Is(W)) return W;
  struct TSearch {
    bool (*Is)(GtkWidget*);
    GtkWidget* Found;
  } Search{Is, nullptr};
  if (GTK_IS_CONTAINER(W))
    gtk_container_forall(
        GTK_CONTAINER(W),
        [](GtkWidget* C, gpointer P) {
          auto* S = static_cast<TSearch*>(P);
          if (!S->Found) S->Found = FindPart(C, S->Is);
        },
        &Search);
  return Search.Found;
}

class GtkDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GtkHost()) return;
    Dir = std::filesystem::temp_directory_path() / ("pictavo_gtk_" + std::to_string(getpid()));
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override {
    if (Dir.empty()) return;
    EXPECT_TRUE(PumpUntil([] { return !AnyChooserLeft(); }));
    if (Chooser) g_object_remove_weak_pointer(G_OBJECT(Chooser), reinterpret_cast<gpointer*>(&Chooser));
    std::filesystem::remove_all(Dir);
  }
  // Runs Open and cancels it; Chooser is then its chooser, hidden, until GTK destroys it.
  void CancelAndKeepChooser(TOpenDialog* Open) {
    AnswerNextDialog([this](GtkDialog* D) {
      Chooser = GTK_WIDGET(D);
      g_object_add_weak_pointer(G_OBJECT(Chooser), reinterpret_cast<gpointer*>(&Chooser));
      gtk_dialog_response(D, GTK_RESPONSE_CANCEL);
      return true;
    });
    EXPECT_FALSE(Open->Execute());
  }
  std::filesystem::path Dir;
  GtkWidget* Chooser = nullptr;
};

TEST_F(GtkDialogs, TheFileDialogsAnswerThroughGtk) {
  REQUIRE_DISPLAY();
  const std::string Model = (Dir / "cube.3ds").string();
  std::ofstream(Model) << "x";
  auto* Open = Create<TOpenDialog>(nullptr);
  Open->SetFilter("3DS files (*.3ds)|*.3ds|All files|*");
  AnswerNextDialog([Pick = TChooserPick(Model)](GtkDialog* D) mutable {
    if (!Pick.Selected(GTK_FILE_CHOOSER(D))) return false;
    gtk_dialog_response(D, GTK_RESPONSE_ACCEPT);
    return true;
  });
  ASSERT_TRUE(Open->Execute());
  EXPECT_EQ(Open->FileName(), Model);

  auto* Save = Create<TSaveDialog>(nullptr);
  Save->SetDefaultExt("ico");
  Save->SetFileName((Dir / "icon").string());
  // Until the chooser has read the proposed folder, a name is taken in the folder it was in before.
  AnswerNextDialog([&](GtkDialog* D) {
    if (!ChooserIn(GTK_FILE_CHOOSER(D), Dir.string())) return false;
    gtk_dialog_response(D, GTK_RESPONSE_ACCEPT);
    return true;
  });
  ASSERT_TRUE(Save->Execute());
  EXPECT_EQ(Save->FileName(), (Dir / "icon.ico").string()) << "the proposed name, with the default extension";
  AnswerNextDialog([](GtkDialog* D) {
    gtk_dialog_response(D, GTK_RESPONSE_CANCEL);
    return true;
  });
  EXPECT_FALSE(Save->Execute());
  Free(Open);
  Free(Save);
}

// A chooser whose name changes right before its answer, or again and again while it stands hidden after
// it (a completion that a read of its folder found), and which a background read still holds (a reference
// taken here stands in for the read), warns of nothing once the read lets it go.
TEST_F(GtkDialogs, AChooserWhoseNameChangesAsItClosesLeavesNoCheckOnItsDestroyedParts) {
  REQUIRE_DISPLAY();
  for (const bool WhileHidden : {false, true}) {
    SCOPED_TRACE(WhileHidden ? "changes while hidden" : "a change before the answer");
    auto* Save = Create<TSaveDialog>(nullptr);
    Save->SetFileName((Dir / "icon.ico").string());
    GtkWidget* Held = nullptr;
    struct TLate {
      GtkWidget* Dialog = nullptr;
      int Changes = 0;
    } Late;
    AnswerNextDialog([&](GtkDialog* D) {
      if (GtkWidget* Chooser = FindPart(GTK_WIDGET(D), [](GtkWidget* C) -> bool { return GTK_IS_FILE_CHOOSER_WIDGET(C); }))
        Held = GTK_WIDGET(g_object_ref(Chooser));
      Late.Dialog = GTK_WIDGET(D);
      g_object_add_weak_pointer(G_OBJECT(D), reinterpret_cast<gpointer*>(&Late.Dialog));
      if (!WhileHidden) gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(D), "other.ico");
      gtk_dialog_response(D, GTK_RESPONSE_ACCEPT);
      return true;
    });
    ASSERT_TRUE(Save->Execute());
    EXPECT_EQ(Save->FileName(), (Dir / (WhileHidden ? "icon.ico" : "other.ico")).string());
    ASSERT_NE(Held, nullptr);
    if (WhileHidden) {
      g_timeout_add(40, [](gpointer P) -> gboolean {
        auto* L = static_cast<TLate*>(P);
        if (!L->Dialog || ++L->Changes > 10) return G_SOURCE_REMOVE;
        const std::string Name = "late" + std::to_string(L->Changes) + ".ico";
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(L->Dialog), Name.c_str());
        return G_SOURCE_CONTINUE;
      }, &Late);
    }
    EXPECT_TRUE(PumpUntil([&] { return !Late.Dialog && !g_main_context_find_source_by_user_data(nullptr, &Late); }));
    // The checks that a change left run now, on the chooser the read holds.
    EXPECT_TRUE(PumpUntil([&] { return !g_main_context_find_source_by_user_data(nullptr, Held); }));
    if (WhileHidden) {
      EXPECT_GT(Late.Changes, 1) << "the chooser went before it was changed while hidden";
    }
    g_object_unref(Held);
    Free(Save);
  }
}

// A chooser closed and hidden until its name check has run may still be asked to close (an Escape or a
// window manager's close on their way): it goes at once, and its delayed end then warns of nothing.
TEST_F(GtkDialogs, AHiddenChooserAskedToCloseGoesWithoutAWarning) {
  REQUIRE_DISPLAY();
  auto* Open = Create<TOpenDialog>(nullptr);
  CancelAndKeepChooser(Open);
  ASSERT_NE(Chooser, nullptr);
  // The close request as GTK delivers a window manager's.
  GdkEvent* Close = gdk_event_new(GDK_DELETE);
  Close->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(Chooser)));
  gtk_main_do_event(Close);
  gdk_event_free(Close);
  PumpFor(400);
  EXPECT_EQ(Chooser, nullptr);
  Free(Open);
}

// A folder the hidden chooser cannot read brings GTK's message over it, run modal and destroyed with the
// chooser: the chooser waits for the message to be answered, then goes, and nothing is destroyed twice.
TEST_F(GtkDialogs, AHiddenChooserWaitsForAMessageStandingOverIt) {
  REQUIRE_DISPLAY();
  auto* Open = Create<TOpenDialog>(nullptr);
  CancelAndKeepChooser(Open);
  ASSERT_NE(Chooser, nullptr);
  // As GTK shows it: modal over the chooser, destroyed with it, run, then destroyed; answered after the
  // chooser's settling time has passed three times.
  struct TMessage {
    GtkWidget* Widget = nullptr;
    bool Answered = false;
  } Message;
  Message.Widget = gtk_message_dialog_new(GTK_WINDOW(Chooser),
                                          GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "The folder could not be read");
  g_object_add_weak_pointer(G_OBJECT(Message.Widget), reinterpret_cast<gpointer*>(&Message.Widget));
  const guint Answer = g_timeout_add(
      600,
      [](gpointer P) -> gboolean {
        auto* M = static_cast<TMessage*>(P);
        M->Answered = true;
        if (M->Widget) gtk_dialog_response(GTK_DIALOG(M->Widget), GTK_RESPONSE_OK);
        return G_SOURCE_REMOVE;
      },
      &Message);
  gtk_dialog_run(GTK_DIALOG(Message.Widget));
  if (!Message.Answered) g_source_remove(Answer);
  EXPECT_TRUE(Message.Answered) << "the message went before it was answered";
  EXPECT_NE(Chooser, nullptr) << "the chooser went while its message stood over it";
  ASSERT_NE(Message.Widget, nullptr);
  gtk_widget_destroy(Message.Widget);
  EXPECT_TRUE(PumpUntil([&] { return Chooser == nullptr; }));
  Free(Open);
}

// The MIME database that a file chooser's background reads guess file types from is settled when the
// display opens: a first call for its folders afterwards does not load it again, which would take the
// data away from a read going on meanwhile. Seen in a fresh process, through the database's mappings.
TEST(GtkMimeDatabase, IsSettledWhenTheDisplayOpens) {
  REQUIRE_DISPLAY();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto Mapped = [] {
          std::ifstream Maps("/proc/self/maps");
          std::vector<std::string> Caches;
          for (std::string Line; std::getline(Maps, Line);)
            if (Line.find("/mime.cache") != std::string::npos) Caches.push_back(Line.substr(0, Line.find(' ')));
          return Caches;
        };
        g_free(g_content_type_guess("model.3ds", nullptr, 0, nullptr));
        const std::vector<std::string> Before = Mapped();
        g_content_type_get_mime_dirs();
        g_free(g_content_type_guess("picture.png", nullptr, 0, nullptr));
        std::_Exit(!Before.empty() && Mapped() == Before ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A filter lists a file by its own name, in any case and whatever its bytes: a name that is not UTF-8
// shows in the chooser as another (GIO's display name), which the filter does not go by.
TEST_F(GtkDialogs, AFileFilterListsItsExtensionInAnyCase) {
  REQUIRE_DISPLAY();
  auto* Open = Create<TOpenDialog>(nullptr);
  Open->SetFilter("Models (*.3ds;*.md3)|*.3ds;*.md3|Icons|icon[0-9].ico");
  struct TCase {
    int Filter;
    const char* Name;
    bool Listed;
    const char* Shown = nullptr;  // the chooser's name for it, when it is not the name
  };
  const std::string ModelShown = "mod\uFFFDl.3ds (invalid encoding)", NotesShown = "mod\uFFFDl.txt (invalid encoding)";
  const TCase Cases[] = {{0, "cube.3ds", true},
                         {0, "CUBE.3DS", true},
                         {0, "Cube.3Ds", true},
                         {0, "barrel.MD3", true},
                         {0, "cube.3dsx", false},
                         {0, "cube.obj", false},
                         {0, "mod\xE9l.3ds", true, ModelShown.c_str()},
                         {0, "mod\xE9l.txt", false, NotesShown.c_str()},
                         {1, "ICON7.ICO", true},
                         {1, "iconA.ico", false}};
  std::vector<std::string> Wrong;
  AnswerNextDialog([&](GtkDialog* D) {
    GSList* Filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(D));
    for (const TCase& C : Cases) {
      const std::string Path = (Dir / C.Name).string();
      GtkFileFilterInfo Info{};
      Info.contains = GtkFileFilterFlags(GTK_FILE_FILTER_FILENAME | GTK_FILE_FILTER_DISPLAY_NAME);
      Info.filename = Path.c_str();
      Info.display_name = C.Shown ? C.Shown : C.Name;
      auto* F = static_cast<GtkFileFilter*>(g_slist_nth_data(Filters, guint(C.Filter)));
      if (!F || bool(gtk_file_filter_filter(F, &Info)) != C.Listed) Wrong.push_back(C.Name);
    }
    g_slist_free(Filters);
    gtk_dialog_response(D, GTK_RESPONSE_CANCEL);
    return true;
  });
  EXPECT_FALSE(Open->Execute());
  EXPECT_TRUE(Wrong.empty()) << Wrong.front();
  Free(Open);
}

TEST_F(GtkDialogs, TheColourFontAndMessageDialogsAnswerThroughGtk) {
  REQUIRE_DISPLAY();
  auto* C = Create<TColorDialog>(nullptr);
  C->SetColor(0x000000FF);  // red, as 0x00BBGGRR
  uint32_t Shown = 0;
  AnswerNextDialog([&](GtkDialog* D) {
    GdkRGBA Rgba;
    gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(D), &Rgba);
    Shown = Rgba.red > 0.99 && Rgba.green < 0.01 ? 1 : 0;
    const GdkRGBA Blue{0, 0, 1, 1};
    gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(D), &Blue);
    gtk_dialog_response(D, GTK_RESPONSE_OK);
    return true;
  });
  ASSERT_TRUE(C->Execute());
  EXPECT_EQ(Shown, 1u) << "the dialog opened on the current colour";
  EXPECT_EQ(C->Color(), 0x00FF0000u);

  auto* F = Create<TFontDialog>(nullptr);
  AnswerNextDialog([](GtkDialog* D) {
    gtk_dialog_response(D, GTK_RESPONSE_CANCEL);
    return true;
  });
  EXPECT_FALSE(F->Execute());

  AnswerNextDialog([](GtkDialog* D) {
    gtk_dialog_response(D, GTK_RESPONSE_YES);
    return true;
  });
  EXPECT_EQ(MessageDlg("Replace it?", mbYesNo), mrYes);
  Free(C);
  Free(F);
}

// Whether GTK's emoji chooser is among W's parts.
bool HasEmojiChooser(GtkWidget* W) {
  return FindPart(W, [](GtkWidget* C) { return std::string_view(G_OBJECT_TYPE_NAME(C)) == "GtkEmojiChooser"; }) != nullptr;
}

// The first text entry shown among W's parts (a spin button's middle may be its buttons); nil when none is.
GtkWidget* ShownEntry(GtkWidget* W) {
  return FindPart(W, [](GtkWidget* C) -> bool {
    return GTK_IS_ENTRY(C) && !GTK_IS_SPIN_BUTTON(C) && gtk_widget_get_mapped(C);
  });
}

// Ctrl+. in a dialog's entry opens GTK's emoji chooser, which loads its emoji once GTK is idle: in the font
// dialog's search, in the colour dialog's editor (opened here as its "+" opens it). The key and the answer
// come in one busy stretch, as input queued while the program works does: the key's events are handled
// while this answer runs, and the dialog is answered before GTK is idle. It closes and goes without a
// critical.
TEST_F(GtkDialogs, ADialogAnsweredAsItsEmojiChooserOpensGoesWithoutACritical) {
  REQUIRE_DISPLAY();
  auto* Font = Create<TFontDialog>(nullptr);
  auto* Colour = Create<TColorDialog>(nullptr);
  struct TCase {
    const char* Dialog;
    std::function<bool()> Execute;
    bool Editor;  // whether the entry is the colour editor's
  };
  const TCase Cases[] = {{"font", [&] { return Font->Execute(); }, false},
                         {"colour", [&] { return Colour->Execute(); }, true}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Dialog);
    GtkWidget* Dialog = nullptr;
    bool Clicked = false, Opened = false;
    AnswerNextDialog([&](GtkDialog* D) {
      if (Dialog) return true;
      if (C.Editor) {
        gboolean Shown = FALSE;
        g_object_get(D, "show-editor", &Shown, nullptr);
        if (!Shown) g_object_set(D, "show-editor", TRUE, nullptr);
      }
      GtkWidget* Entry = ShownEntry(GTK_WIDGET(D));
      if (!Entry) return false;
      if (!gtk_widget_is_focus(Entry)) {
        if (!Clicked) Clicked = ClickAt({Entry, GdkCentreOf(Entry)});
        return false;
      }
      Dialog = GTK_WIDGET(D);
      g_object_add_weak_pointer(G_OBJECT(Dialog), reinterpret_cast<gpointer*>(&Dialog));
      const std::string Title = gtk_window_get_title(GTK_WINDOW(D));
      if (XDoTool("search --onlyvisible --name '^" + Title + "$' windowfocus --sync key ctrl+period")) {
        gdk_display_sync(gtk_widget_get_display(Dialog));
        while (!(Opened = HasEmojiChooser(Dialog)) && gdk_events_pending()) gtk_main_iteration_do(FALSE);
      }
      gtk_dialog_response(D, GTK_RESPONSE_CANCEL);
      return true;
    });
    EXPECT_FALSE(C.Execute());
    EXPECT_TRUE(Opened) << "the key opened no emoji chooser";
    EXPECT_TRUE(PumpUntil([&] { return Dialog == nullptr; })) << "the dialog stays";
  }
  Free(Font);
  Free(Colour);
}

TEST_F(GtkDialogs, APopupMenuItemChosenInGtkClicksTheItem) {
  REQUIRE_DISPLAY();
  auto* M = Create<TPopupMenu>(nullptr);
  auto* Copy = Create<TMenuItem>(M);
  Copy->SetCaption("&Copy");
  Copy->SetShortCut(scCtrl | 'C');
  M->Items()->Add(Copy);
  int Clicks = 0;
  Copy->OnClick = [&](TObject*) { ++Clicks; };
  M->Popup(200, 200);
  GtkMenuShell* Shown = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    GList* L = gtk_window_list_toplevels();
    for (GList* I = L; I; I = I->next)
      if (gtk_widget_get_mapped(GTK_WIDGET(I->data)))
        if (GtkWidget* Child = gtk_bin_get_child(GTK_BIN(I->data)); Child && GTK_IS_MENU(Child)) Shown = GTK_MENU_SHELL(Child);
    g_list_free(L);
    return Shown != nullptr;
  }));
  GList* Items = gtk_container_get_children(GTK_CONTAINER(Shown));
  ASSERT_NE(Items, nullptr);
  gtk_menu_shell_activate_item(Shown, GTK_WIDGET(Items->data), TRUE);
  g_list_free(Items);
  ASSERT_TRUE(PumpUntil([&] { return Clicks == 1; }));
  Free(M);
}

// A timer frees the item, or the menu that owns it, while the menu is shown; then the user clicks the
// item's entry, which GTK still shows and activates. The click reaches nothing.
TEST_F(GtkDialogs, AnItemFreedWhileItsPopupMenuIsShownTakesNoClick) {
  REQUIRE_DISPLAY();
  for (const bool FreeTheMenu : {false, true}) {
    SCOPED_TRACE(FreeTheMenu ? "its menu freed" : "the item freed");
    auto* M = Create<TPopupMenu>(nullptr);
    auto* Copy = Create<TMenuItem>(M);
    Copy->SetCaption("Copy");
    M->Items()->Add(Copy);
    int Clicks = 0;
    Copy->OnClick = [&](TObject*) { ++Clicks; };
    const TWeak<TMenuItem> Item = Copy;
    M->Popup(200, 200);
    GtkWidget* Entry = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (Entry = ShownMenuEntry("Copy")) != nullptr; }));
    int Activations = 0;
    g_signal_connect_swapped(Entry, "activate", G_CALLBACK(+[](int* N) { ++*N; }), &Activations);

    TObject* Freed = FreeTheMenu ? static_cast<TObject*>(M) : Copy;
    const TTimerId Timer = EventLoop().AddTimer(1, [&Freed] { Free(std::exchange(Freed, nullptr)); });
    ASSERT_TRUE(PumpUntil([&] { return !Item; }));
    EventLoop().RemoveTimer(Timer);

    ASSERT_EQ(ShownMenuEntry("Copy"), Entry) << "the menu stays shown";
    ASSERT_TRUE(ClickAt({Entry, GdkCentreOf(Entry)}));
    ASSERT_TRUE(PumpUntil([&] { return Activations == 1; }));
    // The click goes through the event loop: a callback posted after it runs after it.
    bool Turned = false;
    EventLoop().Post([&] { Turned = true; });
    ASSERT_TRUE(PumpUntil([&] { return Turned; }));
    EXPECT_EQ(Clicks, 0);
    if (!FreeTheMenu) Free(M);
    ASSERT_TRUE(PumpUntil([] { return !ShownMenuEntry("Copy"); }));
  }
}

#ifndef NDEBUG
// Text that is not UTF-8 reaching GTK is a fault of the code that made it: a debug build reports it. GTK
// gets the text with U+FFFD for the byte, never the byte, which Pango would refuse with a warning of its
// own and show as it likes.
TEST_F(GtkDialogs, TextThatIsNotUtf8IsReportedAndReachesGtkRepaired) {
  REQUIRE_DISPLAY();
  std::string Shown;
  AnswerMessage(Shown, "message_not_utf8_repaired", GTK_RESPONSE_YES);
  TModalResult Answer = mrNone;
  EXPECT_NONFATAL_FAILURE(Answer = MessageDlg("/caf\xE9/icon.png already exists.", mbYesNo),
                          "GLib critical from Pictavo: Text that is not UTF-8 was passed to GTK: /caf\uFFFD/icon.png");
  EXPECT_EQ(Answer, mrYes);
  EXPECT_EQ(Shown, "/caf\uFFFD/icon.png already exists.");
  EXPECT_NONFATAL_FAILURE(Clipboard().SetAsText("caf\xE9"), "not UTF-8 was passed to GTK: caf\uFFFD");
  EXPECT_EQ(Clipboard().AsText(), "caf\uFFFD");
}
#endif

TEST_F(GtkDialogs, TheClipboardKeepsText) {
  REQUIRE_DISPLAY();
  Clipboard().SetAsText("Grüße, Pictavo");
  EXPECT_EQ(Clipboard().AsText(), "Grüße, Pictavo");
}

TEST_F(GtkDialogs, LinksGoToXdgOpenAsOneArgumentWithoutAShell) {
  REQUIRE_DISPLAY();
  const std::filesystem::path Bin = Dir / "bin", Out = Dir / "opened.txt";
  std::filesystem::create_directories(Bin);
  {
    std::ofstream S((Bin / "xdg-open").string());
    S << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << Out.string() << "'\n";
  }
  std::filesystem::permissions(Bin / "xdg-open", std::filesystem::perms::owner_all);
  const char* Path = std::getenv("PATH");
  const std::string OldPath = Path ? Path : "";
  setenv("PATH", (Bin.string() + ":" + OldPath).c_str(), 1);
  const std::string Link = "https://example.org/a b;touch " + (Dir / "injected").string();
  EXPECT_TRUE(ShellOpen(Link));
  setenv("PATH", OldPath.c_str(), 1);
  ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(Out) && std::filesystem::file_size(Out) > 0; }));
  std::stringstream Got;
  Got << std::ifstream(Out.string()).rdbuf();
  EXPECT_EQ(Got.str(), "1|" + Link);
  EXPECT_FALSE(std::filesystem::exists(Dir / "injected"));
}

}  // namespace
