#include <fnmatch.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/controls.h"
#include "host/delivery.h"
#include "host/forms.h"
#include "host/gtk/gtk_host.h"
#include "host/gtk/gtk_internal.h"
#include "host/menus.h"
#include "host/sysutils.h"
#include "host/utf.h"
#include "host/weak.h"

namespace {

// The caption with GTK's mnemonic mark ("&Load" gives "_Load", "&&" a plain ampersand).
std::string Mnemonic(const std::string& Caption) {
  std::string R;
  for (size_t I = 0; I < Caption.size(); ++I) {
    const char C = Caption[I];
    if (C == '_') {
      R += "__";
    } else if (C == '&') {
      if (I + 1 < Caption.size() && Caption[I + 1] == '&') {
        R += '&';
        ++I;
      } else {
        R += '_';
      }
    } else {
      R += C;
    }
  }
  return R;
}

// Each entry owns a weak link to its item, dropped with the entry: the item may be freed while its menu
// is shown. Clicks come from the event loop after the menu is gone, and only reach an item that still
// exists.
using TItemLink = TWeak<TMenuItem>;

void ItemActivated(GtkMenuItem*, gpointer Link) {
  EventLoop().Post([Item = *static_cast<const TItemLink*>(Link)] {
    if (Item) Item->Click();
  });
}

void DropItemLink(gpointer Link, GClosure*) { delete static_cast<TItemLink*>(Link); }

// How often a closed file chooser, hidden, looks whether it may go: past the 150 ms of its name check.
constexpr guint ChooserSettleMs = 200;

// Whether a timer or an idle call that the file chooser gave itself is still to run. Its name check runs
// 150 ms after each change of its name entry, which may come while it is hidden (a completion that a
// read of a folder found), on a timer that only its finalisation removes: destroyed before it ran and
// held by a background read, the chooser would run it on destroyed parts.
bool ChooserCallPending(GtkDialog* Dialog) {
  GList* Windows = gtk_window_list_toplevels();
  const bool Destroyed = !g_list_find(Windows, Dialog);
  g_list_free(Windows);
  if (Destroyed) return false;  // by a close request: its parts are gone already
  bool Pending = false;
  GList* Parts = gtk_container_get_children(GTK_CONTAINER(gtk_dialog_get_content_area(Dialog)));
  for (GList* I = Parts; I && !Pending; I = I->next)
    Pending = GTK_IS_FILE_CHOOSER_WIDGET(I->data) && g_main_context_find_source_by_user_data(nullptr, I->data);
  g_list_free(Parts);
  return Pending;
}

// Whether a modal window stands over W. The chooser shows a folder it cannot read in a message run modal
// over itself and destroyed with it; destroying the chooser under that run would destroy the message
// twice. (Its own popups, such as the name completion's, are transient for it too, but never modal.)
bool ModalOver(GtkWindow* W) {
  bool Over = false;
  GList* L = gtk_window_list_toplevels();
  for (GList* I = L; I && !Over; I = I->next) {
    GtkWindow* T = GTK_WINDOW(I->data);
    Over = gtk_window_get_transient_for(T) == W && gtk_window_get_modal(T) && gtk_widget_get_visible(GTK_WIDGET(T));
  }
  g_list_free(L);
  return Over;
}

// The file chooser gives the focus to its location entry (a "/" typed does) inside a header that it
// reveals only from its next frame on; until then the entry is not realized, and GTK refuses each key
// sent to it with a critical and drops it, so that a path typed while the chooser opens lost its
// first characters. The focus is realized for such keys, which then reach it.
gboolean RealizeFocusForKey(GtkWidget* Dialog, GdkEventKey*, gpointer) {
  GtkWidget* Focus = gtk_window_get_focus(GTK_WINDOW(Dialog));
  if (Focus && !gtk_widget_get_realized(Focus)) gtk_widget_realize(Focus);
  return GDK_EVENT_PROPAGATE;
}

// The menus shown, each with the toplevel it shows with.
struct TShownMenu {
  GtkWidget* Menu;
  GtkWindow* Anchor;
};
std::vector<TShownMenu> ShownMenus;

// The toplevel whose press, release or key is being handled, else the active one.
GtkWindow* OpeningToplevel() {
  GtkWindow* Top = nullptr;
  if (GdkEvent* E = gtk_get_current_event()) {
    GtkWidget* W = gtk_get_event_widget(E);
    if (GtkWidget* T = W ? gtk_widget_get_toplevel(W) : nullptr; T && GTK_IS_WINDOW(T)) Top = GTK_WINDOW(T);
    gdk_event_free(E);
  }
  return Top ? Top : ActiveToplevel();
}

// Destroys a popup menu once GTK is done with it.
void PopupDone(GtkMenuShell* Menu, gpointer) {
  std::erase_if(ShownMenus, [Menu](const TShownMenu& S) { return S.Menu == GTK_WIDGET(Menu); });
  g_idle_add(
      [](gpointer M) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(M));
        g_object_unref(M);
        return G_SOURCE_REMOVE;
      },
      Menu);
}

// A dialog filter's pattern matching names in any case, as users of files from any system expect:
// "*.3ds" also lists "CUBE.3DS". Letters outside a bracket class become classes of both cases.
std::string AnyCasePattern(const std::string& Pattern) {
  std::string R;
  bool InClass = false;
  for (const char C : Pattern) {
    const bool Letter = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
    if (InClass || !Letter) {
      InClass = C == '[' || (InClass && C != ']');
      R += C;
      continue;
    }
    R += '[';
    R += char(C | 0x20);
    R += char(C & ~0x20);
    R += ']';
  }
  return R;
}

// A dialog filter lists a file by its own name, whatever its bytes. GTK's name patterns would match the
// name the chooser shows instead, which for a name that is not UTF-8 is not the file's ("mod\xE9l.3ds"
// shows as "mod\uFFFDl.3ds (invalid encoding)") and matches no pattern. GTK lists folders itself.
using TNamePatterns = std::vector<std::string>;

gboolean ListsName(const GtkFileFilterInfo* Info, gpointer Patterns) {
  const char* Name = Info->display_name;
  if ((Info->contains & GTK_FILE_FILTER_FILENAME) && Info->filename) {
    const char* Slash = std::strrchr(Info->filename, '/');
    Name = Slash ? Slash + 1 : Info->filename;
  }
  if (!Name) return FALSE;
  for (const std::string& P : *static_cast<const TNamePatterns*>(Patterns))
    if (::fnmatch(P.c_str(), Name, 0) == 0) return TRUE;
  return FALSE;
}

void DropNamePatterns(gpointer Patterns) { delete static_cast<TNamePatterns*>(Patterns); }

// A dialog's entries open GTK's emoji chooser (Ctrl+. or their menu), which loads its emoji in an idle
// callback; destroyed before that ran, it frees the data it never loaded, with a critical. An answer that
// comes with the key in one busy stretch of the loop (input queued while the program worked) would destroy
// it so. The dialog is hidden at once and destroyed after GTK's idle work; it is held until then, since a
// close request still on its way destroys it first.
void DestroyAfterIdleWork(GtkWidget* Dialog) {
  gtk_widget_hide(Dialog);
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer W) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(W));
        return G_SOURCE_REMOVE;
      },
      g_object_ref(Dialog), g_object_unref);
}

}  // namespace

GtkWindow* ActiveToplevel() {
  GtkWindow* Best = nullptr;
  GList* L = gtk_window_list_toplevels();
  for (GList* I = L; I; I = I->next) {
    auto* W = GTK_WINDOW(I->data);
    if (!gtk_widget_get_visible(GTK_WIDGET(W)) || gtk_window_get_window_type(W) != GTK_WINDOW_TOPLEVEL) continue;
    if (gtk_window_is_active(W) || !Best) Best = W;
  }
  g_list_free(L);
  return Best;
}

std::string GtkText(std::string_view Text) {
  Text = Text.substr(0, Text.find('\0'));
  if (Text.empty() || g_utf8_validate(Text.data(), gssize(Text.size()), nullptr)) return std::string(Text);
  std::string Valid = ValidUtf8(Text);
#ifndef NDEBUG
  g_log("Pictavo", G_LOG_LEVEL_CRITICAL, "Text that is not UTF-8 was passed to GTK: %s", Valid.c_str());
#endif
  return Valid;
}

gint RunDialog(GtkWidget* Dialog) {
  TNestedLoop Run;
  return gtk_dialog_run(GTK_DIALOG(Dialog));
}

// ---------------------------------------------------------------------------------------------
// Menus

void FillMenu(GtkMenuShell* Shell, TMenuItem* Parent) {
  for (int I = 0; I < Parent->Count(); ++I) {
    TMenuItem* Item = Parent->Items(I);
    if (!Item->Visible()) continue;
    GtkWidget* W;
    if (Item->IsLine()) {
      W = gtk_separator_menu_item_new();
    } else {
      const bool Check = Item->Checked() || Item->RadioItem();
      const std::string Label = GtkText(Mnemonic(Item->Caption()));
      W = Check ? gtk_check_menu_item_new_with_mnemonic(Label.c_str()) : gtk_menu_item_new_with_mnemonic(Label.c_str());
      if (Item->RadioItem()) gtk_check_menu_item_set_draw_as_radio(GTK_CHECK_MENU_ITEM(W), TRUE);
      if (Item->Checked()) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(W), TRUE);
      gtk_widget_set_sensitive(W, Item->Enabled());
      if (const TShortCut SC = Item->ShortCut()) {
        GdkModifierType Mods = GdkModifierType(0);
        if (SC & scShift) Mods = GdkModifierType(Mods | GDK_SHIFT_MASK);
        if (SC & scCtrl) Mods = GdkModifierType(Mods | GDK_CONTROL_MASK);
        if (SC & scAlt) Mods = GdkModifierType(Mods | GDK_MOD1_MASK);
        if (guint K = KeyvalOf(SC & 0xFF)) gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(W))), K, Mods);
      }
      if (Item->Count() > 0) {
        GtkWidget* Sub = gtk_menu_new();
        FillMenu(GTK_MENU_SHELL(Sub), Item);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(W), Sub);
      } else {
        g_signal_connect_data(W, "activate", G_CALLBACK(ItemActivated), new TItemLink(Item), DropItemLink,
                              GConnectFlags(0));
      }
    }
    gtk_widget_show(W);
    gtk_menu_shell_append(Shell, W);
  }
}

bool HasVisibleItems(TMenuItem* Root) {
  for (int I = 0; I < Root->Count(); ++I)
    if (Root->Items(I)->Visible()) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// The widget set

TGtkWidgetSet::TGtkWidgetSet() = default;
TGtkWidgetSet::~TGtkWidgetSet() = default;

TNativeWindow* TGtkWidgetSet::CreateNativeWindow(TWinControl* Control, TNativeWindow* Parent, const TWindowParams& Params) {
  return NewGtkWindow(Control, Parent, Params);
}

void TGtkWidgetSet::PopupMenu(TPopupMenu* Menu, int32_t X, int32_t Y) {
  if (!HasVisibleItems(Menu->Items())) return;
  GtkWidget* M = gtk_menu_new();
  g_object_ref_sink(M);
  FillMenu(GTK_MENU_SHELL(M), Menu->Items());
  g_signal_connect(M, "deactivate", G_CALLBACK(PopupDone), nullptr);
  // The menu shows with the window it opens from, at the point as that window has it.
  GtkWindow* Anchor = PopupAnchor(OpeningToplevel());
  GdkWindow* On = Anchor ? gtk_widget_get_window(GTK_WIDGET(Anchor)) : nullptr;
  if (!On) On = gdk_get_default_root_window();
  gint OX = 0, OY = 0;
  gdk_window_get_origin(On, &OX, &OY);
  GdkRectangle R{X - OX, Y - OY, 1, 1};
  ShownMenus.push_back(TShownMenu{M, Anchor});
  // GTK grabs the pointer of the event that opened the menu; a menu opened from code gets a press of its own.
  GdkEvent* Trigger = gtk_get_current_event();
  if (!Trigger) {
    Trigger = gdk_event_new(GDK_BUTTON_PRESS);
    Trigger->button.window = GDK_WINDOW(g_object_ref(On));
    Trigger->button.time = GDK_CURRENT_TIME;
    Trigger->button.button = 3;
    if (GdkSeat* Seat = gdk_display_get_default_seat(gdk_display_get_default()))
      gdk_event_set_device(Trigger, gdk_seat_get_pointer(Seat));
  }
  // GTK takes a release within half a second of the trigger's time, the pointer having come into the menu
  // from outside, for the end of the press that opened it. A menu opened at a click's release or by a key
  // has no such press: its trigger carries no time, so that a quick pick is not taken for one (KWin and
  // mutter lost it so).
  if (Trigger->type == GDK_BUTTON_RELEASE) Trigger->button.time = GDK_CURRENT_TIME;
  if (Trigger->type == GDK_KEY_PRESS || Trigger->type == GDK_KEY_RELEASE) Trigger->key.time = GDK_CURRENT_TIME;
  gtk_menu_popup_at_rect(GTK_MENU(M), On, &R, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, Trigger);
  gdk_event_free(Trigger);
}

void CloseMenusOf(GtkWindow* Top) {
  // A copy: each closes through PopupDone, which takes it off the list.
  const std::vector<TShownMenu> Menus = ShownMenus;
  for (const TShownMenu& S : Menus)
    if (S.Anchor == Top) gtk_menu_shell_deactivate(GTK_MENU_SHELL(S.Menu));
}

bool TGtkWidgetSet::RunFileDialog(TFileDialogParams& P) {
  const GtkFileChooserAction Action = P.Save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN;
  const std::string Title = GtkText(!P.Title.empty() ? P.Title : P.Save ? "Save As" : "Open");
  GtkWidget* D = gtk_file_chooser_dialog_new(Title.c_str(), ActiveToplevel(), Action, "_Cancel", GTK_RESPONSE_CANCEL,
                                             P.Save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* FC = GTK_FILE_CHOOSER(D);
  g_signal_connect(D, "key-press-event", G_CALLBACK(RealizeFocusForKey), nullptr);
  g_signal_connect(D, "key-release-event", G_CALLBACK(RealizeFocusForKey), nullptr);
  std::vector<GtkFileFilter*> Filters;
  for (const auto& [Desc, Patterns] : P.Filters) {
    GtkFileFilter* F = gtk_file_filter_new();
    gtk_file_filter_set_name(F, GtkText(Desc).c_str());
    auto* Names = new TNamePatterns;
    size_t Start = 0;
    for (;;) {
      const size_t Semi = Patterns.find(';', Start);
      const std::string Pat = Patterns.substr(Start, Semi == std::string::npos ? std::string::npos : Semi - Start);
      if (!Pat.empty()) Names->push_back(AnyCasePattern(Pat));
      if (Semi == std::string::npos) break;
      Start = Semi + 1;
    }
    gtk_file_filter_add_custom(F, GTK_FILE_FILTER_FILENAME, ListsName, Names, DropNamePatterns);
    gtk_file_chooser_add_filter(FC, F);
    Filters.push_back(F);
  }
  if (P.FilterIndex >= 1 && P.FilterIndex <= static_cast<int>(Filters.size()))
    gtk_file_chooser_set_filter(FC, Filters[static_cast<size_t>(P.FilterIndex - 1)]);
  const std::filesystem::path Name(P.FileName);
  const std::string Dir = !P.InitialDir.empty() ? P.InitialDir : Name.parent_path().string();
  if (!Dir.empty()) gtk_file_chooser_set_current_folder(FC, Dir.c_str());
  // The name proposed is text to edit; the chooser makes the file's name of what it holds in the end.
  if (P.Save && !Name.filename().empty())
    gtk_file_chooser_set_current_name(FC, GtkText(DisplayFileName(Name.filename().string())).c_str());
  const bool Ok = RunDialog(D) == GTK_RESPONSE_ACCEPT;
  if (Ok) {
    if (gchar* F = gtk_file_chooser_get_filename(FC)) {
      P.FileName = F;
      g_free(F);
    }
    GtkFileFilter* Chosen = gtk_file_chooser_get_filter(FC);
    for (size_t I = 0; I < Filters.size(); ++I)
      if (Filters[I] == Chosen) P.FilterIndex = static_cast<int>(I) + 1;
  }
  // Hidden now, it is destroyed once its own calls have run; it is held until then, since a close request
  // still on its way (an Escape, a window manager's close) destroys it first.
  gtk_widget_hide(D);
  g_timeout_add(
      ChooserSettleMs,
      [](gpointer W) -> gboolean {
        if (ModalOver(GTK_WINDOW(W)) || ChooserCallPending(GTK_DIALOG(W))) return G_SOURCE_CONTINUE;
        gtk_widget_destroy(GTK_WIDGET(W));
        g_object_unref(W);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(D));
  return Ok;
}

bool TGtkWidgetSet::RunColorDialog(uint32_t& Color) {
  GtkWidget* D = gtk_color_chooser_dialog_new("Color", ActiveToplevel());
  gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(D), FALSE);
  GdkRGBA C{(Color & 0xFF) / 255.0, ((Color >> 8) & 0xFF) / 255.0, ((Color >> 16) & 0xFF) / 255.0, 1.0};
  gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(D), &C);
  const bool Ok = RunDialog(D) == GTK_RESPONSE_OK;
  if (Ok) {
    gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(D), &C);
    auto Byte = [](double V) { return static_cast<uint32_t>(std::lround(std::clamp(V, 0.0, 1.0) * 255)); };
    Color = Byte(C.red) | (Byte(C.green) << 8) | (Byte(C.blue) << 16);
  }
  DestroyAfterIdleWork(D);
  return Ok;
}

bool TGtkWidgetSet::RunFontDialog(TFontSpec& Font) {
  GtkWidget* D = gtk_font_chooser_dialog_new("Font", ActiveToplevel());
  std::string Desc = Font.Name;
  if (Font.Bold) Desc += " Bold";
  if (Font.Italic) Desc += " Italic";
  if (Font.Size > 0) Desc += ' ' + std::to_string(Font.Size);
  gtk_font_chooser_set_font(GTK_FONT_CHOOSER(D), GtkText(Desc).c_str());
  const bool Ok = RunDialog(D) == GTK_RESPONSE_OK;
  if (Ok) {
    if (PangoFontDescription* F = gtk_font_chooser_get_font_desc(GTK_FONT_CHOOSER(D))) {
      if (const char* Family = pango_font_description_get_family(F)) Font.Name = Family;
      Font.Size = pango_font_description_get_size(F) / PANGO_SCALE;
      Font.Bold = pango_font_description_get_weight(F) >= PANGO_WEIGHT_BOLD;
      Font.Italic = pango_font_description_get_style(F) != PANGO_STYLE_NORMAL;
      pango_font_description_free(F);
    }
  }
  DestroyAfterIdleWork(D);
  return Ok;
}

TModalResult TGtkWidgetSet::MessageBox(const std::string& Caption, const std::string& Text, TMsgButtons Buttons) {
  GtkWidget* D = gtk_message_dialog_new(ActiveToplevel(), GTK_DIALOG_MODAL,
                                        Buttons == mbYesNo ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                        Buttons == mbYesNo ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s",
                                        GtkText(Text).c_str());
  gtk_window_set_title(GTK_WINDOW(D), GtkText(Caption).c_str());
  const gint R = RunDialog(D);
  gtk_widget_destroy(D);
  if (Buttons == mbYesNo) return R == GTK_RESPONSE_YES ? mrYes : mrNo;
  return mrOk;
}

std::string TGtkWidgetSet::ClipboardText() {
  gchar* T = nullptr;
  {
    TNestedLoop Wait;  // the wait runs the main loop, and the caller reads on
    T = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  }
  if (!T) return std::string();
  std::string R(T);
  g_free(T);
  return R;
}

void TGtkWidgetSet::SetClipboardText(const std::string& Text) {
  const std::string Shown = GtkText(Text);
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), Shown.c_str(), static_cast<gint>(Shown.size()));
}

bool TGtkWidgetSet::OpenDocument(const std::string& Target) {
  gchar* Argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(Target.c_str()), nullptr};
  return g_spawn_async(nullptr, Argv, nullptr,
                       GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                       nullptr, nullptr, nullptr, nullptr);
}

namespace {
GdkMonitor* PrimaryMonitor() {
  GdkDisplay* D = gdk_display_get_default();
  GdkMonitor* M = gdk_display_get_primary_monitor(D);
  return M ? M : gdk_display_get_monitor(D, 0);
}
}  // namespace

TRect TGtkWidgetSet::ScreenRect() {
  GdkRectangle R{0, 0, 0, 0};
  if (GdkMonitor* M = PrimaryMonitor()) gdk_monitor_get_geometry(M, &R);
  return TRect{R.x, R.y, R.x + R.width, R.y + R.height};
}

TRect TGtkWidgetSet::WorkArea() {
  GdkRectangle R{0, 0, 0, 0};
  if (GdkMonitor* M = PrimaryMonitor()) gdk_monitor_get_workarea(M, &R);
  return TRect{R.x, R.y, R.x + R.width, R.y + R.height};
}

TPoint TGtkWidgetSet::CursorPos() {
  GdkSeat* Seat = gdk_display_get_default_seat(gdk_display_get_default());
  gint X = 0, Y = 0;
  if (GdkDevice* P = Seat ? gdk_seat_get_pointer(Seat) : nullptr) gdk_device_get_position(P, nullptr, &X, &Y);
  return TPoint{X, Y};
}

void TGtkWidgetSet::SetScreenCursor(TCursor Cursor) { SetGtkScreenCursor(Cursor); }

uint32_t TGtkWidgetSet::DoubleClickTime() {
  gint T = 400;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &T, nullptr);
  return static_cast<uint32_t>(std::max(T, 0));
}

bool TGtkWidgetSet::MouseButtonHeld() {
  GdkSeat* Seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkDevice* P = Seat ? gdk_seat_get_pointer(Seat) : nullptr;
  if (!P) return false;
  GdkModifierType Mask{};
  gdk_window_get_device_position(gdk_get_default_root_window(), P, nullptr, nullptr, &Mask);
  return (Mask & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK | GDK_BUTTON4_MASK | GDK_BUTTON5_MASK)) != 0;
}

int32_t TGtkWidgetSet::DoubleClickDistance() {
  gint D = 5;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-distance", &D, nullptr);
  return D;
}

// ---------------------------------------------------------------------------------------------

TGtkHost::TGtkHost() {
  if (!GtkDisplayAvailable()) throw EInvalidOperation("Cannot open the display");
  FLoop = std::make_unique<TGtkEventLoop>();
  FWidgets = std::make_unique<TGtkWidgetSet>();
  FPrevLoop = SetEventLoopBackend(FLoop.get());
  FPrevWidgets = SetWidgetSet(FWidgets.get());
}

TGtkHost::~TGtkHost() {
  SetWidgetSet(FPrevWidgets);
  SetEventLoopBackend(FPrevLoop);
}
