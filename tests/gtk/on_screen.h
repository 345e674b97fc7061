// Where the program's windows show on the test display's screen, read from the screen's own picture. On
// X11 GDK's points are the screen's; on Wayland each toplevel has points of its own (its popups' too), and
// only the picture tells where the compositor put it. The compositor of the Wayland lane draws its output
// into an X window on the same display, one pixel for one, so an X client of the test's own reads both.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/types.h"

// The screen as the test display shows it: 0xRRGGBB, rows from the top.
struct TScreenPicture {
  int W = 0, H = 0;
  std::vector<uint32_t> Px;
  uint32_t At(int X, int Y) const { return Px[static_cast<size_t>(Y) * static_cast<size_t>(W) + static_cast<size_t>(X)]; }
};
TScreenPicture GrabScreen();
// Kept as a picture under Name when PICTAVO_SCREENSHOT_DIR names a folder.
void KeepScreen(const TScreenPicture& S, const std::string& Name);

// A picture of the program's own: 0xAARRGGBB; only its opaque pixels are looked for (a translucent one
// shows blended with what lies under it).
struct TOwnPicture {
  int W = 0, H = 0;
  std::vector<uint32_t> Px;
};
// What the widget shows, its top-left pixel that of its window: read back from an X11 window, drawn anew
// by GTK elsewhere (Wayland gives nothing back). Empty when the widget does not show.
TOwnPicture PictureOf(GtkWidget* W);

// Where Pic's top-left pixel lies on the screen, each pixel within two levels of its own; false when Pic
// shows nowhere, or in more than one place.
bool FindPicture(const TScreenPicture& Screen, const TOwnPicture& Pic, TPoint& At);
// The name of the window manager that runs on the X display; empty when none does (or on Wayland).
std::string WindowManagerName();
// Moves the pointer to the screen point, as a user's hand does; false without the display.
bool MovePointer(TPoint P);
// Puts the pointer of a compositor drawing into a window of the X display (the Wayland lane's weston) back
// where the X pointer is. Its X11 back end moves its own pointer by the X pointer's steps, counted from
// where it last saw the pointer enter its window or move in it; before it saw any, from the window's
// corner, with its own pointer at (100, 100). An entry it passes over (one with a button down, or with a
// second keyboard group active) leaves the two apart. A grab of the X pointer and its end make the
// pointer leave that window and enter it again, where the compositor takes the X pointer's place.
void RealignNestedPointer();
// Moves the pointer to the screen's bottom-right corner: a compositor draws it into the screen's picture.
void ParkPointer();
// Waits (running the loop) until the window system has shown the latest frame of the widget's window:
// it reported that frame presented (a compositor), or took it in (X11 without one). False while the
// widget is not mapped.
bool WaitFrameShown(GtkWidget* W, int TimeoutMs = 20000);
// Runs the loop until what is ready has run and every shown window of the program has drawn a frame
// since, taken in by the X server: the screen then shows what the program holds now. Reaching the state
// to draw is the test's (a change made, an animation at its end).
void WaitDrawn();
// Waits (running the loop) until the widget's picture shows on the screen, and gives its place there, and
// the picture found when Shown is given. The pointer is parked first.
bool WaitOnScreen(GtkWidget* W, TPoint& At, int TimeoutMs = 20000, TOwnPicture* Shown = nullptr);
// The outer corner of the widget's toplevel, a window manager's frame included, in GDK's points: what a
// form's place means.
TPoint FrameCorner(GtkWidget* W);
// The screen place of GDK's point (0, 0) for the widget's toplevel: its GDK points, moved by this, are the
// screen's.
bool ScreenOffsetOf(GtkWidget* W, TPoint& Offset, int TimeoutMs = 20000);
