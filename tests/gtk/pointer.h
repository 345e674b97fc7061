// The real pointer and buttons aimed at the program's windows, on X11 and on a Wayland compositor drawing
// on the test display alike. The pointer moves to a point of a window, and a press follows only once that
// window has seen the pointer arrive there: a compositor's own pointer may stand apart from the X pointer
// that xdotool moves, and a click there would land elsewhere. On X11 a move ends once GTK has given the
// program the pointer's arrival (GDK holds a move back until the window's next frame, and merges it with
// any move that comes meanwhile; a compositor may hold those frames, and there the press that follows
// hands the move over), a click once its window took the press. A press is a press of its own: one that
// GTK would take for the second of a double click waits out the double-click time first. Each fails at
// once, saying where the pointer or the press went instead.
#pragma once

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/types.h"

// Where a test aims the pointer: the screen point At, in the window of On (any of its widgets; nil for a
// place on none of the program's windows). That window's GDK points show on the screen moved by Offset
// (ScreenOffsetOf's), which is none on X11, where GDK's points are the screen's.
struct TAim {
  GtkWidget* On;
  TPoint At;
  TPoint Offset{};
};

// Moves the pointer to the aim, until the window there has seen it arrive at the aimed point and GTK has
// given the program that arrival. A compositor's pointer that went elsewhere is put back in line with the X
// pointer (RealignNestedPointer) and looked at again.
::testing::AssertionResult PointerTo(const TAim& Aim);
// Clicks Button there Count times (a double click for two), once the pointer has arrived; the press must
// reach the aim's window. A click on the spot of the last press comes after the double-click time.
::testing::AssertionResult ClickAt(const TAim& Aim, int Button = 1, int Count = 1);
// Presses Button there and holds it, as a drag starts.
::testing::AssertionResult PressAt(const TAim& Aim, int Button = 1);
// Releases Button where the pointer is, as a drag ends, and lets GTK take the release.
::testing::AssertionResult ReleaseButton(int Button = 1);
// A drag of the left button from the first aim through the others, each step taken on its own, released
// at the last; Keys (xdotool's names, "shift") are held from before the press to after the release.
::testing::AssertionResult DragThrough(const std::vector<TAim>& Path, const std::string& Keys = {});
// Moves the pointer, its button held since PressAt, a step of a drag to a screen point that is GDK's (X11):
// the pressing window takes every move, wherever the pointer goes, and GTK has given it this one when this
// returns.
::testing::AssertionResult DragStepTo(TPoint At);
// Moves the pointer a step along a drag's way between windows, under the icon that follows it. GDK's drag
// takes the moves itself, and tells the window under it of them: GTK gives the program's widgets none.
bool PointerAlong(TPoint At);
