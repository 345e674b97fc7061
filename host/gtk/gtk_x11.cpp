// The X11 side of the native windows (gtk_internal.h), apart from the rest: Xlib's macros clash with the
// kernel's names.
//
// What names a watched window runs inside GDK's error traps, whose ranges of requests hold however late
// an error arrives: the window layer's calls, each frame of the window, and each of its events from GDK's
// first look at it (the window's event filter) to the end of GTK's handling. What GDK does on its own
// between those (it sets the pointer's cursor after a child window moved, for one) meets an error handler
// put before GDK's, which ignores the errors that name a watched X window, gone or not.
#include <gdk/gdkx.h>

#include <algorithm>
#include <vector>

#include "host/gtk/gtk_internal.h"

namespace {
GdkDisplay* X11Display() {
  GdkDisplay* D = gdk_display_get_default();
  return D && GDK_IS_X11_DISPLAY(D) ? D : nullptr;
}

std::vector<GdkWindow*> Watched;
// The X windows of every window watched so far, and GDK's group leader: an error about one may come after
// its watch ended.
std::vector<XID> WatchedXids;
XErrorHandler GdkErrorHandler = nullptr;

int IgnoreErrorsOfWatched(Display* D, XErrorEvent* E) {
  if ((E->error_code == BadWindow || E->error_code == BadDrawable) && std::ranges::count(WatchedXids, E->resourceid))
    return 0;
  return GdkErrorHandler ? GdkErrorHandler(D, E) : 0;
}

// Open from GDK's first look at an event of a watched window (GDK reacts to some as it reads them) until
// the end of the next event's handling.
bool EventTrapped = false;

void BeginEventTrap(GdkDisplay* D) {
  if (EventTrapped) return;
  EventTrapped = true;
  gdk_x11_display_error_trap_push(D);
}

void EndEventTrap() {
  if (!EventTrapped) return;
  EventTrapped = false;
  gdk_x11_display_error_trap_pop_ignored(X11Display());
}

bool IsWatched(GdkWindow* W) { return W && std::ranges::count(Watched, gdk_window_get_toplevel(W)); }

// GDK's group leader, a window never shown that marks the program's windows as one program's, bears the
// program's name, by which another program may find it first. Destroyed from outside, it goes as if
// destroyed by the program: GDK then warns of nothing, and the program's windows stay.
GdkFilterReturn LeaderFilter(GdkXEvent* Event, GdkEvent*, gpointer Leader) {
  const auto* E = static_cast<const XEvent*>(Event);
  auto* W = static_cast<GdkWindow*>(Leader);
  if (E->type == DestroyNotify && E->xdestroywindow.window == gdk_x11_window_get_xid(W) && !gdk_window_is_destroyed(W)) {
    TXErrorTrap Trap;
    gdk_window_remove_filter(W, &LeaderFilter, Leader);
    gdk_window_destroy(W);
  }
  return GDK_FILTER_CONTINUE;
}

void HandleEvent(GdkEvent* Event, gpointer) {
  // Events that GDK makes up itself (a crossing after a child window moved) pass no filter.
  if (IsWatched(gdk_event_get_window(Event))) {
    TXErrorTrap Trap;
    gtk_main_do_event(Event);
  } else {
    gtk_main_do_event(Event);
  }
  EndEventTrap();
}
}  // namespace

const TDisplayRules& DisplayRules() { return X11Display() ? X11Rules : WaylandRules; }

void PrepareX11Display() {
  GdkDisplay* D = X11Display();
  if (!D) return;
  // Outside every trap: a trap's end puts back the handler it found.
  GdkErrorHandler = XSetErrorHandler(&IgnoreErrorsOfWatched);
  gdk_event_handler_set(&HandleEvent, nullptr, nullptr);
  if (GdkWindow* Leader = gdk_display_get_default_group(D)) {
    WatchedXids.push_back(gdk_x11_window_get_xid(Leader));
    gdk_window_add_filter(Leader, &LeaderFilter, Leader);
  }
}

TXErrorTrap::TXErrorTrap() : FDisplay(X11Display()) {
  if (FDisplay) gdk_x11_display_error_trap_push(FDisplay);
}

// GDK keeps a trap popped so until the errors of its requests can no longer come.
TXErrorTrap::~TXErrorTrap() {
  if (FDisplay) gdk_x11_display_error_trap_pop_ignored(FDisplay);
}

void TXWindowWatch::Start(GtkWidget* Top) {
  Stop();
  GdkWindow* W = gtk_widget_get_window(Top);
  if (!W || !GDK_IS_X11_WINDOW(W)) return;
  FWindow = GDK_WINDOW(g_object_ref(W));
  FXid = gdk_x11_window_get_xid(W);
  Watched.push_back(FWindow);
  if (!std::ranges::count(WatchedXids, FXid)) WatchedXids.push_back(FXid);
  gdk_window_add_filter(W, &Filter, this);
  if (GdkFrameClock* C = gdk_window_get_frame_clock(W)) {
    FClock = GDK_FRAME_CLOCK(g_object_ref(C));
    g_signal_connect(C, "before-paint", G_CALLBACK(&FrameBegins), this);
    g_signal_connect(C, "after-paint", G_CALLBACK(&FrameEnds), this);
  }
}

void TXWindowWatch::Stop() {
  if (FClock) {
    g_signal_handlers_disconnect_by_data(FClock, this);
    g_clear_object(&FClock);
  }
  if (!FWindow) return;
  // A pop ends the newest open trap: should another be open above this one, its owner's pop ends this one
  // later, and together they cover the same requests.
  if (FFrameTrapped) gdk_x11_display_error_trap_pop_ignored(gdk_window_get_display(FWindow));
  FFrameTrapped = false;
  gdk_window_remove_filter(FWindow, &Filter, this);
  std::erase(Watched, FWindow);
  g_clear_object(&FWindow);
}

GdkFilterReturn TXWindowWatch::Filter(GdkXEvent* Event, GdkEvent*, gpointer Self) {
  auto* W = static_cast<TXWindowWatch*>(Self);
  BeginEventTrap(gdk_window_get_display(W->FWindow));
  const auto* E = static_cast<const XEvent*>(Event);
  // A destroy of the program's own (gdk_window_destroy) marks the window first.
  if (E->type == DestroyNotify && E->xdestroywindow.window == W->FXid && !gdk_window_is_destroyed(W->FWindow))
    W->FGone(W->FData);
  return GDK_FILTER_CONTINUE;
}

// The frame's layout moves and sizes the X window, and its paint draws into it.
void TXWindowWatch::FrameBegins(GdkFrameClock*, gpointer Self) {
  auto* W = static_cast<TXWindowWatch*>(Self);
  if (W->FFrameTrapped) return;
  W->FFrameTrapped = true;
  gdk_x11_display_error_trap_push(gdk_window_get_display(W->FWindow));
}

void TXWindowWatch::FrameEnds(GdkFrameClock*, gpointer Self) {
  auto* W = static_cast<TXWindowWatch*>(Self);
  if (!W->FFrameTrapped) return;
  W->FFrameTrapped = false;
  gdk_x11_display_error_trap_pop_ignored(gdk_window_get_display(W->FWindow));
}
