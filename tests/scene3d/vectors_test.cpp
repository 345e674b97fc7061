/*
 * Tests the 3D math helpers: matrix inversion, normalizing, angles, colours, ray casts against a
 * plane, a triangle and a sphere, quaternion and matrix conversion, the text forms of floats,
 * points and rects, tokenizers, projection and view matrices, and scalar helpers. The edge cases
 * are rows that pair a name with a check lambda. RunEdgeCases runs every row, and two tests call
 * it, once under the current locale and once under a locale with a comma decimal, to show that the
 * text conversions do not depend on the locale. The helper checks compare within a tolerance, and
 * ExpectSameRotation treats Q and -Q as one rotation.
 */
#include "scene3d/vectors.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "host/sysutils.h"
#include "tests/scoped_locale.h"

namespace {

constexpr float Pi = 3.14159265f;

// Compares all four components, W included, each within Tol.
void ExpectNear(const TolVector& A, const TolVector& B, float Tol = 1e-5f) {
  EXPECT_NEAR(A.X, B.X, Tol);
  EXPECT_NEAR(A.Y, B.Y, Tol);
  EXPECT_NEAR(A.Z, B.Z, Tol);
  EXPECT_NEAR(A.W, B.W, Tol);
}

// Compares all 16 cells, and a failure names the cell as mIJ, for example m30.
void ExpectNear(const TolMatrix& A, const TolMatrix& B, float Tol = 1e-5f) {
  for (int I = 0; I < 4; ++I)
    for (int J = 0; J < 4; ++J) EXPECT_NEAR(A.At(I, J), B.At(I, J), Tol) << "m" << I << J;
}

// Q and -Q are the same rotation. Near a half turn the real part comes from a small difference of
// singles, hence the tolerance.
void ExpectSameRotation(const TolQuaternion& A, const TolQuaternion& B) {
  // The sign of the dot product decides whether A is compared with B or with -B. For example,
  // A=(0,0,0,-1) and B=(0,0,0,1) give Dot=-1 and S=-1, so the two match.
  const float Dot = A.ImagPart.X * B.ImagPart.X + A.ImagPart.Y * B.ImagPart.Y + A.ImagPart.Z * B.ImagPart.Z +
                    A.RealPart * B.RealPart;
  const float S = Dot < 0 ? -1.0f : 1.0f;
  EXPECT_NEAR(A.ImagPart.X, S * B.ImagPart.X, 1e-4f);
  EXPECT_NEAR(A.ImagPart.Y, S * B.ImagPart.Y, 1e-4f);
  EXPECT_NEAR(A.ImagPart.Z, S * B.ImagPart.Z, 1e-4f);
  EXPECT_NEAR(A.RealPart, S * B.RealPart, 1e-4f);
  // The second quaternion's unused W must be exactly zero, not merely near zero.
  EXPECT_EQ(B.ImagPart.W, 0);
}

// The offset goes in the bottom row, m30 to m32, because these matrices multiply row vectors on
// the right, as Project below computes.
TolMatrix Translation(float X, float Y, float Z) {
  TolMatrix M = IdentityMatrix3D;
  M.m30 = X;
  M.m31 = Y;
  M.m32 = Z;
  return M;
}

// Name feeds SCOPED_TRACE, so a failure message shows which row failed.
struct TEdge {
  const char* Name;
  std::function<void()> Check;
};

// The behaviour the rest of the 3D library builds on, one row per case.
const std::vector<TEdge>& EdgeCases() {
  // Built once, on the first call, and shared by both tests that run the rows.
  static const std::vector<TEdge> Cases = {
      {"inverting a nearly singular matrix gives the identity",
       [] {
         TolMatrix M = IdentityMatrix3D;
         // 1e-41 lies below the smallest normal single, so the determinant is tiny but not zero.
         // The ASSERT first confirms that, and the inversion then falls back to the identity
         // instead of producing huge values.
         M.m00 = 1e-41f;
         ASSERT_EQ(MatrixDeterminant3D(M), 1e-41f);
         MatrixInvert3D(M);
         EXPECT_EQ(M, IdentityMatrix3D);
       }},
      {"inverting a translation negates it",
       [] {
         TolMatrix M = Translation(1, 2, 3);
         MatrixInvert3D(M);
         EXPECT_EQ(M, Translation(-1, -2, -3));
       }},
      {"inverse times matrix is the identity",
       [] {
         TolMatrix M = MatrixMultiply3D(CreateRotationMatrix3D(MakeVector3D(1, 2, 3, 0), 0.7f), Translation(4, -5, 6));
         // Doubling m11 makes the matrix not orthonormal, so the inverse cannot be just the
         // transpose of the rotation part.
         M.m11 *= 2;
         TolMatrix Inv = M;
         MatrixInvert3D(Inv);
         ExpectNear(MatrixMultiply3D(M, Inv), IdentityMatrix3D);
       }},
      {"normalizing a zero vector gives zero with W 0",
       [] { EXPECT_EQ(VectorNormalize3D(MakeVector3D(0, 0, 0, 1)), MakeVector3D(0, 0, 0, 0)); }},
      {"normalizing (3, 0, 4) gives (0.6, 0, 0.8) with W 0",
       [] { ExpectNear(VectorNormalize3D(MakeVector3D(3, 0, 4, 1)), MakeVector3D(0.6f, 0, 0.8f, 0), 1e-7f); }},
      {"angles normalize into -180..360",
       [] {
         // Results land in -180..360: 370 gives 10, -200 gives 160, -540 gives -180, while 350 and
         // -180 stay as they are.
         EXPECT_FLOAT_EQ(NormalizeAngle3D(370), 10);
         EXPECT_FLOAT_EQ(NormalizeAngle3D(-200), 160);
         EXPECT_FLOAT_EQ(NormalizeAngle3D(350), 350);
         EXPECT_FLOAT_EQ(NormalizeAngle3D(-180), -180);
         EXPECT_FLOAT_EQ(NormalizeAngle3D(-540), -180);
       }},
      {"the angle cosine of a zero vector is 0, not NaN",
       [] {
         EXPECT_EQ(VectorAngleCosine3D(MakeVector3D(0, 0, 0, 1), MakeVector3D(1, 0, 0, 1)), 0);
         // W is ignored: W 1 against W 0 still gives a cosine of 1. The next check, (1,1,0)
         // against (0,3,0), is 45 degrees, which gives sqrt(0.5).
         EXPECT_FLOAT_EQ(VectorAngleCosine3D(MakeVector3D(2, 0, 0, 1), MakeVector3D(5, 0, 0, 0)), 1);
         EXPECT_FLOAT_EQ(VectorAngleCosine3D(MakeVector3D(1, 1, 0, 1), MakeVector3D(0, 3, 0, 0)),
                         std::sqrt(0.5f));
       }},
      {"points are written without blanks, six significant digits",
       [] {
         EXPECT_EQ(PointToString3D(MakePoint3D(1, 0.5f, -2)), "(1,0.5,-2)");
         // Six significant digits, so 1/3 is written as 0.333333.
         EXPECT_EQ(PointToString3D(MakePoint3D(1.0f / 3, 0, 0)), "(0.333333,0,0)");
         EXPECT_EQ(RectToString3D(MakeRect3D(-1.25f, 0, 100, 2.0f / 3)), "(-1.25,0,100,0.666667)");
       }},
      {"a point text with two numbers reads as zeros",
       [] {
         // P starts at nines, so the check sees that zeros were written and not left over from
         // before.
         TolPoint P{9, 9, 9};
         StringToPoint3D("(1,2)", P);
         EXPECT_EQ(P, MakePoint3D(0, 0, 0));
       }},
      {"colour text",
       [] {
         // Accepts '#' hex, plain decimal ("16777215" gives 0x00FFFFFF) and '$' hex. Empty text
         // and a word both give 0, and writing always gives eight hex digits after '#'.
         EXPECT_EQ(StringToColor("#FF0000FF"), 0xFF0000FFu);
         EXPECT_EQ(StringToColor("16777215"), 0x00FFFFFFu);
         EXPECT_EQ(StringToColor("$80102030"), 0x80102030u);
         EXPECT_EQ(StringToColor(""), 0u);
         EXPECT_EQ(StringToColor("blue"), 0u);
         EXPECT_EQ(ColorToString(0xFF00FF00), "#FF00FF00");
         EXPECT_EQ(ColorToString(0x0000000A), "#0000000A");
       }},
      {"opacity scales only the alpha byte",
       [] {
         // 0x80 times 0.5 gives 0x40. An opacity of 1.5 leaves 0x80 unchanged instead of raising
         // it, so the factor is held at 1.
         EXPECT_EQ(ApplyOpacity(0x80FFFFFF, 0.5f), 0x40FFFFFFu);
         EXPECT_EQ(ApplyOpacity(0x80FFFFFF, 1.5f), 0x80FFFFFFu);
       }},
      {"a ray parallel to a plane or pointing away misses it; one towards it hits",
       [] {
         // The plane goes through the origin with normal +Z; the first miss is a ray parallel to
         // it and the second starts at z=5 and points away.
         const TolVector Origin = MakeVector3D(0, 0, 0, 1), Up = MakeVector3D(0, 0, 1, 0);
         TolVector P = MakeVector3D(7, 7, 7, 7);
         EXPECT_FALSE(RayCastPlaneIntersect3D(MakeVector3D(0, 0, 5, 1), MakeVector3D(1, 0, 0, 0), Origin, Up, P));
         EXPECT_FALSE(RayCastPlaneIntersect3D(MakeVector3D(0, 0, 5, 1), MakeVector3D(0, 0, 1, 0), Origin, Up, P));
         // Misses leave P exactly as it was.
         EXPECT_EQ(P, MakeVector3D(7, 7, 7, 7));
         ASSERT_TRUE(RayCastPlaneIntersect3D(MakeVector3D(0, 0, 5, 1), MakeVector3D(0, 0, -1, 0), Origin, Up, P));
         EXPECT_EQ(P, MakeVector3D(0, 0, 0, 1));
       }},
      {"a ray through a triangle's vertex hits; a triangle behind the start does not",
       [] {
         const TolVector A = MakeVector3D(0, 0, 0, 1), B = MakeVector3D(1, 0, 0, 1), C = MakeVector3D(0, 1, 0, 1);
         const TolVector Down = MakeVector3D(0, 0, -1, 0);
         TolVector P, N;
         // A ray straight down onto vertex A counts as a hit, with the point at A and the normal
         // +Z. Only the point part of the normal is compared.
         ASSERT_TRUE(RayCastTriangleIntersect3D(MakeVector3D(0, 0, 2, 1), Down, A, B, C, &P, &N));
         EXPECT_EQ(P, MakeVector3D(0, 0, 0, 1));
         EXPECT_EQ(VectorToPoint3D(N), MakePoint3D(0, 0, 1));
         // The point and normal outputs may be left out. The two misses are a start below the
         // triangle and (0.75,0.75), which lies outside because 0.75+0.75 > 1.
         EXPECT_TRUE(RayCastTriangleIntersect3D(MakeVector3D(0.25f, 0.25f, 2, 1), Down, A, B, C));
         EXPECT_FALSE(RayCastTriangleIntersect3D(MakeVector3D(0.25f, 0.25f, -2, 1), Down, A, B, C));
         EXPECT_FALSE(RayCastTriangleIntersect3D(MakeVector3D(0.75f, 0.75f, 2, 1), Down, A, B, C));
       }},
      {"a ray through a sphere from outside meets it twice, nearer first; from inside once, on the way out",
       [] {
         const TolVector Center = MakeVector3D(0, 0, 0, 1), Down = MakeVector3D(0, 0, -1, 0);
         TolVector I1, I2;
         // From z=5 going down, the ray meets z=1 first and z=-1 second. From z=0.5, inside the
         // sphere, only the exit at -1 is reported. Pointing away, or passing at x=3 beside a
         // sphere of radius 1, gives 0.
         ASSERT_EQ(RayCastSphereIntersect3D(MakeVector3D(0, 0, 5, 1), Down, Center, 1, I1, I2), 2);
         ExpectNear(I1, MakeVector3D(0, 0, 1, 1));
         ExpectNear(I2, MakeVector3D(0, 0, -1, 1));
         ASSERT_EQ(RayCastSphereIntersect3D(MakeVector3D(0, 0, 0.5f, 1), Down, Center, 1, I1, I2), 1);
         ExpectNear(I1, MakeVector3D(0, 0, -1, 1));
         EXPECT_EQ(RayCastSphereIntersect3D(MakeVector3D(0, 0, 5, 1), MakeVector3D(0, 0, 1, 0), Center, 1, I1, I2), 0);
         EXPECT_EQ(RayCastSphereIntersect3D(MakeVector3D(3, 0, 5, 1), Down, Center, 1, I1, I2), 0);
       }},
      {"a ray direction of any length finds the same sphere points",
       [] {
         const TolVector Center = MakeVector3D(0, 0, 0, 1);
         TolVector I1, I2;
         // A direction of length 4 gives the same two points as one of length 1. The tests after
         // it use lengths 0.1 and 3.
         ASSERT_EQ(RayCastSphereIntersect3D(MakeVector3D(0, 0, 5, 1), MakeVector3D(0, 0, -4, 0), Center, 1, I1, I2), 2);
         ExpectNear(I1, MakeVector3D(0, 0, 1, 1));
         ExpectNear(I2, MakeVector3D(0, 0, -1, 1));
         EXPECT_TRUE(RayCastSphereTest3D(MakeVector3D(0.5f, 0, 5, 1), MakeVector3D(0, 0, -0.1f, 0), Center, 1));
         EXPECT_FALSE(RayCastSphereTest3D(MakeVector3D(1.5f, 0, 5, 1), MakeVector3D(0, 0, -3, 0), Center, 1));
         // Behind the start only the start itself counts.
         EXPECT_FALSE(RayCastSphereTest3D(MakeVector3D(0, 0, 5, 1), MakeVector3D(0, 0, 1, 0), Center, 1));
         // The start at z=0.5 is inside the sphere, so this counts as a hit even though the ray
         // points away.
         EXPECT_TRUE(RayCastSphereTest3D(MakeVector3D(0, 0, 0.5f, 1), MakeVector3D(0, 0, 1, 0), Center, 1));
       }},
      {"quaternion to matrix and back gives the same rotation, also at 180 degrees",
       [] {
         const struct {
           TolVector Axis;
           float Degrees;
         } Rotations[] = {{{1, 0, 0, 0}, 0},       {{0, 0, 1, 0}, 90},     {{1, 0, 0, 0}, 180},
                          {{0, 1, 0, 0}, 180},     {{0, 0, 1, 0}, 180},    {{1, 1, 1, 0}, 120},
                          {{0.3f, -0.5f, 0.8f, 0}, 250}, {{0, 1, 1, 0}, 179.9f}};
         // The list includes half turns about each axis and 179.9 degrees, where the rotation is
         // nearly a half turn.
         for (const auto& R : Rotations) {
           SCOPED_TRACE(R.Degrees);
           const TolQuaternion Q = QuaternionFromAngleAxis3D(R.Axis, R.Degrees);
           ExpectSameRotation(Q, QuaternionFromMatrix3D(QuaternionToMatrix3D(Q)));
         }
         const TolMatrix Flip = QuaternionToMatrix3D(QuaternionFromAngleAxis3D(MakeVector3D(1, 0, 0, 0), 180));
         // For 180 degrees about X the trace is 1-1-1 = -1, so 1+trace is 0. This confirms that
         // the loop reaches the case where the real part cannot be taken from the trace.
         ASSERT_LE(1 + Flip.m00 + Flip.m11 + Flip.m22, 1e-6f);
       }},
  };
  return Cases;
}

void RunEdgeCases() {
  for (const TEdge& E : EdgeCases()) {
    SCOPED_TRACE(E.Name);
    E.Check();
  }
}

TEST(Vectors3D, EdgeCases) { RunEdgeCases(); }

// Component text must not change with the user's locale.
TEST(Vectors3D, EdgeCasesUnderACommaDecimalLocale) {
  std::string LocaleText, Written;
  float Read = 0;
  bool Raised = false;
  {
    // REQUIRE_LOCALE(German) guards the block; the snprintf just below checks that the comma
    // locale is really in effect.
    const TScopedLocale German("de_DE.UTF-8");
    REQUIRE_LOCALE(German);
    char Buf[16];
    std::snprintf(Buf, sizeof Buf, "%.1f", 0.5);
    LocaleText = Buf;
    RunEdgeCases();
    // The results are stored in variables and checked after the block ends.
    Written = FloatToString3D(0.25f);
    try {
      Read = StringToFloat("0.25");
    } catch (const EConvertError&) {
      Raised = true;
    }
  }
  EXPECT_EQ(LocaleText, "0,5");  // the locale really uses a comma
  EXPECT_EQ(Written, "0.25");
  EXPECT_FALSE(Raised);
  EXPECT_EQ(Read, 0.25f);
}

TEST(Vectors3D, FloatText) {
  const struct {
    float Value;
    const char* Text;
  } Cases[] = {
      {0, "0"},
      {-0.0f, "0"},
      {1, "1"},
      {-2, "-2"},
      {16777216, "16777216"},
      {1e20f, "100000002004087734272"},  // whole, beyond 64 bits
      {0.5f, "0.5"},
      {0.1f, "0.1"},
      {-1.25f, "-1.25"},
      {1.0f / 3, "0.333333"},
      {2.0f / 3, "0.666667"},
      {123.456f, "123.456"},
      {123456.7f, "123457"},
      {999999.7f, "1E6"},  // rounding carries into a seventh digit
      {1234567.5f, "1.23457E6"},
      {0.0001f, "0.0001"},
      {-0.000123456f, "-0.000123456"},
      {0.00001f, "1E-5"},
      {1.5e-7f, "1.5E-7"},
      {std::nanf(""), "NAN"},
      {INFINITY, "INF"},
      {-INFINITY, "-INF"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(FloatToString3D(C.Value), C.Text);
    if (std::isfinite(C.Value)) {
      // Every finite text must read back within a relative 1e-5; for 0 the tolerance is 0, so zero
      // must come back exactly.
      EXPECT_NEAR(StringToFloat(C.Text), C.Value, std::fabs(C.Value) * 1e-5f);
    }
  }
  // Surrounding blanks are trimmed. A comma decimal, empty text and a value beyond the single
  // range all raise EConvertError.
  EXPECT_FLOAT_EQ(StringToFloat(" 2.5 "), 2.5f);
  EXPECT_THROW(StringToFloat("1,5"), EConvertError);
  EXPECT_THROW(StringToFloat(""), EConvertError);
  EXPECT_THROW(StringToFloat("1e50"), EConvertError);  // beyond a single
}

// The table shows how tolerant point parsing is: blanks and exponents are allowed, any separator
// opens, a first number without an opening gives zeros, a bad number gives zeros, a fourth number
// is ignored, and empty text gives zeros.
TEST(Vectors3D, PointAndRectTextIsTolerant) {
  const struct {
    const char* Text;
    TolPoint Point;
  } Points[] = {
      {"(1,2,3)", {1, 2, 3}},
      {" ( 1 , -2.5 , 3e2 ) ", {1, -2.5f, 300}},
      {",1,2,3", {1, 2, 3}},   // any separator opens
      {"1,2,3", {0, 0, 0}},    // the first number goes with the opening
      {"(1,x,3)", {0, 0, 0}},
      {"(1,2,3,4)", {1, 2, 3}},
      {"", {0, 0, 0}},
  };
  for (const auto& C : Points) {
    SCOPED_TRACE(C.Text);
    TolPoint P{9, 9, 9};
    StringToPoint3D(C.Text, P);
    EXPECT_EQ(P, C.Point);
  }
  TolRect R{9, 9, 9, 9};
  StringToRect3D("(1, 2, 3, 4.5)", R);
  EXPECT_EQ(R, MakeRect3D(1, 2, 3, 4.5f));
  // A rect needs four numbers; with three, all four become zero.
  StringToRect3D("(1,2,3)", R);
  EXPECT_EQ(R, MakeRect3D(0, 0, 0, 0));
  const TolPoint Odd{1.0f / 7, -123456.7f, 3e-7f};
  TolPoint Back;
  StringToPoint3D(PointToString3D(Odd), Back);
  EXPECT_NEAR(Back.X, Odd.X, 1e-6f);
  // Written with six digits, -123456.7 becomes -123457, an error of 0.3, hence the tolerance of 1
  // for Y.
  EXPECT_NEAR(Back.Y, Odd.Y, 1.0f);
  EXPECT_NEAR(Back.Z, Odd.Z, 1e-12f);
}

TEST(Vectors3D, Tokenizers) {
  std::string S = " ab , cd)ef";
  // GetToken returns the token and removes it and the separators after it from S. " ab , cd)ef"
  // gives "ab" and leaves "cd)ef". With ")" as a stop character, "cd" leaves ")ef".
  EXPECT_EQ(GetToken(S, ",()", ""), "ab");
  EXPECT_EQ(S, "cd)ef");
  EXPECT_EQ(GetToken(S, ",", ")"), "cd");
  EXPECT_EQ(S, ")ef");  // a stop character stays

  // Pos is 1-based. After a token it moves past the separators that follow it, so "ab cd" from 1
  // gives "ab" with Pos 4, on 'c'. A leading separator gives an empty token with Pos just past it.
  const struct {
    const char* Text;
    int Pos;
    const char* Token;
    int After;
  } Cases[] = {
      {"ab cd", 1, "ab", 4},
      {"ab cd", 4, "cd", 5},    // runs to the end: Pos on its own last character
      {"ab cd", 6, "", 6},      // beyond the end
      {"ab   cd", 1, "ab", 6},  // every separator after the token is skipped
      {"ab, cd", 1, "ab", 5},
      {"ab;cd", 1, "ab", 3},    // stops at a stop character
      {" ab", 1, "", 2},
      {"ab  ", 1, "ab", 4},     // trailing separators: Pos ends on the last one
      {"", 1, "", 1},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Text) + " at " + std::to_string(C.Pos));
    int Pos = C.Pos;
    EXPECT_EQ(GetTokenAt3D(Pos, C.Text, " ,", ";"), C.Token);
    EXPECT_EQ(Pos, C.After);
  }
}

TEST(Vectors3D, ProjectionsAreRightHandedWithDepthZeroToOne) {
  auto Project = [](const TolMatrix& M, float X, float Y, float Z) {
    // The fourth column of the product, which VectorTransform3D does not return.
    const TolVector V = VectorTransform3D(MakeVector3D(X, Y, Z, 1), M);
    // This is the homogeneous w of the row vector times M. Project divides X, Y and Z by it.
    const float W = X * M.m03 + Y * M.m13 + Z * M.m23 + M.m33;
    return MakeVector3D(V.X / W, V.Y / W, V.Z / W, 1);
  };
  // With a field of view of pi/2 and aspect 2, the near plane at distance 1 spans x from -2 to 2
  // and y from -1 to 1. So (2,1,-1) maps to (1,1), and depth runs from 0 at z=-1 to 1 at z=-10.
  const TolMatrix P = CreatePerspectiveMatrix3D(Pi / 2, 2, 1, 10);
  ExpectNear(Project(P, 0, 0, -1), MakeVector3D(0, 0, 0, 1));
  ExpectNear(Project(P, 0, 0, -10), MakeVector3D(0, 0, 1, 1));
  ExpectNear(Project(P, 2, 1, -1), MakeVector3D(1, 1, 0, 1));  // the corner of the near plane

  const TolMatrix O = CreateOrthoMatrix3D(-4, 4, -2, 2, 1, 5);
  // The box x -4..4, y -2..2, near 1, far 5 maps to -1..1, -1..1, 0..1 along -Z.
  ExpectNear(Project(O, -4, -2, -1), MakeVector3D(-1, -1, 0, 1));
  ExpectNear(Project(O, 4, 2, -5), MakeVector3D(1, 1, 1, 1));

  // From (0, -5, 0) along +Y with Z up: the origin lies 5 ahead (view -Z), +X stays right, +Z is up.
  const TolMatrix V =
      CreateLookDirMatrix3D(MakeVector3D(0, -5, 0, 1), MakeVector3D(0, 1, 0, 0), MakeVector3D(0, 0, 1, 0));
  ExpectNear(VectorTransform3D(MakeVector3D(0, 0, 0, 1), V), MakeVector3D(0, 0, -5, 1));
  // (1,0,2) keeps x=1, its height 2 becomes view y=2, and it stays 5 ahead.
  ExpectNear(VectorTransform3D(MakeVector3D(1, 0, 2, 1), V), MakeVector3D(1, 2, -5, 1));
}

TEST(Vectors3D, RotationMatrixAndQuaternionTurnOppositeWays) {
  // The axis-angle matrix turns a row vector by -angle, the quaternion's matrix by +angle.
  const TolVector Axis = MakeVector3D(1, 2, 2, 0);
  // CreateRotationMatrix3D takes radians and QuaternionFromAngleAxis3D takes degrees. +40 in one
  // equals -40 in the other.
  ExpectNear(CreateRotationMatrix3D(Axis, DegToRad(40)),
             QuaternionToMatrix3D(QuaternionFromAngleAxis3D(Axis, -40)));
  TolVector V = MakeVector3D(1, 0, 0, 1);
  // Turning (1,0,0) by +90 about Z gives (0,-1,0) here, but (0,1,0) through the quaternion below.
  RotateVector3D(V, MakeVector3D(0, 0, 1, 0), Pi / 2);
  ExpectNear(V, MakeVector3D(0, -1, 0, 1));
  ExpectNear(VectorTransform3D(MakeVector3D(1, 0, 0, 1),
                               QuaternionToMatrix3D(QuaternionFromAngleAxis3D(MakeVector3D(0, 0, 1, 0), 90))),
             MakeVector3D(0, 1, 0, 1));
  // Turns about one axis add up.
  const TolQuaternion A = QuaternionFromAngleAxis3D(MakeVector3D(0, 0, 1, 0), 30);
  const TolQuaternion B = QuaternionFromAngleAxis3D(MakeVector3D(0, 0, 1, 0), 60);
  // 30 plus 60 degrees about Z gives 90.
  ExpectSameRotation(QuaternionMultiply3D(A, B), QuaternionFromAngleAxis3D(MakeVector3D(0, 0, 1, 0), 90));
  TolQuaternion Zero{};
  // A zero quaternion normalizes to the identity instead of NaN.
  NormalizeQuaternion3D(Zero);
  EXPECT_EQ(Zero, IdentityQuaternion3D);
}

// Power3D gives signed results for negative bases with whole exponents, -2^3 = -8 and -2^-2 =
// 0.25, and 0^0 is 1. IntPower3D accepts negative exponents. RSqrt3D returns 1 for 0 and 0.5 for
// -4. ArcCos3D clamps its argument, so 1.0001 gives 0 and -2 gives pi.
TEST(Vectors3D, Scalars) {
  const struct {
    float Base, Exponent, Result;
  } Powers[] = {{2, 3, 8}, {2, 0, 1}, {0, 2, 0}, {4, 0.5f, 2}, {-2, 3, -8}, {-2, -2, 0.25f}, {2, -1, 0.5f}, {0, 0, 1}};
  for (const auto& P : Powers) {
    SCOPED_TRACE(std::to_string(P.Base) + "^" + std::to_string(P.Exponent));
    EXPECT_FLOAT_EQ(Power3D(P.Base, P.Exponent), P.Result);
  }
  EXPECT_EQ(IntPower3D(3, 4), 81);
  EXPECT_EQ(IntPower3D(2, -2), 0.25f);
  EXPECT_EQ(RSqrt3D(0), 1);
  EXPECT_EQ(RSqrt3D(-4), 0.5f);
  EXPECT_FLOAT_EQ(ArcCos3D(1.0001f), 0);
  EXPECT_FLOAT_EQ(ArcCos3D(-2), Pi);
  EXPECT_EQ(MaxFloat3D(1, 2), 2);
  EXPECT_EQ(MaxFloat3D(2, 1), 2);

  uint32_t Cells[4] = {1, 2, 3, 4};
  // A count of -1 writes nothing but still returns the value, and Cells[0] keeps 1.
  EXPECT_EQ(FillLongword3D(Cells, -1, 9), 9u);
  EXPECT_EQ(Cells[0], 1u);
  EXPECT_EQ(FillLongword3D(Cells + 1, 2, 7), 7u);
  // After the fill, Cells is {1,7,7,4}. Moving 3 cells from Cells to Cells+1 gives {1,1,7,7}. A
  // plain forward copy would have given {1,1,1,1}, so the move handles the overlap, and it returns
  // the count, 3.
  EXPECT_EQ(MoveLongwords(Cells, Cells + 1, 3), 3);  // overlapping
  EXPECT_EQ((std::vector<uint32_t>(Cells, Cells + 4)), (std::vector<uint32_t>{1, 1, 7, 7}));
}

}  // namespace
