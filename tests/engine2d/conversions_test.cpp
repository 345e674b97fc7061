/*
 * Checks the conversion helpers against tables of inputs and exact expected outputs. The helpers
 * cover colour packing and text, premultiplied alpha, opacity, interpolation and HSL, and
 * locale-independent number, point and rectangle text. They also cover angle normalising,
 * rectangle geometry, 3x3 matrices with row vectors, 32-bit memory moves and fills, and token
 * splitting. Many cases pin down rounding, since some helpers truncate and others round. Edge
 * cases show how empty, reversed, singular, NaN or out-of-range input is handled.
 */
#include "engine2d/conversions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/sysutils.h"
#include "tests/scoped_locale.h"

namespace {

// Used for opacity and float text cases, where NaN must give a defined result.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Intersections of fractional rectangles may round, so each edge is compared within a tolerance
// rather than exactly.
void ExpectRectNear(const TpxRect& Actual, const TpxRect& Expected, float Tol = 1e-5f) {
  EXPECT_NEAR(Actual.Left, Expected.Left, Tol);
  EXPECT_NEAR(Actual.Top, Expected.Top, Tol);
  EXPECT_NEAR(Actual.Right, Expected.Right, Tol);
  EXPECT_NEAR(Actual.Bottom, Expected.Bottom, Tol);
}

// ---------------------------------------------------------------------------------------------
// Colours.

TEST(ConversionsColor, ColorText) {
  // Text is "#" followed by eight upper-case hex digits, alpha first.
  EXPECT_EQ(ColorToString(0), "#00000000");
  EXPECT_EQ(ColorToString(0xFF123456), "#FF123456");
  EXPECT_EQ(ColorToString(0xabcdef01), "#ABCDEF01");

  struct Case {
    std::string Text;
    TpxColor Expected;
  };
  // Hex text may start with "#" or "$". Other text is read as a 32-bit signed decimal, so "-1"
  // sets all 32 bits.
  const Case Cases[] = {
      {"#FF0000FF", 0xFF0000FF},
      {"$FF0000FF", 0xFF0000FF},
      {"#80ff0000", 0x80FF0000},
      {"255", 0x000000FF},
      {"16777215", 0x00FFFFFF},
      {"-1", 0xFFFFFFFF},
      {std::string(1, '\0'), 0},
      // Rejected text gives 0.
      {"", 0},
      {"#", 0},
      {"#xyz", 0},
      {"red", 0},
      {"#FF0000FF00", 0},
      {"4294967295", 0},  // decimal beyond 32-bit signed range
  };
  for (const Case& C : Cases) EXPECT_EQ(StringToColor(C.Text), C.Expected) << "text: '" << C.Text << "'";

  // Every colour survives a round trip through its text.
  for (TpxColor C : {0u, 0xFF000000u, 0x80FF0000u, 0xFFFFFFFFu, 0x7F123456u})
    EXPECT_EQ(StringToColor(ColorToString(C)), C);
}

TEST(ConversionsColor, MakeColorTakesLowBytes) {
  // Packs as alpha, red, green, blue from the high byte down.
  EXPECT_EQ(MakeColor(0x12, 0x34, 0x56, 0x78), 0x78123456u);
  // Only the low byte of each argument is kept: 0x112 gives 0x12, and both -1 and 0x3FF give 0xFF.
  EXPECT_EQ(MakeColor(0x112, 0x234, -1, 0x3FF), 0xFF1234FFu);
  EXPECT_EQ(ColorToPixel(0x80FF7F00), 0x80FF7F00u);
}

// Each channel is scaled by alpha / 255 and truncated, so 64 x 128 / 255 gives 32 and 100 x 51 /
// 255 gives 20. Zero alpha clears the colour.
TEST(ConversionsColor, PremultiplyAndUnpremultiply) {
  struct Case {
    TpxColor In, Premultiplied;
  };
  const Case Cases[] = {
      {MakeColor(64, 64, 64, 128), MakeColor(32, 32, 32, 128)},
      {0x00FFFFFF, 0},
      {0xFF123456, 0xFF123456},
      {MakeColor(255, 0, 100, 51), MakeColor(51, 0, 20, 51)},
  };
  for (const Case& C : Cases) EXPECT_EQ(PremultiplyColor(C.In), C.Premultiplied) << std::hex << C.In;

  // Zero alpha gives zero rather than dividing by it.
  EXPECT_EQ(UnpremultiplyColor(0x00123456), 0u);
  EXPECT_EQ(UnpremultiplyColor(0xFF123456), 0xFF123456u);
  EXPECT_EQ(UnpremultiplyColor(MakeColor(32, 32, 32, 128)), MakeColor(63, 63, 63, 128));  // Trunc(63.75)
  // A channel above its alpha saturates rather than wrapping round.
  EXPECT_EQ(UnpremultiplyColor(MakeColor(200, 0, 0, 100)), MakeColor(255, 0, 0, 100));
  // The encoders' straight colour rounds instead: 32 x 255 / 128 = 63.75 gives 64, 1 x 255 / 2 = 127.5 gives 128.
  EXPECT_EQ(StraightColor(MakeColor(32, 32, 1, 128)), MakeColor(64, 64, 2, 128));
  EXPECT_EQ(StraightColor(MakeColor(1, 0, 0, 2)), MakeColor(128, 0, 0, 2));
  EXPECT_EQ(StraightColor(MakeColor(200, 0, 0, 100)), MakeColor(255, 0, 0, 100));
  EXPECT_EQ(StraightColor(0x00123456), 0u);

  // A full channel equals its alpha after premultiplying and is full again afterwards, for every alpha.
  for (int A = 1; A < 255; ++A) {
    EXPECT_EQ(PremultiplyColor(MakeColor(255, 255, 255, A)), MakeColor(A, A, A, A)) << A;
    EXPECT_EQ(UnpremultiplyColor(MakeColor(A, A, A, A)), MakeColor(255, 255, 255, A)) << A;
  }
}

// Only alpha changes, truncated: 0xFF x 0.5 = 127.5 gives 0x7F and 200 x 0.25 gives 0x32. Opacity
// above 1 is clamped to 1, while zero, negative or NaN opacity gives alpha 0.
TEST(ConversionsColor, ApplyOpacity) {
  struct Case {
    TpxColor In;
    float Opacity;
    TpxColor Expected;
  };
  const Case Cases[] = {
      {0xFF000000, 0.5f, 0x7F000000},  {0x80123456, 1, 0x80123456},  {0x80123456, 2, 0x80123456},
      {0xFF123456, 0, 0x00123456},     {0xFF123456, -0.5f, 0x00123456}, {0xFF123456, kNaN, 0x00123456},
      {0xC8123456, 0.25f, 0x32123456},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(ApplyOpacity(C.In, C.Opacity), C.Expected) << std::hex << C.In << " " << C.Opacity;
}

// Channels move independently from Start (T = 0) to Stop (T = 1), and 127.5 between black and
// white truncates to 0x7F.
TEST(ConversionsColor, InterpolateColor) {
  struct Case {
    TpxColor Start, Stop;
    float T;
    TpxColor Expected;
  };
  const Case Cases[] = {
      {0xFF000000, 0xFFFFFFFF, 0.5f, 0xFF7F7F7F},
      {0x10203040, 0xF0E0D0C0, 0, 0x10203040},
      {0x10203040, 0xF0E0D0C0, 1, 0xF0E0D0C0},
      {0xFFFF0000, 0x000000FF, 0.5f, 0x8080007F},  // falling channels truncate toward the start
      // Overshooting easing stays within a channel's range.
      {0x00000000, 0xFFFFFFFF, 1.5f, 0xFFFFFFFF},
      {0xFFFFFFFF, 0x00000000, -0.5f, 0xFFFFFFFF},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(InterpolateColor(C.Start, C.Stop, C.T), C.Expected) << std::hex << C.Start << " " << C.T;
}

// H is a fraction of a full turn, so 1/3 is green, 2/3 blue and 1 wraps back to red. The result is
// always opaque, with channels rounded.
TEST(ConversionsColor, HSLToRGB) {
  struct Case {
    float H, S, L;
    TpxColor Expected;
  };
  const Case Cases[] = {
      {0, 0, 0.5f, 0xFF808080},  // Round(127.5) = 128
      {0, 1, 0.5f, 0xFFFF0000},     {1.0f / 3, 1, 0.5f, 0xFF00FF00}, {2.0f / 3, 1, 0.5f, 0xFF0000FF},
      {1, 1, 0.5f, 0xFFFF0000},     {0.5f, 1, 0.5f, 0xFF00FFFF},    {0, 0, 0, 0xFF000000},
      {0, 0, 1, 0xFFFFFFFF},        {1.0f / 6, 1, 0.5f, 0xFFFFFF00},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(HSLToRGB(C.H, C.S, C.L), C.Expected) << C.H << " " << C.S << " " << C.L;
}

TEST(ConversionsColor, RGBToHSL) {
  float H, S, L;
  RGBToHSL(0xFF00FF00, H, S, L);
  EXPECT_FLOAT_EQ(H, 1.0f / 3);
  EXPECT_FLOAT_EQ(S, 1);
  EXPECT_FLOAT_EQ(L, 0.5f);

  // Alpha is ignored. A grey has no hue or saturation, and its lightness is 128 / 255.
  RGBToHSL(0x12808080, H, S, L);
  EXPECT_EQ(H, 0);
  EXPECT_EQ(S, 0);
  EXPECT_FLOAT_EQ(L, 128.0f / 255);

  RGBToHSL(0xFFFF00FF, H, S, L);  // magenta: negative hue wraps to 5/6
  EXPECT_FLOAT_EQ(H, 5.0f / 6);

  // The two conversions are inverse for opaque colours.
  for (TpxColor C : {0xFF123456u, 0xFFFF8000u, 0xFF0A0B0Cu, 0xFFFEFDFCu, 0xFF7F00FFu, 0xFF336699u}) {
    RGBToHSL(C, H, S, L);
    EXPECT_EQ(HSLToRGB(H, S, L), C) << std::hex << C;
  }
}

// Each delta is added and the result clamped to 0 to 1, with alpha kept. Lightness -1 gives black,
// and saturation -1 turns red into the grey 0x80.
TEST(ConversionsColor, ChangeHSL) {
  EXPECT_EQ(ChangeHSL(0x80FF0000, 0, 0, 0), 0x80FF0000u);  // alpha kept
  EXPECT_EQ(ChangeHSL(0x40123456, 0, 0, -1), 0x40000000u);
  EXPECT_EQ(ChangeHSL(0xFF808080, 0, 0, 2), 0xFFFFFFFFu);
  // Blue has hue 2/3: +0.5 clamps to 1 (red) instead of wrapping round to 1/6 (yellow).
  EXPECT_EQ(ChangeHSL(0xFF0000FF, 0.5f, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(ChangeHSL(0xFFFF0000, 0, -1, 0), 0xFF808080u);
}

// ---------------------------------------------------------------------------------------------
// Number, point and rectangle text.

TEST(ConversionsText, FloatToString) {
  struct Case {
    float Value;
    std::string Expected;
  };
  const Case Cases[] = {
      {1, "1"},         {0.5f, "0.500"}, {3.14159f, "3.142"}, {2, "2"},
      {-15, "-15"},     {0, "0"},        {-0.0f, "0"},        {-0.25f, "-0.250"},
      {1e10f, "10000000000"}, {0.0004f, "0.000"}, {kNaN, "NAN"},
      {std::numeric_limits<float>::infinity(), "INF"},
  };
  // Whole numbers print without decimals and others with exactly three, so 0.0004 prints "0.000".
  // Negative zero prints "0".
  for (const Case& C : Cases) EXPECT_EQ(FloatToString(C.Value), C.Expected) << C.Value;
}

// Surrounding spaces, a sign and an exponent are accepted. Comma decimals, trailing text, doubled
// signs and values beyond float range such as 1e39 throw EConvertError.
TEST(ConversionsText, StringToFloat) {
  struct Case {
    std::string Text;
    float Expected;
  };
  const Case Cases[] = {{"1.5", 1.5f}, {" 2 ", 2}, {"-3e2", -300}, {"0.500", 0.5f}, {"+7", 7}};
  for (const Case& C : Cases) EXPECT_EQ(StringToFloat(C.Text), C.Expected) << C.Text;

  for (const char* Bad : {"", "abc", "1,5", "1.5x", "1e39", "--1"})
    EXPECT_THROW(StringToFloat(Bad), EConvertError) << Bad;

  // These values print exactly with three decimals, so reading the text back gives the same float.
  for (float V : {0.25f, -1.5f, 1e10f, 123.0f, -7.125f})
    EXPECT_EQ(StringToFloat(FloatToString(V)), V);
}

TEST(ConversionsText, PointAndRectText) {
  // Points and rectangles print their fields with FloatToString inside brackets, separated by
  // commas.
  EXPECT_EQ(PointToString(MakePoint(0.25f, 3)), "(0.250,3)");
  EXPECT_EQ(RectToString(MakeRect(1, -2.5f, 3, 4.125f)), "(1,-2.500,3,4.125)");

  struct PointCase {
    std::string Text;
    TpxPoint Expected;
  };
  const PointCase Points[] = {
      {"(0.25,3)", {0.25f, 3}},
      {"( 1 , 2 )", {1, 2}},
      {",1,2", {1, 2}},  // a leading separator serves as well
      {"1,2", {0, 0}},   // the first value is taken for the text before "("
      {"", {0, 0}},
      {"(a,b)", {0, 0}},
      {"(1)", {0, 0}},
  };
  // Any malformed text gives the zero point rather than throwing.
  for (const PointCase& C : Points) EXPECT_EQ(StringToPoint(C.Text), C.Expected) << C.Text;

  struct RectCase {
    std::string Text;
    TpxRect Expected;
  };
  const RectCase Rects[] = {
      {"(1,2,3,4)", {1, 2, 3, 4}},
      {"(-1.5, 0.250 ,3,4)", {-1.5f, 0.25f, 3, 4}},
      {"1,2,3,4", {0, 0, 0, 0}},
      {"(1,2,3)", {0, 0, 0, 0}},
      {"(1,2,x,4)", {0, 0, 0, 0}},
  };
  // As with points, any malformed rectangle text gives all zeros.
  for (const RectCase& C : Rects) EXPECT_EQ(StringToRect(C.Text), C.Expected) << C.Text;

  const TpxRect R{0.5f, -1.25f, 100, 2.75f};
  EXPECT_EQ(StringToRect(RectToString(R)), R);
}

// The decimal separator of this locale is a comma, yet output still uses a point and parsing still
// rejects a comma.
TEST(ConversionsText, IndependentOfLocale) {
  const TScopedLocale German("de_DE.UTF-8");
  REQUIRE_LOCALE(German);
  EXPECT_EQ(FloatToString(0.5f), "0.500");
  EXPECT_EQ(FloatToString(-1234.5f), "-1234.500");
  EXPECT_EQ(StringToFloat("1.5"), 1.5f);
  EXPECT_THROW(StringToFloat("1,5"), EConvertError);
  EXPECT_EQ(PointToString(MakePoint(0.25f, 3)), "(0.250,3)");
  EXPECT_EQ(StringToRect("(1.5,2,3,4)"), MakeRect(1.5f, 2, 3, 4));
}

// ---------------------------------------------------------------------------------------------
// Angles.

TEST(ConversionsAngle, NormalizeAngle) {
  // The remainder by 360 keeps its sign, and only results below -180 are moved up by 360. The
  // range is therefore -180 up to but excluding 360: -181 gives 179, -540 gives -180 and 359
  // stays.
  struct Case {
    float In, Expected;
  };
  const Case Cases[] = {{720, 0},    {-180, -180}, {-181, 179}, {370, 10},  {-190, 170},
                        {-90, -90},  {359, 359},   {360, 0},    {-540, -180}, {45.5f, 45.5f}};
  for (const Case& C : Cases) EXPECT_FLOAT_EQ(NormalizeAngle(C.In), C.Expected) << C.In;
}

TEST(ConversionsAngle, DegreesAndRadians) {
  // Exact float results are compared, not approximations.
  EXPECT_EQ(RadToDeg(1), 57.29578f);
  EXPECT_EQ(DegToRad(1), 0.017453292f);
  EXPECT_NEAR(RadToDeg(DegToRad(90)), 90, 1e-4);
}

// ---------------------------------------------------------------------------------------------
// Rectangles.

TEST(ConversionsRect, OverlapAndIntersect) {
  // RectsOverlap counts touching edges, but RectIntersect needs positive area. On failure, the
  // result is an empty rectangle at A's top-left corner, as the first and third rows show.
  struct Case {
    TpxRect A, B;
    bool Overlap, Intersect;
    TpxRect Result;
  };
  const Case Cases[] = {
      {{0, 0, 10, 10}, {10, 10, 20, 20}, true, false, {0, 0, 0, 0}},  // touching
      {{0, 0, 10, 10}, {5, 5, 20, 20}, true, true, {5, 5, 10, 10}},
      {{2, 3, 4, 5}, {10, 10, 20, 20}, false, false, {2, 3, 2, 3}},
      {{0.5f, 0.5f, 10, 10}, {0, 0, 1.25f, 1.25f}, true, true, {0.5f, 0.5f, 1.25f, 1.25f}},
      {{-100, -50, 0, 0}, {-200, -25, -50, 25}, true, true, {-100, -25, -50, 0}},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(RectsOverlap(C.A, C.B), C.Overlap);
    TpxRect R{99, 99, 99, 99};
    EXPECT_EQ(RectIntersect(C.A, C.B, R), C.Intersect);
    ExpectRectNear(R, C.Result, 1.0f / 65535);
    // The one-result form returns what the output-argument form wrote.
    EXPECT_EQ(RectIntersect(C.A, C.B), R);
  }
  // The result may be one of the arguments.
  TpxRect A{0, 0, 10, 10};
  // Writing into one of the inputs still gives the correct intersection.
  EXPECT_TRUE(RectIntersect(A, MakeRect(5, -5, 15, 5), A));
  ExpectRectNear(A, {5, 0, 10, 5});
}

// The ratio is the larger of width / bound width and height / bound height, so 100 x 100 into 100
// x 50 gives 2. R is then shrunk by the ratio and centred, but never enlarged. Centring offsets
// are truncated, so (10 - 3) / 2 = 3.5 gives 3.
TEST(ConversionsRect, FitAndCenter) {
  struct Case {
    TpxRect R, Bound;
    float Ratio;
    TpxRect Expected;
  };
  const Case Cases[] = {
      {{0, 0, 200, 100}, {0, 0, 100, 100}, 2, {0, 25, 100, 75}},
      {{0, 0, 50, 50}, {0, 0, 100, 100}, 0.5f, {25, 25, 75, 75}},  // never enlarged
      {{7, 7, 107, 107}, {10, 10, 110, 60}, 2, {35, 10, 85, 60}},
      {{0, 0, 30, 20}, {0, 0, 0, 50}, 1, {0, 0, 30, 20}},  // empty bound: unchanged
      {{0, 0, 3, 3}, {0, 0, 10, 10}, 0.3f, {3, 3, 6, 6}},   // whole units: Trunc(3.5)
  };
  for (const Case& C : Cases) {
    TpxRect R = C.R;
    EXPECT_FLOAT_EQ(RectFit(R, C.Bound), C.Ratio);
    EXPECT_EQ(R, C.Expected);
  }

  // Size is kept and the half difference truncated toward zero: (5 - 10) / 2 = -2.5 gives -2, so
  // Left = 100 - 2 = 98 and Top = 0 - 2 = -2.
  TpxRect Big{5, 5, 15, 15};
  const TpxRect Returned = RectCenter(Big, MakeRect(100, 0, 105, 5));
  EXPECT_EQ(Big, MakeRect(98, -2, 108, 8));  // Trunc(-2.5) = -2
  EXPECT_EQ(Returned, Big);
}

TEST(ConversionsRect, Geometry) {
  // An empty polygon gives an inverted rectangle whose Left exceeds its Right.
  EXPECT_EQ(PolygonBounds({}), MakeRect(61440, 61440, -61440, -61440));
  const TpxPolygon Poly{{3, -1}, {-2, 4}, {0.5f, 0.5f}};
  EXPECT_EQ(PolygonBounds(Poly), MakeRect(-2, -1, 3, 4));
  EXPECT_EQ(RectNormalize(MakeRect(10, 20, 0, 5)), MakeRect(0, 5, 10, 20));

  struct EmptyCase {
    TpxRect R;
    bool Empty;
  };
  const EmptyCase Empties[] = {
      {{0, 0, 0, 5}, true}, {{0, 0, 5, 0}, true}, {{5, 0, 1, 1}, true}, {{0, 0, 1, 1}, false}};
  // A rectangle is empty when its width or height is zero or negative.
  for (const EmptyCase& C : Empties) EXPECT_EQ(RectIsEmpty(C.R), C.Empty);

  const TpxRect R{0, 0, 10, 10};
  // Both the left/top and the right/bottom edges count as inside.
  EXPECT_TRUE(PointInRect({0, 0}, R));
  EXPECT_TRUE(PointInRect({10, 10}, R));
  EXPECT_FALSE(PointInRect({10.01f, 5}, R));
  EXPECT_FALSE(PointInRect({5, -0.01f}, R));

  TpxRect M{1, 2, 3, 4};
  RectOffset(M, 10, 20);
  EXPECT_EQ(M, MakeRect(11, 22, 13, 24));
  // Inflate grows each side by its delta, and RectScale then multiplies every coordinate, so 10 x
  // 0.5 = 5 and 20 x 2 = 40.
  RectInflate(M, 1, 2);
  EXPECT_EQ(M, MakeRect(10, 20, 14, 26));
  RectScale(M, 0.5f, 2);
  EXPECT_EQ(M, MakeRect(5, 40, 7, 52));
  EXPECT_EQ(RectUnion(MakeRect(0, 5, 1, 6), MakeRect(-1, 7, 0, 8)), MakeRect(-1, 5, 1, 8));
}

// ---------------------------------------------------------------------------------------------
// Matrices and vectors.

TpxMatrix Translation(float X, float Y) { return TpxMatrix{1, 0, 0, 0, 1, 0, X, Y, 1}; }

void ExpectMatrixNear(const TpxMatrix& A, const TpxMatrix& B, float Tol = 1e-5f) {
  for (int I = 0; I < 3; ++I)
    for (int J = 0; J < 3; ++J) EXPECT_NEAR(A.At(I, J), B.At(I, J), Tol) << I << "," << J;
}

// Vectors are rows with translation in the bottom row, so MatrixMultiply(A, B) applies A first.
TEST(ConversionsMatrix, ProductAppliesLeftFirst) {
  const float HalfPi = 1.5707964f;
  const TpxMatrix T = Translation(10, 0), R = RotationMatrix(HalfPi);
  // Translate to (10, 0), then turn by +90 degrees (clockwise on screen): (0, 10).
  TpxVector V = VectorTransform(MakeVector(0, 0), MatrixMultiply(T, R));
  EXPECT_NEAR(V.X, 0, 1e-5);
  EXPECT_NEAR(V.Y, 10, 1e-5);
  EXPECT_EQ(V.W, 1);
  // Turning first leaves the origin where it is, then translation moves it.
  V = VectorTransform(MakeVector(0, 0), MatrixMultiply(R, T));
  EXPECT_NEAR(V.X, 10, 1e-5);
  EXPECT_NEAR(V.Y, 0, 1e-5);
  // A direction (W = 0) ignores translation; W' is always 1.
  V = VectorTransform(MakeVector(1, 2, 0), Translation(5, 5));
  EXPECT_EQ(V, MakeVector(1, 2, 1));
  EXPECT_EQ(PointToVector(MakePoint(3, 4), 0), MakeVector(3, 4, 0));
}

// A rotation, a 2 x 3 scale and a translation give a determinant of 6. The adjoint satisfies M x
// adj(M) = det(M) x I.
TEST(ConversionsMatrix, InvertAndAdjoint) {
  TpxMatrix M = MatrixMultiply(MatrixMultiply(RotationMatrix(0.3f), TpxMatrix{2, 0, 0, 0, 3, 0, 0, 0, 1}),
                               Translation(7, -4));
  EXPECT_NEAR(MatrixDeterminant(M), 6, 1e-5);

  TpxMatrix Adj = M;
  MatrixAdjoint(Adj);
  TpxMatrix DetI = IdentityMatrix;
  MatrixScale(DetI, MatrixDeterminant(M));
  ExpectMatrixNear(MatrixMultiply(M, Adj), DetI, 1e-4f);

  TpxMatrix Inv = M;
  MatrixInvert(Inv);
  ExpectMatrixNear(MatrixMultiply(M, Inv), IdentityMatrix);
  ExpectMatrixNear(MatrixMultiply(Inv, M), IdentityMatrix);

  // A singular matrix, and one with a determinant as small as 1e-41, becomes the identity instead
  // of being inverted.
  TpxMatrix Singular{1, 2, 0, 2, 4, 0, 5, 6, 1};
  EXPECT_EQ(MatrixDeterminant(Singular), 0);
  MatrixInvert(Singular);
  EXPECT_EQ(Singular, IdentityMatrix);

  TpxMatrix Tiny{1e-20f, 0, 0, 0, 1e-21f, 0, 0, 0, 1};  // determinant 1e-41
  MatrixInvert(Tiny);
  EXPECT_EQ(Tiny, IdentityMatrix);
}

TEST(ConversionsMatrix, Vectors) {
  const TpxVector A = MakeVector(3, 4), B = MakeVector(1, 1, 0);
  EXPECT_EQ(VectorSubtract(A, B), MakeVector(2, 3, 1));
  EXPECT_EQ(VectorNormSquared(A), 25);
  EXPECT_EQ(VectorLength(A), 5);
  // The products use only X and Y: 3 x 1 + 4 x 1 = 7, and 3 x 1 - 4 x 1 = -1. A zero vector gives
  // cosine 0.
  EXPECT_EQ(VectorDotProduct(A, B), 7);
  EXPECT_EQ(VectorCrossProductZ(A, B), -1);
  EXPECT_EQ(VectorAngleCosine(A, MakeVector(0, 0)), 0);

  struct Case {
    TpxVector A, B;
    float Degrees;
  };
  const Case Cases[] = {
      {{1, 0, 1}, {0, 1, 1}, -90},  {{1, 0, 1}, {0, -1, 1}, 90}, {{1, 0, 1}, {1, 0, 1}, 0},
      {{1, 0, 1}, {-1, 0, 1}, -180}, {{0, 0, 1}, {1, 0, 1}, -90},  // zero length
      {{0.1f, 0.7f, 1}, {0.2f, 1.4f, 1}, 0},                      // parallel despite rounding
      {{1, 1, 1}, {0, 1, 1}, -45},
  };
  // Results are degrees, positive only when the cross product Z is negative. Opposite directions
  // give -180, and a zero-length vector, with cosine 0, gives -90.
  for (const Case& C : Cases) EXPECT_NEAR(VectorAngle(C.A, C.B), C.Degrees, 5e-2) << C.A.X << "," << C.A.Y;
}

// ---------------------------------------------------------------------------------------------
// Memory and strings.

TEST(ConversionsMemory, MoveAndFill) {
  std::vector<uint32_t> Buf{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  // Moves behave like overlapping memory moves in 32-bit units and return the count given. A
  // negative count moves nothing.
  EXPECT_EQ(MoveLongwords(Buf.data(), Buf.data() + 2, 5), 5);  // overlapping, forward
  EXPECT_EQ(Buf, (std::vector<uint32_t>{0, 1, 0, 1, 2, 3, 4, 7, 8, 9}));
  EXPECT_EQ(MoveLongwords(Buf.data() + 3, Buf.data(), 3), 3);  // overlapping, backward
  EXPECT_EQ(Buf, (std::vector<uint32_t>{1, 2, 3, 1, 2, 3, 4, 7, 8, 9}));
  EXPECT_EQ(MoveLongwords(Buf.data(), Buf.data(), 10), 10);
  EXPECT_EQ(MoveLongwords(Buf.data(), Buf.data() + 1, -3), -3);
  EXPECT_EQ(Buf, (std::vector<uint32_t>{1, 2, 3, 1, 2, 3, 4, 7, 8, 9}));

  // A count of zero or less writes nothing.
  FillLongwords(Buf.data() + 1, 3, 0xDEADBEEF);
  FillLongwords(Buf.data(), -1, 0);
  FillLongwords(Buf.data(), 0, 0);
  EXPECT_EQ(Buf, (std::vector<uint32_t>{1, 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF, 2, 3, 4, 7, 8, 9}));
}

// Both corners are inclusive and clipped to the buffer. Reversed corners fill nothing, so row 1
// from X 1 to 2 marks values 5 and 6.
TEST(ConversionsMemory, FillLongwordRect) {
  // 4 x 3 buffer; '#' marks the filled values.
  struct Case {
    int X1, Y1, X2, Y2;
    const char* Expected;
  };
  const Case Cases[] = {
      {1, 0, 2, 1, ".##..##....."},
      {0, 0, 3, 2, "############"},
      {3, 2, 3, 2, "...........#"},
      {2, 0, 1, 2, "............"},  // X2 < X1
      {0, 2, 3, 1, "............"},  // Y2 < Y1
      {-5, -5, 0, 0, "#..........."},  // clipped to the buffer
      {3, 1, 100, 100, ".......#...#"},
  };
  for (const Case& C : Cases) {
    std::vector<uint32_t> Buf(12, 0);
    FillLongwordRect(Buf.data(), 4, 3, C.X1, C.Y1, C.X2, C.Y2, 7);
    std::string Got;
    for (uint32_t V : Buf) Got += V == 7 ? '#' : '.';
    EXPECT_EQ(Got, C.Expected) << C.X1 << "," << C.Y1 << "," << C.X2 << "," << C.Y2;
  }
}

// Each call removes and returns the text before the first separator, trimmed of spaces and control
// characters. A leading separator yields an empty token, and a stop character ends the token but
// stays in the rest.
TEST(ConversionsText, GetToken) {
  std::string S = "(1, 2)";
  EXPECT_EQ(GetToken(S, ",()"), "");
  EXPECT_EQ(GetToken(S, ",()"), "1");
  EXPECT_EQ(GetToken(S, ",()"), "2");
  EXPECT_EQ(S, "");
  EXPECT_EQ(GetToken(S, ",()"), "");

  struct Case {
    std::string S, Separators, Stop, Token, Rest;
  };
  const Case Cases[] = {
      {"abc;def", ",", ";", "abc", ";def"},  // the stop character stays
      {";def", ",", ";", "", ";def"},
      {"  a b  ,  c ", ",", "", "a b", "c"},
      {"quality=90 x", " ", "", "quality=90", "x"},
      {"\tname\x01=v", "=", "", "name", "v"},  // control characters are trimmed too
      {"no separator", ",", "", "no separator", ""},
  };
  for (const Case& C : Cases) {
    std::string T = C.S;
    EXPECT_EQ(GetToken(T, C.Separators, C.Stop), C.Token) << C.S;
    EXPECT_EQ(T, C.Rest) << C.S;
  }
  EXPECT_TRUE(IsWindowsNT5OrLater());
}

}  // namespace
