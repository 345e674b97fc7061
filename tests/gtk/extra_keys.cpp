// Apart from the tests: Xlib's macros (Bool, None) clash with the kernel's and GoogleTest's names.
#include "tests/gtk/extra_keys.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace {
Display* XDisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }
}  // namespace

// Binds symbols from the back of Syms, one per key code, going down from the highest code. A code
// is used only if every column in its row is NoSymbol. The scan stops when Syms or the codes run
// out, so Bound(N) is true only when all N symbols found a code.
TExtraKeys::TExtraKeys(std::vector<unsigned long> Syms) {
  Display* D = XDisplay();
  int Min = 0, Max = 0, PerCode = 0;
  XDisplayKeycodes(D, &Min, &Max);
  KeySym* Map = XGetKeyboardMapping(D, static_cast<KeyCode>(Min), Max - Min + 1, &PerCode);
  for (int Code = Max; Code >= Min && !Syms.empty(); --Code) {
    bool Spare = true;
    // The map is flat, PerCode columns per code. For example, with Min 8 and PerCode 4, code 10's
    // row starts at index 8.
    for (int I = 0; I < PerCode; ++I) Spare = Spare && Map[(Code - Min) * PerCode + I] == NoSymbol;
    if (!Spare) continue;
    // The symbol goes in both columns, so the key gives it with or without Shift.
    KeySym Sym[2] = {Syms.back(), Syms.back()};
    XChangeKeyboardMapping(D, Code, 2, Sym, 1);
    FCodes.push_back(Code);
    Syms.pop_back();
  }
  XFree(Map);
  // Waits until the server has the new map before the tests press any key.
  XSync(D, False);
}

TExtraKeys::~TExtraKeys() {
  Display* D = XDisplay();
  KeySym Unbound[2] = {NoSymbol, NoSymbol};
  // Unbinds only the codes this object took.
  for (int Code : FCodes) XChangeKeyboardMapping(D, Code, 2, Unbound, 1);
  XSync(D, False);
}
