// What the files of the GTK back end share; nothing outside host/gtk includes it. The native window
// class (gtk_window.h) lives in gtk_window.cpp with the input facts it reads (keys, cursors, buttons), a
// popup form's in gtk_popup_window.cpp; the menus, dialogs and the rest of the widget set in
// gtk_widgets.cpp.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string>
#include <string_view>

class TMenuItem;
class TNativeWindow;
class TWinControl;
struct TWindowParams;

// Every text of ours that GTK, GDK or Pango is handed passes here: window titles, message boxes, menu
// items, tooltips, the clipboard, the choosers' titles, filter names and proposed names. It is UTF-8 by
// then (file names come in their display form, the system's reasons converted, exceptions' messages
// repaired); one that is not is a fault of the code that made it, which a debug build reports as a GLib
// critical. The text shows with U+FFFD for each byte that starts nothing valid, and ends at a NUL, as
// GTK would read it.
std::string GtkText(std::string_view Text);

// What the window system gives that the native windows depend on, where X11 and Wayland differ: one
// row per kind of display, the one in use read once the display is open.
struct TDisplayRules {
  // Top-level windows have a place on the screen, which the program sets and reads back (X11). Without
  // (Wayland), a form keeps the place the program gave it, and a popup is placed relative to its parent.
  bool ScreenPlaces;
  // A popup that stays open on a press outside still takes the seat, so that input to other programs
  // waits while it shows (X11). Where the window system ends a seat grab, popup and all, at the first
  // press in another program (Wayland), such a popup takes none.
  bool StayingPopupGrabs;
};
inline constexpr TDisplayRules X11Rules{true, true};
inline constexpr TDisplayRules WaylandRules{false, false};
// X11's rules on an X11 display, Wayland's on any other.
const TDisplayRules& DisplayRules();

// The native window of a control: a form's GtkWindow around a box with its menu bar and client area,
// or a child control's GtkLayout placed in its parent's.
TNativeWindow* NewGtkWindow(TWinControl* Control, TNativeWindow* Parent, const TWindowParams& Params);

// Shows Cursor over every window's own while it is not crDefault, and sends it to the display at once.
void SetGtkScreenCursor(int16_t Cursor);

// The GDK key of a virtual key (menus show their shortcuts with it); 0 for a key GDK lacks.
guint KeyvalOf(uint16_t Key);

// The window the user works in: the active toplevel, else a shown one; nil when none shows.
GtkWindow* ActiveToplevel();

// The toplevel GtkWindow a menu or popup opening from the window Top is shown with: Top's own, or for a
// popup that holds no seat grab (Wayland stacks a grabbing popup only on a toplevel or a grabbing popup),
// the one its parent is shown with, and so on; nil for nil.
GtkWindow* PopupAnchor(GtkWindow* Top);
// The menus shown with a window go before it hides: Wayland takes a window's popups down with a warning.
void CloseMenusOf(GtkWindow* Top);

// Appends the visible items under Parent to Shell, submenus included. A click reaches its item through
// the event loop once the menu is gone, and only when the item still exists.
void FillMenu(GtkMenuShell* Shell, TMenuItem* Parent);
bool HasVisibleItems(TMenuItem* Root);

// Runs a dialog's own loop: a nested loop with a level of its own (host/delivery.h).
gint RunDialog(GtkWidget* Dialog);

// On X11 another program may destroy a top-level X window of ours at any moment (xdotool's windowclose,
// a window manager's kill). A request that names the window fails from then on, and an X error that no
// trap ignores ends the program: what names a form's window is kept from that (gtk_x11.cpp; Xlib's macros
// clash with the kernel's names). Nothing of this acts on other displays.

// Once the display is open: the handlers that GDK's errors and events pass through.
void PrepareX11Display();

// The X errors of the requests made while it lives are ignored, also those that arrive later.
class TXErrorTrap {
 public:
  TXErrorTrap();
  ~TXErrorTrap();
  TXErrorTrap(const TXErrorTrap&) = delete;
  TXErrorTrap& operator=(const TXErrorTrap&) = delete;

 private:
  GdkDisplay* FDisplay;  // nil on other displays
};

// Watches a realized top-level widget's X window: ignores the X errors of its frames and of its events'
// reading and handling, and calls Gone once another program has destroyed the X window, from inside GDK's
// reading of that event. Gone destroys the widget: GDK, which still takes the X window for alive then,
// learns of its end as of its own and warns of nothing.
class TXWindowWatch {
 public:
  using TGone = void (*)(void* Data);
  TXWindowWatch(TGone Gone, void* Data) : FGone(Gone), FData(Data) {}
  ~TXWindowWatch() { Stop(); }
  TXWindowWatch(const TXWindowWatch&) = delete;
  TXWindowWatch& operator=(const TXWindowWatch&) = delete;

  // At the widget's realize; again after a new realize.
  void Start(GtkWidget* Top);
  // Before the program destroys the widget itself.
  void Stop();

 private:
  static GdkFilterReturn Filter(GdkXEvent* Event, GdkEvent*, gpointer Self);
  static void FrameBegins(GdkFrameClock*, gpointer Self);
  static void FrameEnds(GdkFrameClock*, gpointer Self);

  TGone FGone;
  void* FData;
  GdkWindow* FWindow = nullptr;  // held while watched
  GdkFrameClock* FClock = nullptr;
  unsigned long FXid = 0;
  bool FFrameTrapped = false;
};
