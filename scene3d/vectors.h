// The 3D records and the plain routines on them: vectors, matrices, quaternions, projections, ray
// tests and the text forms of numbers, points and rectangles. No state. Colours, angle units, numbers
// read from text and tokens are the 2D engine's routines, which come with this header.
//
// Matrices apply to row vectors (v' = v x M), translation in the fourth row; MatrixMultiply3D (A, B)
// transforms by A first. Projections are right-handed with clip depth 0..1. Routines that make a
// point or direction set W = 1, the normalisations W = 0. Text always uses "." as decimal separator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine2d/conversions.h"

using TolColor = uint32_t;  // ARGB: A in bits 24..31, R 16..23, G 8..15, B 0..7

struct TolPoint {
  float X = 0, Y = 0, Z = 0;
  bool operator==(const TolPoint&) const = default;
};

struct TolVector {
  float X = 0, Y = 0, Z = 0, W = 0;
  bool operator==(const TolVector&) const = default;
};

// Row by row; the rows can be read as four vectors.
struct TolMatrix {
  float m00 = 0, m01 = 0, m02 = 0, m03 = 0;
  float m10 = 0, m11 = 0, m12 = 0, m13 = 0;
  float m20 = 0, m21 = 0, m22 = 0, m23 = 0;
  float m30 = 0, m31 = 0, m32 = 0, m33 = 0;

  float& At(int Row, int Col) { return this->*Cells[Row][Col]; }
  float At(int Row, int Col) const { return this->*Cells[Row][Col]; }
  TolVector Row(int Index) const { return TolVector{At(Index, 0), At(Index, 1), At(Index, 2), At(Index, 3)}; }
  void SetRow(int Index, const TolVector& V) {
    At(Index, 0) = V.X;
    At(Index, 1) = V.Y;
    At(Index, 2) = V.Z;
    At(Index, 3) = V.W;
  }
  bool operator==(const TolMatrix&) const = default;

 private:
  static constexpr float TolMatrix::*Cells[4][4] = {
      {&TolMatrix::m00, &TolMatrix::m01, &TolMatrix::m02, &TolMatrix::m03},
      {&TolMatrix::m10, &TolMatrix::m11, &TolMatrix::m12, &TolMatrix::m13},
      {&TolMatrix::m20, &TolMatrix::m21, &TolMatrix::m22, &TolMatrix::m23},
      {&TolMatrix::m30, &TolMatrix::m31, &TolMatrix::m32, &TolMatrix::m33}};
};

// The W of ImagPart is unused (normally 0).
struct TolQuaternion {
  TolVector ImagPart;
  float RealPart = 0;
  bool operator==(const TolQuaternion&) const = default;
};

struct TolRect {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TolRect&) const = default;
};

// The layouts the renderer hands to the device and the "Mesh" property stores: fixed, no padding.
struct TolTexVertexNormal {
  float X = 0, Y = 0, Z = 0;
  float NX = 0, NY = 0, NZ = 0;
  float U = 0, V = 0;
  bool operator==(const TolTexVertexNormal&) const = default;
};
static_assert(sizeof(TolTexVertexNormal) == 32);

struct TolColorTexVertexNormal {
  float X = 0, Y = 0, Z = 0;
  float NX = 0, NY = 0, NZ = 0;
  TolColor Color = 0;
  float U = 0, V = 0;
  bool operator==(const TolColorTexVertexNormal&) const = default;
};
static_assert(sizeof(TolColorTexVertexNormal) == 36);

inline constexpr TolMatrix IdentityMatrix3D{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
inline constexpr TolQuaternion IdentityQuaternion3D{{0, 0, 0, 0}, 1};

// ---------------------------------------------------------------------------------------------
// Constructors and plain routines.

TolPoint MakePoint3D(float X, float Y, float Z);
TolPoint VectorToPoint3D(const TolVector& V);
TolVector MakeVector3D(float X, float Y, float Z, float W);
TolVector PointToVector3D(const TolPoint& P, float W);
TolRect MakeRect3D(float Left, float Top, float Right, float Bottom);
float RectWidth3D(const TolRect& R);
float RectHeight3D(const TolRect& R);
bool IsRectEmpty3D(const TolRect& R);
TolTexVertexNormal MakeTexVertexNormal(float X, float Y, float Z, float NX, float NY, float NZ, float U, float V);
TolColorTexVertexNormal MakeColorTexVertexNormal(float X, float Y, float Z, float NX, float NY, float NZ,
                                                 TolColor Color, float U, float V);
float MaxFloat3D(float A, float B);
// Nothing for a negative count. Returns Value.
uint32_t FillLongword3D(void* Dest, int Count, uint32_t Value);

// ---------------------------------------------------------------------------------------------
// Vectors. Only X, Y and Z take part unless noted.

TolVector VectorAdd3D(const TolVector& V1, const TolVector& V2);
TolVector VectorSubtract3D(const TolVector& V1, const TolVector& V2);
TolVector VectorScale3D(const TolVector& V, float F);
TolVector VectorCombine3D(const TolVector& V1, const TolVector& V2, float F);
// All four components.
TolVector VectorCombineWeighted3D(const TolVector& V1, const TolVector& V2, float F1, float F2);
float VectorDotProduct3D(const TolVector& V1, const TolVector& V2);
TolVector VectorCrossProduct3D(const TolVector& V1, const TolVector& V2);
float VectorNorm3D(const TolVector& V);
float VectorLength3D(const TolVector& V);
float VectorDistanceSquare3D(const TolVector& V1, const TolVector& V2);
float PointProject3D(const TolVector& P, const TolVector& Origin, const TolVector& Direction);
// A zero vector stays zero.
TolVector VectorNormalize3D(const TolVector& V);
float VectorAngleCosine3D(const TolVector& V1, const TolVector& V2);
void CalcPlaneNormal3D(const TolVector& P1, const TolVector& P2, const TolVector& P3, TolVector& N);
// The input W takes part; the result's W is 1.
TolVector VectorTransform3D(const TolVector& V, const TolMatrix& M);
void RotateVector3D(TolVector& V, const TolVector& Axis, float Angle);

// ---------------------------------------------------------------------------------------------
// Matrices.

TolMatrix MatrixMultiply3D(const TolMatrix& A, const TolMatrix& B);
float MatrixDet3x3(float A1, float A2, float A3, float B1, float B2, float B3, float C1, float C2, float C3);
float MatrixDeterminant3D(const TolMatrix& M);
void MatrixAdjoint3D(TolMatrix& M);
void MatrixScale3D(TolMatrix& M, float F);
// A (nearly) singular matrix becomes the identity.
void MatrixInvert3D(TolMatrix& M);
// Angle in radians.
TolMatrix CreateRotationMatrix3D(const TolVector& Axis, float Angle);
TolMatrix CreateOrthoMatrix3D(float Left, float Right, float Bottom, float Top, float ZNear, float ZFar);
// FovY in radians.
TolMatrix CreatePerspectiveMatrix3D(float FovY, float Aspect, float ZNear, float ZFar);
TolMatrix CreateLookDirMatrix3D(const TolVector& Eye, const TolVector& Dir, const TolVector& Up);

// ---------------------------------------------------------------------------------------------
// Angles and scalars.

// Degrees into [-180, 360).
float NormalizeAngle3D(float A);
void SinCos3D(float Angle, float& Sin, float& Cos);
float ArcCos3D(float X);
// 1 for 0.
float RSqrt3D(float X);
float Power3D(float Base, float Exponent);
float IntPower3D(float Base, int N);

// ---------------------------------------------------------------------------------------------
// Rays: a start point and a direction that need not be normalized.

// False when the ray is parallel to the plane or the plane lies behind the start; Point is then left
// as it was.
bool RayCastPlaneIntersect3D(const TolVector& RayStart, const TolVector& RayVector, const TolVector& PlanePoint,
                             const TolVector& PlaneNormal, TolVector& Point);
// Both outputs are optional. Normal is the triangle's unnormalized normal.
bool RayCastTriangleIntersect3D(const TolVector& RayStart, const TolVector& RayVector, const TolVector& P1,
                                const TolVector& P2, const TolVector& P3, TolVector* Point = nullptr,
                                TolVector* Normal = nullptr);
bool RayCastSphereTest3D(const TolVector& RayStart, const TolVector& RayVector, const TolVector& Center,
                         float Radius);
// 0, 1 or 2 intersections; I1 is the nearer one, and the only one from inside the sphere.
int RayCastSphereIntersect3D(const TolVector& RayStart, const TolVector& RayVector, const TolVector& Center,
                             float Radius, TolVector& I1, TolVector& I2);

// ---------------------------------------------------------------------------------------------
// Quaternions.

// Angle in degrees.
TolQuaternion QuaternionFromAngleAxis3D(const TolVector& Axis, float Angle);
TolQuaternion QuaternionMultiply3D(const TolQuaternion& Q1, const TolQuaternion& Q2);
float QuaternionMagnitude3D(const TolQuaternion& Q);
// A quaternion of (nearly) no magnitude becomes the identity.
void NormalizeQuaternion3D(TolQuaternion& Q);
TolMatrix QuaternionToMatrix3D(const TolQuaternion& Q);
TolQuaternion QuaternionFromMatrix3D(const TolMatrix& M);

// ---------------------------------------------------------------------------------------------
// Text.

// Whole numbers without a decimal point, others with up to 6 significant digits.
std::string FloatToString3D(float X);
std::string PointToString3D(const TolPoint& P);
// "(X,Y,Z)"; (0, 0, 0) on any error.
void StringToPoint3D(std::string_view S, TolPoint& P);
std::string RectToString3D(const TolRect& R);
void StringToRect3D(std::string_view S, TolRect& R);
// The token of S that starts at the 1-based position Pos (below 1 counts as 1). Pos is left on the
// next token, or on the last character when the token runs to the end of S; beyond the end the token
// is empty.
std::string GetTokenAt3D(int& Pos, std::string_view S, std::string_view Separators, std::string_view Stop);
