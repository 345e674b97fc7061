/*
 * Drives the X server with synthetic input through the XTest extension on a Display connection of
 * its own: pointer moves, button and key presses, keystrokes with modifiers and typed ASCII text.
 * It also lists the viewable top-level windows with their geometry, dialog type and title, and
 * raises, focuses, resizes or asks to close them. The constructor keeps the connection only when
 * XTest is present and installs an error handler that drops errors on this connection; the
 * destructor restores the previous handler. Every other method uses the connection without
 * checking it, so it must have opened.
 */
#include "tests/soak/x_input.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>

namespace {

// Xlib keeps one error handler for the whole process, so these live at file level. Ours tells this
// connection's errors apart from the toolkit's.
XErrorHandler PreviousHandler = nullptr;
Display* Ours = nullptr;

// A window of the program may go while this connection still names it: such errors on this connection
// are passed over; the toolkit's own connection keeps its handler.
int OnXError(Display* D, XErrorEvent* E) {
  if (D == Ours) return 0;
  return PreviousHandler ? PreviousHandler(D, E) : 0;
}

// Each modifier name maps to the key symbol of its left-hand key.
const char* const ModifierSyms[][2] = {{"ctrl", "Control_L"}, {"shift", "Shift_L"}, {"alt", "Alt_L"}};

const char* ModifierSym(const std::string& Name) {
  for (const auto& M : ModifierSyms)
    if (Name == M[0]) return M[1];
  return nullptr;
}

}  // namespace

TXInput::TXInput() {
  Display* D = XOpenDisplay(nullptr);
  if (!D) return;
  int Event = 0, Error = 0, Major = 0, Minor = 0;
  // Without XTest the connection is closed again and no connection is kept.
  if (!XTestQueryExtension(D, &Event, &Error, &Major, &Minor)) {
    XCloseDisplay(D);
    return;
  }
  FDisplay = D;
  Ours = D;
  PreviousHandler = XSetErrorHandler(OnXError);
}

TXInput::~TXInput() {
  if (!FDisplay) return;
  // The previous handler comes back before the connection closes.
  XSetErrorHandler(PreviousHandler);
  Ours = nullptr;
  XCloseDisplay(FDisplay);
}

void TXInput::Move(int X, int Y) { XTestFakeMotionEvent(FDisplay, DefaultScreen(FDisplay), X, Y, CurrentTime); }

void TXInput::Button(int Button, bool Down) { XTestFakeButtonEvent(FDisplay, Button, Down, CurrentTime); }

// Returns false, sending nothing, when the name is no key symbol or no key in the current keymap
// produces it.
bool TXInput::Key(const std::string& Sym, bool Down) {
  const KeySym S = XStringToKeysym(Sym.c_str());
  if (S == NoSymbol) return false;
  const KeyCode Code = XKeysymToKeycode(FDisplay, S);
  if (!Code) return false;
  XTestFakeKeyEvent(FDisplay, Code, Down, CurrentTime);
  return true;
}

// Modifiers go down in order and up in reverse. Unknown modifier names are skipped, and the key is
// released only if its press was sent.
void TXInput::Stroke(const std::string& Sym, const std::vector<std::string>& Modifiers) {
  for (const std::string& M : Modifiers)
    if (const char* S = ModifierSym(M)) Key(S, true);
  if (Key(Sym, true)) Key(Sym, false);
  for (auto It = Modifiers.rbegin(); It != Modifiers.rend(); ++It)
    if (const char* S = ModifierSym(*It)) Key(S, false);
}

// True when the symbol is not at level 0 of its key but is at level 1, as 'A' is on the key whose
// level 0 is 'a'. Code is set to that key, or to 0 when no key has the symbol.
bool TXInput::SymNeedsShift(unsigned long Sym, unsigned char& Code) const {
  Code = XKeysymToKeycode(FDisplay, Sym);
  if (!Code) return false;
  return XkbKeycodeToKeysym(FDisplay, Code, 0, 0) != Sym && XkbKeycodeToKeysym(FDisplay, Code, 0, 1) == Sym;
}

void TXInput::Type(const std::string& Text) {
  for (char C : Text) {
    // Printable ASCII has key symbols of the same value.
    if (C < 0x20 || C > 0x7E) continue;
    unsigned char Code = 0;
    const bool Shift = SymNeedsShift(static_cast<unsigned char>(C), Code);
    if (!Code) continue;
    const KeyCode ShiftCode = XKeysymToKeycode(FDisplay, XK_Shift_L);
    if (Shift) XTestFakeKeyEvent(FDisplay, ShiftCode, True, CurrentTime);
    XTestFakeKeyEvent(FDisplay, Code, True, CurrentTime);
    XTestFakeKeyEvent(FDisplay, Code, False, CurrentTime);
    if (Shift) XTestFakeKeyEvent(FDisplay, ShiftCode, False, CurrentTime);
    // The sync after each character sends its events to the server before the next character
    // starts.
    XSync(FDisplay, False);
  }
}

// Buttons 1 to 3 and all three modifier keys are released whatever their state.
void TXInput::ReleaseAll() {
  for (int B = 1; B <= 3; ++B) XTestFakeButtonEvent(FDisplay, B, False, CurrentTime);
  for (const auto& M : ModifierSyms) Key(M[1], false);
  XSync(FDisplay, False);
}

// Only direct children of the root that are viewable and at least 4 by 4 pixels are listed.
std::vector<TXWindow> TXInput::Windows() {
  std::vector<TXWindow> R;
  Window Root = DefaultRootWindow(FDisplay), RootOut = 0, Parent = 0;
  Window* Children = nullptr;
  unsigned N = 0;
  if (!XQueryTree(FDisplay, Root, &RootOut, &Parent, &Children, &N)) return R;
  const Atom Type = XInternAtom(FDisplay, "_NET_WM_WINDOW_TYPE", False);
  const Atom DialogType = XInternAtom(FDisplay, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  const Atom NetName = XInternAtom(FDisplay, "_NET_WM_NAME", False);
  const Atom Utf8 = XInternAtom(FDisplay, "UTF8_STRING", False);
  for (unsigned I = 0; I < N; ++I) {
    XWindowAttributes A;
    // A window may go between the query and this look; the error handler passes over it.
    if (!XGetWindowAttributes(FDisplay, Children[I], &A) || A.map_state != IsViewable) continue;
    if (A.width < 4 || A.height < 4) continue;
    TXWindow W;
    W.Id = Children[I];
    W.X = A.x;
    W.Y = A.y;
    W.W = A.width;
    W.H = A.height;
    W.Popup = A.override_redirect;
    Atom Got = 0;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    // Up to 16 atoms of the window type are read, and the window counts as a dialog if any of them
    // is the dialog type.
    if (XGetWindowProperty(FDisplay, W.Id, Type, 0, 16, False, XA_ATOM, &Got, &Format, &Count, &After, &Data) ==
            Success &&
        Data) {
      const Atom* Types = reinterpret_cast<const Atom*>(Data);
      for (unsigned long T = 0; T < Count; ++T) W.Dialog = W.Dialog || Types[T] == DialogType;
      XFree(Data);
    }
    Data = nullptr;
    // The length is counted in 32-bit units, so up to 1024 bytes of the title are read; for 8-bit
    // data Count is in bytes.
    if (XGetWindowProperty(FDisplay, W.Id, NetName, 0, 256, False, Utf8, &Got, &Format, &Count, &After, &Data) ==
            Success &&
        Data) {
      W.Title.assign(reinterpret_cast<const char*>(Data), Count);
      XFree(Data);
    }
    R.push_back(W);
  }
  if (Children) XFree(Children);
  return R;
}

void TXInput::Raise(unsigned long Window) { XRaiseWindow(FDisplay, Window); }

void TXInput::Focus(unsigned long Window) { XSetInputFocus(FDisplay, Window, RevertToPointerRoot, CurrentTime); }

void TXInput::Resize(unsigned long Window, int W, int H) {
  // Sizes are clamped to at least 1, since X takes no zero width or height.
  XResizeWindow(FDisplay, Window, static_cast<unsigned>(std::max(W, 1)), static_cast<unsigned>(std::max(H, 1)));
}

// Sends the window manager's delete request as a client message, so the program itself decides
// whether the window closes.
void TXInput::Close(unsigned long Window) {
  XEvent E{};
  E.xclient.type = ClientMessage;
  E.xclient.window = Window;
  E.xclient.message_type = XInternAtom(FDisplay, "WM_PROTOCOLS", False);
  E.xclient.format = 32;
  E.xclient.data.l[0] = static_cast<long>(XInternAtom(FDisplay, "WM_DELETE_WINDOW", False));
  E.xclient.data.l[1] = CurrentTime;
  XSendEvent(FDisplay, Window, False, NoEventMask, &E);
}

void TXInput::Sync() { XSync(FDisplay, False); }
