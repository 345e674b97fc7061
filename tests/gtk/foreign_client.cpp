// Apart from the tests: Xlib's macros (Bool, None) clash with the kernel's and GoogleTest's names.
#include "tests/gtk/foreign_client.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <unistd.h>

#include <utility>
#include <vector>

// When several top-levels carry the title, the last in GTK's list wins.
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
  // A second connection makes the destroy come from another client, as xdotool's would.
  Display* Other = XOpenDisplay(nullptr);
  if (!Other) return false;
  XDestroyWindow(Other, Target);
  // Returns only after the server has destroyed the window.
  XSync(Other, False);
  XCloseDisplay(Other);
  return true;
}

// Blocks until Run reports whether it took CLIPBOARD. If the pipe fails, no thread starts and
// FOwns stays false.
TLateClipboard::TLateClipboard(std::string Text) : FText(std::move(Text)) {
  if (pipe(FWake) != 0) return;
  std::promise<bool> Owning;
  std::future<bool> Owns = Owning.get_future();
  FThread = std::thread(&TLateClipboard::Run, this, std::move(Owning));
  FOwns = Owns.get();
}

// The thread must be joined before the pipe closes, because it still reads FWake[0].
TLateClipboard::~TLateClipboard() {
  if (FThread.joinable()) {
    const char Quit = 'q';
    (void)!write(FWake[1], &Quit, 1);
    FThread.join();
  }
  for (int Fd : FWake)
    if (Fd >= 0) close(Fd);
}

void TLateClipboard::Answer() {
  const char Go = 'a';
  (void)!write(FWake[1], &Go, 1);
}

// The connection is the thread's own, from its opening to its closing.
void TLateClipboard::Run(std::promise<bool> Owning) {
  Display* D = XOpenDisplay(nullptr);
  if (!D) {
    Owning.set_value(false);
    return;
  }
  // An unmapped 1x1 window is enough to own the selection.
  const Window W = XCreateSimpleWindow(D, DefaultRootWindow(D), 0, 0, 1, 1, 0, 0, 0);
  const Atom Clipboard = XInternAtom(D, "CLIPBOARD", False);
  const Atom Utf8 = XInternAtom(D, "UTF8_STRING", False);
  const Atom Targets = XInternAtom(D, "TARGETS", False);
  XSetSelectionOwner(D, Clipboard, W, CurrentTime);
  XSync(D, False);
  // The sync makes the server's answer reflect the set-owner call above.
  const bool Owns = XGetSelectionOwner(D, Clipboard) == W;
  Owning.set_value(Owns);

  // Text for the text targets; the targets it has for TARGETS; a refusal (no property) for the rest.
  auto Reply = [&](const XSelectionRequestEvent& R) {
    XSelectionEvent N{};
    N.type = SelectionNotify;
    N.display = D;
    N.requestor = R.requestor;
    N.selection = R.selection;
    N.target = R.target;
    N.time = R.time;
    N.property = None;
    // A requestor that names no property gets the reply in the property named after the target.
    const Atom Property = R.property != None ? R.property : R.target;
    if (!FText.empty() && (R.target == Utf8 || R.target == XA_STRING)) {
      XChangeProperty(D, R.requestor, Property, R.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(FText.data()), static_cast<int>(FText.size()));
      N.property = Property;
    } else if (!FText.empty() && R.target == Targets) {
      const Atom Have[] = {Targets, Utf8, XA_STRING};
      // Three atoms in format 32, matching Have.
      XChangeProperty(D, R.requestor, Property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(Have), 3);
      N.property = Property;
    }
    // A property of None in the notify tells the requestor it was refused.
    XSendEvent(D, R.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&N));
    XFlush(D);
    ++FAnswered;
  };

  // FAsked counts held requests too, so Asked() minus Answered() gives the number still waiting.
  std::vector<XSelectionRequestEvent> Held;
  bool Answering = false;
  // If ownership failed, the loop never runs and the window goes at once.
  for (bool Running = Owns; Running;) {
    pollfd Fds[2] = {{ConnectionNumber(D), POLLIN, 0}, {FWake[0], POLLIN, 0}};
    // Events Xlib has read already are not on the connection any more: they go first.
    if (XPending(D) == 0) poll(Fds, 2, -1);
    while (XPending(D) > 0) {
      XEvent E;
      XNextEvent(D, &E);
      if (E.type != SelectionRequest) continue;
      ++FAsked;
      if (Answering)
        Reply(E.xselectionrequest);
      else
        Held.push_back(E.xselectionrequest);
    }
    char C = 0;
    // When poll was skipped, revents stays 0. A pending wake byte then waits for a later round
    // that polls.
    if (!(Fds[1].revents & POLLIN) || read(FWake[0], &C, 1) != 1) continue;
    if (C == 'q') {
      Running = false;
    } else {
      Answering = true;
      // Held requests are answered in the order they came.
      for (const XSelectionRequestEvent& R : Held) Reply(R);
      Held.clear();
    }
  }
  XDestroyWindow(D, W);
  XCloseDisplay(D);
}
