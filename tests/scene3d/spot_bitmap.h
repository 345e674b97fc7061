// A particle texture for tests: a soft white spot, opaque in the middle and transparent at the rim,
// premultiplied, 32 x 32.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "scene3d/bitmap3d.h"

inline void SoftSpot(TolBitmap* B) {
  B->SetSize(32, 32);
  for (int Y = 0; Y < 32; ++Y)
    for (int X = 0; X < 32; ++X) {
      const float D = std::hypot(float(X) - 15.5f, float(Y) - 15.5f) / 16;
      const uint32_t A = uint32_t(std::lround(255 * std::max(0.0f, 1 - D)));
      B->Pixels()[Y * 32 + X] = A << 24 | A << 16 | A << 8 | A;
    }
}
