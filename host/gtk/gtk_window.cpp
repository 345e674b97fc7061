/*
 * Maps the program's native-window interface onto GTK 3. Each TGtkWindow wraps a GtkLayout client
 * area. For a form, that client sits in a toplevel with a vertical box and an optional menu bar;
 * for a child control, it sits in its parent's layout. GTK signals on the client and on the
 * toplevel become the control's WM calls: keys are turned into virtual keys, root pointer
 * positions into client points, presses are tagged as double clicks, and clipped draws go to the
 * control through a cairo paint target. Module-wide state lets cursor changes, popup closing and
 * repaint queries reach every window: the live windows, the screen cursor, the last press and the
 * paint counter. The input method starts only after the client is realized and has painted, and
 * external drags fetch their data once per drag context before the control is asked whether it
 * accepts.
 */
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/controls.h"
#include "host/delivery.h"
#include "host/forms.h"
#include "host/gtk/gtk_host.h"
#include "host/gtk/gtk_internal.h"
#include "host/gtk/gtk_window.h"
#include "host/menus.h"

namespace {
// Counts the paints handled by OnDraw and OnLayerDraw across all windows;
// TGtkWidgetSet::PaintCount reads it.
uint64_t GPaintCount = 0;

// The messages a native window posts to itself.
constexpr uint32_t PostDragLeave = 1, PostStartInput = 2;

// ---------------------------------------------------------------------------------------------
// Facts as data: keys, cursors.

struct TKeyMap {
  guint Keyval;
  uint16_t Key;
};
// Searched both ways: VirtualKey by Keyval, KeyvalOf by Key. For a Key listed twice, KeyvalOf
// takes the first entry, so VK_RETURN gives GDK_KEY_Return and never KP_Enter. Letters, digits,
// keypad digits and function keys are left out because VirtualKey and KeyvalOf handle them as
// ranges.
constexpr TKeyMap KeyTable[] = {
    {GDK_KEY_BackSpace, VK_BACK}, {GDK_KEY_Tab, VK_TAB},         {GDK_KEY_ISO_Left_Tab, VK_TAB},
    {GDK_KEY_Return, VK_RETURN},  {GDK_KEY_KP_Enter, VK_RETURN}, {GDK_KEY_Shift_L, VK_SHIFT},
    {GDK_KEY_Shift_R, VK_SHIFT},  {GDK_KEY_Control_L, VK_CONTROL}, {GDK_KEY_Control_R, VK_CONTROL},
    {GDK_KEY_Alt_L, VK_MENU},     {GDK_KEY_Alt_R, VK_MENU},      {GDK_KEY_Pause, VK_PAUSE},
    {GDK_KEY_Caps_Lock, VK_CAPITAL}, {GDK_KEY_Escape, VK_ESCAPE}, {GDK_KEY_space, VK_SPACE},
    {GDK_KEY_Page_Up, VK_PRIOR},  {GDK_KEY_Page_Down, VK_NEXT},  {GDK_KEY_End, VK_END},
    {GDK_KEY_Home, VK_HOME},      {GDK_KEY_Left, VK_LEFT},       {GDK_KEY_Up, VK_UP},
    {GDK_KEY_Right, VK_RIGHT},    {GDK_KEY_Down, VK_DOWN},       {GDK_KEY_Insert, VK_INSERT},
    {GDK_KEY_Delete, VK_DELETE},  {GDK_KEY_KP_Delete, VK_DELETE}, {GDK_KEY_Super_L, VK_LWIN},
    {GDK_KEY_Menu, VK_APPS},      {GDK_KEY_KP_Multiply, VK_MULTIPLY}, {GDK_KEY_KP_Add, VK_ADD},
    {GDK_KEY_KP_Subtract, VK_SUBTRACT}, {GDK_KEY_KP_Decimal, VK_DECIMAL}, {GDK_KEY_KP_Divide, VK_DIVIDE},
    {GDK_KEY_minus, 189},         {GDK_KEY_equal, 187},          {GDK_KEY_comma, 188},
    {GDK_KEY_period, 190},        {GDK_KEY_slash, 191},          {GDK_KEY_semicolon, 186},
    {GDK_KEY_bracketleft, 219},   {GDK_KEY_bracketright, 221},   {GDK_KEY_backslash, 220},
    {GDK_KEY_apostrophe, 222},    {GDK_KEY_grave, 192},
};

// Ranges come first, then the table; 0 means no virtual key, and callers then send no key event.
// Example: GDK_KEY_q gives 'A' + 16 = 'Q', and GDK_KEY_KP_3 gives VK_NUMPAD0 + 3.
uint16_t VirtualKey(guint Keyval) {
  if (Keyval >= GDK_KEY_a && Keyval <= GDK_KEY_z) return static_cast<uint16_t>('A' + (Keyval - GDK_KEY_a));
  // Upper-case keyvals equal their ASCII codes, so Shift+A and a both give 'A'; case shows only in
  // the shift state.
  if (Keyval >= GDK_KEY_A && Keyval <= GDK_KEY_Z) return static_cast<uint16_t>(Keyval);
  if (Keyval >= GDK_KEY_0 && Keyval <= GDK_KEY_9) return static_cast<uint16_t>(Keyval);
  if (Keyval >= GDK_KEY_KP_0 && Keyval <= GDK_KEY_KP_9) return static_cast<uint16_t>(VK_NUMPAD0 + (Keyval - GDK_KEY_KP_0));
  // F1 to F24 map by offset: GDK_KEY_F5 gives VK_F1 + 4.
  if (Keyval >= GDK_KEY_F1 && Keyval <= GDK_KEY_F24) return static_cast<uint16_t>(VK_F1 + (Keyval - GDK_KEY_F1));
  for (const TKeyMap& K : KeyTable)
    if (K.Keyval == Keyval) return K.Key;
  return 0;
}

struct TCursorName {
  TCursor Cursor;
  const char* Name;
};
// Names are passed to gdk_cursor_new_from_name. crUpArrow shares "default" with crArrow. A cursor
// not listed, crDefault among them, gets no name, so ApplyCursor sets a null cursor and the window
// takes its parent's.
constexpr TCursorName CursorTable[] = {
    {crNone, "none"},          {crArrow, "default"},      {crCross, "crosshair"},  {crIBeam, "text"},
    {crSizeNESW, "nesw-resize"}, {crSizeNS, "ns-resize"}, {crSizeNWSE, "nwse-resize"}, {crSizeWE, "ew-resize"},
    {crUpArrow, "default"},    {crHourGlass, "wait"},     {crDrag, "grabbing"},    {crNoDrop, "no-drop"},
    {crHSplit, "col-resize"},  {crVSplit, "row-resize"},  {crNo, "not-allowed"},   {crHelp, "help"},
    {crHandPoint, "pointer"},  {crSizeAll, "move"},
};

// Super and Meta both become ssMeta. Buttons 4 and 5 leave no mark in the shift state.
TShiftState ShiftOf(guint State) {
  TShiftState S;
  if (State & GDK_SHIFT_MASK) S.Include(ssShift);
  if (State & GDK_CONTROL_MASK) S.Include(ssCtrl);
  if (State & GDK_MOD1_MASK) S.Include(ssAlt);
  if (State & (GDK_SUPER_MASK | GDK_META_MASK)) S.Include(ssMeta);
  if (State & GDK_BUTTON1_MASK) S.Include(ssLeft);
  if (State & GDK_BUTTON2_MASK) S.Include(ssMiddle);
  if (State & GDK_BUTTON3_MASK) S.Include(ssRight);
  return S;
}

// Only the first three buttons map; for any other, the press and release handlers still return
// TRUE, so the event is swallowed with no call to the control.
bool ButtonOf(guint Button, TMouseButton& B, TShiftStateItem& Flag) {
  switch (Button) {
    case 1: B = mbLeft; Flag = ssLeft; return true;
    case 2: B = mbMiddle; Flag = ssMiddle; return true;
    case 3: B = mbRight; Flag = ssRight; return true;
    default: return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Native windows

// Each large picture goes to the display as soon as it is drawn: the server then stores it while the
// next one is made ready, instead of taking every request of the paint at its end. A smaller one rides
// with the next (the requests go out by themselves once they fill 16 KB).
//
class TCairoTarget : public IPaintTarget {
 public:
  // Borrows the context of one draw signal; it neither references nor frees it.
  explicit TCairoTarget(cairo_t* Cr) : FCr(Cr) {}
  // SOURCE replaces the target's pixels, alpha included, instead of compositing over them.
  void CopyPixels(int32_t X, int32_t Y, const uint32_t* Bits, int32_t Stride, int32_t W, int32_t H) override {
    Put(X, Y, Bits, Stride, W, H, CAIRO_OPERATOR_SOURCE);
  }
  void BlendPixels(int32_t X, int32_t Y, const uint32_t* Bits, int32_t Stride, int32_t W, int32_t H) override {
    Put(X, Y, Bits, Stride, W, H, CAIRO_OPERATOR_OVER);
  }
  // Color is ARGB with channels premultiplied by alpha, while cairo_set_source_rgba takes them
  // straight, so each is divided by A. Example: 0x80400000 gives A = 0.502 and red 0.251 / 0.502 =
  // 0.5. A zero alpha clears the rectangle to transparent. An empty or inverted rectangle draws
  // nothing.
  void FillPixels(const TRect& R, uint32_t Color) override {
    if (R.Right <= R.Left || R.Bottom <= R.Top) return;
    // Save and restore keep the operator change from leaking into later drawing on the shared
    // context.
    cairo_save(FCr);
    cairo_set_operator(FCr, CAIRO_OPERATOR_SOURCE);
    const double A = (Color >> 24) / 255.0;
    auto Channel = [&](int Shift) { return A > 0 ? ((Color >> Shift) & 0xFF) / 255.0 / A : 0.0; };
    cairo_set_source_rgba(FCr, Channel(16), Channel(8), Channel(0), A);
    cairo_rectangle(FCr, R.Left, R.Top, R.Width(), R.Height());
    cairo_fill(FCr);
    cairo_restore(FCr);
  }

 private:
  // Stride counts 32-bit pixels, so cairo receives Stride * 4 bytes per row. The rectangle bounds
  // the fill to the given pixels: with SOURCE, painting beyond the surface would clear what lies
  // outside.
  void Put(int32_t X, int32_t Y, const uint32_t* Bits, int32_t Stride, int32_t W, int32_t H, cairo_operator_t Op) {
    if (W <= 0 || H <= 0) return;
    // Our buffer is cairo's ARGB32 layout: blitted as it is, without a copy.
    cairo_surface_t* S = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(Bits)), CAIRO_FORMAT_ARGB32, W, H, Stride * 4);
    cairo_save(FCr);
    cairo_set_operator(FCr, Op);
    cairo_set_source_surface(FCr, S, X, Y);
    cairo_rectangle(FCr, X, Y, W, H);
    cairo_fill(FCr);
    cairo_restore(FCr);
    cairo_surface_destroy(S);
  }

  cairo_t* FCr;
};


// The cursor that every window shows over its own while it is not crDefault, and the windows that show it.
TCursor ScreenCursor = crDefault;
// Every TGtkWindow from its constructor until BeforeDestruction. HideOwnPopups, PopupAnchor,
// SetGtkScreenCursor and RepaintsAsked walk it.
std::vector<TGtkWindow*> LiveWindows;

// The last press, for double clicks: the second press within the time and distance carries ssDouble
// once.
struct TLastPress {
  guint32 Time = 0;
  // Far off, so the first press of a run can never be within the double-click distance.
  double X = -1e9, Y = -1e9;
  guint Button = 0;
  // A press that made a double cannot start another, so quick presses pair up. With presses at 0,
  // 200, 400 and 600 ms, the second and fourth are doubles; the third is plain.
  bool WasDouble = false;
} LastPress;

}  // namespace

// The constructor builds the client first. A form gets its toplevel, box and toplevel signals; a
// child is put into its parent's layout, so Parent must not be null for a child.
TGtkWindow::TGtkWindow(TWinControl* Control, TGtkWindow* Parent, const TWindowParams& Params)
    : FControl(Control), FBounds(Params.Bounds), FParent(Parent) {
  LiveWindows.push_back(this);
  // Kept until the window's memory goes: a signal handler still running after the window's free reads it.
  FClient = GTK_WIDGET(g_object_ref_sink(gtk_layout_new(nullptr, nullptr)));
  // Focusable so SetFocus's grab works and key events reach the client. The tooltip flag makes GTK
  // emit query-tooltip.
  gtk_widget_set_can_focus(FClient, TRUE);
  gtk_widget_set_has_tooltip(FClient, TRUE);
  // The client is packed at the box's end, so a menu bar that SetMenu packs at the start sits
  // above it.
  if (Params.Kind == wkForm) {
    FTop = gtk_window_new(Params.Popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
    FBox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_end(GTK_BOX(FBox), FClient, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(FTop), FBox);
    gtk_window_set_decorated(GTK_WINDOW(FTop), !Params.Borderless);
    gtk_window_set_resizable(GTK_WINDOW(FTop), Params.Sizeable);
    FFixedSize = !Params.Sizeable;
    // A fixed-size form's client is pinned by its size request, clamped to at least 1 pixel;
    // SetBounds updates it.
    if (FFixedSize) gtk_widget_set_size_request(FClient, std::max(FBounds.Width(), 1), std::max(FBounds.Height(), 1));
    gtk_window_set_keep_above(GTK_WINDOW(FTop), Params.StayOnTop);
    gtk_window_set_default_size(GTK_WINDOW(FTop), std::max(FBounds.Width(), 1), std::max(FBounds.Height(), 1));
    // Before the first show, this sets the initial place and nothing waits for a frame.
    gtk_window_move(GTK_WINDOW(FTop), FBounds.Left, FBounds.Top);
    gtk_widget_show(FBox);
    gtk_widget_show(FClient);
    g_signal_connect(FTop, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(FTop, "configure-event", G_CALLBACK(OnConfigure), this);
    g_signal_connect(FTop, "realize", G_CALLBACK(OnTopRealize), this);
    g_signal_connect(FTop, "unrealize", G_CALLBACK(OnTopUnrealize), this);
  } else {
    // A child may be 0 pixels wide or high; only toplevel sizes are clamped to 1.
    gtk_widget_set_size_request(FClient, std::max(FBounds.Width(), 0), std::max(FBounds.Height(), 0));
    gtk_layout_put(GTK_LAYOUT(Parent->FClient), FClient, FBounds.Left, FBounds.Top);
  }
  Connect(FClient);
  // Created now but attached to no window until StartInput, after the client is realized and has
  // painted.
  FInput = gtk_im_multicontext_new();
  g_signal_connect(FInput, "commit", G_CALLBACK(OnCommit), this);
}

// Teardown order matters. Leaving LiveWindows first keeps later cursor and popup walks away from
// this window. Removing posted tasks stops the StartInput and drag-leave lambdas that hold this.
// Signal handlers are disconnected before the destroy, so the focus-out and unrealize signals it
// sends never call into a control being torn down.
void TGtkWindow::BeforeDestruction() {
  TXErrorTrap Trap;  // the X window may be gone
  FWatch.Stop();
  std::erase(LiveWindows, this);
  g_signal_handlers_disconnect_by_data(FInput, this);
  gtk_im_context_set_client_window(FInput, nullptr);
  if (TEventLoopBackend* L = GetEventLoopBackend()) L->RemovePostedFor(this);
  HideOwnPopups();
  // A grab left in place would route the application's events to a destroyed widget.
  if (FCaptured) gtk_grab_remove(FClient);
  g_signal_handlers_disconnect_by_data(FClient, this);
  StopWaitingMove();
  // Destroying the toplevel also destroys the client inside it; FClient's own reference keeps the
  // object until the destructor.
  if (FTop) {
    g_signal_handlers_disconnect_by_data(FTop, this);
    gtk_widget_destroy(FTop);
  } else {
    gtk_widget_destroy(FClient);
  }
  TNativeWindow::BeforeDestruction();
}

// Drops the references taken earlier: the input context from its constructor call, the client from
// ref_sink and the layer from UpdateLayered.
TGtkWindow::~TGtkWindow() {
  g_object_unref(FInput);
  g_object_unref(FClient);
  if (FLayer) cairo_surface_destroy(FLayer);
}

void TGtkWindow::Connect(GtkWidget* W) {
  // Without these masks GDK would not deliver the pointer, key and focus events that the handlers
  // below expect.
  gtk_widget_add_events(W, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                               GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK |
                               GDK_LEAVE_NOTIFY_MASK);
  g_signal_connect(W, "draw", G_CALLBACK(OnDraw), this);
  g_signal_connect(W, "button-press-event", G_CALLBACK(OnButtonPress), this);
  g_signal_connect(W, "button-release-event", G_CALLBACK(OnButtonRelease), this);
  g_signal_connect(W, "motion-notify-event", G_CALLBACK(OnMotion), this);
  g_signal_connect(W, "scroll-event", G_CALLBACK(OnScroll), this);
  g_signal_connect(W, "leave-notify-event", G_CALLBACK(OnLeave), this);
  g_signal_connect(W, "key-press-event", G_CALLBACK(OnKeyPress), this);
  g_signal_connect(W, "key-release-event", G_CALLBACK(OnKeyRelease), this);
  g_signal_connect(W, "focus-in-event", G_CALLBACK(OnFocusIn), this);
  g_signal_connect(W, "focus-out-event", G_CALLBACK(OnFocusOut), this);
  g_signal_connect(W, "grab-broken-event", G_CALLBACK(OnGrabBroken), this);
  g_signal_connect(W, "grab-notify", G_CALLBACK(OnGrabNotify), this);
  g_signal_connect(W, "query-tooltip", G_CALLBACK(OnQueryTooltip), this);
  g_signal_connect(W, "realize", G_CALLBACK(OnRealize), this);
}

void TGtkWindow::SetBounds(const TRect& R) {
  TXErrorTrap Trap;
  const TRect Before = FBounds;
  // FBounds changes first, so handlers run by the GTK calls below already read the new bounds.
  FBounds = R;
  if (FTop) {
    if (FFixedSize) {
      gtk_widget_set_size_request(FClient, std::max(R.Width(), 1), std::max(R.Height(), 1));
      // GTK keeps a window that the user cannot size at least as large as its default size.
      gtk_window_set_default_size(GTK_WINDOW(FTop), std::max(R.Width(), 1), std::max(R.Height(), 1));
    }
    // Compared with the bounds before this call. A move already waiting (FMoveClock) also goes
    // through MoveAfterFrame, so a later place replaces the waiting one instead of arriving before
    // it.
    const bool Sized = R.Width() != Before.Width() || R.Height() != Before.Height();
    gtk_window_resize(GTK_WINDOW(FTop), std::max(R.Width(), 1), std::max(R.Height(), 1));
    // GTK sends a shown window's move at once, and its new size with its size hints at the next frame's
    // layout. A window manager answers the move with the size the window has then, which GTK takes for
    // the answer to the resize: it keeps that size, and gives a fixed-size window its hints back. So the
    // move follows the size, at the end of that frame.
    if (FMoveClock || (Sized && gtk_widget_get_mapped(FTop)))
      MoveAfterFrame(TPoint{R.Left, R.Top});
    else
      gtk_window_move(GTK_WINDOW(FTop), R.Left, R.Top);
  } else {
    gtk_widget_set_size_request(FClient, std::max(R.Width(), 0), std::max(R.Height(), 0));
    // A child's place is its position in the parent's layout, in the parent's client coordinates.
    gtk_layout_move(GTK_LAYOUT(FParent->FClient), FClient, R.Left, R.Top);
  }
}

// Only one frame-clock connection exists at a time; repeated calls before the frame ends just
// update FMoveTo. A toplevel without a frame clock, not yet realized, moves at once.
void TGtkWindow::MoveAfterFrame(TPoint To) {
  FMoveTo = To;
  if (FMoveClock) return;
  GdkFrameClock* Clock = gtk_widget_get_frame_clock(FTop);
  if (!Clock) {
    gtk_window_move(GTK_WINDOW(FTop), To.X, To.Y);
    return;
  }
  // The reference keeps the clock alive until StopWaitingMove. Requesting the after-paint phase
  // makes the signal fire even if nothing else asks for a frame.
  FMoveClock = GDK_FRAME_CLOCK(g_object_ref(Clock));
  g_signal_connect(FMoveClock, "after-paint", G_CALLBACK(OnMoveFrameEnd), this);
  gdk_frame_clock_request_phase(FMoveClock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
}

// Returns whether a move was waiting, which MoveNow uses to decide whether to move at all.
bool TGtkWindow::StopWaitingMove() {
  if (!FMoveClock) return false;
  g_signal_handlers_disconnect_by_data(FMoveClock, this);
  g_object_unref(FMoveClock);
  FMoveClock = nullptr;
  return true;
}

void TGtkWindow::MoveNow() {
  // A window no longer shown keeps the place for when it shows again.
  if (StopWaitingMove() && gtk_widget_get_realized(FTop)) gtk_window_move(GTK_WINDOW(FTop), FMoveTo.X, FMoveTo.Y);
}

// Runs once per waiting move, since MoveNow disconnects this handler through StopWaitingMove.
void TGtkWindow::OnMoveFrameEnd(GdkFrameClock*, gpointer Self) {
  TXErrorTrap Trap;
  static_cast<TGtkWindow*>(Self)->MoveNow();
}

void TGtkWindow::SetVisible(bool Value) {
  TXErrorTrap Trap;
  GtkWidget* W = FTop ? FTop : FClient;
  // Popups anchored to this form go first, so none stays on screen over a hidden window.
  if (!Value) {
    HideOwnPopups();
    gtk_widget_hide(W);
    // Hidden, it takes its place when it shows again.
    MoveNow();
    return;
  }
  gtk_widget_show(W);
  // Each show also raises the toplevel and asks for its focus.
  if (FTop) gtk_window_present(GTK_WINDOW(FTop));
}

// CloseMenusOf deactivates the popup menus shown with this toplevel. Then every live window's
// AnchorHides learns that this toplevel hides.
void TGtkWindow::HideOwnPopups() {
  if (!FTop) return;
  CloseMenusOf(GTK_WINDOW(FTop));
  // A copy: hiding touches no window's life, but the list is the windows'.
  const std::vector<TGtkWindow*> Windows = LiveWindows;
  for (TGtkWindow* W : Windows) W->AnchorHides(GTK_WINDOW(FTop));
}

void TGtkWindow::SetMinSize(int32_t W, int32_t H) {
  if (!FTop) return;
  TXErrorTrap Trap;
  GdkGeometry G{};
  // Minimums below 1 become 1.
  G.min_width = std::max(W, 1);
  G.min_height = std::max(H, 1);
  gtk_window_set_geometry_hints(GTK_WINDOW(FTop), nullptr, &G, GDK_HINT_MIN_SIZE);
}

// Modal forms get a transient parent so they stay over the other windows: the first visible
// toplevel in GTK's list, which need not be the active one. Turning modality off keeps the
// transient parent.
void TGtkWindow::SetModal(bool Value) {
  if (!FTop) return;
  TXErrorTrap Trap;
  if (Value) {
    GtkWindow* Other = nullptr;
    GList* L = gtk_window_list_toplevels();
    for (GList* I = L; I; I = I->next)
      if (I->data != FTop && gtk_widget_get_visible(GTK_WIDGET(I->data)) && !Other) Other = GTK_WINDOW(I->data);
    g_list_free(L);
    if (Other) gtk_window_set_transient_for(GTK_WINDOW(FTop), Other);
  }
  gtk_window_set_modal(GTK_WINDOW(FTop), Value);
}

void TGtkWindow::SetMenu(TMenu* Menu) {
  // Only forms have a box to hold a bar. Each call rebuilds the bar from the current items; a null
  // or wholly hidden menu leaves none.
  if (!FBox) return;
  TXErrorTrap Trap;
  if (FMenuBar) {
    gtk_widget_destroy(FMenuBar);
    FMenuBar = nullptr;
  }
  if (!Menu || !HasVisibleItems(Menu->Items())) return;
  FMenuBar = gtk_menu_bar_new();
  FillMenu(GTK_MENU_SHELL(FMenuBar), Menu->Items());
  gtk_box_pack_start(GTK_BOX(FBox), FMenuBar, FALSE, FALSE, 0);
  gtk_widget_show(FMenuBar);
}

void TGtkWindow::Invalidate(const TRect* R) {
  // Counted for every request, even an empty rectangle, for RepaintsAsked. A null rectangle queues
  // the whole client.
  ++FRepaintsAsked;
  if (!R) {
    gtk_widget_queue_draw(FClient);
    return;
  }
  if (R->Right > R->Left && R->Bottom > R->Top)
    gtk_widget_queue_draw_area(FClient, R->Left, R->Top, R->Width(), R->Height());
}

// Paints the queued areas now, inside this call, instead of at the next frame. A client without a
// GdkWindow, not yet realized, has nothing to paint.
void TGtkWindow::Update() {
  GdkWindow* W = gtk_widget_get_window(FClient);
  if (!W) return;
  TXErrorTrap Trap;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_process_updates(W, TRUE);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

void TGtkWindow::ApplyCursor() {
  // The layout's bin window is where the content shows, so the cursor is set there. Before
  // realization there is none; OnRealize applies the cursor then.
  GdkWindow* W = gtk_layout_get_bin_window(GTK_LAYOUT(FClient));
  if (!W) return;
  TXErrorTrap Trap;
  // A screen cursor other than crDefault overrides each window's own. The search below takes the
  // last matching entry.
  const TCursor Shown = ScreenCursor != crDefault ? ScreenCursor : FCursor;
  const char* Name = nullptr;
  for (const TCursorName& C : CursorTable)
    if (C.Cursor == Shown) Name = C.Name;
  GdkCursor* Cur = Name ? gdk_cursor_new_from_name(gdk_window_get_display(W), Name) : nullptr;
  gdk_window_set_cursor(W, Cur);
  if (Cur) g_object_unref(Cur);
}

void TGtkWindow::SetCursor(TCursor Cursor) {
  if (Cursor == FCursor) return;
  FCursor = Cursor;
  ApplyCursor();
}

// gtk_grab_add keeps the application's pointer and key events on this client. OnGrabBroken and
// OnGrabNotify report the capture's loss to the control.
void TGtkWindow::SetCapture(bool Value) {
  if (Value == FCaptured) return;
  FCaptured = Value;
  if (Value)
    gtk_grab_add(FClient);
  else
    gtk_grab_remove(FClient);
}

void TGtkWindow::SetFocus() {
  gtk_widget_grab_focus(FClient);
}

// Before realization, the offset is summed up through the parents' bounds, and a form's bounds
// count as screen coordinates. Example: a child at (10,20) in a form at (100,50) maps (0,0) to
// (110,70).
TPoint TGtkWindow::ClientToScreen(TPoint P) const {
  GdkWindow* W = gtk_widget_get_realized(FClient) ? gtk_layout_get_bin_window(GTK_LAYOUT(FClient)) : nullptr;
  if (!W) {
    if (FParent) return FParent->ClientToScreen(TPoint{P.X + FBounds.Left, P.Y + FBounds.Top});
    return TPoint{P.X + FBounds.Left, P.Y + FBounds.Top};
  }
  gint X = 0, Y = 0;
  TXErrorTrap Trap;
  gdk_window_get_origin(W, &X, &Y);
  return TPoint{P.X + X, P.Y + Y};
}

// Root coordinates are floored and reduced by the client's origin: an x_root of 150.7 with the
// origin at x 110 gives 40.
TPoint TGtkWindow::ClientPoint(double XRoot, double YRoot) const {
  const TPoint O = ClientToScreen(TPoint{0, 0});
  return TPoint{static_cast<int32_t>(std::floor(XRoot)) - O.X, static_cast<int32_t>(std::floor(YRoot)) - O.Y};
}

void TGtkWindow::SetAcceptFiles(bool Value) {
  TXErrorTrap Trap;
  // Any previous handlers are removed first, so repeated calls never connect twice.
  g_signal_handlers_disconnect_by_func(FClient, reinterpret_cast<gpointer>(&OnDragMotion), this);
  g_signal_handlers_disconnect_by_func(FClient, reinterpret_cast<gpointer>(&OnDragLeave), this);
  g_signal_handlers_disconnect_by_func(FClient, reinterpret_cast<gpointer>(&OnDragDrop), this);
  g_signal_handlers_disconnect_by_func(FClient, reinterpret_cast<gpointer>(&OnDragData), this);
  if (!Value) {
    gtk_drag_dest_unset(FClient);
    return;
  }
  // File lists and text; the control decides at every step whether it would take a drop there.
  gtk_drag_dest_set(FClient, GtkDestDefaults(0), nullptr, 0,
                    GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
  GtkTargetList* Targets = gtk_target_list_new(nullptr, 0);
  // File lists come as URI lists. GTK's own list of URI targets would first look for the file transfer
  // portal of sandboxed programs over D-Bus, starting a session bus where none runs, before the window
  // is shown.
  gtk_target_list_add(Targets, gdk_atom_intern_static_string("text/uri-list"), 0, 0);
  // URI lists carry info 0 and text info 1. OnDragData ignores the info and tries URIs first.
  gtk_target_list_add_text_targets(Targets, 1);
  gtk_drag_dest_set_target_list(FClient, Targets);
  gtk_target_list_unref(Targets);
  g_signal_connect(FClient, "drag-motion", G_CALLBACK(OnDragMotion), this);
  g_signal_connect(FClient, "drag-leave", G_CALLBACK(OnDragLeave), this);
  g_signal_connect(FClient, "drag-drop", G_CALLBACK(OnDragDrop), this);
  g_signal_connect(FClient, "drag-data-received", G_CALLBACK(OnDragData), this);
}

// The visual can only be set before realization, so an already realized form, or a screen without
// an RGBA visual, stays opaque and gets false. App-paintable stops GTK from painting its
// background under the layer.
bool TGtkWindow::SetLayered() {
  if (!FTop) return false;
  GdkVisual* V = gdk_screen_get_rgba_visual(gtk_widget_get_screen(FTop));
  if (!V || gtk_widget_get_realized(FTop)) return false;
  gtk_widget_set_visual(FTop, V);
  gtk_widget_set_app_paintable(FTop, TRUE);
  g_signal_connect(FTop, "draw", G_CALLBACK(OnLayerDraw), this);
  return true;
}

void TGtkWindow::UpdateLayered(int32_t X, int32_t Y, int32_t W, int32_t H, const uint32_t* Bits) {
  if (!FTop || W <= 0 || H <= 0) return;
  // The surface is reused while the size is unchanged and replaced when it changes.
  if (!FLayer || cairo_image_surface_get_width(FLayer) != W || cairo_image_surface_get_height(FLayer) != H) {
    if (FLayer) cairo_surface_destroy(FLayer);
    FLayer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  }
  // Flush before writing and mark dirty after: the pixels are changed directly, outside cairo's
  // drawing calls.
  cairo_surface_flush(FLayer);
  unsigned char* Dest = cairo_image_surface_get_data(FLayer);
  const int DS = cairo_image_surface_get_stride(FLayer);
  // Rows are copied one by one because cairo's stride may exceed W * 4; Bits must hold exactly W
  // pixels per row.
  for (int32_t R = 0; R < H; ++R)
    std::memcpy(Dest + static_cast<size_t>(R) * DS, Bits + static_cast<size_t>(R) * W, static_cast<size_t>(W) * 4);
  cairo_surface_mark_dirty(FLayer);
  // Bounds are set only when the place or size differs, so an unchanged frame causes no resize or
  // move.
  if (X != FBounds.Left || Y != FBounds.Top || W != FBounds.Width() || H != FBounds.Height())
    SetBounds(TRect{X, Y, X + W, Y + H});
  gtk_widget_queue_draw(FTop);
}

gboolean TGtkWindow::OnLayerDraw(GtkWidget*, cairo_t* Cr, gpointer Self) {
  auto* T = static_cast<TGtkWindow*>(Self);
  cairo_save(Cr);
  // SOURCE keeps the layer's alpha instead of blending it with what is there; before any layer
  // exists, the form is cleared to transparent.
  cairo_set_operator(Cr, CAIRO_OPERATOR_SOURCE);
  if (T->FLayer)
    cairo_set_source_surface(Cr, T->FLayer, 0, 0);
  else
    cairo_set_source_rgba(Cr, 0, 0, 0, 0);
  cairo_paint(Cr);
  cairo_restore(Cr);
  T->StartInputAfterPaint();
  ++GPaintCount;
  // The picture is the whole form: the client area, whose scene made it, is not asked to paint again
  // (it would draw and present a new picture, and so on for as long as the form is open).
  return TRUE;
}

gboolean TGtkWindow::OnDraw(GtkWidget* W, cairo_t* Cr, gpointer Self) {
  auto* T = static_cast<TGtkWindow*>(Self);
  // The layout draws once per GdkWindow; only the bin window's pass paints the content.
  if (!gtk_cairo_should_draw_window(Cr, gtk_layout_get_bin_window(GTK_LAYOUT(W)))) return FALSE;
  std::vector<TRect> Rects;
  if (cairo_rectangle_list_t* L = cairo_copy_clip_rectangle_list(Cr)) {
    if (L->status == CAIRO_STATUS_SUCCESS)
      for (int I = 0; I < L->num_rectangles; ++I) {
        const cairo_rectangle_t& R = L->rectangles[I];
        // Floor and ceil widen each rectangle to whole pixels: x 2.5 with width 3 gives Left 2 and
        // Right 6.
        Rects.push_back(TRect{static_cast<int32_t>(std::floor(R.x)), static_cast<int32_t>(std::floor(R.y)),
                              static_cast<int32_t>(std::ceil(R.x + R.width)), static_cast<int32_t>(std::ceil(R.y + R.height))});
      }
    cairo_rectangle_list_destroy(L);
  }
  // The clip may not be a list of rectangles (the status check fails), so its extents are used;
  // with no clip there is nothing to draw.
  if (Rects.empty()) {
    GdkRectangle R;
    if (!gdk_cairo_get_clip_rectangle(Cr, &R)) return FALSE;
    Rects.push_back(TRect{R.x, R.y, R.x + R.width, R.y + R.height});
  }
  // GTK draws a parent wherever a child window is drawn: a change in a scene would paint its form too.
  T->LeaveOutChildren(Rects);
  if (Rects.empty()) return FALSE;
  TCairoTarget Target(Cr);
  // Before the paint, which may free the window.
  T->StartInputAfterPaint();
  // Rects hold only the areas left after the children's are removed.
  T->FControl->WMPaint(Target, Rects);
  ++GPaintCount;
  // FALSE lets GTK go on to draw the children.
  return FALSE;
}

// Each drawable child's allocation is cut out of every rectangle in turn; Outside is reused for
// each child, and the loop stops once nothing is left.
void TGtkWindow::LeaveOutChildren(std::vector<TRect>& Rects) const {
  GList* Children = gtk_container_get_children(GTK_CONTAINER(FClient));
  std::vector<TRect> Outside;
  for (GList* I = Children; I && !Rects.empty(); I = I->next) {
    GtkWidget* C = GTK_WIDGET(I->data);
    if (!gtk_widget_is_drawable(C)) continue;
    GtkAllocation A;
    gtk_widget_get_allocation(C, &A);
    Outside.clear();
    for (const TRect& R : Rects) SubtractRect(R, TRect{A.x, A.y, A.x + A.width, A.y + A.height}, Outside);
    Rects.swap(Outside);
  }
  g_list_free(Children);
}

gboolean TGtkWindow::OnButtonPress(GtkWidget*, GdkEventButton* E, gpointer Self) {
  auto* T = static_cast<TGtkWindow*>(Self);
  if (E->type != GDK_BUTTON_PRESS) return TRUE;  // GTK's own double and triple presses are ours to detect
  TMouseButton B;
  TShiftStateItem Flag;
  if (!ButtonOf(E->button, B, Flag)) return TRUE;
  TShiftState Shift = ShiftOf(E->state);
  Shift.Include(Flag);
  // Read on each press, so a change to GTK's settings applies at once.
  const uint32_t DblTime = WidgetSet().DoubleClickTime();
  const double Dist = WidgetSet().DoubleClickDistance();
  // Same button, within the time and within the distance on both axes. Example with 400 ms and 5
  // px: a press at (100,100) at 1000 ms, then one at (103,98) at 1300 ms, is a double.
  const bool Double = !LastPress.WasDouble && LastPress.Button == E->button && E->time - LastPress.Time <= DblTime &&
                      std::fabs(E->x_root - LastPress.X) <= Dist && std::fabs(E->y_root - LastPress.Y) <= Dist;
  LastPress = TLastPress{E->time, E->x_root, E->y_root, E->button, Double};
  if (Double) Shift.Include(ssDouble);
  const TPoint P = T->ClientPoint(E->x_root, E->y_root);
  T->FControl->WMMouseDown(B, Shift, P.X, P.Y);
  return TRUE;
}

gboolean TGtkWindow::OnButtonRelease(GtkWidget*, GdkEventButton* E, gpointer Self) {
  auto* T = static_cast<TGtkWindow*>(Self);
  TMouseButton B;
  TShiftStateItem Flag;
  if (!ButtonOf(E->button, B, Flag)) return TRUE;
  TShiftState Shift = ShiftOf(E->state);
  // The state is from before the release, so the released button's flag is taken out.
  Shift.Exclude(Flag);
  const TPoint P = T->ClientPoint(E->x_root, E->y_root);
  T->FControl->WMMouseUp(B, Shift, P.X, P.Y);
  return TRUE;
}

gboolean TGtkWindow::OnMotion(GtkWidget*, GdkEventMotion* E, gpointer Self) {
  auto* T = static_cast<TGtkWindow*>(Self);
  const TPoint P = T->ClientPoint(E->x_root, E->y_root);
  T->FControl->WMMouseMove(ShiftOf(E->state), P.X, P.Y);
  return TRUE;
}

gboolean TGtkWindow::OnLeave(GtkWidget*, GdkEventCrossing* E, gpointer Self) {
  // Into a child window, or away through a grab, the pointer has not left.
  if (E->mode == GDK_CROSSING_NORMAL && E->detail != GDK_NOTIFY_INFERIOR)
    static_cast<TGtkWindow*>(Self)->FControl->WMMouseLeave();
  return FALSE;
}

gboolean TGtkWindow::OnScroll(GtkWidget*, GdkEventScroll* E, gpointer Self) {
  auto* T = static_cast<TGtkWindow*>(Self);
  int32_t Delta = 0;
  switch (E->direction) {
    // One notch is 120. Smooth deltas grow downwards, so they are negated: a delta_y of 0.5 gives
    // -60. Any that round to 0 are dropped, and so are sideways scrolls.
    case GDK_SCROLL_UP: Delta = 120; break;
    case GDK_SCROLL_DOWN: Delta = -120; break;
    case GDK_SCROLL_SMOOTH: Delta = static_cast<int32_t>(std::lround(-E->delta_y * 120)); break;
    default: return TRUE;
  }
  if (Delta == 0) return TRUE;
  const TPoint P = T->ClientPoint(E->x_root, E->y_root);
  T->FControl->WMMouseWheel(ShiftOf(E->state), Delta, P.X, P.Y);
  return TRUE;
}

gboolean TGtkWindow::OnKeyPress(GtkWidget*, GdkEventKey* E, gpointer Self) {
  auto* T = static_cast<TGtkWindow*>(Self);
  // The key's handlers may free the control, and with it this window.
  TDelivery Pressing;
  const TShiftState Shift = ShiftOf(E->state);
  const uint16_t Key = VirtualKey(E->keyval);
  // A key that WMKeyDown handles is consumed whole: no input method, no character.
  if (Key != 0 && T->FControl->WMKeyDown(Key, Shift)) return TRUE;
  // Ctrl and Alt chords are commands; everything else is offered to the input method first, which types
  // through "commit" (at once, or at the end of a dead-key or compose sequence).
  T->StartInput();
  // A key taken by the input method comes back, if at all, through OnCommit.
  if (!Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt) && gtk_im_context_filter_keypress(T->FInput, E)) return TRUE;
  char32_t Char = 0;
  if (Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) {
    // Ctrl with a letter types the control character of that letter (Ctrl+C is 3).
    if (Key >= 'A' && Key <= 'Z') Char = static_cast<char32_t>(Key - 'A' + 1);
  } else if (!Shift.Contains(ssAlt)) {
    // Return, Escape, Backspace and Tab are set to their control codes below. The 127 that Delete
    // yields is dropped, so Delete reaches only WMKeyDown. Alt chords type nothing.
    Char = gdk_keyval_to_unicode(E->keyval);
    if (E->keyval == GDK_KEY_Return || E->keyval == GDK_KEY_KP_Enter) Char = 13;
    if (E->keyval == GDK_KEY_Escape) Char = 27;
    if (E->keyval == GDK_KEY_BackSpace) Char = 8;
    if (E->keyval == GDK_KEY_Tab || E->keyval == GDK_KEY_ISO_Left_Tab) Char = 9;
    if (Char == 127) Char = 0;
  }
  if (Char != 0) T->FControl->WMChar(Char);
  // Always TRUE, so GTK's own key bindings never see the key.
  return TRUE;
}

void TGtkWindow::OnCommit(GtkIMContext*, const gchar* Text, gpointer Self) {
  auto* T = static_cast<TGtkWindow*>(Self);
  // A character's handler may free the control, and with it this window.
  TDelivery Typing;
  for (const gchar* P = Text; P && *P; P = g_utf8_next_char(P)) {
    // Stops at the first invalid or incomplete sequence; characters before it are still sent.
    const gunichar C = g_utf8_get_char_validated(P, -1);
    if (C == static_cast<gunichar>(-1) || C == static_cast<gunichar>(-2)) break;
    T->FControl->WMChar(static_cast<char32_t>(C));
  }
}

gboolean TGtkWindow::OnKeyRelease(GtkWidget*, GdkEventKey* E, gpointer Self) {
  auto* T = static_cast<TGtkWindow*>(Self);
  // The release goes to the input method too, which may need both halves of a sequence; the result
  // is ignored, and WMKeyUp is sent for any mapped key.
  T->StartInput();
  gtk_im_context_filter_keypress(T->FInput, E);
  if (const uint16_t Key = VirtualKey(E->keyval)) T->FControl->WMKeyUp(Key, ShiftOf(E->state));
  return TRUE;
}

gboolean TGtkWindow::OnFocusIn(GtkWidget*, GdkEvent*, gpointer Self) {
  auto* T = static_cast<TGtkWindow*>(Self);
  T->FFocused = true;
  // Before StartInput the context has no window; StartInput gives it the focus later from
  // FFocused.
  if (T->FInputStarted) gtk_im_context_focus_in(T->FInput);
  T->FControl->WMSetFocus();
  return FALSE;
}

gboolean TGtkWindow::OnFocusOut(GtkWidget*, GdkEvent*, gpointer Self) {
  auto* T = static_cast<TGtkWindow*>(Self);
  T->FFocused = false;
  if (T->FInputStarted) gtk_im_context_focus_out(T->FInput);
  T->FControl->WMKillFocus();
  return FALSE;
}

gboolean TGtkWindow::OnGrabBroken(GtkWidget*, GdkEvent*, gpointer Self) {
  auto* T = static_cast<TGtkWindow*>(Self);
  // A grab broken while the window holds no capture is no loss for the control.
  if (T->FCaptured) T->FControl->WMCaptureLost();
  return FALSE;
}

// A grab of another widget (a modal dialog, a menu) now holds the mouse over the window's: the release
// that would end the window's press goes there.
void TGtkWindow::OnGrabNotify(GtkWidget*, gboolean WasGrabbed, gpointer Self) {
  auto* T = static_cast<TGtkWindow*>(Self);
  // WasGrabbed false means another grab now shadows this widget.
  if (!WasGrabbed && T->FCaptured) T->FControl->WMCaptureLost();
}

gboolean TGtkWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer Self) {
  // The form decides: it hides, frees itself or stays.
  static_cast<TGtkWindow*>(Self)->FControl->WMClose();
  // TRUE keeps GTK from destroying the window itself.
  return TRUE;
}

gboolean TGtkWindow::OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer Self) {
  auto* T = static_cast<TGtkWindow*>(Self);
  // The size the program gives and reads is the window's own, without the title bar and shadow that GTK
  // draws around it in the same surface (on Wayland).
  gint W = 0, H = 0;
  gtk_window_get_size(GTK_WINDOW(T->FTop), &W, &H);
  // Unless DisplayRules().ScreenPlaces holds, the place stays the one the program set, and only
  // the size comes from GTK.
  gint X = T->FBounds.Left, Y = T->FBounds.Top;
  if (GdkWindow* G = gtk_widget_get_window(T->FTop); G && DisplayRules().ScreenPlaces) gdk_window_get_root_origin(G, &X, &Y);
  const TRect R{X, Y, X + W, Y + H};
  T->FBounds = R;
  Dispatch([&] { T->FControl->WMBoundsChanged(R); });
  // FALSE lets GTK handle the configure event as well.
  return FALSE;
}

gboolean TGtkWindow::OnQueryTooltip(GtkWidget*, gint X, gint Y, gboolean Keyboard, GtkTooltip* Tip, gpointer Self) {
  // Keyboard tooltips are declined.
  if (Keyboard) return FALSE;
  auto* T = static_cast<TGtkWindow*>(Self);
  std::string Text;
  TRect Area;
  const bool Show = Dispatch([&] { return T->FControl->HintAt(TPoint{X, Y}, Text, Area); }, false);
  if (!Show || Text.empty()) return FALSE;
  gtk_tooltip_set_text(Tip, GtkText(Text).c_str());
  GdkRectangle R{Area.Left, Area.Top, Area.Width(), Area.Height()};
  // The tip area makes GTK ask again once the pointer leaves it, so each hint area gets its own
  // text.
  gtk_tooltip_set_tip_area(Tip, &R);
  return TRUE;
}

void TGtkWindow::OnRealize(GtkWidget* W, gpointer Self) {
  auto* T = static_cast<TGtkWindow*>(Self);
  // ApplyCursor has no bin window before this point. After a new realization, the input context
  // gets the new GdkWindow.
  T->ApplyCursor();
  if (T->FInputStarted) gtk_im_context_set_client_window(T->FInput, gtk_widget_get_window(W));
}

// The watch runs only while the toplevel is realized; unrealize and BeforeDestruction stop it.
void TGtkWindow::OnTopRealize(GtkWidget* W, gpointer Self) { static_cast<TGtkWindow*>(Self)->FWatch.Start(W); }

void TGtkWindow::OnTopUnrealize(GtkWidget*, gpointer Self) {
  auto* T = static_cast<TGtkWindow*>(Self);
  T->FWatch.Stop();
  // Its frame clock goes with it.
  T->MoveNow();
}

void TGtkWindow::XWindowGone(void* Self) {
  auto* T = static_cast<TGtkWindow*>(Self);
  // The control's handler may free this window.
  TDelivery Going;
  T->FControl->WMNativeWindowGone();
}

void TGtkWindow::StartInputAfterPaint() {
  // Posted rather than run, so the input method starts after the paint returns; the key ties the
  // task to this window, which RemovePostedFor in BeforeDestruction uses.
  if (!FInputStarted) EventLoop().Post([this] { StartInput(); }, TPostKey{this, PostStartInput});
}

void TGtkWindow::StartInput() {
  // Runs once, and only for a realized client, whose GdkWindow the context needs.
  if (FInputStarted || !gtk_widget_get_realized(FClient)) return;
  TXErrorTrap Trap;
  FInputStarted = true;
  gtk_im_context_set_client_window(FInput, gtk_widget_get_window(FClient));
  if (FFocused) gtk_im_context_focus_in(FInput);
}

TGtkWindow::TExternalDrag& TGtkWindow::DragAt(GdkDragContext* C, gint X, gint Y) {
  // A new context starts a new drag and clears the data and flags of the last; the same context
  // only updates the point.
  if (FDrag.Context != C) {
    FDrag = TExternalDrag{};
    FDrag.Context = C;
  }
  FDrag.X = X;
  FDrag.Y = Y;
  return FDrag;
}

gboolean TGtkWindow::OnDragMotion(GtkWidget*, GdkDragContext* C, gint X, gint Y, guint Time, gpointer Self) {
  auto* T = static_cast<TGtkWindow*>(Self);
  TExternalDrag& D = T->DragAt(C, X, Y);
  // Data is requested once per context. Until it comes, every motion is refused with an empty
  // action, and OnDragData answers the latest motion once it arrives.
  if (!D.HaveData) {
    const GdkAtom Target = gtk_drag_dest_find_target(T->FClient, C, nullptr);
    if (Target == GDK_NONE) {
      D.HaveData = true;  // data of another kind: the control sees an empty drag
    } else {
      if (!D.Requested) {
        D.Requested = true;
        gtk_drag_get_data(T->FClient, C, Target, Time);
      }
      gdk_drag_status(C, GdkDragAction(0), Time);
      return TRUE;
    }
  }
  T->ExternalDragStep(C, Time);
  return TRUE;
}

void TGtkWindow::ExternalDragStep(GdkDragContext* C, guint Time) {
  bool Accept = false;
  FControl->WMExternalDragOver(FDrag.X, FDrag.Y, FDrag.Data, Accept);
  // An accepted drag takes the source's suggested action.
  gdk_drag_status(C, Accept ? gdk_drag_context_get_suggested_action(C) : GdkDragAction(0), Time);
}

void TGtkWindow::OnDragLeave(GtkWidget*, GdkDragContext* C, guint, gpointer Self) {
  auto* T = static_cast<TGtkWindow*>(Self);
  if (T->FDrag.Context != C) return;
  // GTK leaves before it drops: whether this was the end of the drag shows once the drop had its turn.
  EventLoop().Post(
      [T, C] {
        // A drop that came, or is waiting for data, makes this leave part of the drop, and the
        // control gets no leave.
        if (T->FDrag.Context != C || T->FDrag.Dropped || T->FDrag.DropPending) return;
        T->FDrag = TExternalDrag{};
        T->FControl->WMExternalDragLeave();
      },
      TPostKey{T, PostDragLeave});
}

gboolean TGtkWindow::OnDragDrop(GtkWidget*, GdkDragContext* C, gint X, gint Y, guint Time, gpointer Self) {
  auto* T = static_cast<TGtkWindow*>(Self);
  TExternalDrag& D = T->DragAt(C, X, Y);
  // A drag of a kind neither listed nor text drops with empty data.
  if (!D.HaveData && gtk_drag_dest_find_target(T->FClient, C, nullptr) == GDK_NONE) D.HaveData = true;
  if (D.HaveData) {
    T->ExternalDrop(C, Time);
  } else {
    // The drop waits for its data; OnDragData finishes it through ExternalDrop.
    D.DropPending = true;
    if (!D.Requested) {
      D.Requested = true;
      gtk_drag_get_data(T->FClient, C, gtk_drag_dest_find_target(T->FClient, C, nullptr), Time);
    }
  }
  return TRUE;
}

void TGtkWindow::ExternalDrop(GdkDragContext* C, guint Time) {
  FDrag.DropPending = false;
  FDrag.Dropped = true;
  const TExternalDragData Data = FDrag.Data;
  // Success is reported only when the drag brought files or text; FALSE means the source deletes
  // nothing.
  gtk_drag_finish(C, !Data.Files.empty() || !Data.Text.empty(), FALSE, Time);
  FControl->WMExternalDrop(FDrag.X, FDrag.Y, Data);
}

void TGtkWindow::OnDragData(GtkWidget*, GdkDragContext* C, gint, gint, GtkSelectionData* Sel, guint, guint Time,
                            gpointer Self) {
  auto* T = static_cast<TGtkWindow*>(Self);
  TExternalDrag& D = T->FDrag;
  // Data for a context other than the current drag's is ignored.
  if (D.Context != C) return;
  if (gchar** Uris = gtk_selection_data_get_uris(Sel)) {
    for (gchar** U = Uris; *U; ++U)
      if (gchar* F = g_filename_from_uri(*U, nullptr, nullptr)) {
        D.Data.Files.emplace_back(F);
        g_free(F);
      }
    g_strfreev(Uris);
  } else if (guchar* Text = gtk_selection_data_get_text(Sel)) {
    D.Data.Text = reinterpret_cast<const char*>(Text);
    g_free(Text);
  }
  D.HaveData = true;
  // The data answers whichever came first: a waiting drop, or the latest motion.
  if (D.DropPending)
    T->ExternalDrop(C, Time);
  else
    T->ExternalDragStep(C, Time);
}


// VirtualKey's inverse: letters give lower-case keyvals and digits their own codes, so 'C' gives
// GDK_KEY_c. 0 means no keyval; FillMenu then sets no accelerator.
guint KeyvalOf(uint16_t Key) {
  if ((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9')) return Key >= 'A' ? GDK_KEY_a + (Key - 'A') : Key;
  if (Key >= VK_F1 && Key < VK_F1 + 24) return GDK_KEY_F1 + (Key - VK_F1);
  for (const TKeyMap& K : KeyTable)
    if (K.Key == Key) return K.Keyval;
  return 0;
}

// The live window whose toplevel is Top names the anchor; otherwise Top itself, null included.
GtkWindow* PopupAnchor(GtkWindow* Top) {
  for (TGtkWindow* W : LiveWindows)
    if (W->IsTop(Top)) return W->Anchor();
  return Top;
}

TNativeWindow* NewGtkWindow(TWinControl* Control, TNativeWindow* Parent, const TWindowParams& Params) {
  // Popup forms are built by NewGtkPopupWindow; every other window is a TGtkWindow under its
  // parent.
  if (Params.Kind == wkForm && Params.Popup) return NewGtkPopupWindow(Control, Params);
  return new TGtkWindow(Control, static_cast<TGtkWindow*>(Parent), Params);
}

void SetGtkScreenCursor(int16_t Cursor) {
  // An unchanged cursor costs no walk and no round trip to the display.
  if (Cursor == ScreenCursor) return;
  ScreenCursor = Cursor;
  for (TGtkWindow* W : LiveWindows) W->ApplyCursor();
  // The task that follows keeps the loop from sending it: the display has it before the call returns.
  if (GdkDisplay* D = gdk_display_get_default()) gdk_display_sync(D);
}

uint64_t TGtkWidgetSet::PaintCount() { return GPaintCount; }

// The first live window showing Control answers; a control without one gets 0.
uint64_t TGtkWidgetSet::RepaintsAsked(const TWinControl* Control) {
  for (TGtkWindow* W : LiveWindows)
    if (W->Control() == Control) return W->RepaintsAsked();
  return 0;
}
