// The real pointer and buttons aimed at the program's windows, on X11 and on a Wayland compositor drawing
// on the test display alike. The pointer moves to a point of a window, and a press follows only once that
// window has seen the pointer arrive there: a compositor's own pointer may stand apart from the X pointer
// that xdotool moves, and a click there would land elsewhere. A click ends once its window took the
// press. Each fails at once, saying where the pointer or the press went instead.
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
// taken what came of it. A compositor's pointer that went elsewhere is put back in line with the X
// pointer (RealignNestedPointer) and looked at again.
::testing::AssertionResult PointerTo(const TAim& Aim);
// Clicks Button there Count times (a double click for two), once the pointer has arrived; the press must
// reach the aim's window.
::testing::AssertionResult ClickAt(const TAim& Aim, int Button = 1, int Count = 1);
// Presses Button there and holds it, as a drag starts.
::testing::AssertionResult PressAt(const TAim& Aim, int Button = 1);
// Releases Button where the pointer is, as a drag ends, and lets GTK take the release.
::testing::AssertionResult ReleaseButton(int Button = 1);
// A drag of the left button from the first aim through the others, each step taken on its own, released
// at the last; Keys (xdotool's names, "shift") are held from before the press to after the release.
::testing::AssertionResult DragThrough(const std::vector<TAim>& Path, const std::string& Keys = {});
// Moves the pointer a step along a drag's way between windows, under the icon that follows it: GTK takes
// the step before this returns.
bool PointerAlong(TPoint At);
