// The draws a scene of tests/reference_scenes.h makes within a paint's budget.
#pragma once

#include <algorithm>

#include "core/draw_budget.h"

// Draws of a scene whose walk makes Walk draws, each holding Fan draws one deeper, and each of those Fan
// more, Levels deep in all: inside each draw of the walk, depth first, those within the depth limit come
// until the draws inside it are spent.
inline int DrawsWithin(TDrawLimits Limits, int Walk, int Fan, int Levels) {
  long Inside = 0, AtDepth = Fan;
  for (int D = 2; D <= std::min(Levels, Limits.Depth); ++D, AtDepth *= Fan) Inside += AtDepth;
  return Walk * static_cast<int>(1 + std::min<long>(Inside, Limits.Inside));
}
