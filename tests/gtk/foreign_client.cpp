// Apart from the tests: Xlib's macros (Bool, None) clash with the kernel's and GoogleTest's names.
#include "tests/gtk/foreign_client.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sys/select.h>

#include <chrono>

bool DestroyFromAnotherClient(const std::string& Title) {
  Window Target = 0;
  GList* L = gtk_window_list_toplevels();
  for (GList* I = L; I; I = I->next) {
    const char* T = gtk_window_get_title(GTK_WINDOW(I->data));
    GdkWindow* W = gtk_widget_get_window(GTK_WIDGET(I->data));
    if (T && Title == T && W && GDK_IS_X11_WINDOW(W)) Target = gdk_x11_window_get_xid(W);
  }
  g_list_free(L);
  if (!Target) return false;
  Display* Other = XOpenDisplay(nullptr);
  if (!Other) return false;
  XDestroyWindow(Other, Target);
  XSync(Other, False);
  XCloseDisplay(Other);
  return true;
}

TLateClipboardOwner::TLateClipboardOwner(const std::string& Text, int Delay) : FText(Text), FDelay(Delay) {
  FThread = std::thread([this] {
    Serve();
    FEnded = true;
  });
  // Owned once the server says so, or never when the connection failed.
  const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!FOwns && !FEnded && std::chrono::steady_clock::now() < Until) std::this_thread::yield();
}

TLateClipboardOwner::~TLateClipboardOwner() {
  FStop = true;
  FThread.join();
}

// Xlib on this thread's own connection only (Xlib is thread-safe since 1.8, and no other thread uses it).
void TLateClipboardOwner::Serve() {
  Display* D = XOpenDisplay(nullptr);
  if (!D) return;
  const Window W = XCreateSimpleWindow(D, DefaultRootWindow(D), 0, 0, 1, 1, 0, 0, 0);
  const Atom Clipboard = XInternAtom(D, "CLIPBOARD", False);
  const Atom Utf8 = XInternAtom(D, "UTF8_STRING", False);
  const Atom Targets = XInternAtom(D, "TARGETS", False);
  XSetSelectionOwner(D, Clipboard, W, CurrentTime);
  XSync(D, False);
  FOwns = XGetSelectionOwner(D, Clipboard) == W;
  const int Fd = ConnectionNumber(D);
  while (!FStop) {
    if (!XPending(D)) {
      fd_set Read;
      FD_ZERO(&Read);
      FD_SET(Fd, &Read);
      timeval Tick{0, 20000};
      select(Fd + 1, &Read, nullptr, nullptr, &Tick);
      continue;
    }
    XEvent E;
    XNextEvent(D, &E);
    if (E.type != SelectionRequest) continue;
    const XSelectionRequestEvent& R = E.xselectionrequest;
    std::this_thread::sleep_for(std::chrono::milliseconds(FDelay));
    XSelectionEvent Reply{};
    Reply.type = SelectionNotify;
    Reply.display = D;
    Reply.requestor = R.requestor;
    Reply.selection = R.selection;
    Reply.target = R.target;
    Reply.time = R.time;
    Reply.property = R.property ? R.property : R.target;
    if (R.target == Targets) {
      Atom Offered[] = {Targets, Utf8, XA_STRING};
      XChangeProperty(D, R.requestor, Reply.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(Offered), 3);
    } else if (R.target == Utf8 || R.target == XA_STRING) {
      XChangeProperty(D, R.requestor, Reply.property, R.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(FText.data()), static_cast<int>(FText.size()));
    } else {
      Reply.property = 0;
    }
    XSendEvent(D, R.requestor, False, 0, reinterpret_cast<XEvent*>(&Reply));
    XFlush(D);
  }
  XDestroyWindow(D, W);
  XCloseDisplay(D);
}
