/* An empty GTK 3 window of a given size (default the program's 1082 x 695): the floor that GTK and the
   display set for a window from process start to its first picture. empty_window [WIDTH HEIGHT] */
#include <gtk/gtk.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 1;
  GtkWidget* Window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  const int Width = argc > 2 ? atoi(argv[1]) : 1082, Height = argc > 2 ? atoi(argv[2]) : 695;
  gtk_window_set_default_size(GTK_WINDOW(Window), Width, Height);
  g_signal_connect(Window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show(Window);
  gtk_main();
  return 0;
}
