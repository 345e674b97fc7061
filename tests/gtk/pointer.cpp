#include "tests/gtk/pointer.h"

#include <gdk/gdkwayland.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/eventloop.h"
#include "tests/event_pump.h"
#include "tests/gtk/gtk_env.h"
#include "tests/gtk/on_screen.h"

namespace {
// A toplevel window of the program held for as long as this lives: a click may destroy it.
class TTopRef {
 public:
  explicit TTopRef(GdkWindow* W = nullptr) : FTop(W ? GDK_WINDOW(g_object_ref(gdk_window_get_toplevel(W))) : nullptr) {}
  ~TTopRef() {
    if (FTop) g_object_unref(FTop);
  }
  TTopRef(const TTopRef&) = delete;
  TTopRef& operator=(const TTopRef&) = delete;
  GdkWindow* Get() const { return FTop; }

 private:
  GdkWindow* FTop;
};

// Where GDK saw the pointer last: the enter or motion it took last, on X11 the X server's answer now.
// Top is nil while the pointer is on none of the program's windows.
struct TSeen {
  GdkWindow* Top = nullptr;
  TPoint At;  // GDK's point
};

TSeen Seen() {
  GdkDevice* Pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  double X = 0, Y = 0;
  GdkWindow* W = Pointer ? gdk_device_get_window_at_position_double(Pointer, &X, &Y) : nullptr;
  if (!W) return {};
  int RootX = 0, RootY = 0;
  gdk_window_get_root_coords(W, int(std::lround(X)), int(std::lround(Y)), &RootX, &RootY);
  return TSeen{gdk_window_get_toplevel(W), TPoint{RootX, RootY}};
}

TPoint GdkPointOf(const TAim& Aim) { return TPoint{Aim.At.X - Aim.Offset.X, Aim.At.Y - Aim.Offset.Y}; }

GdkWindow* TopOf(GtkWidget* W) { return W ? gtk_widget_get_window(gtk_widget_get_toplevel(W)) : nullptr; }

bool SeenThere(const TSeen& Now, GdkWindow* Top, TPoint At) { return Top ? Now.Top == Top && Now.At == At : !Now.Top; }

std::string Text(TPoint P) { return "(" + std::to_string(P.X) + ", " + std::to_string(P.Y) + ")"; }

std::string Named(GdkWindow* Top) {
  gpointer Widget = nullptr;
  gdk_window_get_user_data(Top, &Widget);
  if (Widget && GTK_IS_WINDOW(Widget)) {
    if (GtkWidget* Child = gtk_bin_get_child(GTK_BIN(Widget)); Child && GTK_IS_MENU(Child)) return "a menu";
    if (const char* Title = gtk_window_get_title(GTK_WINDOW(Widget)); Title && *Title)
      return "the window \"" + std::string(Title) + "\"";
  }
  return "a window of the program without a title";
}

std::string Text(GdkWindow* Top, TPoint At) {
  return Top ? Text(At) + " of " + Named(Top) : "a place on none of the program's windows";
}

// Moves the X pointer through XTEST, the device that xdotool presses the buttons of: while a button is
// down, GTK follows the moves of the device that pressed it alone.
bool MoveThere(TPoint At) { return XDoTool("mousemove " + std::to_string(At.X) + " " + std::to_string(At.Y)); }

// Lets what the window system made of the input so far reach GDK, and runs what is ready of it. The X
// server has moved the pointer or pressed a button when the sync of the client that asked returns, and
// has told every X client of it by then: a compositor among them has it in hand when it answers GDK's
// first roundtrip, and what it sent GDK of it comes before its answer to the second. On X11 each sync is
// GDK's own with the X server.
void TakeWhatCameOfIt() {
  GdkDisplay* D = gdk_display_get_default();
  gdk_display_sync(D);
  gdk_display_sync(D);
  PumpUntil([] { return !EventLoop().ProcessMessages(); });
}

// What GTK gave the program's widgets of the pointer from the routine's first use on: whether a move,
// crossing, press or release came at the point awaited (GDK's) since it was set, and the button, point and
// moment of the last press. GDK holds a move back until the next frame of its window and merges it with
// the moves that came meanwhile: the program has taken a step only once GTK gave it.
struct TPointerLog {
  TPoint Awaited{-1, -1};
  bool Met = false;
  guint PressButton = 0;
  TPoint PressAt;
  gint64 PressSeenUs = 0;
};

gboolean LogPointerEvent(GSignalInvocationHint*, guint, const GValue* Params, gpointer Data) {
  auto* Log = static_cast<TPointerLog*>(Data);
  const auto* E = static_cast<const GdkEvent*>(g_value_get_boxed(&Params[1]));
  const bool Pointer = E && (E->type == GDK_MOTION_NOTIFY || E->type == GDK_ENTER_NOTIFY || E->type == GDK_LEAVE_NOTIFY ||
                             E->type == GDK_BUTTON_PRESS || E->type == GDK_BUTTON_RELEASE);
  double X = 0, Y = 0;
  if (!Pointer || !gdk_event_get_root_coords(E, &X, &Y)) return TRUE;
  const TPoint At{int(std::lround(X)), int(std::lround(Y))};
  if (At == Log->Awaited) Log->Met = true;
  if (E->type == GDK_BUTTON_PRESS) {
    Log->PressButton = E->button.button;
    Log->PressAt = At;
    Log->PressSeenUs = g_get_monotonic_time();
  }
  return TRUE;
}

TPointerLog& PointerLog() {
  static TPointerLog Log;
  [[maybe_unused]] static const gulong Hook =
      g_signal_add_emission_hook(g_signal_lookup("event", GTK_TYPE_WIDGET), 0, &LogPointerEvent, &Log, nullptr);
  return Log;
}

// From now on, whether GTK gives a widget the pointer at At (GDK's point).
void AwaitPointerAt(TPoint At) {
  PointerLog().Awaited = At;
  PointerLog().Met = false;
}

// Runs the loop until GTK has given a widget the pointer at the point awaited. Only on X11: a compositor
// paces a window's frames itself, and GDK may hold the move until the next event comes (on mutter, after
// a popup closed, for good); the press that follows hands it over in its order.
bool GtkTookPointer() {
  return GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default()) || PumpUntil([] { return PointerLog().Met; });
}

// A press of Button at At (GDK's point) is a click of its own, not the second of a double click: one that
// would come within GTK's double-click distance and time of the last press waits out that time, counted
// from when GTK gave that press (the window system stamped it before).
void NoDoubleClickWith(int Button, TPoint At) {
  const TPointerLog& Log = PointerLog();
  gint Time = 400, Distance = 5;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &Time, "gtk-double-click-distance", &Distance,
               nullptr);
  if (Log.PressButton != guint(Button) || std::abs(Log.PressAt.X - At.X) > Distance ||
      std::abs(Log.PressAt.Y - At.Y) > Distance)
    return;
  // A millisecond more: the window system's times are whole milliseconds.
  const gint64 Past = Log.PressSeenUs + (gint64(Time) + 1) * 1000;
  PumpUntil([Past] { return g_get_monotonic_time() > Past; });
}

// The toplevel window of the first press (a scroll is a wheel's press) or release that GTK gives a
// widget while this lives (its event signal, whichever widget it reaches). GDK holds events back while
// a window draws a frame: what reached GDK reaches GTK a little later.
class TFirstButton {
 public:
  explicit TFirstButton(bool Release)
      : FRelease(Release),
        FSignal(g_signal_lookup("event", GTK_TYPE_WIDGET)),
        FHook(g_signal_add_emission_hook(FSignal, 0, &Hook, this, nullptr)) {}
  ~TFirstButton() { g_signal_remove_emission_hook(FSignal, FHook); }
  TFirstButton(const TFirstButton&) = delete;
  TFirstButton& operator=(const TFirstButton&) = delete;
  bool Met() const { return FTop != nullptr; }
  GdkWindow* Top() const { return FTop ? FTop->Get() : nullptr; }

 private:
  static gboolean Hook(GSignalInvocationHint*, guint, const GValue* Params, gpointer Data) {
    auto* Self = static_cast<TFirstButton*>(Data);
    const auto* E = static_cast<const GdkEvent*>(g_value_get_boxed(&Params[1]));
    const bool Wanted = E && E->any.window &&
                        (Self->FRelease ? E->type == GDK_BUTTON_RELEASE
                                        : E->type == GDK_BUTTON_PRESS || E->type == GDK_SCROLL);
    if (!Self->FTop && Wanted) Self->FTop = std::make_unique<TTopRef>(E->any.window);
    return TRUE;
  }

  bool FRelease;
  guint FSignal;
  gulong FHook;
  std::unique_ptr<TTopRef> FTop;
};

// The pointer moved to the aim first, then the xdotool action that presses. The press must reach the aim's
// window, or, while the program grabs the pointer (a popup shows), the grabbing window, which passes it on.
::testing::AssertionResult PressThere(const TAim& Aim, int Button, const std::string& Action) {
  if (::testing::AssertionResult Arrived = PointerTo(Aim); !Arrived) return Arrived;
  NoDoubleClickWith(Button, GdkPointOf(Aim));
  const TTopRef Aimed(TopOf(Aim.On));
  GdkDisplay* D = gdk_display_get_default();
  const bool Grabbed = gdk_display_device_is_grabbed(D, gdk_seat_get_pointer(gdk_display_get_default_seat(D)));
  const TFirstButton Press(false);
  if (!XDoTool(Action)) return ::testing::AssertionFailure() << "xdotool " << Action << " failed";
  TakeWhatCameOfIt();
  // A press on none of the program's windows is the window system's.
  if (!Aim.On) return ::testing::AssertionSuccess();
  PumpUntil([&] { return Press.Met(); });
  if (Press.Met() && (Press.Top() == Aimed.Get() || Grabbed)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "xdotool " << Action << " at " << Text(Aim.At) << " on the screen, aimed at "
                                       << Text(Aimed.Get(), GdkPointOf(Aim)) << ", "
                                       << (Press.Met() ? "went to " + Named(Press.Top()) : "reached no window of the program");
}
}  // namespace

::testing::AssertionResult PointerTo(const TAim& Aim) {
  const TTopRef Aimed(TopOf(Aim.On));
  if (Aim.On && !Aimed.Get()) return ::testing::AssertionFailure() << "the window aimed at does not show";
  const TPoint At = GdkPointOf(Aim);
  // A pointer already there moves no more: nothing new comes of it.
  const bool There = SeenThere(Seen(), Aimed.Get(), At);
  AwaitPointerAt(At);
  if (!MoveThere(Aim.At)) return ::testing::AssertionFailure() << "xdotool cannot move the pointer";
  TakeWhatCameOfIt();
  bool Arrived = SeenThere(Seen(), Aimed.Get(), At);
  // Only a compositor keeps a pointer of its own beside the X server's.
  if (!Arrived && GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default())) {
    RealignNestedPointer();
    TakeWhatCameOfIt();
    Arrived = SeenThere(Seen(), Aimed.Get(), At);
  }
  if (!Arrived) {
    const TSeen Now = Seen();
    return ::testing::AssertionFailure() << "the pointer, moved to " << Text(Aim.At) << " on the screen, did not arrive at "
                                         << Text(Aimed.Get(), At) << ": it is at " << Text(Now.Top, Now.At);
  }
  // A place on none of the program's windows gives the program nothing to take.
  if (!Aim.On || There || GtkTookPointer()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the pointer arrived at " << Text(Aimed.Get(), At)
                                       << ", but GTK gave the program no event of it";
}

::testing::AssertionResult ClickAt(const TAim& Aim, int Button, int Count) {
  return PressThere(Aim, Button, "click --repeat " + std::to_string(Count) + " --delay 20 " + std::to_string(Button));
}

::testing::AssertionResult PressAt(const TAim& Aim, int Button) {
  return PressThere(Aim, Button, "mousedown " + std::to_string(Button));
}

::testing::AssertionResult ReleaseButton(int Button) {
  const TFirstButton Release(true);
  if (!XDoTool("mouseup " + std::to_string(Button))) return ::testing::AssertionFailure() << "xdotool mouseup failed";
  TakeWhatCameOfIt();
  if (PumpUntil([&] { return Release.Met(); })) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the release of button " << Button << " reached no window of the program";
}

::testing::AssertionResult DragThrough(const std::vector<TAim>& Path, const std::string& Keys) {
  if (::testing::AssertionResult Arrived = PointerTo(Path.front()); !Arrived) return Arrived;
  ::testing::AssertionResult Done = ::testing::AssertionSuccess();
  if (!Keys.empty() && !XDoTool("keydown " + Keys)) Done = ::testing::AssertionFailure() << "xdotool keydown failed";
  if (Done) Done = PressAt(Path.front());
  for (size_t I = 1; I < Path.size() && Done; ++I) Done = PointerTo(Path[I]);
  // Whatever failed once the pointer was there, the button and the keys go up.
  if (::testing::AssertionResult Released = ReleaseButton(); Done) Done = Released;
  if (!Keys.empty() && !XDoTool("keyup " + Keys) && Done) Done = ::testing::AssertionFailure() << "xdotool keyup failed";
  return Done;
}

::testing::AssertionResult DragStepTo(TPoint At) {
  AwaitPointerAt(At);
  if (!MoveThere(At)) return ::testing::AssertionFailure() << "xdotool cannot move the pointer";
  TakeWhatCameOfIt();
  if (GtkTookPointer()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "GTK gave the program no move of the drag's step to " << Text(At);
}

bool PointerAlong(TPoint At) {
  if (!MoveThere(At)) return false;
  TakeWhatCameOfIt();
  return true;
}
