// What the files of the GTK back end share; nothing outside host/gtk includes it. The native window
// class lives in gtk_window.cpp with the input facts it reads (keys, cursors, buttons); the menus,
// dialogs and the rest of the widget set in gtk_widgets.cpp.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>

class TMenuItem;
class TNativeWindow;
class TWinControl;
struct TWindowParams;

// The native window of a control: a form's GtkWindow around a box with its menu bar and client area,
// or a child control's GtkLayout placed in its parent's.
TNativeWindow* NewGtkWindow(TWinControl* Control, TNativeWindow* Parent, const TWindowParams& Params);

// Shows Cursor over every window's own while it is not crDefault, and sends it to the display at once.
void SetGtkScreenCursor(int16_t Cursor);

// The GDK key of a virtual key (menus show their shortcuts with it); 0 for a key GDK lacks.
guint KeyvalOf(uint16_t Key);

// Appends the visible items under Parent to Shell, submenus included. A click reaches its item through
// the event loop once the menu is gone, and only when the item still exists.
void FillMenu(GtkMenuShell* Shell, TMenuItem* Parent);
bool HasVisibleItems(TMenuItem* Root);

// Runs a dialog's own loop: a nested loop with a level of its own (host/delivery.h).
gint RunDialog(GtkWidget* Dialog);
