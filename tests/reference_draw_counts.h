// The draws a scene of tests/reference_scenes.h makes within a paint's budget.
#pragma once

#include <algorithm>

#include "core/draw_budget.h"

// Draws of a scene where First draws stand at depth 1 and each draw holds Fan draws one deeper, Levels
// deep: depth first, those within the depth limit come until the draws are spent.
inline int DrawsWithin(TDrawLimits Limits, int First, int Fan, int Levels) {
  long All = 0, AtDepth = First;
  for (int D = 1; D <= std::min(Levels, Limits.Depth); ++D, AtDepth *= Fan) All += AtDepth;
  return static_cast<int>(std::min<long>(All, Limits.Draws));
}
