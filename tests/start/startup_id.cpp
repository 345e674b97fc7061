// Apart from the tests: Xlib's macros (Bool, None) clash with the kernel's and GoogleTest's names.
#include "tests/start/startup_id.h"

#include <X11/Xlib.h>

// Opens a connection of its own on each call and looks only at the root window's direct children,
// stopping at the first that matches; false when the display cannot be opened or its tree cannot
// be read.
bool WindowWithStartupIdShown(const std::string& Id) {
  Display* D = XOpenDisplay(nullptr);
  if (!D) return false;
  const Atom Prop = XInternAtom(D, "_NET_STARTUP_ID", False);
  Window Root = 0, Parent = 0;
  Window* Children = nullptr;
  unsigned Count = 0;
  bool Found = false;
  if (XQueryTree(D, DefaultRootWindow(D), &Root, &Parent, &Children, &Count)) {
    for (unsigned I = 0; I < Count && !Found; ++I) {
      Atom Type = 0;
      int Format = 0;
      unsigned long Items = 0, After = 0;
      unsigned char* Data = nullptr;
      if (XGetWindowProperty(D, Children[I], Prop, 0, 256, False, AnyPropertyType, &Type, &Format, &Items, &After,
                             &Data) == Success &&
          Data) {
        // Compares all Items bytes, so a longer id that only begins with Id does not count.
        Found = Format == 8 && std::string(reinterpret_cast<char*>(Data), Items) == Id;
        XFree(Data);
      }
    }
    if (Children) XFree(Children);
  }
  XCloseDisplay(D);
  return Found;
}
