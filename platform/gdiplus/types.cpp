/*
 * Implements the colour conversions and the affine matrix declared in types.h. Translate, Scale,
 * Rotate and Shear each build an elementary matrix and hand it to Multiply, which forms the
 * product in double precision and rounds once back to float; Prepend puts the new matrix first, so
 * it acts before the existing transform.
 */
#include "platform/gdiplus/types.h"

#include <cmath>
#include <numbers>

uint32_t GpPremultiply(TGpColor C) {
  uint32_t A = GpAlpha(C);
  if (A == 255) return C;
  if (A == 0) return 0;
  // Rounds to nearest: V = 200, A = 128 gives (25600 + 127) / 255 = 100.
  auto Mul = [A](uint32_t V) { return (V * A + 127) / 255; };
  return (A << 24) | (Mul(GpRed(C)) << 16) | (Mul(GpGreen(C)) << 8) | Mul(GpBlue(C));
}

TGpColor GpUnpremultiply(uint32_t Pixel) {
  uint32_t A = GpAlpha(Pixel);
  if (A == 255) return Pixel;
  if (A == 0) return 0;
  auto Div = [A](uint32_t V) {
    // Adding A / 2 rounds to nearest (V = 64, A = 128 gives 128); a channel above its alpha would
    // exceed 255, hence the clamp.
    uint32_t R = (V * 255 + A / 2) / A;
    return R > 255 ? 255u : R;
  };
  return (A << 24) | (Div(GpRed(Pixel)) << 16) | (Div(GpGreen(Pixel)) << 8) | Div(GpBlue(Pixel));
}

namespace {

// A then B, in double precision.
TGpMatrix Product(const TGpMatrix& A, const TGpMatrix& B) {
  // A's entries are widened to double so each sum is formed in double and rounded to float only
  // once.
  double A11 = A.M11, A12 = A.M12, A21 = A.M21, A22 = A.M22, ADX = A.DX, ADY = A.DY;
  return TGpMatrix(float(A11 * B.M11 + A12 * B.M21), float(A11 * B.M12 + A12 * B.M22),
                   float(A21 * B.M11 + A22 * B.M21), float(A21 * B.M12 + A22 * B.M22),
                   float(ADX * B.M11 + ADY * B.M21 + B.DX), float(ADX * B.M12 + ADY * B.M22 + B.DY));
}

}  // namespace

void TGpMatrix::Multiply(const TGpMatrix& M, TGpMatrixOrder Order) {
  *this = Order == TGpMatrixOrder::Prepend ? Product(M, *this) : Product(*this, M);
}

void TGpMatrix::Translate(float X, float Y, TGpMatrixOrder Order) {
  Multiply(TGpMatrix(1, 0, 0, 1, X, Y), Order);
}

void TGpMatrix::Scale(float X, float Y, TGpMatrixOrder Order) {
  Multiply(TGpMatrix(X, 0, 0, Y, 0, 0), Order);
}

void TGpMatrix::Rotate(float Degrees, TGpMatrixOrder Order) {
  double R = double(Degrees) * std::numbers::pi / 180.0;
  float C = float(std::cos(R)), S = float(std::sin(R));
  Multiply(TGpMatrix(C, S, -S, C, 0, 0), Order);
}

void TGpMatrix::Shear(float X, float Y, TGpMatrixOrder Order) {
  // Gives x' = x + y*X and y' = x*Y + y.
  Multiply(TGpMatrix(1, Y, X, 1, 0, 0), Order);
}

bool TGpMatrix::IsInvertible() const {
  double Det = double(M11) * M22 - double(M12) * M21;
  return std::isfinite(Det) && Det != 0 && std::isfinite(DX) && std::isfinite(DY);
}

bool TGpMatrix::Invert() {
  if (!IsInvertible()) return false;
  double Det = double(M11) * M22 - double(M12) * M21;
  double I11 = M22 / Det, I12 = -M12 / Det, I21 = -M21 / Det, I22 = M11 / Det;
  double IDX = -(DX * I11 + DY * I21), IDY = -(DX * I12 + DY * I22);
  TGpMatrix R{float(I11), float(I12), float(I21), float(I22), float(IDX), float(IDY)};
  // Rounding the inverse to float can overflow or lose the determinant, so it is checked again and
  // the matrix stays unchanged on failure.
  if (!R.IsInvertible()) return false;
  *this = R;
  return true;
}

bool TGpMatrix::IsIdentity() const { return *this == TGpMatrix(); }

TGpPointF TGpMatrix::Transform(TGpPointF P) const {
  return {float(double(P.X) * M11 + double(P.Y) * M21 + DX), float(double(P.X) * M12 + double(P.Y) * M22 + DY)};
}
