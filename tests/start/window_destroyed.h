// The program started as a user starts it, its window destroyed by a connection of the test's own, as
// another program (xdotool's windowclose) destroys it.
#pragma once

#include <string>

struct TDestroyedWindowRun {
  bool Destroyed = false;  // the main window was seen and destroyed
  bool Ended = false;      // the program ended by itself in the time given
  int ExitStatus = -1;     // its exit status then
  std::string Said;        // its error output
};

// Starts Program; DelayMs after its main window (the first of 200 x 200 or more) maps, destroys GDK's
// hidden group leader window (named after the program) when LeaderFirst, then the main window, and gives
// the program EndMs to end by itself; then ends it.
TDestroyedWindowRun DestroyMainWindowOf(const char* Program, int DelayMs, bool LeaderFirst, int EndMs);
