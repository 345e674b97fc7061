// The program's window as the display first shows it and once it has settled, read by a connection of
// the test's own.
#pragma once

#include <cstdint>
#include <vector>

struct TWindowPictures {
  int Width = 0, Height = 0;
  // Rows of Width pixels, 0x00RRGGBB; empty when the window showed nothing within a minute.
  std::vector<uint32_t> First, Settled;
};

// Starts Program with the pointer off the screen's windows, reads its main window at the first drawing
// the display reports on it that leaves it other than black all over, and again SettleMs later, then
// ends the program.
TWindowPictures FirstAndSettledPictures(const char* Program, int SettleMs);
