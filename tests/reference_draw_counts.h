// The draws a scene of tests/reference_scenes.h makes within a paint's budget.
#pragma once

#include <algorithm>
#include <vector>

#include "core/draw_budget.h"

// Draws of a paint whose walk draws references that need Needs draws inside them, in the walk's order:
// each draws, and inside it its own allowance comes first, then what it needs past that from the pool,
// while the pool lasts.
inline long DrawsOfWalk(TDrawLimits Limits, const std::vector<long>& Needs) {
  long Draws = 0, Pool = Limits.Pool;
  for (const long Need : Needs) {
    const long Past = std::min(std::max(0L, Need - Limits.Inside), Pool);
    Pool -= Past;
    Draws += 1 + std::min<long>(Need, Limits.Inside) + Past;
  }
  return Draws;
}

// Draws a reference needs inside it when each draw holds Fan draws one deeper, Levels deep in all counting
// its own, within the depth limit.
inline long FanInside(TDrawLimits Limits, int Fan, int Levels) {
  long Inside = 0, AtDepth = Fan;
  for (int D = 2; D <= std::min(Levels, Limits.Depth); ++D, AtDepth *= Fan) Inside += AtDepth;
  return Inside;
}

// Draws of a scene whose walk makes Walk draws, each holding Fan draws one deeper, and each of those Fan
// more, Levels deep in all.
inline int DrawsWithin(TDrawLimits Limits, int Walk, int Fan, int Levels) {
  return static_cast<int>(DrawsOfWalk(Limits, std::vector<long>(size_t(Walk), FanInside(Limits, Fan, Levels))));
}
