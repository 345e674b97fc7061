// Apart from the tests: Xlib's macros (Bool, None) clash with the kernel's and GoogleTest's names.
#include "tests/gtk/shown_cursor.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

TShownCursor ShownCursor() {
  TShownCursor C;
  Display* D = XOpenDisplay(nullptr);
  if (!D) return C;
  int Event = 0, Error = 0, Major = 2, Minor = 0;
  if (XFixesQueryExtension(D, &Event, &Error) && XFixesQueryVersion(D, &Major, &Minor))
    if (XFixesCursorImage* I = XFixesGetCursorImage(D)) {
      C.W = I->width;
      C.H = I->height;
      C.HotX = I->xhot;
      C.HotY = I->yhot;
      C.Pixels.assign(I->pixels, I->pixels + static_cast<size_t>(I->width) * I->height);
      XFree(I);
    }
  XCloseDisplay(D);
  return C;
}
