// The window tests' world: the GTK back end on the test run's display, the 2D library started once for
// the whole program, and helpers that pump the real event loop and drive the X server with xdotool.
#pragma once

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "host/forms.h"
#include "host/gtk/gtk_host.h"
#include "host/types.h"
#include "tests/display_required.h"
#include "tests/event_pump.h"

class TpxVisualObject;

// The host installed by the environment; nil when no display could be opened.
TGtkHost* GtkHost();

#define REQUIRE_DISPLAY() REQUIRE_DISPLAY_FOR(GtkHost(), "the window tests")

// The program's window titled Title; nil when none is.
GtkWindow* ToplevelTitled(const std::string& Title);
// A form's client area: the layout in its window's box, under the menu bar; nil in another window.
GtkWidget* ClientOf(GtkWindow* Top);
// The shown window of a popup form, or of one of GTK's menus; nil while none shows.
GtkWindow* ShownPopup(bool Menu);
// The shown window of the form: the toplevel of its title, or a popup form's, which has none.
GtkWidget* WindowOf(const TCustomForm* Form);
// The shown window of a 2D object: its scene's form, the scene standing in it or on a layer of a 3D
// scene there.
GtkWidget* WindowOf(TpxVisualObject* O);
// Runs xdotool with the given arguments on the test display; true when it succeeded.
bool XDoTool(const std::string& Args);
// Answers the next dialog GTK shows: Act runs on it every 20 ms until the dialog is closed (a chooser may
// check a name in the background and ignore an answer given meanwhile); it returns whether it answered.
void AnswerNextDialog(std::function<bool(GtkDialog*)> Act);
// Answers the next message box with Response once it has painted; its text goes into Text and its picture
// is kept under Shot.
void AnswerMessage(std::string& Text, const std::string& Shot, gint Response = GTK_RESPONSE_OK);
// The centre of a shown widget in GDK's points: the screen's on X11, its toplevel's own on Wayland.
TPoint GdkCentreOf(GtkWidget* W);
// The entry captioned Label in a menu that GTK shows; nil while there is none.
GtkWidget* ShownMenuEntry(const std::string& Label);
// Walks a shown menu with the pointer, on X11: each caption in turn is pointed at (opening its submenu),
// the last one clicked.
::testing::AssertionResult ChooseFromMenu(const std::vector<std::string>& Path);
