/*
 * Keeps test windows in memory and records what the controls ask of them. Each window joins the
 * widget set's window list when built and leaves it in BeforeDestruction. A size change
 * reallocates the pixel surface and invalidates it all. Invalidate clips a rectangle, queues it
 * and posts a paint keyed by the window and WM_PAINT. Paint hands the queued rectangles and a
 * target over the window's own pixels to the control's WMPaint. Focus lives in the set's FFocused,
 * and dialogs with no scripted answer raise.
 */
#include "host/headless/headless_widgets.h"

#include <algorithm>
#include <cstring>

#include "host/controls.h"
#include "host/delivery.h"
#include "host/eventloop.h"

namespace {
// Keys the posted paint, so Update can take back its window's queued paint by this key.
constexpr uint32_t WM_PAINT = 15;

// Paints land in the window's own surface.
class TSurfaceTarget : public TPixelBufferTarget<TSurfaceTarget> {
 public:
  explicit TSurfaceTarget(THeadlessWindow& W) : FW(W) {}
  // Built anew from Bounds and Pixels on each call, with the client width as the row length.
  TPixelBuffer Buffer() const {
    const int32_t W = FW.Bounds.Width(), H = FW.Bounds.Height();
    return TPixelBuffer{FW.Pixels.data(), W, TRect{0, 0, W, H}, TPoint{}, false};
  }
  // Nothing covers a headless window, so every pixel counts as shown.
  bool Shows(int32_t, int32_t) const { return true; }

 private:
  THeadlessWindow& FW;
};
}  // namespace

THeadlessWindow::THeadlessWindow(THeadlessWidgetSet& Set, TWinControl* AControl, THeadlessWindow* AParent,
                                 const TWindowParams& AParams)
    : Control(AControl), Parent(AParent), Params(AParams), FSet(Set) {
  // Called without virtual dispatch, since the object is still being built; a size that differs
  // from the default Bounds allocates the surface and queues a full paint.
  THeadlessWindow::SetBounds(AParams.Bounds);
  FSet.FWindows.push_back(this);
}

void THeadlessWindow::BeforeDestruction() {
  // Posted closures capture this window, so none of them may run once it is gone.
  if (TEventLoopBackend* Loop = GetEventLoopBackend()) Loop->RemovePostedFor(this);
  if (FSet.FFocused == this) FSet.FFocused = nullptr;
  std::erase(FSet.FWindows, this);
  TNativeWindow::BeforeDestruction();
}

void THeadlessWindow::SetBounds(const TRect& R) {
  // Only a change of size touches the surface: a move from {0,0,100,50} to {10,10,110,60} keeps
  // every pixel.
  const bool Sized = R.Width() != Bounds.Width() || R.Height() != Bounds.Height();
  Bounds = R;
  if (!Sized) return;
  // A negative width or height counts as 0; a 100 by 50 window gets 5000 pixels, all zero.
  Pixels.assign(static_cast<size_t>(std::max(R.Width(), 0)) * std::max(R.Height(), 0), 0);
  Invalidate(nullptr);  // NOLINT(clang-analyzer-optin.cplusplus.VirtualCall): no class derives from THeadlessWindow
}

void THeadlessWindow::Invalidate(const TRect* R) {
  const TRect All{0, 0, Bounds.Width(), Bounds.Height()};
  // Clipped to the client area: {-5,10,30,200} in a 100 by 50 window becomes {0,10,30,50}, and an
  // empty result queues nothing.
  TRect A = R ? *R : All;
  A.Left = std::max(A.Left, 0);
  A.Top = std::max(A.Top, 0);
  A.Right = std::min(A.Right, All.Right);
  A.Bottom = std::min(A.Bottom, All.Bottom);
  if (A.Left >= A.Right || A.Top >= A.Bottom) return;
  Invalid.push_back(A);
  if (TEventLoopBackend* Loop = GetEventLoopBackend()) Loop->Post([this] { Paint(); }, TPostKey{this, WM_PAINT});
}

void THeadlessWindow::Update() {
  // Any queued paint is dropped and the paint runs now; a posted paint that still ran later would
  // find Invalid empty and return.
  if (TEventLoopBackend* Loop = GetEventLoopBackend()) Loop->RemovePosted(TPostKey{this, WM_PAINT});
  Paint();
}

void THeadlessWindow::Paint() {
  if (Invalid.empty()) return;
  std::vector<TRect> Rects;
  // Swapped out before the handler runs, so invalidations made during the paint wait for the next
  // one.
  Rects.swap(Invalid);
  ++PaintCount;
  LastPaintRects = Rects;
  // The paint handler may free the control, and with it this window: both stay whole until it returns.
  TDelivery Painting;
  TSurfaceTarget Target(*this);
  Control->WMPaint(Target, Rects);
}

void THeadlessWindow::SetFocus() {
  if (FSet.FFocused == this) return;
  THeadlessWindow* Old = FSet.FFocused;
  // The old control's handler may free this window's control, and with it this window.
  TDelivery Focusing;
  if (Old) {
    // No window has the focus while the old control hears it go, as under GTK; the focus a request made
    // meanwhile (the old control's handler) gave wins over this one.
    FSet.FFocused = nullptr;
    Old->Control->WMKillFocus();
    // A focus given while the old control heard its loss, or this window being freed, ends the
    // change here.
    if (FSet.FFocused || Freeing()) return;
  }
  FSet.FFocused = this;
  Control->WMSetFocus();
}

bool THeadlessWindow::Focused() const { return FSet.FFocused == this; }

TPoint THeadlessWindow::ClientToScreen(TPoint P) const {
  const TPoint Q{P.X + Bounds.Left, P.Y + Bounds.Top};
  // Each level adds its own offset: a child at (10,20) inside a parent at (100,50) maps (1,1) to
  // (111,71).
  return Parent ? Parent->ClientToScreen(Q) : Q;
}

void THeadlessWindow::DestroyFromOutside() { Control->WMNativeWindowGone(); }

bool THeadlessWindow::SetLayered() {
  Layered = true;
  return true;
}

void THeadlessWindow::UpdateLayered(int32_t X, int32_t Y, int32_t W, int32_t H, const uint32_t* Bits) {
  // Bounds and pixels are taken directly, with no invalidation; Bits must hold W times H values.
  Bounds = TRect{X, Y, X + W, Y + H};
  Pixels.assign(Bits, Bits + static_cast<size_t>(std::max(W, 0)) * std::max(H, 0));
  ++PaintCount;
}

uint32_t THeadlessWindow::Pixel(int32_t X, int32_t Y) const {
  // Outside the surface the answer is 0; rows are Bounds.Width() pixels long.
  if (X < 0 || Y < 0 || X >= Bounds.Width() || Y >= Bounds.Height()) return 0;
  return Pixels[static_cast<size_t>(Y) * Bounds.Width() + X];
}

// ---------------------------------------------------------------------------------------------

THeadlessWidgetSet::~THeadlessWidgetSet() = default;

TNativeWindow* THeadlessWidgetSet::CreateNativeWindow(TWinControl* Control, TNativeWindow* Parent,
                                                      const TWindowParams& Params) {
  // The parent is cast back to this set's window type.
  return new THeadlessWindow(*this, Control, static_cast<THeadlessWindow*>(Parent), Params);
}

THeadlessWindow* THeadlessWidgetSet::WindowOf(const TWinControl* Control) const {
  // Linear search; the first window found for the control wins.
  for (THeadlessWindow* W : FWindows)
    if (W->Control == Control) return W;
  return nullptr;
}

void THeadlessWidgetSet::PopupMenu(TPopupMenu* Menu, int32_t X, int32_t Y) { Popups.push_back({Menu, TPoint{X, Y}}); }

bool THeadlessWidgetSet::RunFileDialog(TFileDialogParams&) {
  throw EInvalidOperation("A file dialog was shown without a scripted answer");
}

bool THeadlessWidgetSet::RunColorDialog(uint32_t&) {
  throw EInvalidOperation("A colour dialog was shown without a scripted answer");
}

bool THeadlessWidgetSet::RunFontDialog(TFontSpec&) {
  throw EInvalidOperation("A font dialog was shown without a scripted answer");
}

TModalResult THeadlessWidgetSet::MessageBox(const std::string&, const std::string& Text, TMsgButtons) {
  Messages.push_back(Text);
  // The text is recorded before raising, so a test can still inspect it.
  throw EInvalidOperation("A message box was shown without a scripted answer: " + Text);
}

bool THeadlessWidgetSet::OpenDocument(const std::string& Target) {
  Opened.push_back(Target);
  return true;
}
