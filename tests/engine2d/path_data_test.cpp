/*
 * Checks how TpxPathData reads and writes its text form, builds arcs, ellipses and shaped
 * rectangles, reports bounds, flattens to polygons, streams through the binary "Path" property and
 * copies by Assign. Text cases go through SetData and compare GetData output. Cases that need
 * records text cannot produce, such as non-finite points, unknown kinds or broken counts, are
 * built as raw bytes with PutInt and PutFloat and fed to ReadPath through ReadBytes. A seeded
 * random test ends the file and checks the invariants that every text input must keep.
 */
#include "engine2d/path_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "host/streams.h"
#include "host/sysutils.h"
#include "tests/capture_filer.h"

namespace {

// Non-finite inputs for AddArc, the flatness argument and streamed records; each case expects no
// points or an empty polygon.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// The largest single, written out as the text form writes whole numbers.
const std::string kMaxText = "340282346638528859811704183484516925440";

// Compares only the record kinds, so the round trip in the random test does not depend on
// coordinates the text form writes with three decimals.
std::vector<int32_t> Kinds(const TpxPathData& P) {
  std::vector<int32_t> K;
  for (const TpxPathPoint& R : P.PathData()) K.push_back(R.Kind);
  return K;
}

// Checks both coordinates of every record, close records included.
bool AllFinite(const TpxPathData& P) {
  for (const TpxPathPoint& R : P.PathData())
    if (!std::isfinite(R.Point.X) || !std::isfinite(R.Point.Y)) return false;
  return true;
}

// Measures how far each arc group's end point lies from the expected centre.
float Distance(const TpxPoint& A, const TpxPoint& B) { return std::hypot(A.X - B.X, A.Y - B.Y); }

// Appends the four bytes of V in host byte order, the layout the binary payload is compared
// against.
void PutInt(std::vector<uint8_t>& B, int32_t V) {
  uint8_t Raw[4];
  std::memcpy(Raw, &V, 4);
  B.insert(B.end(), Raw, Raw + 4);
}
// Copies the bit pattern through memcpy rather than a cast, so NaN, infinity and the largest
// single reach the stream unchanged.
void PutFloat(std::vector<uint8_t>& B, float V) {
  int32_t I;
  std::memcpy(&I, &V, 4);
  PutInt(B, I);
}

// Reads the payload of "Path" from raw bytes.
void ReadBytes(TpxPathData& P, const std::vector<uint8_t>& Bytes) {
  // The stream only wraps the vector's bytes, so Bytes must outlive the ReadPath call.
  TReadOnlyMemoryStream S(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  P.ReadPath(S);
}

// ---------------------------------------------------------------------------------------------
// Text form.

TEST(TpxPathData, TextReadsAndWritesBack) {
  // Written puts a space after every command, writes whole numbers without decimals and fractions
  // with three, as in "M 1.500,2.250 L 3,4 ".
  struct Case {
    std::string Text;
    std::string Written;
  };
  const Case Cases[] = {
      {"", ""},
      {"M 10,20 L 30,40 Z", "M 10,20 L 30,40 Z "},
      {"M 0,0 L 1,0 L 1,1 L 0,1 Z", "M 0,0 L 1,0 L 1,1 L 0,1 Z "},
      {"M1.5,2.25L3,4", "M 1.500,2.250 L 3,4 "},
      {"M -1.5,-.5", "M -1.500,-0.500 "},
      {"M 1-2", "M 1,-2 "},  // a "-" after the first character ends a number
      {"\tM 1,2\r\nL\t3,4", "M 1,2 L 3,4 "},
      // Repeated groups, and relative groups that follow the point of the group before.
      {"M 0,0 L 10,0 20,10", "M 0,0 L 10,0 L 20,10 "},
      {"m 1,1 2,2 l 1,0 0,1", "M 1,1 M 3,3 L 4,3 L 4,4 "},
      {"m 10,10 l 5,0 z m 1,1", "M 10,10 L 15,10 Z M 1,1 "},  // after a close the last point is (0,0)
      {"M 1,1 h 2 v 3 H 0 V 0", "M 1,1 L 3,1 L 3,4 L 0,4 L 0,0 "},
      {"H 5", "L 5,0 "},
      {"M 0,0 C 1,2 3,4 5,6 c 1,1 2,2 3,3", "M 0,0 C 1,2 3,4 5,6 C 6,7 7,8 8,9 "},
      // Smooth curves mirror the second control point; with fewer than three records C2 is used as is.
      {"M 0,0 C 1,1 2,2 3,3 S 5,5 6,6", "M 0,0 C 1,1 2,2 3,3 C 4,4 5,5 6,6 "},
      {"M 0,0 C 1,1 2,2 3,3 s 1,1 2,2", "M 0,0 C 1,1 2,2 3,3 C 4,4 4,4 5,5 "},
      {"M 0,0 S 5,5 6,6", "M 0,0 C 5,5 5,5 6,6 "},
      {"M 1,1 s 5,5 6,6", "M 1,1 C 5,5 6,6 7,7 "},
      // Quadratic curves are read and dropped.
      {"M 0,0 Q 5,5 10,0 L 20,0", "M 0,0 L 20,0 "},
      {"M 0,0 T 1,1 L 2,2", "M 0,0 L 2,2 "},
      // A letter run executes letter by letter; a failing letter does not stop the next one.
      {"ZML 1,2", "Z M 1,2 "},
      {"M 0,0 L - L 6,6", "M 0,0 L 6,6 "},
      // Reading stops where neither a command nor its numbers stand.
      {"M 0,0 L 1e5,0", "M 0,0 "},
      {"M 0,0 X L 1,1", "M 0,0 "},
      {"M +1,2", ""},
      {"M 1000000000000000000000000000000000000000,0", ""},  // beyond single range
      // Arcs without a radius or without length append nothing and parsing goes on.
      {"M 0,0 A 0,10 0 0,1 20,0 L 5,5", "M 0,0 L 5,5 "},
      {"M 5,5 A 10,10 0 0,1 5,5 L 1,1", "M 5,5 L 1,1 "},
      // A relative group that overflows is dropped and ends its command.
      {"M " + kMaxText + ",0 m " + kMaxText + ",0 L 1,1", "M " + kMaxText + ",0 L 1,1 "},
  };
  // Each case starts from a fresh path, so no case sees records left by another.
  for (const Case& C : Cases) {
    TpxPathData P;
    P.SetData(C.Text);
    EXPECT_EQ(P.GetData(), C.Written) << "text: '" << C.Text << "'";
  }
}

// Building calls such as MoveTo, LineTo and AddEllipse stay silent; only SetData notifies, and it
// notifies once even when the text is empty.
TEST(TpxPathData, SetDataNotifiesOnceAndBuildingDoesNot) {
  TpxPathData P;
  int Changes = 0;
  TObject* Sender = nullptr;
  P.OnChanged = [&](TObject* S) {
    ++Changes;
    Sender = S;
  };
  P.MoveTo({1, 1});
  P.LineTo({2, 2});
  P.AddEllipse({0, 0, 4, 4});
  EXPECT_EQ(Changes, 0);
  P.SetData("M 0,0 L 1,1 L 2,2 Z");
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Sender, &P);
  P.SetData("");
  EXPECT_EQ(Changes, 2);
  EXPECT_TRUE(P.IsEmpty());
}

// The text property is published but not stored; the records are streamed through the binary
// "Path" property tested further down.
TEST(TpxPathData, DataIsPublishedButNotStored) {
  TpxPathData P;
  const TPropInfo* Prop = P.ClassType().FindProp("Data");
  ASSERT_NE(Prop, nullptr);
  EXPECT_FALSE(Prop->IsStored(&P));
  SetPropText(&P, "Data", "M 0,0 L 0,1 L 1,0.5 Z ");
  // 0.5 reads back as "0.500" because fractions are always written with three decimals.
  EXPECT_EQ(GetPropText(&P, "Data"), "M 0,0 L 0,1 L 1,0.500 Z ");
}

// ---------------------------------------------------------------------------------------------
// Arcs.

TEST(TpxPathData, SvgArcsFollowTheFlags) {
  struct Case {
    std::string Text;
    int Groups;
    TpxPoint Center;
    float Radius;
    TpxPoint End;
  };
  // The centre lies sqrt(20² − 10²) = sqrt(300) ≈ 17.32 off the chord's midpoint, on the side the
  // flags choose.
  const float H = 10 * std::sqrt(3.0f);  // centre offset of a 20-radius arc over a 20-long chord
  // Groups counts cubic groups. With radius 20 over a 20-long chord the short arc turns 60 degrees
  // and takes one group, while the large arc turns 300 degrees and takes four quarter-turn groups.
  const Case Cases[] = {
      {"M 0,0 A 10,10 0 0,1 20,0", 2, {10, 0}, 10, {20, 0}},
      {"M 0,0 A 1,1 0 0,1 20,0", 2, {10, 0}, 10, {20, 0}},  // radii too small grow to fit
      {"M 10,10 a 10,10 0 0,1 20,0", 2, {20, 10}, 10, {30, 10}},
      {"M 0,0 A 20,20 0 0,1 20,0", 1, {10, H}, 20, {20, 0}},
      {"M 0,0 A 20,20 0 1,1 20,0", 4, {10, -H}, 20, {20, 0}},
      {"M 0,0 A 20,20 0 0,0 20,0", 1, {10, -H}, 20, {20, 0}},
      {"M 0,0 A 20,20 90 1,0 20,0", 4, {10, H}, 20, {20, 0}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    TpxPathData P;
    P.SetData(C.Text);
    // One move from "M", then three records for each cubic group.
    ASSERT_EQ(P.Count(), 1 + 3 * C.Groups);
    for (int I = 1; I < P.Count(); ++I) EXPECT_EQ(P.Points(I).Kind, ppCurveTo);
    // Every third record after the move ends a group, and each of these must lie on the circle.
    for (int I = 3; I < P.Count(); I += 3) EXPECT_NEAR(Distance(P.Points(I).Point, C.Center), C.Radius, 1e-3f);
    EXPECT_NEAR(P.LastPoint().X, C.End.X, 1e-3f);
    EXPECT_NEAR(P.LastPoint().Y, C.End.Y, 1e-3f);
  }
  // A clockwise half circle in screen coordinates passes above its chord.
  TpxPathData P;
  // With y growing downwards, the sweep flag 1 from (0,0) to (20,0) reaches its middle at
  // (10,−10).
  P.SetData("M 0,0 A 10,10 0 0,1 20,0");
  EXPECT_NEAR(P.Points(3).Point.X, 10, 1e-4f);
  EXPECT_NEAR(P.Points(3).Point.Y, -10, 1e-4f);
}

TEST(TpxPathData, AddArcWalksInQuarterTurns) {
  struct Case {
    float Start, Sweep;
    int Groups;
    TpxPoint End;
  };
  // AddArc runs around centre (5,5) with radii (2,2) from angle 0. A sweep of −90 ends at (5,3); a
  // start of 450 acts as 90, so a further 90 ends at (3,5). The extra 0.5 degree is about 0.0087
  // radians, below 0.01, so it joins the single group.
  const Case Cases[] = {
      {0, 360, 4, {7, 5}},
      {0, 720, 4, {7, 5}},   // limited to one turn
      {0, -90, 1, {5, 3}},
      {450, 90, 1, {3, 5}},  // 450 degrees is a quarter turn
      {0, 90.5f, 1, {5, 7}},  // a rest under 0.01 radians joins the last segment
      {0, 1e-12f, 0, {0, 0}},
      {kNaN, 90, 0, {0, 0}},
      {0, kNaN, 0, {0, 0}},
      {0, kInf, 0, {0, 0}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Start << " " << C.Sweep);
    TpxPathData P;
    P.AddArc({5, 5}, {2, 2}, C.Start, C.Sweep);
    // AddArc appends no move, so the count is three per group and zero when the sweep is empty or
    // not finite.
    ASSERT_EQ(P.Count(), 3 * C.Groups);
    // The 0.02 tolerance covers the joined half degree, which moves the end about 0.017 at radius
    // 2.
    EXPECT_NEAR(P.LastPoint().X, C.End.X, 0.02f);
    EXPECT_NEAR(P.LastPoint().Y, C.End.Y, 0.02f);
  }
}

// ---------------------------------------------------------------------------------------------
// Shapes.

TEST(TpxPathData, AddEllipse) {
  TpxPathData P;
  // The ellipse starts at its left middle and runs through the top, the right and the bottom: one
  // move plus four groups gives 13 records.
  P.AddEllipse({0, 0, 100, 50});
  ASSERT_EQ(P.Count(), 13);
  EXPECT_EQ(P.Points(0), (TpxPathPoint{ppMoveTo, {0, 25}}));
  // The first control point rises from the start by half the height, 25, times the factor written
  // in the expected value.
  EXPECT_EQ(P.Points(1), (TpxPathPoint{ppCurveTo, {0, 25 - 25 * 0.55228478f}}));
  EXPECT_EQ(P.Points(3).Point, (TpxPoint{50, 0}));
  EXPECT_EQ(P.Points(6).Point, (TpxPoint{100, 25}));
  EXPECT_EQ(P.Points(9).Point, (TpxPoint{50, 50}));
  EXPECT_EQ(P.Points(12).Point, (TpxPoint{0, 25}));
  EXPECT_EQ(P.GetBounds(), (TpxRect{0, 0, 100, 50}));
}

TEST(TpxPathData, AddRectangleShapesTheCorners) {
  struct Case {
    TpxCorners Corners;
    TpxCornerType Type;
    float XRadius, YRadius;
    std::string Written;
  };
  // An unshaped corner keeps three line points: the point before it, the corner itself and the
  // point after it, offset by XRadius along x and YRadius along y.
  const std::string SquareRest = " L 8,0 L 10,0 L 10,4 L 10,16 L 10,20 L 8,20 L 2,20 L 0,20 L 0,16 Z ";
  // With radii 2 and 4, a round corner puts its controls halfway from each end point towards the
  // corner, as in (0,2) and (1,0). The inner kinds bend towards the inside through (1,4) and
  // (2,2).
  const Case Cases[] = {
      {{pnCornerTopLeft}, pnCornerRound, 2, 4, "M 0,4 C 0,2 1,0 2,0" + SquareRest},
      {{pnCornerTopLeft}, pnCornerBevel, 2, 4, "M 0,4 L 2,0" + SquareRest},
      {{pnCornerTopLeft}, pnCornerInnerRound, 2, 4, "M 0,4 C 1,4 2,2 2,0" + SquareRest},
      {{pnCornerTopLeft}, pnCornerInnerLine, 2, 4, "M 0,4 L 1,4 L 2,2 L 2,0" + SquareRest},
      {{}, pnCornerRound, 2, 4,
       "M 0,4 L 0,0 L 2,0 L 8,0 L 10,0 L 10,4 L 10,16 L 10,20 L 8,20 L 2,20 L 0,20 L 0,16 Z "},
      {AllCorners, pnCornerRound, 2, 4,
       "M 0,4 C 0,2 1,0 2,0 L 8,0 C 9,0 10,2 10,4 L 10,16 C 10,18 9,20 8,20 L 2,20 C 1,20 0,18 0,16 Z "},
      {AllCorners, pnCornerInnerRound, 2, 4,
       "M 0,4 C 1,4 2,2 2,0 L 8,0 C 8,2 9,4 10,4 L 10,16 C 9,16 8,18 8,20 L 2,20 C 2,18 1,16 0,16 Z "},
      // Radii beyond half the size become half the width and half the height.
      {AllCorners, pnCornerBevel, 100, 100, "M 0,10 L 5,0 L 5,0 L 10,10 L 10,10 L 5,20 L 5,20 L 0,10 Z "},
  };
  for (const Case& C : Cases) {
    TpxPathData P;
    P.AddRectangle({0, 0, 10, 20}, C.XRadius, C.YRadius, C.Corners, C.Type);
    // The failure message names the corner bits and the type, since several cases share a written
    // form.
    EXPECT_EQ(P.GetData(), C.Written) << "corners " << C.Corners.Bits() << ", type " << C.Type;
  }
}

// ---------------------------------------------------------------------------------------------
// Bounds and flattening.

TEST(TpxPathData, BoundsStartFromTheFirstPoint) {
  TpxPathData P;
  // An empty path has the zero rectangle as its bounds.
  EXPECT_EQ(P.GetBounds(), (TpxRect{0, 0, 0, 0}));
  P.SetData("M 70000,80000 L 70010,80020 Z");
  // Bounds start from the first point rather than from the origin, so far-off points are not
  // stretched back to (0,0).
  EXPECT_EQ(P.GetBounds(), (TpxRect{70000, 80000, 70010, 80020}));
  P.SetData("M -5,3 L -1,-2 Z M 4,1");  // close records, whose point is (0,0), do not count
  // The close records hold (0,0) but are skipped, so the bounds run from (−5,−2) to (4,3).
  EXPECT_EQ(P.GetBounds(), (TpxRect{-5, -2, 4, 3}));
  P.SetData("Z Z");
  // A path of only close records has no counted points and keeps zero bounds.
  EXPECT_EQ(P.GetBounds(), (TpxRect{0, 0, 0, 0}));
}

TEST(TpxPathData, FlattenClosedTriangle) {
  TpxPathData P;
  P.SetData("M 0,0 L 10,0 L 0,5 Z");
  TpxPolygon Poly;
  TpxPoint Size;
  // A closed figure repeats its start and ends with FigureBreakMarker, and Size is the extent of
  // the bounds, 10 by 5.
  P.FlattenToPolygon(Poly, Size, 0.25f);
  EXPECT_EQ(Poly, (TpxPolygon{{0, 0}, {10, 0}, {0, 5}, {0, 0}, FigureBreakMarker}));
  EXPECT_EQ(Size, (TpxPoint{10, 5}));

  P.Clear();
  // Clear and then flatten with the default flatness empties the polygon and zeroes the size.
  P.FlattenToPolygon(Poly, Size);
  EXPECT_TRUE(Poly.empty());
  EXPECT_EQ(Size, (TpxPoint{0, 0}));
}

TEST(TpxPathData, FlattenCurvePointCount) {
  // Bounds of 100 x 100 and flatness 1 give a step of 1; below 0.25 the step is 0.25.
  struct Case {
    TpxPoint P1, P2, P3;
    float Flatness;
    size_t Points;  // after the move
  };
  // 141.42 / 1 rounds to 141 points. With a step of 0.25, 141.42 / 0.25 = 565.7 rounds to 566. A
  // NaN flatness falls back to the same 0.25 step.
  const Case Cases[] = {
      {{0, 100}, {100, 100}, {100, 0}, 1, 141},      // |P1 P3| = 141.42
      {{0, 100}, {100, 100}, {100, 0}, 0.1f, 566},   // step 0.25
      {{0, 100}, {100, 100}, {100, 0}, kNaN, 566},
      {{0, 0}, {0, 0}, {0, 0}, 1, 2},                // never fewer than two
  };
  for (const Case& C : Cases) {
    TpxPathData P;
    P.MoveTo({0, 0});
    P.CurveTo(C.P1, C.P2, C.P3);
    TpxPolygon Poly;
    TpxPoint Size;
    P.FlattenToPolygon(Poly, Size, C.Flatness);
    ASSERT_EQ(Poly.size(), 1 + C.Points);
    // The first curve point repeats the move point, so the count includes both ends of the curve.
    EXPECT_EQ(Poly[1], (TpxPoint{0, 0}));  // the curve's first point repeats its start
    EXPECT_NEAR(Poly.back().X, C.P3.X, 0.01f);  // t is summed up in single precision
    EXPECT_NEAR(Poly.back().Y, C.P3.Y, 0.01f);
  }

  // Halves round to even: 2.5 steps give 2 points, 3.5 give 4.
  for (auto [Length, Points] : {std::pair{0.625f, 2u}, {0.875f, 4u}, {0.1f, 2u}}) {
    TpxPathData P;
    P.CurveTo({0, 0}, {0, 0}, {Length, 0});
    TpxPolygon Poly;
    TpxPoint Size;
    P.FlattenToPolygon(Poly, Size);
    EXPECT_EQ(Poly.size(), Points) << Length;
  }
}

TEST(TpxPathData, FlattenCapsThePointCount) {
  TpxPathData P;
  P.MoveTo({0, 0});
  // The bounds have no height, so the step is 0.25, and 3e6 / 0.25 points are cut to
  // PathMaxCurvePoints.
  P.CurveTo({1e6f, 0}, {2e6f, 0}, {3e6f, 0});  // a flat path: the step falls to 0.25
  TpxPolygon Poly;
  TpxPoint Size;
  P.FlattenToPolygon(Poly, Size);
  EXPECT_EQ(Poly.size(), 1u + PathMaxCurvePoints);

  // Past the polygon limit, curves become chords.
  TpxPathData Many;
  // Ten curves more than the polygon limit can hold force the later curves into chords.
  const int Curves = static_cast<int>(PathMaxPolygonPoints / PathMaxCurvePoints) + 10;
  for (int I = 0; I < Curves; ++I) Many.CurveTo({1e6f, 0}, {2e6f, 0}, {3e6f, 0});
  Many.FlattenToPolygon(Poly, Size);
  // Each chord adds at most two points, which gives the allowance of 2 × 10. The lower bound
  // allows the limit to be reached up to one curve short.
  EXPECT_LE(Poly.size(), PathMaxPolygonPoints + 2 * 10);
  EXPECT_GE(Poly.size(), PathMaxPolygonPoints - PathMaxCurvePoints);
}

TEST(TpxPathData, FlattenRejectsNonFiniteValues) {
  const float Big = std::numeric_limits<float>::max();
  // SetData never produces these records, so they reach the path through the binary form. The size
  // case overflows because Big − (−Big) is infinite.
  const std::vector<std::vector<TpxPathPoint>> Paths = {
      {{ppMoveTo, {kNaN, 0}}, {ppLineTo, {1, 1}}},
      {{ppMoveTo, {0, 0}}, {ppLineTo, {kInf, 1}}},
      {{ppMoveTo, {-Big, 0}}, {ppLineTo, {Big, 1}}},  // the size overflows
      {{ppMoveTo, {0, 0}}, {ppCurveTo, {Big, 0}}, {ppCurveTo, {0, 0}}, {ppCurveTo, {Big, 0}}},  // the curve overflows
  };
  for (const auto& Records : Paths) {
    std::vector<uint8_t> Bytes;
    PutInt(Bytes, static_cast<int32_t>(Records.size()));
    for (const TpxPathPoint& R : Records) {
      PutInt(Bytes, R.Kind);
      PutFloat(Bytes, R.Point.X);
      PutFloat(Bytes, R.Point.Y);
    }
    TpxPathData P;
    ReadBytes(P, Bytes);
    // Poly and Size start non-empty, so the test shows that a rejected path clears them rather
    // than leaving them as they were.
    TpxPolygon Poly{{1, 1}};
    TpxPoint Size{1, 1};
    P.FlattenToPolygon(Poly, Size);
    EXPECT_TRUE(Poly.empty());
    EXPECT_EQ(Size, (TpxPoint{0, 0}));
  }
}

// ---------------------------------------------------------------------------------------------
// Binary form, assignment.

TEST(TpxPathData, BinaryPathOfThreeRecords) {
  TpxPathData P;
  TCaptureFiler Empty;
  P.DefineProperties(&Empty);
  // An empty path still defines "Path" once, but with nothing to write.
  EXPECT_EQ(Empty.Calls, 1);
  EXPECT_EQ(Empty.Name, "Path");
  EXPECT_FALSE(Empty.HasData);

  P.SetData("M 1,2 L 3,4 Z");
  TCaptureFiler Filer;
  P.DefineProperties(&Filer);
  EXPECT_TRUE(Filer.HasData);
  TMemoryStream S;
  Filer.Write(S);
  std::vector<uint8_t> Expected;
  // The expected payload is a count, then kind, x and y for each record: 4 + 3 × 12 = 40 bytes.
  // The close record has kind 3 and point (0,0).
  PutInt(Expected, 3);
  for (auto [Kind, X, Y] : {std::tuple{0, 1.0f, 2.0f}, {1, 3.0f, 4.0f}, {3, 0.0f, 0.0f}}) {
    PutInt(Expected, Kind);
    PutFloat(Expected, X);
    PutFloat(Expected, Y);
  }
  ASSERT_EQ(S.Size(), 40);
  EXPECT_EQ(S.Bytes(), Expected);

  // Reading replaces the list without notification.
  TpxPathData Q;
  Q.SetData("M 9,9");
  int Changes = 0;
  Q.OnChanged = [&](TObject*) { ++Changes; };
  TCaptureFiler QFiler;
  Q.DefineProperties(&QFiler);
  // The stream is rewound so that the reader starts at the count.
  S.SetPosition(0);
  QFiler.Read(S);
  EXPECT_EQ(Q.PathData(), P.PathData());
  EXPECT_EQ(Changes, 0);
}

TEST(TpxPathData, BinaryCountIsCheckedAgainstTheBytes) {
  // Count and Records differ on purpose, so the header can claim more or fewer records than the
  // bytes hold.
  auto Payload = [](int32_t Count, int Records) {
    std::vector<uint8_t> B;
    PutInt(B, Count);
    for (int I = 0; I < Records; ++I) {
      PutInt(B, ppLineTo);
      PutFloat(B, static_cast<float>(I));
      PutFloat(B, 1);
    }
    return B;
  };
  struct Case {
    std::vector<uint8_t> Bytes;
    int Count;  // -1: raises
  };
  // A count above the records present raises, as do a negative count and 0x7FFFFFFF against twelve
  // bytes of records. The two-byte payload is too short even for the count.
  const Case Cases[] = {
      {Payload(0, 0), 0},
      {Payload(2, 2), 2},
      {Payload(1, 2), 1},  // bytes after the records are left alone
      {Payload(3, 2), -1},
      {Payload(-1, 0), -1},
      {Payload(0x7FFFFFFF, 1), -1},
      {{1, 0}, -1},
  };
  for (const Case& C : Cases) {
    TpxPathData P;
    P.SetData("M 5,5");
    if (C.Count < 0) {
      EXPECT_THROW(ReadBytes(P, C.Bytes), EReadError);
      // A failed read leaves the earlier records in place.
      EXPECT_EQ(P.GetData(), "M 5,5 ");  // unchanged
    } else {
      ReadBytes(P, C.Bytes);
      EXPECT_EQ(P.Count(), C.Count);
    }
  }
}

TEST(TpxPathData, StreamedRecordsOutsideTheModelAreSkipped) {
  std::vector<uint8_t> B;
  PutInt(B, 5);
  // Kind 7 is outside the model, and two curve records in a row make a group that is not whole.
  for (auto [Kind, X] : {std::pair{0, 1.0f}, {7, 2.0f}, {1, 3.0f}, {2, 4.0f}, {2, 5.0f}}) {
    PutInt(B, Kind);
    PutFloat(B, X);
    PutFloat(B, 0);
  }
  TpxPathData P;
  ReadBytes(P, B);
  EXPECT_EQ(P.GetData(), "M 1,0 L 3,0 ");  // unknown kind and the short curve group left out
  TpxPolygon Poly;
  TpxPoint Size;
  P.FlattenToPolygon(Poly, Size);
  EXPECT_EQ(Poly, (TpxPolygon{{1, 0}, {3, 0}}));
  // The bounds still reach x = 5, so the skipped records stay in the list; only the text writer
  // and the flattening leave them out.
  EXPECT_EQ(P.GetBounds(), (TpxRect{1, 0, 5, 0}));
}

TEST(TpxPathData, AssignCopiesAndNotifies) {
  TpxPathData A, B;
  A.SetData("M 1,2 C 3,4 5,6 7,8 Z");
  int Changes = 0;
  B.OnChanged = [&](TObject*) { ++Changes; };
  // Assign copies the records and notifies once, and Clear notifies again.
  B.Assign(&A);
  EXPECT_EQ(B.PathData(), A.PathData());
  EXPECT_EQ(Changes, 1);
  B.Clear();
  EXPECT_EQ(Changes, 2);

  TPersistent Other;
  // Assigning from a persistent that is not a path raises EConvertError. Once cleared, index 0 is
  // out of range and raises EListError.
  EXPECT_THROW(B.Assign(&Other), EConvertError);
  EXPECT_THROW(B.Points(0), EListError);
}

// ---------------------------------------------------------------------------------------------
// Random text only ever gives finite points, whole curve groups, a text form that reads back to
// the same records, and a finite flattening.

TEST(TpxPathData, RandomTextGivesFinitePaths) {
  const std::string Letters = "MmLlCcSsHhVvQqTtAaZz";
  const std::vector<std::string> Numbers = {"0", "1", "-1", "2.5", ".5", "-.25", "1000", "0.0000001",
                                            "99999999999999999999999999999999999999", kMaxText, "-" + kMaxText};
  const std::string Separators[] = {" ", ",", "", " , "};
  const std::string Noise = "e+.-\t\n x";
  // A fixed seed makes any failing text repeat, and SCOPED_TRACE prints that text.
  std::mt19937 Rng(20240611);
  for (int Iteration = 0; Iteration < 3000; ++Iteration) {
    std::string Text;
    const unsigned Length = Rng() % 40;
    for (unsigned I = 0; I < Length; ++I) {
      // Three picks in ten add a command letter, six add a number with a separator, and the last
      // splits between noise characters and arbitrary bytes.
      const unsigned Pick = Rng() % 10;
      if (Pick < 3)
        Text += Letters[Rng() % Letters.size()];
      else if (Pick < 9)
        Text += Numbers[Rng() % Numbers.size()] + Separators[Rng() % 4];
      else if (Rng() % 2)
        Text += Noise[Rng() % Noise.size()];
      else
        Text += static_cast<char>(Rng() % 256);
    }
    SCOPED_TRACE(Text);
    TpxPathData P;
    P.SetData(Text);
    ASSERT_TRUE(AllFinite(P));

    // Curve records must come in runs that are multiples of three, checked at every other kind and
    // again at the end.
    int Run = 0;
    for (const TpxPathPoint& R : P.PathData()) {
      if (R.Kind == ppCurveTo) {
        ++Run;
      } else {
        ASSERT_EQ(Run % 3, 0);
        Run = 0;
      }
    }
    ASSERT_EQ(Run % 3, 0);

    TpxPathData Again;
    Again.SetData(P.GetData());
    // Writing and reading again must give the same sequence of kinds.
    ASSERT_EQ(Kinds(Again), Kinds(P));

    TpxPolygon Poly;
    TpxPoint Size;
    P.FlattenToPolygon(Poly, Size, 0.25f);
    for (const TpxPoint& Q : Poly) ASSERT_TRUE(std::isfinite(Q.X) && std::isfinite(Q.Y));
  }
}

}  // namespace
