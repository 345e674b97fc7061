// Value types of the 2D library and the free routines on them: colours, number/point/rectangle
// text, HSL, 3x3 matrices and homogeneous vectors, rectangle geometry, bulk 32-bit memory fills
// and a tokenizer. No state, and nothing on the paint path allocates.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/types.h"

// ---------------------------------------------------------------------------------------------
// Types.

// ARGB: alpha in bits 24..31, red 16..23, green 8..15, blue 0..7.
using TpxColor = uint32_t;

struct TpxPoint {
  float X = 0;
  float Y = 0;
  bool operator==(const TpxPoint&) const = default;
};

// Empty when its width or height is 0 or less.
struct TpxRect {
  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;
  bool operator==(const TpxRect&) const = default;
};

using TpxPolygon = std::vector<TpxPoint>;

// Row by row. Points are row vectors transformed as v' = v x M, so the translation sits in the third
// row (m20, m21) and A x B applies A first.
struct TpxMatrix {
  float m00 = 0, m01 = 0, m02 = 0;
  float m10 = 0, m11 = 0, m12 = 0;
  float m20 = 0, m21 = 0, m22 = 0;

  float& At(int Row, int Col) { return this->*Cells[Row][Col]; }
  float At(int Row, int Col) const { return this->*Cells[Row][Col]; }
  bool operator==(const TpxMatrix&) const = default;

 private:
  static constexpr float TpxMatrix::*Cells[3][3] = {
      {&TpxMatrix::m00, &TpxMatrix::m01, &TpxMatrix::m02},
      {&TpxMatrix::m10, &TpxMatrix::m11, &TpxMatrix::m12},
      {&TpxMatrix::m20, &TpxMatrix::m21, &TpxMatrix::m22}};
};

// Homogeneous row vector: W = 1 for points, 0 for directions.
struct TpxVector {
  float X = 0;
  float Y = 0;
  float W = 0;
  bool operator==(const TpxVector&) const = default;
};

inline constexpr TpxMatrix IdentityMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1};

// ---------------------------------------------------------------------------------------------
// Colours.

TpxColor MakeColor(int R, int G, int B, int A);
uint32_t ColorToPixel(TpxColor Color);
TpxColor PremultiplyColor(TpxColor Color);
TpxColor UnpremultiplyColor(TpxColor Color);
// The straight colour of a premultiplied pixel, rounded to nearest as the image encoders write it
// (UnpremultiplyColor truncates).
TpxColor StraightColor(uint32_t Pixel);
TpxColor ApplyOpacity(TpxColor Color, float Opacity);
TpxColor InterpolateColor(TpxColor Start, TpxColor Stop, float T);
std::string ColorToString(TpxColor Color);
// "#AARRGGBB", "$AARRGGBB" or a decimal integer. Text that does not parse gives 0.
TpxColor StringToColor(std::string_view Text);
// The same, but text that does not parse gives Fallback: a setter passes the colour it holds, so that
// such text leaves it as it was.
TpxColor StringToColorOr(std::string_view Text, TpxColor Fallback);
TpxColor HSLToRGB(float H, float S, float L);
void RGBToHSL(TpxColor Color, float& H, float& S, float& L);
TpxColor ChangeHSL(TpxColor Color, float dH, float dS, float dL);

// ---------------------------------------------------------------------------------------------
// Number, point and rectangle text ("." always, whatever the locale).

std::string FloatToString(float Value);
// Raises EConvertError for text that is not a number or does not fit a single.
float StringToFloat(std::string_view Text);
// The numbers of text such as "(1,2.5)", the parser of every point and rectangle text of both trees:
// whatever stands before the first ',', '(' or ')' is skipped, then Values.size() numbers follow,
// each ended by one of them. False when one is missing or is no number; Values may be part-filled then.
bool StringToFloats(std::string_view Text, std::span<float> Values);
std::string PointToString(const TpxPoint& P);
// "(X,Y)"; (0, 0) on any error.
TpxPoint StringToPoint(std::string_view Text);
std::string RectToString(const TpxRect& R);
// "(Left,Top,Right,Bottom)"; all 0 on any error.
TpxRect StringToRect(std::string_view Text);

// ---------------------------------------------------------------------------------------------
// Angles and scalars.

float RadToDeg(float X);
float DegToRad(float X);
// Degrees into -180 .. 360.
float NormalizeAngle(float X);
float InterpolateSingle(float Start, float Stop, float T);

// ---------------------------------------------------------------------------------------------
// Points and rectangles.

TpxPoint MakePoint(float X, float Y);
TpxRect MakeRect(float Left, float Top, float Right, float Bottom);
float RectWidth(const TpxRect& R);
float RectHeight(const TpxRect& R);
bool RectIsEmpty(const TpxRect& R);
void RectOffset(TpxRect& R, float Dx, float Dy);
void RectInflate(TpxRect& R, float Dx, float Dy);
void RectScale(TpxRect& R, float Sx, float Sy);
TpxRect RectUnion(const TpxRect& A, const TpxRect& B);
// Touching rectangles overlap.
bool RectsOverlap(const TpxRect& A, const TpxRect& B);
bool PointInRect(const TpxPoint& P, const TpxRect& R);
// (61440, 61440, -61440, -61440) for no points.
TpxRect PolygonBounds(std::span<const TpxPoint> Points);
TpxRect RectNormalize(const TpxRect& R);
// Works at a precision of 1/65535 within about +-32767. Without an intersection, Result becomes
// the empty rectangle at A's top-left corner. Result may be A or B.
bool RectIntersect(const TpxRect& A, const TpxRect& B, TpxRect& Result);
// The same, giving only the result rectangle.
TpxRect RectIntersect(const TpxRect& A, const TpxRect& B);
// Centres R in Bound by whole units; R is changed and returned.
TpxRect RectCenter(TpxRect& R, const TpxRect& Bound);
// Shrinks R to fit Bound (never enlarges) and centres it; returns the ratio R / Bound.
float RectFit(TpxRect& R, const TpxRect& Bound);

// A convex polygon in doubles, for what a view shows of a plane: a rectangle cut by half-planes. Doubles,
// so that a far part of a wide object keeps its place. Each cut adds at most one corner.
struct TpxConvexPolygon {
  struct TCorner {
    double X = 0, Y = 0;
  };
  static constexpr int Capacity = 24;
  std::array<TCorner, Capacity> Corners{};
  int Count = 0;

  static TpxConvexPolygon Rectangle(double Left, double Top, double Right, double Bottom);
  // Keeps the part where A x + B y + C >= 0; a cut with NaN in it keeps nothing.
  void Cut(double A, double B, double C);
  // The smallest and largest x and y of the corners; false when none is left.
  bool Bounds(double& Left, double& Top, double& Right, double& Bottom) const;
};

// ---------------------------------------------------------------------------------------------
// Matrices and vectors.

TpxMatrix MatrixMultiply(const TpxMatrix& A, const TpxMatrix& B);
float MatrixDeterminant(const TpxMatrix& M);
void MatrixAdjoint(TpxMatrix& M);
void MatrixScale(TpxMatrix& M, float Factor);
// A singular matrix becomes the identity.
void MatrixInvert(TpxMatrix& M);
TpxMatrix RotationMatrix(float Angle);
TpxVector MakeVector(float X, float Y, float W = 1);
TpxVector PointToVector(const TpxPoint& P, float W = 1);
TpxVector VectorTransform(const TpxVector& V, const TpxMatrix& M);
TpxVector VectorSubtract(const TpxVector& A, const TpxVector& B);
float VectorNormSquared(const TpxVector& V);
float VectorLength(const TpxVector& V);
float VectorDotProduct(const TpxVector& A, const TpxVector& B);
float VectorAngleCosine(const TpxVector& A, const TpxVector& B);
float VectorCrossProductZ(const TpxVector& A, const TpxVector& B);
// Degrees; -90 when either vector has length 0.
float VectorAngle(const TpxVector& A, const TpxVector& B);

// ---------------------------------------------------------------------------------------------
// Memory and strings.

// Overlapping ranges are allowed. Returns Count.
int MoveLongwords(const void* Source, void* Dest, int Count);
void FillLongwords(void* Dest, int Count, uint32_t Value);
// Fills columns X1..X2 of rows Y1..Y2 (inclusive) of a buffer of Height rows, Stride values apart;
// the part outside the buffer is left out.
void FillLongwordRect(void* Dest, int Stride, int Height, int X1, int Y1, int X2, int Y2, uint32_t Value);
// Takes the next token from the front of S: up to a separator (consumed) or a stop character (left
// in S). Both the token and the rest are trimmed.
std::string GetToken(std::string& S, std::string_view Separators, std::string_view Stop = {});
// Layered (per-pixel transparent) windows are always available here.
bool IsWindowsNT5OrLater();
