/*
 * Converts the 3D library's colour, vector and matrix records into the device layer's, and tells
 * failed device results apart from successful ones.
 */
#include "render3d/d3d_helpers.h"

static float Channel(TolColor Color, int Shift) {
  // Takes the byte at Shift; 0x80 gives 128 / 255, about 0.502.
  return static_cast<float>(static_cast<double>((Color >> Shift) & 0xFF) / 255.0);
}

TD3DColorValue ColorToD3DColorValue(TolColor Color) {
  // Shifts 16, 8, 0 and 24 fill red, green, blue and alpha in turn.
  return TD3DColorValue{Channel(Color, 16), Channel(Color, 8), Channel(Color, 0), Channel(Color, 24)};
}

TD3DVector VectorToD3DVector(const TolVector& V) { return TD3DVector{V.X, V.Y, V.Z}; }

TD3DMatrix MatrixToD3DMatrix(const TolMatrix& M) {
  TD3DMatrix R;
  for (int I = 0; I < 4; ++I)
    for (int J = 0; J < 4; ++J) R.M[I][J] = M.At(I, J);
  return R;
}

// A result fails when it is negative as a signed 32-bit value, that is, when its top bit is set.
bool D3DFailed(TD3DResult Result) { return static_cast<int32_t>(Result) < 0; }
