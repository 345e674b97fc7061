// The native window of a control in the GTK back end (gtk_window.cpp): a form's GtkWindow around a box
// with its menu bar and client area, or a child control's GtkLayout placed in its parent's; and the
// popup form's kind of it (gtk_popup_window.cpp). Nothing outside host/gtk includes it.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/controls.h"
#include "host/gtk/gtk_internal.h"
#include "host/widgetset.h"

class TGtkWindow : public TNativeWindow {
 public:
  TGtkWindow(TWinControl* Control, TGtkWindow* Parent, const TWindowParams& Params);
  // Off the screen, out of GTK's grabs and signals and with its posted messages taken back, at once.
  void BeforeDestruction() override;
  ~TGtkWindow() override;

  void SetBounds(const TRect& R) override;
  void SetVisible(bool Value) override;
  void SetCaption(const std::string& Value) override {
    TXErrorTrap Trap;
    if (FTop) gtk_window_set_title(GTK_WINDOW(FTop), GtkText(Value).c_str());
  }
  void SetMinSize(int32_t W, int32_t H) override;
  void SetModal(bool Value) override;
  void SetMenu(TMenu* Menu) override;
  void Invalidate(const TRect* R) override;
  void Update() override;
  void SetCursor(TCursor Cursor) override;
  // Shows the screen cursor when one is set, else the window's own.
  void ApplyCursor();
  void SetCapture(bool Value) override;
  void SetFocus() override;
  bool Focused() const override { return gtk_widget_is_focus(FClient); }
  TPoint ClientToScreen(TPoint P) const override;
  void SetAcceptFiles(bool Value) override;
  bool SetLayered() override;
  void UpdateLayered(int32_t X, int32_t Y, int32_t W, int32_t H, const uint32_t* Bits) override;

  GtkWidget* Top() const { return FTop; }
  bool IsTop(GtkWindow* W) const { return FTop && GTK_WINDOW(FTop) == W; }
  TWinControl* Control() const { return FControl; }
  // How many repaints the program asked of the window (TGtkWidgetSet::RepaintsAsked).
  uint64_t RepaintsAsked() const { return FRepaintsAsked; }
  // What a menu or popup opening from this form shows with (PopupAnchor).
  virtual GtkWindow* Anchor() const { return GTK_WINDOW(FTop); }

 protected:
  // Hides the popups and menus shown with this window, before it hides or goes.
  void HideOwnPopups();
  // The window Anchor, which this one may show with, hides or goes.
  virtual void AnchorHides(GtkWindow* Anchor) { (void)Anchor; }

  TWinControl* FControl;
  GtkWidget* FTop = nullptr;  // forms: the GtkWindow
  TRect FBounds;

 private:
  void Connect(GtkWidget* W);
  TPoint ClientPoint(double XRoot, double YRoot) const;

  static gboolean OnDraw(GtkWidget*, cairo_t* Cr, gpointer Self);
  // Takes the areas of the shown child windows, which paint over them, out of a paint's rectangles.
  void LeaveOutChildren(std::vector<TRect>& Rects) const;
  static gboolean OnLayerDraw(GtkWidget*, cairo_t* Cr, gpointer Self);
  static gboolean OnButtonPress(GtkWidget*, GdkEventButton* E, gpointer Self);
  static gboolean OnButtonRelease(GtkWidget*, GdkEventButton* E, gpointer Self);
  static gboolean OnMotion(GtkWidget*, GdkEventMotion* E, gpointer Self);
  static gboolean OnScroll(GtkWidget*, GdkEventScroll* E, gpointer Self);
  static gboolean OnLeave(GtkWidget*, GdkEventCrossing* E, gpointer Self);
  static gboolean OnKeyPress(GtkWidget*, GdkEventKey* E, gpointer Self);
  static gboolean OnKeyRelease(GtkWidget*, GdkEventKey* E, gpointer Self);
  static gboolean OnFocusIn(GtkWidget*, GdkEvent*, gpointer Self);
  static gboolean OnFocusOut(GtkWidget*, GdkEvent*, gpointer Self);
  static gboolean OnGrabBroken(GtkWidget*, GdkEvent*, gpointer Self);
  static void OnGrabNotify(GtkWidget*, gboolean WasGrabbed, gpointer Self);
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer Self);
  static gboolean OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer Self);
  static gboolean OnQueryTooltip(GtkWidget*, gint X, gint Y, gboolean Keyboard, GtkTooltip* T, gpointer Self);
  static void OnRealize(GtkWidget*, gpointer Self);
  static void OnTopRealize(GtkWidget*, gpointer Self);
  static void OnTopUnrealize(GtkWidget*, gpointer Self);
  // Another program destroyed the X window: the control lets go of this window, and frees it.
  static void XWindowGone(void* Self);
  // Hands the input method the window, once the window is realized.
  void StartInput();
  // Has the input started after the paint under way, when it is the window's first.
  void StartInputAfterPaint();
  static void OnCommit(GtkIMContext*, const gchar* Text, gpointer Self);
  static gboolean OnDragMotion(GtkWidget*, GdkDragContext* C, gint X, gint Y, guint Time, gpointer Self);
  static void OnDragLeave(GtkWidget*, GdkDragContext* C, guint Time, gpointer Self);
  static gboolean OnDragDrop(GtkWidget*, GdkDragContext* C, gint X, gint Y, guint Time, gpointer Self);
  static void OnDragData(GtkWidget*, GdkDragContext* C, gint, gint, GtkSelectionData* D, guint, guint Time, gpointer Self);
  // One step of a drag from another program, once its data is here.
  void ExternalDragStep(GdkDragContext* C, guint Time);
  void ExternalDrop(GdkDragContext* C, guint Time);

  TGtkWindow* FParent;
  GtkWidget* FBox = nullptr;     // forms: menu bar above the client area
  GtkWidget* FMenuBar = nullptr;
  GtkWidget* FClient = nullptr;  // the GtkLayout that is the control's client area
  TCursor FCursor = crDefault;
  bool FCaptured = false;
  uint64_t FRepaintsAsked = 0;
  cairo_surface_t* FLayer = nullptr;  // a layered form's picture
  // Typed text comes through the input method, so dead keys and compose sequences give their characters.
  GtkIMContext* FInput = nullptr;
  // The input method gets the window at the window's first key or after its first paint rather than when
  // it is realized: the process's first input context starts GLib's worker threads, which a first paint
  // must not wait for (see the program's start sequence).
  bool FInputStarted = false;
  bool FFocused = false;
  // A drag from another program: its data is fetched once, at its first motion over the window.
  struct TExternalDrag {
    GdkDragContext* Context = nullptr;  // compared only, never used: it may be gone
    bool Requested = false, HaveData = false, DropPending = false, Dropped = false;
    int32_t X = 0, Y = 0;
    TExternalDragData Data;
  } FDrag;
  // The drag at a new point; a new drag starts afresh.
  TExternalDrag& DragAt(GdkDragContext* C, gint X, gint Y);
  bool FFixedSize = false;  // a window the user cannot size takes the size its client area asks for
  // A shown form's move that waits for the end of the frame that sends its new size (SetBounds): the clock
  // of that frame while one waits, and the place.
  void MoveAfterFrame(TPoint To);
  // Moves a form whose move waits, and stops waiting.
  void MoveNow();
  // Stops waiting, without the move; false when no move waited.
  bool StopWaitingMove();
  static void OnMoveFrameEnd(GdkFrameClock*, gpointer Self);
  GdkFrameClock* FMoveClock = nullptr;
  TPoint FMoveTo;
  TXWindowWatch FWatch{&XWindowGone, this};  // forms
};

// A popup form's window.
TGtkWindow* NewGtkPopupWindow(TWinControl* Control, const TWindowParams& Params);
