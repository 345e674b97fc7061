// The cursor the display shows now, as a connection of the test's own reads it (XFixes): its size, hot
// spot and pixels. Empty when it cannot be read.
#pragma once

#include <vector>

struct TShownCursor {
  int W = 0, H = 0, HotX = 0, HotY = 0;
  std::vector<unsigned long> Pixels;
  bool operator==(const TShownCursor&) const = default;
  // The frames of an animated cursor share these.
  bool SameShape(const TShownCursor& O) const { return W == O.W && H == O.H && HotX == O.HotX && HotY == O.HotY; }
};

TShownCursor ShownCursor();
