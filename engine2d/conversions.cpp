/*
 * Does the small-value arithmetic of the 2D engine. It packs ARGB channels into a 32-bit TpxColor
 * and provides premultiply, opacity, interpolation and HSL helpers. It converts floats, points,
 * rectangles and colours to and from text, and it covers rectangle, convex-polygon, 3x3 matrix and
 * row-vector math and the filling and moving of 32-bit words. Everything is stateless except
 * TpxConvexPolygon, whose Cut clips its corner array in place. Parsing of point and rectangle text
 * consumes its input through GetToken, and StringToFloats turns an EConvertError from
 * StringToFloat into false.
 */
#include "engine2d/conversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "host/sysutils.h"
#include "platform/gdiplus/types.h"

namespace {

// Extracts the 8-bit channel at Shift: 24 is alpha, 16 red, 8 green and 0 blue, the same layout
// MakeColor packs.
inline int Channel(TpxColor C, int Shift) { return static_cast<int>((C >> Shift) & 0xFF); }

// Saturates to 0..255 so that overshooting arithmetic cannot spill into a neighbouring channel
// once packed.
inline int ClampByte(int32_t V) { return V < 0 ? 0 : (V > 255 ? 255 : V); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Colours.

TpxColor MakeColor(int R, int G, int B, int A) {
  // Each argument is masked to its low 8 bits, which wraps rather than clamps: R=256 becomes 0 and
  // R=-1 becomes 255, so callers that need saturation clamp with ClampByte first.
  return (static_cast<uint32_t>(A & 0xFF) << 24) | (static_cast<uint32_t>(R & 0xFF) << 16) |
         (static_cast<uint32_t>(G & 0xFF) << 8) | static_cast<uint32_t>(B & 0xFF);
}

// Pixels use the same ARGB layout, so no conversion is done.
uint32_t ColorToPixel(TpxColor Color) { return Color; }

// channel x A / 255 rather than channel x (A / 255): the same value without the rounding of the
// quotient, so that a full channel stays equal to its alpha.
TpxColor PremultiplyColor(TpxColor Color) {
  const int A = Channel(Color, 24);
  // A fully transparent colour becomes 0 in every channel, and an opaque colour is returned
  // unchanged without any arithmetic.
  if (A == 0) return 0;
  if (A == 255) return Color;
  // Example with A=128: red 255 gives 255*128/255 = 128, equal to alpha; red 100 gives 50.19,
  // which truncates to 50.
  auto P = [A](int C) { return Trunc(static_cast<double>(C) * A / 255.0); };
  return MakeColor(P(Channel(Color, 16)), P(Channel(Color, 8)), P(Channel(Color, 0)), A);
}

TpxColor UnpremultiplyColor(TpxColor Color) {
  const int A = Channel(Color, 24);
  // Alpha 0 leaves no colour to recover, so the result is 0.
  if (A == 0) return 0;
  if (A == 255) return Color;
  // A channel above its alpha is not a premultiplied value; it saturates instead of wrapping round.
  auto U = [A](int C) { return ClampByte(Trunc(static_cast<double>(C) * 255.0 / A)); };
  // Example with A=128: channel 50 gives 50*255/128 = 99.6, which truncates to 99, so a
  // premultiply and unpremultiply round trip turns 100 into 99.
  return MakeColor(U(Channel(Color, 16)), U(Channel(Color, 8)), U(Channel(Color, 0)), A);
}

TpxColor StraightColor(uint32_t Pixel) { return GpUnpremultiply(Pixel); }

TpxColor ApplyOpacity(TpxColor Color, float Opacity) {
  // An opacity of 1 or more returns the colour untouched; below that, only alpha is scaled. For
  // example, alpha 200 at opacity 0.5 gives 100, and at -0.2 gives -40, which is clamped to 0.
  if (Opacity >= 1) return Color;
  // Eased animations can overshoot below 0; that must not wrap round to a high alpha.
  const int A = ClampByte(Trunc(static_cast<double>(Channel(Color, 24)) * Opacity));
  return (Color & 0x00FFFFFFu) | (static_cast<uint32_t>(A) << 24);
}

TpxColor InterpolateColor(TpxColor Start, TpxColor Stop, float T) {
  // Clamped: T outside 0..1 (overshooting easing) must not wrap a channel round.
  auto I = [&](int Shift) {
    const int S = Channel(Start, Shift);
    // Each channel is interpolated separately, alpha included: red going from 0 to 255 at T=0.5
    // gives 0 + trunc(127.5) = 127, and at T=1.2 gives 306, which is clamped to 255.
    return ClampByte(S + Trunc(static_cast<double>(Channel(Stop, Shift) - S) * T));
  };
  return MakeColor(I(16), I(8), I(0), I(24));
}

// The value is padded to eight hex digits so the alpha byte always appears; StringToColorOr reads
// this text back.
std::string ColorToString(TpxColor Color) { return '#' + IntToHex(Color, 8); }

TpxColor StringToColorOr(std::string_view Text, TpxColor Fallback) {
  std::string S(Text);
  // Text made of a single NUL character is parsed as "$0" and gives colour 0 instead of the
  // fallback.
  if (S.size() == 1 && S[0] == '\0')
    S = "$0";
  else if (!S.empty() && S[0] == '#')
    S[0] = '$';
  int32_t V = 0;
  // Text that TryStrToInt rejects returns Fallback; the published setter in TColorValues passes
  // the current colour, so bad text changes nothing.
  if (!TryStrToInt(S, V)) return Fallback;
  // V is an int32_t, so the cast turns a negative value into a colour with the top alpha bit set.
  return static_cast<TpxColor>(V);
}

// Text that does not parse yields 0.
TpxColor StringToColor(std::string_view Text) { return StringToColorOr(Text, 0); }

namespace {

float HueToChannelValue(float M1, float M2, float H) {
  // H is wrapped into [0,1) first, so -1/3 becomes 2/3 and 4/3 becomes 1/3. The ramp then rises
  // from M1 to M2 over the first sixth, holds M2 up to one half, falls back to M1 by two thirds,
  // and stays at M1 after that.
  H = H - std::floor(H);
  if (6 * H < 1) return M1 + (M2 - M1) * H * 6;
  if (2 * H < 1) return M2;
  if (3 * H < 2) return M1 + (M2 - M1) * (2.0f / 3.0f - H) * 6;
  return M1;
}

int HueToChannel(float M1, float M2, float H) {
  const float V = HueToChannelValue(M1, M2, H);
  // The mask does nothing for S and L in 0..1, because M1 and M2, and so V, then stay within 0..1.
  return Round(static_cast<double>(V) * 255) & 0xFF;
}

}  // namespace

TpxColor HSLToRGB(float H, float S, float L) {
  // Zero saturation gives a grey in which every channel is L scaled to 0..255; alpha is always
  // 255.
  if (S == 0) {
    const int V = Round(static_cast<double>(L) * 255);
    return MakeColor(V, V, V, 255);
  }
  // Example: S=1 and L=0.25 give M2=0.5 and M1=0. At H=0, red reads the ramp at 1/3 and gets M2,
  // while green and blue get M1, which makes a dark red.
  const float M2 = L <= 0.5f ? L * (1 + S) : L + S - L * S;
  const float M1 = 2 * L - M2;
  return MakeColor(HueToChannel(M1, M2, H + 1.0f / 3.0f), HueToChannel(M1, M2, H),
                   HueToChannel(M1, M2, H - 1.0f / 3.0f), 255);
}

void RGBToHSL(TpxColor Color, float& H, float& S, float& L) {
  const float R = Channel(Color, 16) / 255.0f;
  const float G = Channel(Color, 8) / 255.0f;
  const float B = Channel(Color, 0) / 255.0f;
  const float Max = std::max({R, G, B});
  const float Min = std::min({R, G, B});
  L = (Max + Min) / 2;
  // Equal channels are a grey, so hue and saturation are both set to 0; alpha is never read.
  if (Max == Min) {
    H = 0;
    S = 0;
    return;
  }
  const float D = Max - Min;
  // Example: pure red has Max=1 and Min=0, so L=0.5 and S = 1/(2-1) = 1.
  S = L >= 0.5f ? D / (2 - Max - Min) : D / (Max + Min);
  float Hue;
  // Hue is counted in sixths from the largest channel: red gives -1..1, green 1..3 and blue 3..5.
  // After dividing by 6, a negative value wraps by adding 1, so H stays in [0,1).
  if (R == Max)
    Hue = (G - B) / D;
  else if (G == Max)
    Hue = 2 + (B - R) / D;
  else
    Hue = 4 + (R - G) / D;
  H = Hue / 6;
  if (H < 0) H = H + 1;
}

TpxColor ChangeHSL(TpxColor Color, float dH, float dS, float dL) {
  float H, S, L;
  RGBToHSL(Color, H, S, L);
  auto Clamp01 = [](float V) { return V < 0 ? 0.0f : (V > 1 ? 1.0f : V); };
  // Each sum is clamped to 0..1 rather than wrapped, so a hue pushed past 1 stops at 1. The
  // original alpha is then put back over the opaque result of HSLToRGB.
  const TpxColor C = HSLToRGB(Clamp01(H + dH), Clamp01(S + dS), Clamp01(L + dL));
  return (C & 0x00FFFFFFu) | (Color & 0xFF000000u);
}

// ---------------------------------------------------------------------------------------------
// Number, point and rectangle text. std::to_chars and std::from_chars never consult the locale.

std::string FloatToString(float Value) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
  if (Value == 0) return "0";  // also -0
  char Buf[64];
  // Whole values print with no decimals and all others with exactly three in fixed notation: 2
  // gives "2", 0.5 gives "0.500" and 1.23456 gives "1.235".
  const bool Whole = std::trunc(Value) == Value;
  auto R = std::to_chars(Buf, Buf + sizeof Buf, static_cast<double>(Value), std::chars_format::fixed,
                         Whole ? 0 : 3);
  return std::string(Buf, R.ptr);
}

float StringToFloat(std::string_view Text) {
  const double D = StrToFloat(Text);
  // Finite values beyond float range throw instead of becoming infinity, so "1e39" raises
  // EConvertError; non-finite results pass through.
  if (std::isfinite(D) && std::fabs(D) > std::numeric_limits<float>::max())
    throw EConvertError("'" + std::string(Text) + "' is not a valid floating point value");
  return static_cast<float>(D);
}

std::string PointToString(const TpxPoint& P) {
  // Writes "(x,y)", the form that StringToPoint reads back.
  return '(' + FloatToString(P.X) + "," + FloatToString(P.Y) + ")";
}

bool StringToFloats(std::string_view Text, std::span<float> Values) {
  std::string S(Text);
  // This discards everything up to the first ',', '(' or ')', which for "(1.5,2)" is the empty
  // text before '('. Text that must keep its first number therefore has to start with '('. The
  // following tokens are "1.5" and "2".
  GetToken(S, ",()");
  try {
    for (float& V : Values) V = StringToFloat(GetToken(S, ",()"));
  } catch (const EConvertError&) {
    // On failure, the slots filled before the bad token keep their new values.
    return false;
  }
  return true;
}

TpxPoint StringToPoint(std::string_view Text) {
  float V[2];
  // A failed parse gives a default TpxPoint; StringToRect does the same for rectangles.
  return StringToFloats(Text, V) ? TpxPoint{V[0], V[1]} : TpxPoint{};
}

std::string RectToString(const TpxRect& R) {
  // Writes "(left,top,right,bottom)", the form that StringToRect reads back.
  return '(' + FloatToString(R.Left) + "," + FloatToString(R.Top) + "," + FloatToString(R.Right) + "," +
         FloatToString(R.Bottom) + ")";
}

TpxRect StringToRect(std::string_view Text) {
  float V[4];
  return StringToFloats(Text, V) ? TpxRect{V[0], V[1], V[2], V[3]} : TpxRect{};
}

// ---------------------------------------------------------------------------------------------
// Angles and scalars.

float RadToDeg(float X) { return X * 57.29578f; }
float DegToRad(float X) { return X * 0.017453292f; }

float NormalizeAngle(float X) {
  // Whole turns are removed by truncating X/360 toward zero, and results below -180 are lifted by
  // one turn: 370 gives 10, -200 gives 160, and 190 stays 190.
  float R = X - std::trunc(X * 0.0027777778f) * 360;
  if (R < -180) R = R + 360;
  return R;
}

// The result is not clamped, so T outside 0..1 extrapolates: Start 10, Stop 20 and T=1.5 give 25.
float InterpolateSingle(float Start, float Stop, float T) { return Start + (Stop - Start) * T; }

// ---------------------------------------------------------------------------------------------
// Points and rectangles.

TpxPoint MakePoint(float X, float Y) { return TpxPoint{X, Y}; }
TpxRect MakeRect(float Left, float Top, float Right, float Bottom) { return TpxRect{Left, Top, Right, Bottom}; }
float RectWidth(const TpxRect& R) { return R.Right - R.Left; }
float RectHeight(const TpxRect& R) { return R.Bottom - R.Top; }
// A zero or negative width or height counts as empty, so a rectangle with swapped edges is empty.
bool RectIsEmpty(const TpxRect& R) { return RectWidth(R) <= 0 || RectHeight(R) <= 0; }

void RectOffset(TpxRect& R, float Dx, float Dy) {
  R.Left += Dx;
  R.Right += Dx;
  R.Top += Dy;
  R.Bottom += Dy;
}

// Each side moves outward by Dx or Dy, so the width grows by 2*Dx; negative values shrink the
// rectangle.
void RectInflate(TpxRect& R, float Dx, float Dy) {
  R.Left -= Dx;
  R.Right += Dx;
  R.Top -= Dy;
  R.Bottom += Dy;
}

// Scaling is about the origin, not the rectangle's centre, so the position scales as well.
void RectScale(TpxRect& R, float Sx, float Sy) {
  R.Left *= Sx;
  R.Right *= Sx;
  R.Top *= Sy;
  R.Bottom *= Sy;
}

TpxRect RectUnion(const TpxRect& A, const TpxRect& B) {
  // Emptiness is not checked, so an empty rectangle still widens the union.
  return TpxRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
                 std::max(A.Bottom, B.Bottom)};
}

bool RectsOverlap(const TpxRect& A, const TpxRect& B) {
  // The comparisons are inclusive, so rectangles that only touch count as overlapping, whereas
  // RectIntersect returns false for them.
  return A.Left <= B.Right && A.Right >= B.Left && A.Top <= B.Bottom && A.Bottom >= B.Top;
}

bool PointInRect(const TpxPoint& P, const TpxRect& R) {
  return R.Left <= P.X && P.X <= R.Right && R.Top <= P.Y && P.Y <= R.Bottom;
}

TpxRect PolygonBounds(std::span<const TpxPoint> Points) {
  // The starting rectangle is inverted, so the first point sets every edge; an empty span returns
  // that inverted start, which RectIsEmpty reports as empty.
  TpxRect R{61440, 61440, -61440, -61440};
  for (const TpxPoint& P : Points) {
    if (P.X < R.Left) R.Left = P.X;
    if (P.Y < R.Top) R.Top = P.Y;
    if (P.X > R.Right) R.Right = P.X;
    if (P.Y > R.Bottom) R.Bottom = P.Y;
  }
  return R;
}

TpxRect RectNormalize(const TpxRect& R) {
  const TpxPoint Corners[4] = {{R.Left, R.Top}, {R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left, R.Bottom}};
  // Taking the bounds of the corners reorders swapped edges: (10,0,0,5) gives (0,0,10,5).
  return PolygonBounds(Corners);
}

bool RectIntersect(const TpxRect& A, const TpxRect& B, TpxRect& Result) {
  // Edges are compared as integers scaled by 65535 and rounded, so edges less than about 1/65535
  // apart count as equal, and the result is quantised to that step.
  auto Fix = [](float V) { return Round(static_cast<double>(V) * 65535); };
  const int32_t L = std::max(Fix(A.Left), Fix(B.Left));
  const int32_t T = std::max(Fix(A.Top), Fix(B.Top));
  const int32_t R = std::min(Fix(A.Right), Fix(B.Right));
  const int32_t Bt = std::min(Fix(A.Bottom), Fix(B.Bottom));
  // No overlap, touching edges included, gives a zero-size rectangle at A's top-left corner and
  // returns false.
  if (R <= L || Bt <= T) {
    const float X = A.Left, Y = A.Top;
    Result = TpxRect{X, Y, X, Y};
    return false;
  }
  Result = TpxRect{static_cast<float>(L / 65535.0), static_cast<float>(T / 65535.0),
                   static_cast<float>(R / 65535.0), static_cast<float>(Bt / 65535.0)};
  return true;
}

TpxRect RectIntersect(const TpxRect& A, const TpxRect& B) {
  TpxRect R;
  // Only the rectangle is returned; a miss shows up as the zero-size rectangle, which RectIsEmpty
  // reports as empty.
  RectIntersect(A, B, R);
  return R;
}

TpxRect RectCenter(TpxRect& R, const TpxRect& Bound) {
  // R is moved to the origin, then by half the spare space truncated to whole units, then onto
  // Bound. A 10x10 R in Bound (0,0,25,25) ends at (7,7,17,17). R is changed in place and also
  // returned.
  RectOffset(R, -R.Left, -R.Top);
  RectOffset(R, static_cast<float>(Trunc((static_cast<double>(RectWidth(Bound)) - RectWidth(R)) / 2)),
             static_cast<float>(Trunc((static_cast<double>(RectHeight(Bound)) - RectHeight(R)) / 2)));
  RectOffset(R, Bound.Left, Bound.Top);
  return R;
}

float RectFit(TpxRect& R, const TpxRect& Bound) {
  const float BW = RectWidth(Bound), BH = RectHeight(Bound);
  // A Bound with zero area leaves R unchanged and returns 1.
  if (BW * BH == 0) return 1;
  const float WRatio = RectWidth(R) / BW;
  const float HRatio = RectHeight(R) / BH;
  const float Ratio = WRatio > HRatio ? WRatio : HRatio;
  // R only ever shrinks, keeping its aspect ratio. For example, a 200x100 R in Bound (0,0,100,100)
  // has ratio 2 and becomes (0,25,100,75).
  if (Ratio >= 1)
    R = TpxRect{0, 0, RectWidth(R) / Ratio, RectHeight(R) / Ratio};
  else
    R = TpxRect{0, 0, RectWidth(R), RectHeight(R)};
  RectCenter(R, Bound);
  return Ratio;
}

TpxConvexPolygon TpxConvexPolygon::Rectangle(double Left, double Top, double Right, double Bottom) {
  TpxConvexPolygon P;
  P.Corners[0] = {Left, Top};
  P.Corners[1] = {Right, Top};
  P.Corners[2] = {Right, Bottom};
  P.Corners[3] = {Left, Bottom};
  P.Count = 4;
  return P;
}

// Clips to the half-plane A*x+B*y+C >= 0 edge by edge: P is kept when it is inside, and a crossing
// is added at T = DP/(DP-DQ) along P to Q. The square (0,0)-(10,10) cut by x-5 >= 0 gives
// (5,0),(10,0),(10,10),(5,10). Corners beyond Capacity are dropped.
void TpxConvexPolygon::Cut(double A, double B, double C) {
  std::array<TCorner, Capacity> Kept;
  int N = 0;
  auto Keep = [&](const TCorner& P) {
    if (N < Capacity) Kept[N++] = P;
  };
  for (int I = 0; I < Count; ++I) {
    const TCorner& P = Corners[I];
    const TCorner& Q = Corners[(I + 1) % Count];
    const double DP = A * P.X + B * P.Y + C, DQ = A * Q.X + B * Q.Y + C;
    if (DP >= 0) Keep(P);
    if ((DP >= 0 && DQ < 0) || (DP < 0 && DQ >= 0)) {
      const double T = DP / (DP - DQ);
      Keep({P.X + T * (Q.X - P.X), P.Y + T * (Q.Y - P.Y)});
    }
  }
  Corners = Kept;
  Count = N;
}

bool TpxConvexPolygon::Bounds(double& Left, double& Top, double& Right, double& Bottom) const {
  // Returns false and leaves the outputs untouched once every corner has been cut away.
  if (Count == 0) return false;
  Left = Right = Corners[0].X;
  Top = Bottom = Corners[0].Y;
  for (int I = 1; I < Count; ++I) {
    Left = std::min(Left, Corners[I].X), Right = std::max(Right, Corners[I].X);
    Top = std::min(Top, Corners[I].Y), Bottom = std::max(Bottom, Corners[I].Y);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Matrices and vectors.

TpxMatrix MatrixMultiply(const TpxMatrix& A, const TpxMatrix& B) {
  TpxMatrix R;
  // This is the row-by-column product A·B; with the row vectors of VectorTransform, A's transform
  // acts first.
  for (int I = 0; I < 3; ++I)
    for (int J = 0; J < 3; ++J)
      R.At(I, J) = A.At(I, 0) * B.At(0, J) + A.At(I, 1) * B.At(1, J) + A.At(I, 2) * B.At(2, J);
  return R;
}

float MatrixDeterminant(const TpxMatrix& M) {
  return M.m00 * (M.m11 * M.m22 - M.m12 * M.m21) - M.m01 * (M.m10 * M.m22 - M.m12 * M.m20) +
         M.m02 * (M.m10 * M.m21 - M.m11 * M.m20);
}

void MatrixAdjoint(TpxMatrix& M) {
  // S keeps the old entries because each new one reads several of them; the result is the
  // transposed cofactor matrix, which divided by the determinant gives the inverse.
  const TpxMatrix S = M;
  M.m00 = S.m11 * S.m22 - S.m12 * S.m21;
  M.m01 = S.m02 * S.m21 - S.m01 * S.m22;
  M.m02 = S.m01 * S.m12 - S.m02 * S.m11;
  M.m10 = S.m12 * S.m20 - S.m10 * S.m22;
  M.m11 = S.m00 * S.m22 - S.m02 * S.m20;
  M.m12 = S.m02 * S.m10 - S.m00 * S.m12;
  M.m20 = S.m10 * S.m21 - S.m11 * S.m20;
  M.m21 = S.m01 * S.m20 - S.m00 * S.m21;
  M.m22 = S.m00 * S.m11 - S.m01 * S.m10;
}

void MatrixScale(TpxMatrix& M, float Factor) {
  for (int I = 0; I < 3; ++I)
    for (int J = 0; J < 3; ++J) M.At(I, J) *= Factor;
}

void MatrixInvert(TpxMatrix& M) {
  const float D = MatrixDeterminant(M);
  // A determinant below 1e-40 in magnitude counts as singular, and M becomes the identity instead
  // of being divided by almost nothing.
  if (std::fabs(D) < 1e-40f) {
    M = IdentityMatrix;
    return;
  }
  MatrixAdjoint(M);
  MatrixScale(M, 1 / D);
}

TpxMatrix RotationMatrix(float Angle) {
  const float C = std::cos(Angle), S = std::sin(Angle);
  // Angle is in radians; with row vectors, the point (1,0) maps to (cos, sin).
  return TpxMatrix{C, S, 0, -S, C, 0, 0, 0, 1};
}

TpxVector MakeVector(float X, float Y, float W) { return TpxVector{X, Y, W}; }
TpxVector PointToVector(const TpxPoint& P, float W) { return TpxVector{P.X, P.Y, W}; }

TpxVector VectorTransform(const TpxVector& V, const TpxMatrix& M) {
  // V is treated as a row vector, the third column of M is ignored, and the result always has W=1.
  return TpxVector{V.X * M.m00 + V.Y * M.m10 + V.W * M.m20, V.X * M.m01 + V.Y * M.m11 + V.W * M.m21, 1};
}

TpxVector VectorSubtract(const TpxVector& A, const TpxVector& B) { return TpxVector{A.X - B.X, A.Y - B.Y, 1}; }
float VectorNormSquared(const TpxVector& V) { return V.X * V.X + V.Y * V.Y; }
float VectorLength(const TpxVector& V) { return std::sqrt(VectorNormSquared(V)); }
float VectorDotProduct(const TpxVector& A, const TpxVector& B) { return A.X * B.X + A.Y * B.Y; }

float VectorAngleCosine(const TpxVector& A, const TpxVector& B) {
  const float LA = VectorLength(A), LB = VectorLength(B);
  // A zero-length vector gives cosine 0 instead of a division by zero.
  if (LA == 0 || LB == 0) return 0;
  return VectorDotProduct(A, B) / (LA * LB);
}

float VectorCrossProductZ(const TpxVector& A, const TpxVector& B) { return A.X * B.Y - A.Y * B.X; }

float VectorAngle(const TpxVector& A, const TpxVector& B) {
  // Rounding can carry the cosine of (anti)parallel vectors just past +-1, where arccos has no value.
  const float Cos = std::clamp(VectorAngleCosine(A, B), -1.0f, 1.0f);
  const float D = RadToDeg(std::acos(Cos));
  // A negative cross product gives the positive angle: with A=(1,0), B=(0,-1) gives +90 and
  // B=(0,1) gives -90.
  return VectorCrossProductZ(A, B) < 0 ? D : -D;
}

// ---------------------------------------------------------------------------------------------
// Memory and strings.

int MoveLongwords(const void* Source, void* Dest, int Count) {
  // memmove handles overlapping ranges; Count is returned even when nothing is copied.
  if (Source != Dest && Count > 0) std::memmove(Dest, Source, static_cast<size_t>(Count) * 4);
  return Count;
}

void FillLongwords(void* Dest, int Count, uint32_t Value) {
  if (Count <= 0) return;
  std::fill_n(static_cast<uint32_t*>(Dest), Count, Value);
}

// Fills the inclusive rectangle X1..X2, Y1..Y2 after clipping it to columns 0..Stride-1 and rows
// 0..Height-1, so Stride is both row pitch and width. With Stride 4 and Height 3, the area
// (-1,1)-(9,9) fills columns 0..3 of rows 1 and 2.
void FillLongwordRect(void* Dest, int Stride, int Height, int X1, int Y1, int X2, int Y2, uint32_t Value) {
  if (Stride <= 0 || Height <= 0) return;
  X1 = std::max(X1, 0);
  Y1 = std::max(Y1, 0);
  X2 = std::min(X2, Stride - 1);
  Y2 = std::min(Y2, Height - 1);
  if (X2 < X1 || Y2 < Y1) return;
  uint32_t* Row = static_cast<uint32_t*>(Dest) + static_cast<ptrdiff_t>(Y1) * Stride + X1;
  for (int Y = Y1; Y <= Y2; ++Y, Row += Stride) std::fill_n(Row, X2 - X1 + 1, Value);
}

std::string GetToken(std::string& S, std::string_view Separators, std::string_view Stop) {
  std::string Token;
  size_t I = 0;
  for (; I < S.size(); ++I) {
    const char C = S[I];
    // A Stop character ends the token and stays in S, while a separator is consumed; both the
    // remainder and the token are trimmed, so "a , b" with "," returns "a" and leaves "b".
    if (Stop.find(C) != std::string_view::npos) break;
    if (Separators.find(C) != std::string_view::npos) {
      ++I;
      break;
    }
    Token += C;
  }
  S = Trim(std::string_view(S).substr(I));
  return Trim(Token);
}

bool IsWindowsNT5OrLater() { return true; }
