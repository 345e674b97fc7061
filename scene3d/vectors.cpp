/*
 * Stateless 3D math for the scene code: vector and matrix arithmetic, view and projection
 * matrices, ray tests against planes, triangles and spheres, quaternion conversions, and the text
 * forms of numbers, points and rectangles. The routines build on one another. Normalising goes
 * through RSqrt3D, inversion combines the determinant and the adjoint (both use Minor), and
 * rotation matrices use SinCos3D. Each result is computed from the arguments alone, so the
 * routines can be called in any order.
 */
#include "scene3d/vectors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "host/sysutils.h"

// ---------------------------------------------------------------------------------------------
// Constructors and plain routines.

TolPoint MakePoint3D(float X, float Y, float Z) { return TolPoint{X, Y, Z}; }
TolPoint VectorToPoint3D(const TolVector& V) { return TolPoint{V.X, V.Y, V.Z}; }
TolVector MakeVector3D(float X, float Y, float Z, float W) { return TolVector{X, Y, Z, W}; }
TolVector PointToVector3D(const TolPoint& P, float W) { return TolVector{P.X, P.Y, P.Z, W}; }
TolRect MakeRect3D(float Left, float Top, float Right, float Bottom) { return TolRect{Left, Top, Right, Bottom}; }
float RectWidth3D(const TolRect& R) { return R.Right - R.Left; }
float RectHeight3D(const TolRect& R) { return R.Bottom - R.Top; }
// An inverted rectangle (Right < Left or Bottom < Top) counts as empty. A NaN extent does not,
// because every comparison with NaN is false.
bool IsRectEmpty3D(const TolRect& R) { return RectWidth3D(R) <= 0 || RectHeight3D(R) <= 0; }

TolTexVertexNormal MakeTexVertexNormal(float X, float Y, float Z, float NX, float NY, float NZ, float U, float V) {
  return TolTexVertexNormal{X, Y, Z, NX, NY, NZ, U, V};
}

TolColorTexVertexNormal MakeColorTexVertexNormal(float X, float Y, float Z, float NX, float NY, float NZ,
                                                 TolColor Color, float U, float V) {
  return TolColorTexVertexNormal{X, Y, Z, NX, NY, NZ, Color, U, V};
}

// Returns A on a tie and whenever either argument is NaN, since B > A is then false.
float MaxFloat3D(float A, float B) { return B > A ? B : A; }

uint32_t FillLongword3D(void* Dest, int Count, uint32_t Value) {
  FillLongwords(Dest, Count, Value);
  return Value;
}

// ---------------------------------------------------------------------------------------------
// Vectors.

TolVector VectorAdd3D(const TolVector& V1, const TolVector& V2) {
  // The W of the inputs is dropped and the result's W is 1. A difference of two points therefore
  // still has W = 1 and would pick up the translation row in VectorTransform3D.
  return TolVector{V1.X + V2.X, V1.Y + V2.Y, V1.Z + V2.Z, 1};
}

TolVector VectorSubtract3D(const TolVector& V1, const TolVector& V2) {
  return TolVector{V1.X - V2.X, V1.Y - V2.Y, V1.Z - V2.Z, 1};
}

TolVector VectorScale3D(const TolVector& V, float F) { return TolVector{V.X * F, V.Y * F, V.Z * F, 1}; }

TolVector VectorCombine3D(const TolVector& V1, const TolVector& V2, float F) {
  return TolVector{V1.X + V2.X * F, V1.Y + V2.Y * F, V1.Z + V2.Z * F, 1};
}

TolVector VectorCombineWeighted3D(const TolVector& V1, const TolVector& V2, float F1, float F2) {
  // Unlike VectorCombine3D, W is weighted too. Points built by RayCastSphereIntersect3D therefore
  // carry RayStart.W + t * RayVector.W.
  return TolVector{V1.X * F1 + V2.X * F2, V1.Y * F1 + V2.Y * F2, V1.Z * F1 + V2.Z * F2, V1.W * F1 + V2.W * F2};
}

float VectorDotProduct3D(const TolVector& V1, const TolVector& V2) {
  return V1.X * V2.X + V1.Y * V2.Y + V1.Z * V2.Z;
}

TolVector VectorCrossProduct3D(const TolVector& V1, const TolVector& V2) {
  return TolVector{V1.Y * V2.Z - V1.Z * V2.Y, V1.Z * V2.X - V1.X * V2.Z, V1.X * V2.Y - V1.Y * V2.X, 1};
}

// The squared length: (3, 4, 0) gives 25, while VectorLength3D gives 5.
float VectorNorm3D(const TolVector& V) { return V.X * V.X + V.Y * V.Y + V.Z * V.Z; }
float VectorLength3D(const TolVector& V) { return std::sqrt(VectorNorm3D(V)); }

float VectorDistanceSquare3D(const TolVector& V1, const TolVector& V2) {
  return VectorNorm3D(VectorSubtract3D(V1, V2));
}

float PointProject3D(const TolVector& P, const TolVector& Origin, const TolVector& Direction) {
  return VectorDotProduct3D(VectorSubtract3D(P, Origin), Direction);
}

TolVector VectorNormalize3D(const TolVector& V) {
  // For (3, 4, 0), F = 1/5, giving (0.6, 0.8, 0). A zero vector gets F = 1 and stays zero.
  const float F = RSqrt3D(VectorNorm3D(V));
  return TolVector{V.X * F, V.Y * F, V.Z * F, 0};
}

float VectorAngleCosine3D(const TolVector& V1, const TolVector& V2) {
  float D = VectorLength3D(V1) * VectorLength3D(V2);
  // When either vector is zero the dot product is also 0, so the result is 0 rather than NaN. The
  // quotient is not clamped, so rounding can give slightly more than 1 in magnitude; ArcCos3D
  // clamps that.
  if (std::fabs(D) <= 1e-40f) D = 1e-40f;
  return VectorDotProduct3D(V1, V2) / D;
}

void CalcPlaneNormal3D(const TolVector& P1, const TolVector& P2, const TolVector& P3, TolVector& N) {
  // The normal points along (P2 - P1) x (P3 - P1), so swapping two points flips it. Collinear
  // points give a zero vector.
  N = VectorNormalize3D(VectorCrossProduct3D(VectorSubtract3D(P2, P1), VectorSubtract3D(P3, P1)));
}

TolVector VectorTransform3D(const TolVector& V, const TolMatrix& M) {
  TolVector R;
  // Row vector times matrix: the fourth row adds V.W times the translation. The fourth column
  // (m03..m33) is never read, so no projective W comes out.
  R.X = V.X * M.m00 + V.Y * M.m10 + V.Z * M.m20 + V.W * M.m30;
  R.Y = V.X * M.m01 + V.Y * M.m11 + V.Z * M.m21 + V.W * M.m31;
  R.Z = V.X * M.m02 + V.Y * M.m12 + V.Z * M.m22 + V.W * M.m32;
  R.W = 1;
  return R;
}

void RotateVector3D(TolVector& V, const TolVector& Axis, float Angle) {
  V = VectorTransform3D(V, CreateRotationMatrix3D(Axis, Angle));
}

// ---------------------------------------------------------------------------------------------
// Matrices.

TolMatrix MatrixMultiply3D(const TolMatrix& A, const TolMatrix& B) {
  TolMatrix R;
  for (int I = 0; I < 4; ++I)
    for (int J = 0; J < 4; ++J)
      R.At(I, J) = A.At(I, 0) * B.At(0, J) + A.At(I, 1) * B.At(1, J) + A.At(I, 2) * B.At(2, J) +
                   A.At(I, 3) * B.At(3, J);
  return R;
}

float MatrixDet3x3(float A1, float A2, float A3, float B1, float B2, float B3, float C1, float C2, float C3) {
  // The arguments are the rows (A1 A2 A3), (B1 B2 B3), (C1 C2 C3), and the expansion runs down the
  // first column.
  return A1 * (B2 * C3 - B3 * C2) - B1 * (A2 * C3 - A3 * C2) + C1 * (A2 * B3 - A3 * B2);
}

namespace {

// The determinant of M without row Row and column Col.
float Minor(const TolMatrix& M, int Row, int Col) {
  // The nine remaining cells are collected row by row. Minor(M, 0, 0), for example, is the
  // determinant of rows 1..3 and columns 1..3.
  float V[9];
  int K = 0;
  for (int I = 0; I < 4; ++I) {
    if (I == Row) continue;
    for (int J = 0; J < 4; ++J)
      if (J != Col) V[K++] = M.At(I, J);
  }
  return MatrixDet3x3(V[0], V[1], V[2], V[3], V[4], V[5], V[6], V[7], V[8]);
}

}  // namespace

float MatrixDeterminant3D(const TolMatrix& M) {
  // Laplace expansion along row 0 with alternating signs.
  return M.m00 * Minor(M, 0, 0) - M.m01 * Minor(M, 0, 1) + M.m02 * Minor(M, 0, 2) - M.m03 * Minor(M, 0, 3);
}

void MatrixAdjoint3D(TolMatrix& M) {
  // The minors are read from the copy S, because writing cells of M would corrupt the minors still
  // to be taken.
  const TolMatrix S = M;
  for (int I = 0; I < 4; ++I)
    for (int J = 0; J < 4; ++J) {
      const float C = Minor(S, J, I);
      // The row and column are swapped in Minor(S, J, I), so M becomes the transposed cofactor
      // matrix, with signs in a checkerboard pattern.
      M.At(I, J) = ((I + J) & 1) ? -C : C;
    }
}

void MatrixScale3D(TolMatrix& M, float F) {
  for (int I = 0; I < 4; ++I)
    for (int J = 0; J < 4; ++J) M.At(I, J) *= F;
}

void MatrixInvert3D(TolMatrix& M) {
  const float Det = MatrixDeterminant3D(M);
  // 1e-40f is below the smallest normal float, so only zero or subnormal determinants take this
  // path.
  if (std::fabs(Det) < 1e-40f) {
    M = IdentityMatrix3D;
    return;
  }
  // The inverse is the adjoint divided by the determinant. For diag(2, 2, 2, 1), Det = 8 and the
  // adjoint is diag(4, 4, 4, 8), which scales to diag(0.5, 0.5, 0.5, 1).
  MatrixAdjoint3D(M);
  MatrixScale3D(M, 1 / Det);
}

TolMatrix CreateRotationMatrix3D(const TolVector& Axis, float Angle) {
  // The axis is normalised first, so any nonzero length gives the same matrix. The fourth row and
  // column stay zero except m33.
  const TolVector A = VectorNormalize3D(Axis);
  const float X = A.X, Y = A.Y, Z = A.Z;
  float S, C;
  SinCos3D(Angle, S, C);
  const float T = 1 - C;
  TolMatrix M;
  M.m00 = X * X * T + C;
  M.m01 = X * Y * T - S * Z;
  M.m02 = Z * X * T + S * Y;
  M.m10 = X * Y * T + S * Z;
  M.m11 = Y * Y * T + C;
  M.m12 = Y * Z * T - S * X;
  M.m20 = Z * X * T - S * Y;
  M.m21 = Y * Z * T + S * X;
  M.m22 = Z * Z * T + C;
  M.m33 = 1;
  return M;
}

TolMatrix CreateOrthoMatrix3D(float Left, float Right, float Bottom, float Top, float ZNear, float ZFar) {
  TolMatrix M = IdentityMatrix3D;
  M.m00 = 2 / (Right - Left);
  M.m11 = 2 / (Top - Bottom);
  // Depth maps view z = -ZNear to 0 and z = -ZFar to 1, since z' = (z + ZNear) / (ZNear - ZFar).
  // In the same way, m00 and m30 send x = Left to -1 and x = Right to 1.
  M.m22 = 1 / (ZNear - ZFar);
  M.m30 = (Left + Right) / (Left - Right);
  M.m31 = (Top + Bottom) / (Bottom - Top);
  M.m32 = ZNear / (ZNear - ZFar);
  return M;
}

TolMatrix CreatePerspectiveMatrix3D(float FovY, float Aspect, float ZNear, float ZFar) {
  TolMatrix M = IdentityMatrix3D;
  // C is the cotangent of half the field of view; FovY = pi/2 gives C = 1.
  const float C = 1 / std::tan(FovY / 2);
  M.m00 = C / Aspect;
  M.m11 = C;
  M.m22 = ZFar / (ZNear - ZFar);
  // W' = -z. At z = -ZNear this makes z' = 0 and W' = ZNear, and at z = -ZFar it makes z' = ZFar
  // and W' = ZFar, so depth runs 0..1 after the divide. That W lives in the fourth column, which
  // VectorTransform3D does not read.
  M.m23 = -1;
  M.m32 = ZNear * ZFar / (ZNear - ZFar);
  M.m33 = 0;
  return M;
}

TolMatrix CreateLookDirMatrix3D(const TolVector& Eye, const TolVector& Dir, const TolVector& Up) {
  // The view looks down -Z, so the Z axis is -Dir. X = Up x Z, and Y = Z x X is already unit
  // length. If Up is parallel to Dir, X normalises to zero.
  const TolVector ZAxis = VectorNormalize3D(VectorScale3D(Dir, -1));
  const TolVector XAxis = VectorNormalize3D(VectorCrossProduct3D(Up, ZAxis));
  const TolVector YAxis = VectorCrossProduct3D(ZAxis, XAxis);
  TolMatrix M = IdentityMatrix3D;
  // The axes are stored as columns, i.e. the transpose of the camera's rotation. The fourth row
  // then moves the eye to the origin. For Eye (0, 0, 5), Dir (0, 0, -1) and Up (0, 1, 0), the axes
  // come out as the identity and m32 = -5.
  M.m00 = XAxis.X;
  M.m01 = YAxis.X;
  M.m02 = ZAxis.X;
  M.m10 = XAxis.Y;
  M.m11 = YAxis.Y;
  M.m12 = ZAxis.Y;
  M.m20 = XAxis.Z;
  M.m21 = YAxis.Z;
  M.m22 = ZAxis.Z;
  M.m30 = -VectorDotProduct3D(XAxis, Eye);
  M.m31 = -VectorDotProduct3D(YAxis, Eye);
  M.m32 = -VectorDotProduct3D(ZAxis, Eye);
  return M;
}

// ---------------------------------------------------------------------------------------------
// Angles and scalars.

float NormalizeAngle3D(float A) {
  // trunc keeps the sign of A, so R lies in (-360, 360) before the shift. For example, 450 gives
  // 90, -270 gives 90, -190 gives 170, and 300 stays 300.
  float R = A - std::trunc(A / 360) * 360;
  if (R < -180) R = R + 360;
  return R;
}

void SinCos3D(float Angle, float& Sin, float& Cos) {
  Sin = std::sin(Angle);
  Cos = std::cos(Angle);
}

// Clamping keeps a rounded cosine such as 1.0000001 from producing NaN.
float ArcCos3D(float X) { return std::acos(std::clamp(X, -1.0f, 1.0f)); }

float RSqrt3D(float X) {
  const float A = std::fabs(X);
  return A > 0 ? 1 / std::sqrt(A) : 1;
}

float Power3D(float Base, float Exponent) {
  // An exponent of 0 gives 1 for every base, 0 included.
  if (Exponent == 0) return 1;
  if (Base == 0 && Exponent > 0) return 0;
  // Every integral exponent, negative ones included, so that a negative base keeps a real power.
  if (std::trunc(Exponent) == Exponent && std::fabs(Exponent) <= 2147483647.0f)
    return IntPower3D(Base, Round(Exponent));
  // A negative base with a non-integral exponent takes the log of a negative number and yields
  // NaN, e.g. Power3D(-8, 1/3). A zero base with a negative non-integral exponent yields infinity.
  return std::exp(Exponent * std::log(Base));
}

float IntPower3D(float Base, int N) {
  // The magnitude is taken in 64 bits so that negating INT_MIN cannot overflow.
  // Square-and-multiply in double: N = 5 (binary 101) multiplies R by B and by B^4 over three
  // rounds. A negative N returns the reciprocal, and a zero base then gives infinity.
  uint64_t E = N < 0 ? uint64_t(-int64_t(N)) : uint64_t(N);
  double B = Base, R = 1;
  while (E != 0) {
    if (E & 1) R *= B;
    B *= B;
    E >>= 1;
  }
  return static_cast<float>(N < 0 ? 1 / R : R);
}

// ---------------------------------------------------------------------------------------------
// Rays.

bool RayCastPlaneIntersect3D(const TolVector& RayStart, const TolVector& RayVector, const TolVector& PlanePoint,
                             const TolVector& PlaneNormal, TolVector& Point) {
  // D is zero when the ray runs parallel to the plane.
  const float D = VectorDotProduct3D(RayVector, PlaneNormal);
  if (std::fabs(D) <= 1e-30f) return false;
  const float T = VectorDotProduct3D(VectorSubtract3D(PlanePoint, RayStart), PlaneNormal) / D;
  // T is measured in units of RayVector, and a plane through the start point (T = 0) is rejected.
  // For start (0, 0, 5), direction (0, 0, -2) and the plane z = 0: D = -2, T = 2.5, Point = (0, 0,
  // 0).
  if (T <= 0) return false;
  Point = VectorCombine3D(RayStart, RayVector, T);
  return true;
}

bool RayCastTriangleIntersect3D(const TolVector& RayStart, const TolVector& RayVector, const TolVector& P1,
                                const TolVector& P2, const TolVector& P3, TolVector* Point, TolVector* Normal) {
  // U and V are the barycentric weights of P2 and P3, and T is the distance in RayVector units.
  // The sign of Det is not checked, so both faces are hit.
  const TolVector E1 = VectorSubtract3D(P2, P1);
  const TolVector E2 = VectorSubtract3D(P3, P1);
  const TolVector P = VectorCrossProduct3D(RayVector, E2);
  const float Det = VectorDotProduct3D(E1, P);
  if (std::fabs(Det) < 1e-30f) return false;
  const float Inv = 1 / Det;
  const TolVector S = VectorSubtract3D(RayStart, P1);
  const float U = VectorDotProduct3D(S, P) * Inv;
  // Edges and corners count as hits, because the bounds are inclusive.
  if (U < 0 || U > 1) return false;
  const TolVector Q = VectorCrossProduct3D(S, E1);
  const float V = VectorDotProduct3D(RayVector, Q) * Inv;
  if (V < 0 || U + V > 1) return false;
  const float T = VectorDotProduct3D(E2, Q) * Inv;
  if (T <= 0) return false;
  if (Point) *Point = VectorCombine3D(RayStart, RayVector, T);
  // The normal follows the vertex order, not the ray, so it can face away from the ray.
  if (Normal) *Normal = VectorCrossProduct3D(E1, E2);
  return true;
}

// The sphere tests measure along the ray in units of RayVector, so that a direction of any length
// (a ray taken into a scaled object's space) finds the same points as a normalized one.
bool RayCastSphereTest3D(const TolVector& RayStart, const TolVector& RayVector, const TolVector& Center,
                         float Radius) {
  const float DD = VectorNorm3D(RayVector);
  // A zero direction gives T = 0, so only the start point is tested. The clamp at 0 means a sphere
  // behind the start is hit only if the start lies within it.
  const float T = DD > 0 ? std::max(0.0f, PointProject3D(Center, RayStart, RayVector) / DD) : 0.0f;
  return Radius * Radius >= VectorDistanceSquare3D(Center, VectorCombine3D(RayStart, RayVector, T));
}

int RayCastSphereIntersect3D(const TolVector& RayStart, const TolVector& RayVector, const TolVector& Center,
                             float Radius, TolVector& I1, TolVector& I2) {
  const float DD = VectorNorm3D(RayVector);
  if (DD <= 0) return 0;
  // For start (0, 0, 0), direction (2, 0, 0), centre (10, 0, 0) and radius 3: DD = 4, Proj = 5, D2
  // = 9, G = 1.5.
  const float Proj = PointProject3D(Center, RayStart, RayVector) / DD;
  const TolVector Closest = VectorCombine3D(RayStart, RayVector, Proj);
  const float D2 = Radius * Radius - VectorDistanceSquare3D(Center, Closest);
  if (D2 < 0) return 0;
  if (D2 == 0) {
    if (Proj <= 0) return 0;
    I1 = Closest;
    return 1;
  }
  const float G = std::sqrt(D2) / std::sqrt(DD);
  // With those numbers, I1 sits at t = 3.5, i.e. (7, 0, 0), and I2 at t = 6.5, i.e. (13, 0, 0). A
  // start on the surface (Proj == G) gets I1 = start.
  if (Proj >= G) {
    I1 = VectorCombineWeighted3D(RayStart, RayVector, 1, Proj - G);
    I2 = VectorCombineWeighted3D(RayStart, RayVector, 1, Proj + G);
    return 2;
  }
  // From this point on, the start lies inside the sphere. Only the exit point remains, unless the
  // whole sphere lies behind the start.
  if (Proj + G < 0) return 0;
  I1 = VectorCombineWeighted3D(RayStart, RayVector, 1, Proj + G);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Quaternions.

TolQuaternion QuaternionFromAngleAxis3D(const TolVector& Axis, float Angle) {
  const float Half = DegToRad(Angle * 0.5f);
  // Dividing by the axis length normalises the axis inside the sine factor.
  const float S = std::sin(Half) / VectorLength3D(Axis);
  return TolQuaternion{{Axis.X * S, Axis.Y * S, Axis.Z * S, 0}, std::cos(Half)};
}

TolQuaternion QuaternionMultiply3D(const TolQuaternion& Q1, const TolQuaternion& Q2) {
  const float X1 = Q1.ImagPart.X, Y1 = Q1.ImagPart.Y, Z1 = Q1.ImagPart.Z, W1 = Q1.RealPart;
  const float X2 = Q2.ImagPart.X, Y2 = Q2.ImagPart.Y, Z2 = Q2.ImagPart.Z, W2 = Q2.RealPart;
  TolQuaternion R;
  // The product Q1 * Q2 in the order written; the result's ImagPart.W is set to 0.
  R.ImagPart.X = W1 * X2 + X1 * W2 + Y1 * Z2 - Z1 * Y2;
  R.ImagPart.Y = W1 * Y2 + Y1 * W2 + Z1 * X2 - X1 * Z2;
  R.ImagPart.Z = W1 * Z2 + Z1 * W2 + X1 * Y2 - Y1 * X2;
  R.ImagPart.W = 0;
  R.RealPart = W1 * W2 - X1 * X2 - Y1 * Y2 - Z1 * Z2;
  return R;
}

float QuaternionMagnitude3D(const TolQuaternion& Q) {
  const TolVector& I = Q.ImagPart;
  return std::sqrt(I.X * I.X + I.Y * I.Y + I.Z * I.Z + Q.RealPart * Q.RealPart);
}

void NormalizeQuaternion3D(TolQuaternion& Q) {
  const float M = QuaternionMagnitude3D(Q);
  if (M > 1e-30f) {
    Q.ImagPart.X /= M;
    Q.ImagPart.Y /= M;
    Q.ImagPart.Z /= M;
    Q.RealPart /= M;
  } else {
    Q = IdentityQuaternion3D;
  }
}

TolMatrix QuaternionToMatrix3D(const TolQuaternion& Q) {
  // Working on a normalised copy makes a non-unit quaternion still yield a pure rotation.
  TolQuaternion N = Q;
  NormalizeQuaternion3D(N);
  const float X = N.ImagPart.X, Y = N.ImagPart.Y, Z = N.ImagPart.Z, W = N.RealPart;
  TolMatrix M;
  // Laid out for row vectors. X = Y = 0, Z = W = sqrt(1/2) (90 degrees about Z) gives m01 = 1 and
  // m10 = -1, so (1, 0, 0) turns into (0, 1, 0).
  M.m00 = 1 - 2 * (Y * Y + Z * Z);
  M.m01 = 2 * (X * Y + Z * W);
  M.m02 = 2 * (X * Z - Y * W);
  M.m10 = 2 * (X * Y - Z * W);
  M.m11 = 1 - 2 * (X * X + Z * Z);
  M.m12 = 2 * (Y * Z + X * W);
  M.m20 = 2 * (X * Z + Y * W);
  M.m21 = 2 * (Y * Z - X * W);
  M.m22 = 1 - 2 * (X * X + Y * Y);
  M.m33 = 1;
  return M;
}

TolQuaternion QuaternionFromMatrix3D(const TolMatrix& M) {
  float X, Y, Z, W;
  // T equals 4W^2 for a rotation. The identity gives T = 4, S = 4, W = 1. The 90-degree Z rotation
  // above gives S = 2 * sqrt(2) and returns Z = W = sqrt(1/2).
  const float T = 1 + M.m00 + M.m11 + M.m22;
  if (T > 1e-30f) {
    const float S = std::sqrt(T) * 2;
    X = (M.m12 - M.m21) / S;
    Y = (M.m20 - M.m02) / S;
    Z = (M.m01 - M.m10) / S;
    W = S / 4;
  } else if (M.m00 > M.m11 && M.m00 > M.m22) {
    const float S = std::sqrt(std::max(1e-30f, 1 + M.m00 - M.m11 - M.m22)) * 2;
    X = S / 4;
    Y = (M.m10 + M.m01) / S;
    Z = (M.m02 + M.m20) / S;
    W = (M.m12 - M.m21) / S;
  } else if (M.m11 > M.m22) {
    const float S = std::sqrt(std::max(1e-30f, 1 + M.m11 - M.m00 - M.m22)) * 2;
    X = (M.m10 + M.m01) / S;
    Y = S / 4;
    Z = (M.m21 + M.m12) / S;
    W = (M.m20 - M.m02) / S;
  } else {
    const float S = std::sqrt(std::max(1e-30f, 1 + M.m22 - M.m00 - M.m11)) * 2;
    X = (M.m02 + M.m20) / S;
    Y = (M.m21 + M.m12) / S;
    Z = S / 4;
    W = (M.m01 - M.m10) / S;
  }
  TolQuaternion Q{{X, Y, Z, 0}, W};
  NormalizeQuaternion3D(Q);
  return Q;
}

// ---------------------------------------------------------------------------------------------
// Text. std::to_chars and the 2D engine's parsers never consult the locale.

std::string FloatToString3D(float X) {
  if (std::isnan(X)) return "NAN";
  if (std::isinf(X)) return X > 0 ? "INF" : "-INF";
  char Buf[64];
  // The fixed format with precision 0 prints the exact value: 1e20f prints as
  // "100000002004087734272".
  if (std::trunc(X) == X) {
    if (X == 0) return "0";  // also -0
    // Exact digits also beyond the 64-bit range, where an integer conversion would overflow.
    auto R = std::to_chars(Buf, Buf + sizeof Buf, static_cast<double>(X), std::chars_format::fixed, 0);
    return std::string(Buf, R.ptr);
  }
  // Six significant digits as "d.ddddde+xx", then laid out as the general number format does: fixed
  // while the exponent is within -4..5, else a mantissa and "E" with the exponent.
  auto R = std::to_chars(Buf, Buf + sizeof Buf, static_cast<double>(X), std::chars_format::scientific, 5);
  std::string_view S(Buf, static_cast<size_t>(R.ptr - Buf));
  const size_t EPos = S.find('e');
  std::string_view ExpText = S.substr(EPos + 1);
  // std::to_chars writes exponents as "e+02", and std::from_chars rejects a leading '+'.
  if (!ExpText.empty() && ExpText.front() == '+') ExpText.remove_prefix(1);
  int Exp = 0;
  std::from_chars(ExpText.data(), ExpText.data() + ExpText.size(), Exp);
  std::string Out;
  std::string Digits;
  // The sign is kept and the point is dropped. Trailing zeros are then trimmed, always keeping one
  // digit. For example, 0.5f is "5.00000e-01", giving Digits "5" and Exp -1, which becomes "0.5".
  for (char C : S.substr(0, EPos)) {
    if (C == '-')
      Out += '-';
    else if (C != '.')
      Digits += C;
  }
  while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();
  // 0.00001f gives "1E-5", and 1234567.5f gives "1.23457E6". Rounding can carry up: 999999.5f
  // gives "1E6".
  if (Exp < -4 || Exp > 5) {
    Out += Digits[0];
    if (Digits.size() > 1) Out += '.' + Digits.substr(1);
    Out += 'E' + std::to_string(Exp);
  } else if (Exp < 0) {
    Out += "0." + std::string(static_cast<size_t>(-Exp - 1), '0') + Digits;
  } else {
    const size_t IntDigits = static_cast<size_t>(Exp) + 1;
    // 123.456f gives "123.456". A non-integral value can lose its fraction at six digits, so
    // 100000.5f gives "100000".
    if (Digits.size() <= IntDigits)
      Out += Digits + std::string(IntDigits - Digits.size(), '0');
    else
      Out += Digits.substr(0, IntDigits) + "." + Digits.substr(IntDigits);
  }
  return Out;
}

std::string PointToString3D(const TolPoint& P) {
  // Commas without spaces, e.g. "(1,0.5,-2)".
  return '(' + FloatToString3D(P.X) + "," + FloatToString3D(P.Y) + "," + FloatToString3D(P.Z) + ")";
}

void StringToPoint3D(std::string_view S, TolPoint& P) {
  float V[3];
  P = StringToFloats(S, V) ? TolPoint{V[0], V[1], V[2]} : TolPoint{};
}

std::string RectToString3D(const TolRect& R) {
  return '(' + FloatToString3D(R.Left) + "," + FloatToString3D(R.Top) + "," + FloatToString3D(R.Right) + "," +
         FloatToString3D(R.Bottom) + ")";
}

void StringToRect3D(std::string_view S, TolRect& R) {
  float V[4];
  // If parsing fails, the rectangle becomes all zeros.
  R = StringToFloats(S, V) ? TolRect{V[0], V[1], V[2], V[3]} : TolRect{};
}

std::string GetTokenAt3D(int& Pos, std::string_view S, std::string_view Separators, std::string_view Stop) {
  const int Len = static_cast<int>(S.size());
  if (Pos < 1) Pos = 1;
  if (Pos > Len) return {};
  // For S "ab, cd" with Separators ", " and Pos 1, the token is "ab" and Pos moves past ',' and '
  // ' to 5. A Stop character ends the token but is not skipped, so the next call returns an empty
  // token at the same position. A separator that is the last character of S is not skipped either.
  auto In = [](std::string_view Set, char C) { return Set.find(C) != std::string_view::npos; };
  std::string Token;
  int I = Pos;
  while (I <= Len && !In(Stop, S[I - 1]) && !In(Separators, S[I - 1])) Token += S[I++ - 1];
  Pos = I <= Len ? I : Len;
  while (Pos < Len && In(Separators, S[Pos - 1])) ++Pos;
  return Token;
}
