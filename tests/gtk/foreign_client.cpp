// Apart from the tests: Xlib's macros (Bool, None) clash with the kernel's and GoogleTest's names.
#include "tests/gtk/foreign_client.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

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
