#include <gtk/gtk.h>

#include "host/controls.h"
#include "host/delivery.h"
#include "host/gtk/gtk_internal.h"
#include "host/gtk/gtk_window.h"
#include "host/weak.h"

namespace {

// A popup form's window: a GTK popup shown with the toplevel of the window it opens from, at its place
// there, taking the program's input while it shows (GTK's grab), and the seat's unless it stays open
// where a grab would end it; a press outside it deactivates it.
class TGtkPopupWindow : public TGtkWindow {
 public:
  TGtkPopupWindow(TWinControl* Control, const TWindowParams& Params);
  void BeforeDestruction() override;
  void SetVisible(bool Value) override;
  GtkWindow* Anchor() const override;

 protected:
  void AnchorHides(GtkWindow* Anchor) override;

 private:
  // Wayland places a popup once, when it first shows, relative to the window it is transient for, from
  // the place its window has by then; a grab taken later than that would not make it a popup that the
  // first press in another program takes down. So the window gets its place and the seat before it shows.
  void Show();
  void Hide();
  // Presses anywhere in the program come to the popup and keys reach its focused control without the
  // window system's focus; with the seat, presses in other programs too.
  void GrabSeat();
  // Lets go of what Show took.
  void Release();
  static void ShowGrabbedWindow(GdkSeat*, GdkWindow* W, gpointer);
  static gboolean OnPress(GtkWidget*, GdkEventButton* E, gpointer Self);
  static gboolean OnState(GtkWidget*, GdkEventWindowState* E, gpointer Self);
  void Deactivated();

  bool FStays;
  // The window it opens from; the toplevel it shows with is the one it is transient for.
  TWeak<TGtkWindow> FOpener;
  bool FGrabbed = false;
  bool FSeatGrabbed = false;
};

TGtkPopupWindow::TGtkPopupWindow(TWinControl* Control, const TWindowParams& Params)
    : TGtkWindow(Control, nullptr, Params), FStays(Params.PopupStays) {
  FOpener = static_cast<TGtkWindow*>(Params.PopupParent);
  // Presses outside the popup reach its window through the grabs.
  gtk_widget_add_events(FTop, GDK_BUTTON_PRESS_MASK);
  g_signal_connect(FTop, "button-press-event", G_CALLBACK(OnPress), this);
  g_signal_connect(FTop, "window-state-event", G_CALLBACK(OnState), this);
}

void TGtkPopupWindow::BeforeDestruction() {
  Release();
  TGtkWindow::BeforeDestruction();
}

void TGtkPopupWindow::SetVisible(bool Value) {
  TXErrorTrap Trap;
  if (Value)
    Show();
  else
    Hide();
}

GtkWindow* TGtkPopupWindow::Anchor() const {
  // Wayland stacks a grabbing popup only on a toplevel or on a grabbing popup.
  GtkWindow* Shown = FSeatGrabbed ? nullptr : gtk_window_get_transient_for(GTK_WINDOW(FTop));
  return Shown ? Shown : GTK_WINDOW(FTop);
}

void TGtkPopupWindow::AnchorHides(GtkWindow* Anchor) {
  if (gtk_window_get_transient_for(GTK_WINDOW(FTop)) == Anchor && gtk_widget_get_visible(FTop)) Hide();
}

void TGtkPopupWindow::Show() {
  if (!gtk_window_get_transient_for(GTK_WINDOW(FTop)))
    gtk_window_set_transient_for(GTK_WINDOW(FTop), PopupAnchor(FOpener ? GTK_WINDOW(FOpener->Top()) : ActiveToplevel()));
  gtk_widget_realize(FTop);
  gdk_window_move(gtk_widget_get_window(FTop), FBounds.Left, FBounds.Top);
  if (!FStays || DisplayRules().StayingPopupGrabs) GrabSeat();
  gtk_widget_show(FTop);
  gtk_window_present(GTK_WINDOW(FTop));
  if (!FGrabbed) {
    FGrabbed = true;
    gtk_grab_add(FTop);
  }
}

void TGtkPopupWindow::Hide() {
  HideOwnPopups();
  Release();
  gtk_widget_hide(FTop);
}

void TGtkPopupWindow::GrabSeat() {
  GdkSeat* Seat = gdk_display_get_default_seat(gtk_widget_get_display(FTop));
  GdkWindow* W = gtk_widget_get_window(FTop);
  if (!Seat || !W || FSeatGrabbed) return;
  FSeatGrabbed = gdk_seat_grab(Seat, W, GDK_SEAT_CAPABILITY_ALL, TRUE, nullptr, nullptr, &ShowGrabbedWindow,
                               nullptr) == GDK_GRAB_SUCCESS;
}

void TGtkPopupWindow::Release() {
  TXErrorTrap Trap;
  if (FGrabbed) gtk_grab_remove(FTop);
  FGrabbed = false;
  if (FSeatGrabbed)
    if (GdkSeat* Seat = gdk_display_get_default_seat(gtk_widget_get_display(FTop))) gdk_seat_ungrab(Seat);
  FSeatGrabbed = false;
}

void TGtkPopupWindow::ShowGrabbedWindow(GdkSeat*, GdkWindow* W, gpointer) { gdk_window_show(W); }

gboolean TGtkPopupWindow::OnPress(GtkWidget*, GdkEventButton* E, gpointer Self) {
  auto* T = static_cast<TGtkPopupWindow*>(Self);
  // Inside is on the popup's own window: a press on another window of the program comes through GTK's
  // grab, and one elsewhere through the seat's, with a place outside the popup's.
  GdkWindow* W = gtk_widget_get_window(T->FTop);
  if (E->window && gdk_window_get_toplevel(E->window) == W) {
    gint X = 0, Y = 0;
    gdk_window_get_origin(W, &X, &Y);
    const double PX = E->x_root - X, PY = E->y_root - Y;
    if (PX >= 0 && PY >= 0 && PX < gdk_window_get_width(W) && PY < gdk_window_get_height(W)) return FALSE;
  }
  T->Deactivated();
  return TRUE;
}

gboolean TGtkPopupWindow::OnState(GtkWidget*, GdkEventWindowState* E, gpointer Self) {
  auto* T = static_cast<TGtkPopupWindow*>(Self);
  // The window system took a grabbing popup down itself: Wayland's does at a press in another program.
  if (!T->FSeatGrabbed || !(E->changed_mask & E->new_window_state & GDK_WINDOW_STATE_WITHDRAWN)) return FALSE;
  T->Release();
  T->Deactivated();
  return FALSE;
}

void TGtkPopupWindow::Deactivated() {
  Dispatch([this] { FControl->WMDeactivate(); });
}

}  // namespace

TGtkWindow* NewGtkPopupWindow(TWinControl* Control, const TWindowParams& Params) {
  return new TGtkPopupWindow(Control, Params);
}
