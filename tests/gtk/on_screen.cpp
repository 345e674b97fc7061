// Apart from the tests: Xlib's macros (Bool, None) clash with the kernel's and GoogleTest's names.
#include "tests/gtk/on_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "host/eventloop.h"
#include "tests/event_pump.h"

std::string WindowManagerName() {
  GdkScreen* S = gdk_screen_get_default();
  if (!S || !GDK_IS_X11_SCREEN(S)) return {};
  const std::string Name = gdk_x11_screen_get_window_manager_name(S);
  return Name == "unknown" ? std::string() : Name;
}

bool MovePointer(TPoint P) {
  Display* D = XOpenDisplay(nullptr);
  if (!D) return false;
  XWarpPointer(D, 0, DefaultRootWindow(D), 0, 0, 0, 0, P.X, P.Y);
  XSync(D, False);
  XCloseDisplay(D);
  return true;
}

void RealignNestedPointer() {
  Display* D = XOpenDisplay(nullptr);
  if (!D) return;
  if (XGrabPointer(D, DefaultRootWindow(D), False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) ==
      GrabSuccess)
    XUngrabPointer(D, CurrentTime);
  XSync(D, False);
  XCloseDisplay(D);
}

void ParkPointer() {
  Display* D = XOpenDisplay(nullptr);
  if (!D) return;
  XWindowAttributes A;
  const bool Known = XGetWindowAttributes(D, DefaultRootWindow(D), &A);
  XCloseDisplay(D);
  if (Known) MovePointer(TPoint{A.width - 1, A.height - 1});
}

TScreenPicture GrabScreen() {
  TScreenPicture S;
  Display* D = XOpenDisplay(nullptr);
  if (!D) return S;
  const Window Root = DefaultRootWindow(D);
  XWindowAttributes A;
  if (XGetWindowAttributes(D, Root, &A)) {
    if (XImage* I = XGetImage(D, Root, 0, 0, unsigned(A.width), unsigned(A.height), AllPlanes, ZPixmap)) {
      S.W = A.width;
      S.H = A.height;
      S.Px.resize(static_cast<size_t>(S.W) * static_cast<size_t>(S.H));
      for (int Y = 0; Y < S.H; ++Y)
        for (int X = 0; X < S.W; ++X)
          S.Px[static_cast<size_t>(Y) * static_cast<size_t>(S.W) + static_cast<size_t>(X)] =
              uint32_t(XGetPixel(I, X, Y) & 0xFFFFFF);
      XDestroyImage(I);
    }
  }
  XCloseDisplay(D);
  return S;
}

void KeepScreen(const TScreenPicture& S, const std::string& Name) {
  const char* Dir = std::getenv("PICTAVO_SCREENSHOT_DIR");
  if (!Dir || S.Px.empty()) return;
  GdkPixbuf* P = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, S.W, S.H);
  const int Stride = gdk_pixbuf_get_rowstride(P);
  guchar* D = gdk_pixbuf_get_pixels(P);
  for (int Y = 0; Y < S.H; ++Y)
    for (int X = 0; X < S.W; ++X) {
      const uint32_t C = S.At(X, Y);
      guchar* Px = D + Y * Stride + X * 3;
      Px[0] = guchar(C >> 16);
      Px[1] = guchar(C >> 8);
      Px[2] = guchar(C);
    }
  gdk_pixbuf_save(P, (std::string(Dir) + "/" + Name + ".png").c_str(), "png", nullptr, nullptr);
  g_object_unref(P);
}

namespace {
// What the X server holds of an X11 window: what it shows, as GTK drew it there.
TOwnPicture ReadBack(GdkWindow* W) {
  TOwnPicture R;
  GdkPixbuf* P = gdk_pixbuf_get_from_window(W, 0, 0, gdk_window_get_width(W), gdk_window_get_height(W));
  if (!P) return R;
  R.W = gdk_pixbuf_get_width(P);
  R.H = gdk_pixbuf_get_height(P);
  const int Stride = gdk_pixbuf_get_rowstride(P), N = gdk_pixbuf_get_n_channels(P);
  const bool Alpha = gdk_pixbuf_get_has_alpha(P);
  const guchar* D = gdk_pixbuf_get_pixels(P);
  R.Px.resize(static_cast<size_t>(R.W) * static_cast<size_t>(R.H));
  for (int Y = 0; Y < R.H; ++Y)
    for (int X = 0; X < R.W; ++X) {
      const guchar* Px = D + Y * Stride + X * N;
      R.Px[static_cast<size_t>(Y) * static_cast<size_t>(R.W) + static_cast<size_t>(X)] =
          (uint32_t(Alpha ? Px[3] : 255) << 24) | (uint32_t(Px[0]) << 16) | (uint32_t(Px[1]) << 8) | Px[2];
    }
  g_object_unref(P);
  return R;
}

// What GTK draws of the widget now; it must be sized, as it is at the end of a frame.
TOwnPicture DrawnNow(GtkWidget* W) {
  TOwnPicture R;
  R.W = gtk_widget_get_allocated_width(W);
  R.H = gtk_widget_get_allocated_height(W);
  // A toplevel's picture starts at its window's corner, outside what it allocates to itself.
  if (gtk_widget_is_toplevel(W)) {
    R.W = gdk_window_get_width(gtk_widget_get_window(W));
    R.H = gdk_window_get_height(gtk_widget_get_window(W));
  }
  cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, R.W, R.H);
  cairo_t* Cr = cairo_create(S);
  gtk_widget_draw(W, Cr);
  cairo_destroy(Cr);
  cairo_surface_flush(S);
  const unsigned char* D = cairo_image_surface_get_data(S);
  const int Stride = cairo_image_surface_get_stride(S);
  R.Px.resize(static_cast<size_t>(R.W) * static_cast<size_t>(R.H));
  // Premultiplied, which the opaque pixels looked for are alike.
  for (int Y = 0; Y < R.H; ++Y)
    for (int X = 0; X < R.W; ++X)
      R.Px[static_cast<size_t>(Y) * static_cast<size_t>(R.W) + static_cast<size_t>(X)] =
          *reinterpret_cast<const uint32_t*>(D + Y * Stride + X * 4);
  cairo_surface_destroy(S);
  return R;
}

// The ends of the frames of a widget's window while this lives, once GTK has sized and drawn what each
// frame shows (a window that a compositor just resized is still to be sized before it). AtEnd runs at
// each, when the widget can be drawn.
class TFrameEnds {
 public:
  TFrameEnds(GtkWidget* W, std::function<void(GtkWidget*)> AtEnd)
      : FWidget(GTK_WIDGET(g_object_ref(W))), FAtEnd(std::move(AtEnd)) {
    if (GdkFrameClock* C = gtk_widget_get_frame_clock(W)) {
      FClock = GDK_FRAME_CLOCK(g_object_ref(C));
      FId = g_signal_connect(FClock, "after-paint", G_CALLBACK(AfterPaint), this);
    }
  }
  ~TFrameEnds() {
    if (FClock) {
      g_signal_handler_disconnect(FClock, FId);
      g_object_unref(FClock);
    }
    g_object_unref(FWidget);
  }
  TFrameEnds(const TFrameEnds&) = delete;
  TFrameEnds& operator=(const TFrameEnds&) = delete;
  // Whether a frame will come: the widget has a frame clock and shows.
  bool Coming() const { return FClock && gtk_widget_is_drawable(FWidget); }
  // Asks for a frame, which the window would not draw while nothing changes.
  void AskForOne() {
    if (FClock) gdk_frame_clock_request_phase(FClock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
  }

 private:
  static void AfterPaint(GdkFrameClock*, gpointer Data) {
    auto* Self = static_cast<TFrameEnds*>(Data);
    if (gtk_widget_is_drawable(Self->FWidget)) Self->FAtEnd(Self->FWidget);
  }

  GtkWidget* FWidget;
  std::function<void(GtkWidget*)> FAtEnd;
  GdkFrameClock* FClock = nullptr;
  gulong FId = 0;
};

// The end of the next frame of a widget's window; AtEnd runs there, when the widget can be drawn.
class TNextFrameEnd {
 public:
  explicit TNextFrameEnd(GtkWidget* W, std::function<void(GtkWidget*)> AtEnd = {})
      : FEnds(W, [this, AtEnd = std::move(AtEnd)](GtkWidget* Drawn) {
          if (FDone) return;
          FDone = true;
          if (AtEnd) AtEnd(Drawn);
        }) {
    FEnds.AskForOne();
  }
  // The frame ended, or none will come.
  bool Over() const { return FDone || !FEnds.Coming(); }

 private:
  bool FDone = false;
  TFrameEnds FEnds;
};

// Drawn anew at the end of the next frame of the widget's window.
TOwnPicture DrawnAtFrameEnd(GtkWidget* W) {
  TOwnPicture Pic;
  const TNextFrameEnd End(W, [&Pic](GtkWidget* Drawn) { Pic = DrawnNow(Drawn); });
  PumpUntil([&] { return End.Over(); });
  return Pic;
}

// What an X11 window shows, read back; elsewhere nothing is read back.
bool ReadsBack(GtkWidget* W) { return GDK_IS_X11_WINDOW(gtk_widget_get_window(W)); }
}  // namespace

TOwnPicture PictureOf(GtkWidget* W) {
  if (!W || !gtk_widget_is_drawable(W)) return TOwnPicture{};
  // GTK draws text on X11 through the server, which may render it otherwise than into memory.
  if (ReadsBack(W)) return ReadBack(gtk_widget_get_window(W));
  return DrawnAtFrameEnd(W);
}

namespace {
// The widget's pictures, the newest first, one taken at the end of each frame its window draws: a
// compositor shows a frame a little after it was drawn, a busy one some frames later, so a widget that
// animates shows one of its last pictures rather than the newest.
class TRecentPictures {
 public:
  explicit TRecentPictures(GtkWidget* W)
      : FEnds(W, [this](GtkWidget* Drawn) {
          Add(ReadsBack(Drawn) ? ReadBack(gtk_widget_get_window(Drawn)) : DrawnNow(Drawn));
        }) {}

  // A picture like the newest adds nothing.
  void Add(TOwnPicture P) {
    if (P.Px.empty()) return;
    if (!FPictures.empty() && FPictures.front().W == P.W && FPictures.front().Px == P.Px) return;
    FPictures.push_front(std::move(P));
    if (FPictures.size() > Kept) FPictures.pop_back();
  }
  // The newest of them that the screen shows whole, and where; nil when it shows none.
  TOwnPicture* FindOn(const TScreenPicture& Screen, TPoint& At) {
    for (TOwnPicture& P : FPictures)
      if (FindPicture(Screen, P, At)) return &P;
    return nullptr;
  }

 private:
  static constexpr size_t Kept = 12;
  std::deque<TOwnPicture> FPictures;
  TFrameEnds FEnds;
};

// A pixel drawn again may come out a level apart from the one shown where a paint of part of the window
// smoothed an edge.
bool Alike(uint32_t A, uint32_t B) {
  for (int Shift : {0, 8, 16})
    if (std::abs(int((A >> Shift) & 0xFF) - int((B >> Shift) & 0xFF)) > 2) return false;
  return true;
}
}  // namespace

bool FindPicture(const TScreenPicture& Screen, const TOwnPicture& Pic, TPoint& At) {
  struct TSample {
    int X, Y;
    uint32_t C;
  };
  std::vector<TSample> Opaque;
  for (int Y = 0; Y < Pic.H; ++Y)
    for (int X = 0; X < Pic.W; ++X)
      if (const uint32_t C = Pic.Px[static_cast<size_t>(Y) * static_cast<size_t>(Pic.W) + static_cast<size_t>(X)];
          (C >> 24) == 0xFF)
        Opaque.push_back(TSample{X, Y, C & 0xFFFFFF});
  if (Opaque.empty() || Pic.W > Screen.W || Pic.H > Screen.H) return false;
  // A few samples spread over the picture turn most places down at once; the rest are checked only where
  // those all hold.
  std::vector<TSample> Probes;
  const size_t Step = Opaque.size() / 64 + 1;
  for (size_t I = 0; I < Opaque.size(); I += Step) Probes.push_back(Opaque[I]);
  int Found = 0;
  for (int Y = 0; Y + Pic.H <= Screen.H && Found < 2; ++Y)
    for (int X = 0; X + Pic.W <= Screen.W && Found < 2; ++X) {
      auto Holds = [&](const TSample& S) { return Alike(Screen.At(X + S.X, Y + S.Y), S.C); };
      bool Match = true;
      for (const TSample& S : Probes)
        if (!Holds(S)) {
          Match = false;
          break;
        }
      for (size_t I = 0; Match && I < Opaque.size(); ++I) Match = Holds(Opaque[I]);
      if (!Match) continue;
      ++Found;
      At = TPoint{X, Y};
    }
  return Found == 1;
}

bool WaitFrameShown(GtkWidget* W, int TimeoutMs) {
  return PumpUntil([W] {
    GdkWindow* G = gtk_widget_get_mapped(W) ? gtk_widget_get_window(gtk_widget_get_toplevel(W)) : nullptr;
    GdkFrameClock* Clock = G ? gdk_window_get_frame_clock(G) : nullptr;
    GdkFrameTimings* T = Clock ? gdk_frame_clock_get_timings(Clock, gdk_frame_clock_get_frame_counter(Clock)) : nullptr;
    return T && gdk_frame_timings_get_complete(T);
  }, TimeoutMs);
}

void WaitDrawn() {
  // A change posted to the loop asks for its repaint as it runs.
  PumpUntil([] { return !EventLoop().ProcessMessages(); });
  // Each frame draws what was asked for before it began.
  std::vector<std::unique_ptr<TNextFrameEnd>> Ends;
  GList* L = gtk_window_list_toplevels();
  for (GList* I = L; I; I = I->next)
    if (gtk_widget_get_mapped(GTK_WIDGET(I->data))) Ends.push_back(std::make_unique<TNextFrameEnd>(GTK_WIDGET(I->data)));
  g_list_free(L);
  PumpUntil([&] {
    for (const auto& E : Ends)
      if (!E->Over()) return false;
    return true;
  });
  gdk_display_sync(gdk_display_get_default());
}

bool WaitOnScreen(GtkWidget* W, TPoint& At, int TimeoutMs, TOwnPicture* Shown) {
  // A window may still be changing, and the compositor shows a frame after GDK drew it.
  ParkPointer();
  if (!W) return false;
  std::optional<TRecentPictures> Recent;
  TOwnPicture* Match = nullptr;
  const bool Found = PumpUntil([&] {
    if (!gtk_widget_get_realized(W)) return false;
    if (!Recent) Recent.emplace(W);
    Recent->Add(PictureOf(W));
    Match = Recent->FindOn(GrabScreen(), At);
    return Match != nullptr;
  }, TimeoutMs);
  // What the screen showed instead, for a look.
  if (!Found) KeepScreen(GrabScreen(), "not_on_screen");
  if (Shown) *Shown = Match ? std::move(*Match) : TOwnPicture{};
  return Found;
}

TPoint FrameCorner(GtkWidget* W) {
  GdkRectangle Frame{};
  gdk_window_get_frame_extents(gtk_widget_get_window(gtk_widget_get_toplevel(W)), &Frame);
  return TPoint{Frame.x, Frame.y};
}

bool ScreenOffsetOf(GtkWidget* W, TPoint& Offset, int TimeoutMs) {
  TPoint At;
  if (!WaitOnScreen(W, At, TimeoutMs)) return false;
  gint X = 0, Y = 0;
  gdk_window_get_origin(gtk_widget_get_window(W), &X, &Y);
  // A widget without a window of its own lies inside its parent's.
  if (!gtk_widget_get_has_window(W)) {
    GtkAllocation A;
    gtk_widget_get_allocation(W, &A);
    X += A.x;
    Y += A.y;
  }
  Offset = TPoint{At.X - X, At.Y - Y};
  return true;
}
