/*
 * Sets up the GTK host once for the whole test program through a googletest global environment,
 * starts the resource and 2D control modules on it, and after a failed window test clears the
 * forms and open menus it left behind. The free functions search GTK's list of toplevel windows
 * for titled windows, popups, dialogs and menu entries, turn widgets into screen points, and drive
 * the pointer and xdotool. Dialog answering runs on a GLib timeout that owns its own state until
 * the dialog goes.
 */
#include "tests/gtk/gtk_env.h"

#include <chrono>
#include <string>
#include <thread>

#include "controls2d/controls2d_module.h"
#include "engine2d/scene_intf.h"
#include "engine2d/visual_object.h"
#include "host/delivery.h"
#include "host/forms.h"
#include "host/modules.h"
#include "resources/resources.h"
#include "scene3d/visual_object3d.h"
#include "tests/glib_warnings.h"
#include "tests/gtk/on_screen.h"
#include "tests/gtk/pointer.h"
#include "tests/gtk/scene_form.h"

namespace {
// Set only by the environment's SetUp when a display opens, and reset to nil in TearDown;
// GtkHost() hands it out.
TGtkHost* Host = nullptr;

// A window test that fails part way returns before it freed what it made: its forms (and with them
// their popups and menus) and any menu left open go before the next test, which would otherwise meet
// them on the screen and under the pointer.
class TClearAfterFailure : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& Info) override {
    if (!Host || !Info.result()->Failed()) return;
    while (Screen->FormCount() > 0) Free(Screen->Forms(0));
    GList* L = gtk_window_list_toplevels();
    for (GList* I = L; I; I = I->next)
      if (GtkWidget* Child = gtk_bin_get_child(GTK_BIN(I->data)); Child && GTK_IS_MENU(Child))
        gtk_menu_shell_deactivate(GTK_MENU_SHELL(Child));
    g_list_free(L);
    DestroyDeferred();
    // Waits until no toplevel is mapped, so the next test starts on an empty screen.
    PumpUntil([] { return !AnyWindowMapped(); });
  }
  static bool AnyWindowMapped() {
    bool Mapped = false;
    GList* L = gtk_window_list_toplevels();
    // Once one mapped window is found, the rest are not asked.
    for (GList* I = L; I; I = I->next) Mapped = Mapped || gtk_widget_get_mapped(GTK_WIDGET(I->data));
    g_list_free(L);
    return Mapped;
  }
};

class TGtkEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    FailTestsOnGLibWarnings();
    if (!GtkDisplayAvailable()) return;
    ::testing::UnitTest::GetInstance()->listeners().Append(new TClearAfterFailure);
    Host = new TGtkHost();
    Host->Loop().SetQuiet(true);
    // The controls take their looks from the default style among the program's resources.
    StartModule(ResourcesModule);
    StartModule(Controls2DModule);
    // The window manager lane's tests check what holds under a manager's frames: without one they would
    // pass as they do on the bare display.
    if (const char* Lane = std::getenv("PICTAVO_TEST_WINDOW_MANAGER"); Lane && *Lane) {
      // A failed assertion here fails the environment's SetUp, and with it the run.
      ASSERT_FALSE(WindowManagerName().empty())
          << "No window manager runs on the display " << gdk_display_get_name(gdk_display_get_default())
          << ": scripts/test.sh starts one for this lane";
    }
  }
  void TearDown() override {
    if (!Host) return;
    // The modules stop while the host they run on still exists.
    StopModules();
    delete Host;
    Host = nullptr;
  }
};

// Registered during static initialisation, so googletest runs SetUp before the first test and owns
// the environment.
[[maybe_unused]] ::testing::Environment* const Env = ::testing::AddGlobalTestEnvironment(new TGtkEnvironment);
}  // namespace

TGtkHost* GtkHost() { return Host; }

GtkWindow* ToplevelTitled(const std::string& Title) {
  GtkWindow* Found = nullptr;
  GList* L = gtk_window_list_toplevels();
  for (GList* I = L; I; I = I->next)
    if (const char* T = gtk_window_get_title(GTK_WINDOW(I->data)); T && Title == T) Found = GTK_WINDOW(I->data);
  g_list_free(L);
  return Found;
}

GtkWidget* ClientOf(GtkWindow* Top) {
  // Anything other than a box as the window's child yields nil; if the box holds several layouts,
  // the last one is returned.
  GtkWidget* Box = Top ? gtk_bin_get_child(GTK_BIN(Top)) : nullptr;
  if (!Box || !GTK_IS_BOX(Box)) return nullptr;
  GtkWidget* Found = nullptr;
  GList* Children = gtk_container_get_children(GTK_CONTAINER(Box));
  for (GList* I = Children; I; I = I->next)
    if (GTK_IS_LAYOUT(I->data)) Found = GTK_WIDGET(I->data);
  g_list_free(Children);
  return Found;
}

GtkWindow* ShownPopup(bool Menu) {
  GtkWindow* Found = nullptr;
  GList* L = gtk_window_list_toplevels();
  for (GList* I = L; I; I = I->next) {
    auto* W = GTK_WINDOW(I->data);
    if (gtk_window_get_window_type(W) != GTK_WINDOW_POPUP || !gtk_widget_get_mapped(GTK_WIDGET(W))) continue;
    GtkWidget* Child = gtk_bin_get_child(GTK_BIN(W));
    // A menu window must hold a GtkMenu; any other mapped popup must carry a form's client layout.
    if (Menu ? Child && GTK_IS_MENU(Child) : ClientOf(W) != nullptr) Found = W;
  }
  g_list_free(L);
  return Found;
}

GtkWidget* WindowOf(const TCustomForm* Form) {
  // An untitled form is taken to be a popup form, so any shown popup form is returned, not
  // necessarily this one.
  return GTK_WIDGET(Form->Caption().empty() ? ShownPopup(false) : ToplevelTitled(Form->Caption()));
}

GtkWidget* WindowOf(TpxVisualObject* O) {
  TComponent* C = O->Scene() ? O->Scene()->GetComponent() : nullptr;
  // For a 2D scene on a 3D layer, the control found is the one holding the 3D scene.
  if (auto* Layer = dynamic_cast<TolVisualObject*>(C)) C = dynamic_cast<TComponent*>(Layer->Scene());
  auto* Control = dynamic_cast<TControl*>(C);
  return Control && Control->ParentForm() ? WindowOf(Control->ParentForm()) : nullptr;
}

bool XDoTool(const std::string& Args) {
  // The arguments reach the shell unquoted, so callers quote names themselves; all output is
  // discarded.
  const std::string Cmd = "xdotool " + Args + " >/dev/null 2>&1";
  return std::system(Cmd.c_str()) == 0;
}

void AnswerNextDialog(std::function<bool(GtkDialog*)> Act) {
  struct TPending {
    std::function<bool(GtkDialog*)> Act;
    bool Met = false;
    // The dialog met first, cleared by GTK when it goes: a later dialog may take its address.
    GtkDialog* Dialog = nullptr;
  };
  // The timeout owns TPending and deletes it when it stops; Act is called on every tick until the
  // dialog is hidden or destroyed, whatever it returns.
  g_timeout_add(
      20,
      [](gpointer Data) -> gboolean {
        auto* P = static_cast<TPending*>(Data);
        if (!P->Met) {
          GList* L = gtk_window_list_toplevels();
          for (GList* I = L; I && !P->Dialog; I = I->next)
            if (GTK_IS_DIALOG(I->data) && gtk_widget_get_mapped(GTK_WIDGET(I->data))) P->Dialog = GTK_DIALOG(I->data);
          g_list_free(L);
          if (!P->Dialog) return G_SOURCE_CONTINUE;
          P->Met = true;
          // The weak pointer clears Dialog when GTK finalises the dialog, so a later dialog
          // reusing the address is never taken for it.
          g_object_add_weak_pointer(G_OBJECT(P->Dialog), reinterpret_cast<gpointer*>(&P->Dialog));
        }
        // A chooser is hidden when it closes and destroyed a little later.
        if (P->Dialog && !gtk_widget_get_visible(GTK_WIDGET(P->Dialog))) {
          // Removed before clearing, so that a later finalisation cannot write into TPending after
          // it is deleted.
          g_object_remove_weak_pointer(G_OBJECT(P->Dialog), reinterpret_cast<gpointer*>(&P->Dialog));
          P->Dialog = nullptr;
        }
        if (!P->Dialog) {
          delete P;
          return G_SOURCE_REMOVE;
        }
        P->Act(P->Dialog);
        return G_SOURCE_CONTINUE;
      },
      new TPending{std::move(Act)});
}

void AnswerMessage(std::string& Text, const std::string& Shot, gint Response) {
  AnswerNextDialog([&Text, Shot, Response, Seen = 0, Done = false](GtkDialog* D) mutable {
    if (Done) return true;
    // Act first runs on the tick the dialog is found, so the sixth call comes about 100 ms later
    // at 20 ms a tick.
    if (++Seen < 6) return false;  // a little time to paint
    gchar* T = nullptr;
    g_object_get(D, "text", &T, nullptr);
    Text = T ? T : "";
    g_free(T);
    GdkRectangle R;
    // The frame extents include the window manager's decorations, so the shot shows the whole
    // framed dialog.
    gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(D)), &R);
    Screenshot(TPoint{R.x, R.y}, R.width, R.height, Shot);
    // From here on, Done makes each call return at once until the dialog goes; Text is written
    // through a reference, so the caller's string must outlive the dialog.
    gtk_dialog_response(D, Response);
    Done = true;
    return true;
  });
}

GtkWidget* ShownMenuEntry(const std::string& Label) {
  GtkWidget* Found = nullptr;
  GList* L = gtk_window_list_toplevels();
  for (GList* I = L; I && !Found; I = I->next) {
    if (!gtk_widget_get_mapped(GTK_WIDGET(I->data))) continue;
    GtkWidget* Child = gtk_bin_get_child(GTK_BIN(I->data));
    if (!Child || !GTK_IS_MENU(Child)) continue;
    GList* Items = gtk_container_get_children(GTK_CONTAINER(Child));
    for (GList* J = Items; J && !Found; J = J->next) {
      const char* Text = GTK_IS_MENU_ITEM(J->data) ? gtk_menu_item_get_label(GTK_MENU_ITEM(J->data)) : nullptr;
      if (Text && Label == Text) Found = GTK_WIDGET(J->data);
    }
    g_list_free(Items);
  }
  g_list_free(L);
  return Found;
}

TPoint GdkCentreOf(GtkWidget* W) {
  GtkWidget* Top = gtk_widget_get_toplevel(W);
  int X = 0, Y = 0;
  // Example: a 100 x 30 widget at (10, 20) in its toplevel gives (60, 35); with the toplevel's
  // origin at (200, 300), the result is (260, 335).
  gtk_widget_translate_coordinates(W, Top, gtk_widget_get_allocated_width(W) / 2,
                                   gtk_widget_get_allocated_height(W) / 2, &X, &Y);
  gint OX = 0, OY = 0;
  gdk_window_get_origin(gtk_widget_get_window(Top), &OX, &OY);
  return TPoint{OX + X, OY + Y};
}

::testing::AssertionResult ChooseFromMenu(const std::vector<std::string>& Path) {
  for (size_t I = 0; I < Path.size(); ++I) {
    GtkWidget* Entry = nullptr;
    // Each level waits until its menu entry shows, since a submenu opens only after the pointer
    // reaches its parent entry.
    if (!PumpUntil([&] { return (Entry = ShownMenuEntry(Path[I])) != nullptr; }))
      return ::testing::AssertionFailure() << "no menu shows \"" << Path[I] << "\"";
    const TAim Aim{Entry, GdkCentreOf(Entry)};
    // Every entry but the last is only pointed at; the first failing step's result is returned as
    // it is.
    if (::testing::AssertionResult Done = I + 1 == Path.size() ? ClickAt(Aim) : PointerTo(Aim); !Done) return Done;
  }
  return ::testing::AssertionSuccess();
}
