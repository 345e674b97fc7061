// The GTK 3 back end of the window layer: the event loop on the GLib main loop and the widget set on
// GTK widgets. It runs wherever GDK finds a display (X11 or Wayland).
//
// Event loop. Posted callbacks live in the shared post queue and are dispatched by a GLib source of
// their own (ready while the queue holds a callback that may run; it may recurse, so nested loops keep
// dispatching them); timers are GLib timeouts; the clock is GLib's monotonic clock. Modal loops nest
// on the same main context.
//
// Windows. A form is a GtkWindow holding a vertical box with the menu bar (when the menu has items) and
// a GtkLayout as client area; a child control is a GtkLayout (with a window of its own, so it takes
// input and can hold children) placed in its parent's layout. A paint hands the clip rectangles of the
// draw signal, less the areas of the shown child windows, to the control, whose pixels are blitted with
// cairo straight from its buffer: a change in a child paints the child alone. A layered form uses the
// screen's RGBA visual and shows a copy of the scene's buffer as its whole picture, without a paint of
// its client area; where no compositor runs, the window system shows the same pixels opaque. On X11 a
// form's X window that another program destroys is told to its control at once, and what still names it
// is trapped (gtk_internal.h). A form's size is its GtkWindow's own, without the title bar and shadow
// that GTK may draw around it in the same surface (Wayland's).
//
// Popups. A popup form and a menu show with the toplevel of the window they open from, transient for it,
// at points read from that window: on Wayland, where windows have no place on the screen, those points
// are the toplevel's own and the compositor places the popup relative to it. A shown popup takes GTK's
// grab, so that a press anywhere in the program reaches it, and the seat's, so that a press in another
// program does too (the compositor then takes the popup down, which it hears as such a press), unless it
// stays open where that grab would end it (gtk_internal.h's rules). A window that hides or goes takes
// its popups and menus down first.
//
// A window that reads itself after passing a key or typed text to its control passes it as a delivery
// (the delivery rule, host/widgetset.h). What stays beside the rule, and why: the
// window's posted messages (a drag's leave, the input method's start) are keyed by it and taken back
// when it goes, since they run after every delivery has returned; its GTK signals are cut when it goes,
// since GTK still emits them while it destroys the widgets; and it keeps its client area's widget until
// its memory goes, which a signal handler still running reads.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/eventloop.h"
#include "host/widgetset.h"

// Makes, once, what opening the display changes for the whole process (the locale, the environment):
// call it before starting threads that read them. GtkDisplayAvailable calls it first.
void GtkPrepareProcess();
// Opens the display once per process; false when there is none.
bool GtkDisplayAvailable();
// Loads GTK's settings and theme (a parse of the theme's whole style sheet), which the first widget
// loads otherwise: for a start that does other work beside the parse.
void GtkLoadTheme();

class TGtkEventLoop : public TEventLoopBackend {
 public:
  TGtkEventLoop();
  ~TGtkEventLoop() override;

  uint64_t Now() const override;
  TTimerId AddTimer(uint32_t Interval, TLoopProc Proc) override;
  void RemoveTimer(TTimerId Id) override;
  bool Post(TLoopProc Proc, TPostKey Key = {}) override;
  void PostFromThread(TLoopProc Proc, TPostKey Key = {}) override;
  int RemovePosted(TPostKey Key) override;
  int RemovePostedFor(const void* Target) override;
  void Wake() override;
  // The message goes to stderr, and to a modal message dialog unless quiet (tests), where it is kept
  // instead. Called on another thread than the loop's own (which alone may use GTK), the loop's thread
  // shows (or keeps) it once it runs.
  void ShowException(const std::string& Caption, const std::string& Message) override;

  void SetQuiet(bool Value) { FQuiet = Value; }
  const std::vector<std::string>& ShownExceptions() const { return FShown; }
  void ClearShownExceptions() { FShown.clear(); }

 protected:
  bool DoProcessMessages() override;
  bool DoRunOnce(bool MayBlock, const TIdleProc& Idle) override;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  bool FQuiet = false;
  std::vector<std::string> FShown;
  std::thread::id FThread;

  void ShowExceptionHere(const std::string& Caption, const std::string& Message);
};

class TGtkWidgetSet : public TWidgetSet {
 public:
  TGtkWidgetSet();
  ~TGtkWidgetSet() override;
  TNativeWindow* CreateNativeWindow(TWinControl* Control, TNativeWindow* Parent, const TWindowParams& Params) override;
  void PopupMenu(TPopupMenu* Menu, int32_t X, int32_t Y) override;
  bool RunFileDialog(TFileDialogParams& Params) override;
  bool RunColorDialog(uint32_t& Color) override;
  bool RunFontDialog(TFontSpec& Font) override;
  TModalResult MessageBox(const std::string& Caption, const std::string& Text, TMsgButtons Buttons) override;
  std::string ClipboardText() override;
  void SetClipboardText(const std::string& Text) override;
  // Starts xdg-open with the target as its only argument, without a shell.
  bool OpenDocument(const std::string& Target) override;
  TRect ScreenRect() override;
  TRect WorkArea() override;
  TPoint CursorPos() override;
  void SetScreenCursor(TCursor Cursor) override;
  uint32_t DoubleClickTime() override;
  int32_t DoubleClickDistance() override;
  bool MouseButtonHeld() override;

  // Counts the paints that reached a window (for tests and benchmarks that wait for pixels).
  static uint64_t PaintCount();
  // Counts the repaints the program asked of Control's window (0 without one): none come while nothing
  // shown in it changes.
  static uint64_t RepaintsAsked(const TWinControl* Control);
};

// Installs the GTK event loop and widget set for its lifetime and restores the previous ones after.
// Raises EInvalidOperation when no display can be opened.
class TGtkHost {
 public:
  TGtkHost();
  ~TGtkHost();
  TGtkHost(const TGtkHost&) = delete;
  TGtkHost& operator=(const TGtkHost&) = delete;
  TGtkEventLoop& Loop() { return *FLoop; }
  TGtkWidgetSet& Widgets() { return *FWidgets; }

 private:
  std::unique_ptr<TGtkEventLoop> FLoop;
  std::unique_ptr<TGtkWidgetSet> FWidgets;
  TEventLoopBackend* FPrevLoop = nullptr;
  TWidgetSet* FPrevWidgets = nullptr;
};
