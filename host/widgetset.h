// The window system behind the controls: native windows, menus, common dialogs, the clipboard, the
// desktop's document handler and the screen's facts. The program installs the GTK widget set; tests
// without a display use the headless one, which keeps windows in memory.
//
// A native window belongs to one TWinControl: the control creates it, sets its state through the calls
// below and frees it (Free); the window reports what happens to it through the control's WM... handlers,
// on the user-interface thread, from inside the event loop. A window that went from outside (another
// program destroyed it) says so through WMNativeWindowGone, and its control frees it before that returns.
// Coordinates are pixels: a form's bounds are screen coordinates, a child window's bounds are in its
// parent's client area. Where the window system gives windows no place on the screen (Wayland), a screen
// point is one of the window it was read from: a form is not placed there (its bounds keep the place the
// program gave it), and a popup form, placed at points that its popup parent's windows gave, shows
// there relative to that parent.
//
// A native window is an object of the kernel, and the delivery rule (host/delivery.h) covers it: a window
// that reads itself after passing a message passes it as a delivery, so a handler that frees the control
// (and with it the window) leaves both whole until the message has returned. Its
// free takes effect at once (BeforeDestruction: off the screen, no more input, its posted messages taken
// back); what stays whole meanwhile is only its memory.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/input.h"
#include "host/object.h"
#include "host/types.h"

class TWinControl;
class TMenu;
class TPopupMenu;
class TNativeWindow;

// Where a window paint puts its pixels: 32-bit premultiplied B, G, R, A rows copied to (X, Y).
class IPaintTarget {
 public:
  virtual ~IPaintTarget() = default;
  // Bits is the first pixel to copy, Stride the pixels per source row.
  virtual void CopyPixels(int32_t X, int32_t Y, const uint32_t* Bits, int32_t Stride, int32_t W, int32_t H) = 0;
  // The same pixels drawn over what the target holds (source over).
  virtual void BlendPixels(int32_t X, int32_t Y, const uint32_t* Bits, int32_t Stride, int32_t W, int32_t H) = 0;
  // One premultiplied colour copied over the rectangle R; by rows through CopyPixels unless the target
  // has a faster way.
  virtual void FillPixels(const TRect& R, uint32_t Color);
};

// S drawn over D, both premultiplied.
constexpr uint32_t BlendOver(uint32_t D, uint32_t S) {
  const uint32_t Keep = 255 - (S >> 24);
  if (Keep == 0) return S;
  uint32_t R = 0;
  for (int Shift = 0; Shift < 32; Shift += 8) {
    const uint32_t C = ((S >> Shift) & 0xFF) + (((D >> Shift) & 0xFF) * Keep + 127) / 255;
    R |= (C > 255 ? 255 : C) << Shift;
  }
  return R;
}

// The buffer a TPixelBufferTarget puts into: Width pixels a row; what is put is moved by Origin, and
// lands inside Bounds; KeepAlpha keeps the buffer's own alpha.
struct TPixelBuffer {
  uint32_t* Pixels = nullptr;
  int32_t Width = 0;
  TRect Bounds;
  TPoint Origin;
  bool KeepAlpha = false;
};

// A paint target whose pixels land in a buffer of memory. Derived answers, at each put (a paint may
// resize the buffer), TPixelBuffer Buffer() and, for a pixel of the buffer inside its bounds,
// bool Shows(int32_t X, int32_t Y) (whether it takes what is put).
template <class Derived>
class TPixelBufferTarget : public IPaintTarget {
 public:
  void CopyPixels(int32_t X, int32_t Y, const uint32_t* Bits, int32_t Stride, int32_t W, int32_t H) override {
    Put(X, Y, Bits, Stride, W, H, [](uint32_t, uint32_t S) { return S; });
  }
  void BlendPixels(int32_t X, int32_t Y, const uint32_t* Bits, int32_t Stride, int32_t W, int32_t H) override {
    Put(X, Y, Bits, Stride, W, H, BlendOver);
  }

 private:
  template <class F>
  void Put(int32_t X, int32_t Y, const uint32_t* Bits, int32_t Stride, int32_t W, int32_t H, F Op) {
    const Derived& Self = static_cast<const Derived&>(*this);
    const TPixelBuffer B = Self.Buffer();
    for (int32_t R = 0; R < H; ++R) {
      const int32_t DY = Y + B.Origin.Y + R;
      if (DY < B.Bounds.Top || DY >= B.Bounds.Bottom) continue;
      for (int32_t C = 0; C < W; ++C) {
        const int32_t DX = X + B.Origin.X + C;
        if (DX < B.Bounds.Left || DX >= B.Bounds.Right || !Self.Shows(DX, DY)) continue;
        uint32_t& D = B.Pixels[static_cast<size_t>(DY) * B.Width + DX];
        const uint32_t S = Op(D, Bits[static_cast<size_t>(R) * Stride + C]);
        D = B.KeepAlpha ? (S & 0x00FFFFFF) | (D & 0xFF000000) : S;
      }
    }
  }
};

enum TWindowKind {
  wkForm,   // a top-level window
  wkChild,  // a control inside its parent's client area
};

struct TWindowParams {
  TWindowKind Kind = wkChild;
  TRect Bounds;
  bool Borderless = false;
  bool Sizeable = true;
  bool StayOnTop = false;
  // A form shown above everything at its screen place, outside the window manager's care, taking the
  // program's input while it shows: a press outside it, in the program or anywhere else, deactivates it
  // (WMDeactivate).
  bool Popup = false;
  // A popup that no press outside closes: where a grab of the input meant for other programs would end
  // it at their first press (Wayland), it takes none.
  bool PopupStays = false;
  // The window of the form a popup form opens from, which it is shown with: its place is a point of that
  // window's (see above). Nil: the program's active window.
  TNativeWindow* PopupParent = nullptr;
};

class TNativeWindow : public TObject {
 public:
  virtual void SetBounds(const TRect& R) = 0;
  virtual void SetVisible(bool Value) = 0;
  virtual void SetCaption(const std::string& Value) = 0;
  virtual void SetMinSize(int32_t W, int32_t H) = 0;
  // A modal form stays above the other forms of the program, which take no input meanwhile.
  virtual void SetModal(bool Value) = 0;
  virtual void SetMenu(TMenu* Menu) = 0;  // the menu bar of a form; nil removes it
  // Marks the area (the whole client area for nil) for a paint; the paint comes from the event loop.
  virtual void Invalidate(const TRect* R) = 0;
  // Paints what is marked now.
  virtual void Update() = 0;
  virtual void SetCursor(TCursor Cursor) = 0;
  // Routes all mouse input of the program to this window until released.
  virtual void SetCapture(bool Value) = 0;
  virtual void SetFocus() = 0;
  virtual bool Focused() const = 0;
  virtual TPoint ClientToScreen(TPoint P) const = 0;
  virtual void SetAcceptFiles(bool Value) = 0;
  // Per-pixel alpha for a form: false when the window system offers none (the picture is then opaque).
  virtual bool SetLayered() = 0;
  // Presents Bits (W x H premultiplied pixels, stride W) as the whole form, moved to the screen point
  // (X, Y) and sized W x H.
  virtual void UpdateLayered(int32_t X, int32_t Y, int32_t W, int32_t H, const uint32_t* Bits) = 0;
};

// Answers of the common dialogs.
struct TFileDialogParams {
  bool Save = false;
  std::string Title;
  std::string FileName;    // in: the proposal; out: the chosen file
  std::string InitialDir;
  // Pairs of description and patterns ("*.3ds;*.md3").
  std::vector<std::pair<std::string, std::string>> Filters;
  int FilterIndex = 1;     // 1-based, in and out
};

struct TFontSpec {
  std::string Name;
  int32_t Size = 0;  // points
  bool Bold = false;
  bool Italic = false;
};

enum TMsgButtons { mbOKOnly, mbYesNo };

class TWidgetSet {
 public:
  TWidgetSet() = default;
  TWidgetSet(const TWidgetSet&) = delete;
  TWidgetSet& operator=(const TWidgetSet&) = delete;
  virtual ~TWidgetSet() = default;

  // Parent is nil for a form. The caller owns the window.
  virtual TNativeWindow* CreateNativeWindow(TWinControl* Control, TNativeWindow* Parent, const TWindowParams& Params) = 0;
  // Shows the menu at the screen point, with the window that opens it (the one whose press, release or
  // key is being handled, else the program's active window), which the point is one of; a chosen item's
  // Click runs from the event loop.
  virtual void PopupMenu(TPopupMenu* Menu, int32_t X, int32_t Y) = 0;
  // The dialogs return false when the user cancels.
  virtual bool RunFileDialog(TFileDialogParams& Params) = 0;
  virtual bool RunColorDialog(uint32_t& Color) = 0;  // 0x00BBGGRR
  virtual bool RunFontDialog(TFontSpec& Font) = 0;
  // mrOk, mrYes or mrNo.
  virtual TModalResult MessageBox(const std::string& Caption, const std::string& Text, TMsgButtons Buttons) = 0;
  virtual std::string ClipboardText() = 0;
  virtual void SetClipboardText(const std::string& Text) = 0;
  // Opens a web link or a file with the desktop's default handler; false when none could be started.
  virtual bool OpenDocument(const std::string& Target) = 0;
  virtual TRect ScreenRect() = 0;
  virtual TRect WorkArea() = 0;
  virtual TPoint CursorPos() = 0;
  // The cursor of every window of the program while it is not crDefault, over the windows' own (the
  // busy cursor of a long task on the user-interface thread); crDefault gives each window its own
  // again. Shown before the call returns, not at the next turn of the event loop.
  virtual void SetScreenCursor(TCursor Cursor) = 0;
  virtual uint32_t DoubleClickTime() = 0;      // milliseconds
  virtual int32_t DoubleClickDistance() = 0;   // pixels
  // Whether a mouse button is down now.
  virtual bool MouseButtonHeld() = 0;
};

// The installed widget set; the headless one when none was installed.
TWidgetSet& WidgetSet();
// Returns the previous one; the caller keeps ownership. Nil restores the headless default.
TWidgetSet* SetWidgetSet(TWidgetSet* Value);
