/*
 * Builds, measures, flattens and converts vector paths kept as a flat list of records, each
 * holding a kind and a point. A cubic segment is three consecutive curve records (two controls and
 * an end) that start from the point before them, and close records carry an empty point. Builder
 * methods append records. Arcs become cubic segments of about a quarter turn or less, and if any
 * appended point overflows the whole group is dropped again. The list is streamed as raw records,
 * written and parsed as SVG-style text, measured by GetBounds and sampled into a polygon by
 * FlattenToPolygon using the Bezier helpers.
 */
#include "engine2d/path_data.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string_view>

#include "host/streams.h"
#include "host/sysutils.h"

namespace {

// Single-precision two pi and half pi; arcs are split into steps of about HalfPi.
constexpr float TwoPi = 6.28318531f;
constexpr float HalfPi = 1.57079633f;
// Control points of a quarter ellipse at this fraction of the radius.
constexpr float EllipseKappa = 0.55228478f;

// Used to keep NaN and infinite values out of the path and out of flattened polygons.
inline bool IsFinite(const TpxPoint& P) { return std::isfinite(P.X) && std::isfinite(P.Y); }
inline TpxPoint Add(const TpxPoint& A, const TpxPoint& B) { return TpxPoint{A.X + B.X, A.Y + B.Y}; }

// Rounding can carry a cosine just past +-1 (and overflow can make it NaN, caught later).
inline float ClampCosine(float V) { return V > 1 ? 1.0f : (V < -1 ? -1.0f : V); }

inline bool IsDigit(char C) { return C >= '0' && C <= '9'; }
// Letters that start a command; lower case marks a relative one. Any other character ends a run of
// command letters.
inline bool IsCommandLetter(char C) {
  return std::string_view("zmlchvsqtaZMLCHVSQTA").find(C) != std::string_view::npos;
}

// Writes "X,Y"; GetData adds the separating spaces.
void AppendPoint(std::string& S, const TpxPoint& P) {
  S += FloatToString(P.X);
  S += ',';
  S += FloatToString(P.Y);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bezier sampling.

void BezierCoefficients(const TpxPoint& P0, const TpxPoint& P1, const TpxPoint& P2, const TpxPoint& P3,
                        TpxPoint& A, TpxPoint& B, TpxPoint& C) {
  C.X = 3 * (P1.X - P0.X);
  C.Y = 3 * (P1.Y - P0.Y);
  B.X = 3 * (P2.X - P1.X) - C.X;
  B.Y = 3 * (P2.Y - P1.Y) - C.Y;
  A.X = P3.X - P0.X - C.X - B.X;
  A.Y = P3.Y - P0.Y - C.Y - B.Y;
}

TpxPoint BezierPoint(float T, const TpxPoint& A, const TpxPoint& B, const TpxPoint& C, const TpxPoint& P0) {
  // T=0 gives P0, and T=1 gives A+B+C+P0, which equals P3.
  const float T2 = T * T;
  const float T3 = T2 * T;
  return TpxPoint{A.X * T3 + B.X * T2 + C.X * T + P0.X, A.Y * T3 + B.Y * T2 + C.Y * T + P0.Y};
}

TpxPolygon BezierPoints(const TpxPoint& P0, const TpxPoint& P1, const TpxPoint& P2, const TpxPoint& P3, int32_t N) {
  TpxPolygon Result;
  // N samples evenly spaced in T from 0 to 1, both ends included. N=1 yields only P0; N ≤ 0 yields
  // an empty polygon.
  if (N <= 0) return Result;
  Result.reserve(static_cast<size_t>(N));
  TpxPoint A, B, C;
  BezierCoefficients(P0, P1, P2, P3, A, B, C);
  // Example: N=5 gives D=0.25 and T = 0, 0.25, 0.5, 0.75, 1.
  const float D = N > 1 ? 1.0f / static_cast<float>(N - 1) : 0.0f;
  float T = 0;
  for (int32_t I = 0; I < N; ++I) {
    Result.push_back(BezierPoint(T, A, B, C, P0));
    T += D;
  }
  return Result;
}

// ---------------------------------------------------------------------------------------------
// Records, assignment and streaming.

void TpxPathData::Publish(TPublisher<TpxPathData>& c) {
  // The text form is not stored; DefineProperties streams the binary "Path" property instead.
  c.String("Data", &TpxPathData::GetData, &TpxPathData::SetData).Stored(false);
}

void TpxPathData::Assign(TPersistent* Source) {
  // Another path data's records are copied and a change is reported; any other source goes to the
  // inherited Assign.
  if (auto* S = As<TpxPathData>(Source)) {
    FPathData = S->FPathData;
    OnChanged(this);
    return;
  }
  inherited::Assign(Source);
}

void TpxPathData::DefineProperties(TFiler* Filer) {
  // The last argument tells the filer whether there is data to write, so an empty path stores no
  // "Path" property.
  Filer->DefineBinaryProperty(
      "Path", [this](TStream& S) { ReadPath(S); }, [this](TStream& S) { WritePath(S); }, !FPathData.empty());
}

static_assert(std::endian::native == std::endian::little, "records are streamed as they lie in memory");

void TpxPathData::ReadPath(TStream& Stream) {
  // The layout is an int32 count followed by that many raw records. The count is checked in 64-bit
  // against the bytes left before anything is allocated, so a negative or oversized count raises
  // EReadError and leaves FPathData as it was.
  const int32_t N = Stream.ReadValue<int32_t>();
  const int64_t Present = Stream.Size() - Stream.Position();
  if (N < 0 || static_cast<int64_t>(N) * static_cast<int64_t>(sizeof(TpxPathPoint)) > Present)
    throw EReadError("Stream read error");
  std::vector<TpxPathPoint> Records(static_cast<size_t>(N));
  Stream.ReadBuffer(Records.data(), static_cast<int64_t>(N) * static_cast<int64_t>(sizeof(TpxPathPoint)));
  // FPathData is replaced only after the whole buffer has been read.
  FPathData = std::move(Records);
}

void TpxPathData::WritePath(TStream& Stream) const {
  // A count beyond int32 range cannot fit the 32-bit header, so it raises EWriteError instead of
  // being truncated.
  if (FPathData.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw EWriteError("Stream write error");
  Stream.WriteValue<int32_t>(static_cast<int32_t>(FPathData.size()));
  Stream.WriteBuffer(FPathData.data(), static_cast<int64_t>(FPathData.size() * sizeof(TpxPathPoint)));
}

const TpxPathPoint& TpxPathData::Points(int Index) const {
  // Anything outside 0..Count()-1 raises EListError naming the index.
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FPathData[static_cast<size_t>(Index)];
}

// Returns the origin when the path is empty, so relative commands at the start of a path count
// from (0,0). After ClosePath it returns the close record's empty point, not the figure's start.
TpxPoint TpxPathData::LastPoint() const { return FPathData.empty() ? TpxPoint{} : FPathData.back().Point; }

void TpxPathData::Clear() {
  FPathData.clear();
  OnChanged(this);
}

// Truncates to Index as soon as any record from Index onward has a non-finite point, which
// discards the whole group just appended, and reports whether it did. Records before Index are
// never examined.
bool TpxPathData::DropNonFiniteFrom(size_t Index) {
  for (size_t I = Index; I < FPathData.size(); ++I) {
    if (!IsFinite(FPathData[I].Point)) {
      FPathData.resize(Index);
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Building.

void TpxPathData::MoveTo(const TpxPoint& P) { Append(ppMoveTo, P); }
// Relative forms add the offset to LastPoint(): last point (10,5) and MoveToRel((2,-1)) gives
// (12,4).
void TpxPathData::MoveToRel(const TpxPoint& P) { Append(ppMoveTo, Add(LastPoint(), P)); }
void TpxPathData::LineTo(const TpxPoint& P) { Append(ppLineTo, P); }
void TpxPathData::LineToRel(const TpxPoint& P) { Append(ppLineTo, Add(LastPoint(), P)); }

// Keeps the last point's Y; VLineTo likewise keeps its X.
void TpxPathData::HLineTo(float X) { Append(ppLineTo, TpxPoint{X, LastPoint().Y}); }
void TpxPathData::HLineToRel(float D) {
  const TpxPoint L = LastPoint();
  Append(ppLineTo, TpxPoint{L.X + D, L.Y});
}
void TpxPathData::VLineTo(float Y) { Append(ppLineTo, TpxPoint{LastPoint().X, Y}); }
void TpxPathData::VLineToRel(float D) {
  const TpxPoint L = LastPoint();
  Append(ppLineTo, TpxPoint{L.X, L.Y + D});
}

// Readers of the list depend on curve records coming in groups of three.
void TpxPathData::CurveTo(const TpxPoint& C1, const TpxPoint& C2, const TpxPoint& P) {
  Append(ppCurveTo, C1);
  Append(ppCurveTo, C2);
  Append(ppCurveTo, P);
}

void TpxPathData::CurveToRel(const TpxPoint& C1, const TpxPoint& C2, const TpxPoint& P) {
  const TpxPoint L = LastPoint();
  // All three offsets are from the segment's start point, not from the previous control.
  CurveTo(Add(L, C1), Add(L, C2), Add(L, P));
}

TpxPoint TpxPathData::SmoothControlPoint(const TpxPoint& C2) const {
  // Reflects the previous second control Q about the last point L: Q=(4,2) and L=(6,6) give
  // (8,10). With fewer than three records, C2 is used as the first control.
  if (FPathData.size() < 3) return C2;
  const TpxPoint L = FPathData.back().Point;
  const TpxPoint Q = FPathData[FPathData.size() - 2].Point;
  return TpxPoint{2 * L.X - Q.X, 2 * L.Y - Q.Y};
}

void TpxPathData::SmoothCurveTo(const TpxPoint& C2, const TpxPoint& P) { CurveTo(SmoothControlPoint(C2), C2, P); }

void TpxPathData::SmoothCurveToRel(const TpxPoint& C2, const TpxPoint& P) {
  const TpxPoint L = LastPoint();
  CurveTo(SmoothControlPoint(C2), Add(L, C2), Add(L, P));
}

// Flattening turns a close record into a return to the figure's first point.
void TpxPathData::ClosePath() { Append(ppClose, TpxPoint{}); }

void TpxPathData::AddEllipse(const TpxRect& R) {
  // Four quarter-ellipse curves from the left middle through the top, right and bottom back to the
  // start, with no close record. Example: R=(0,0,100,50) gives KX≈27.6 and KY≈13.8.
  const float CX = (R.Left + R.Right) / 2;
  const float CY = (R.Top + R.Bottom) / 2;
  const float KX = RectWidth(R) / 2 * EllipseKappa;
  const float KY = RectHeight(R) / 2 * EllipseKappa;
  MoveTo({R.Left, CY});
  CurveTo({R.Left, CY - KY}, {CX - KX, R.Top}, {CX, R.Top});
  CurveTo({CX + KX, R.Top}, {R.Right, CY - KY}, {R.Right, CY});
  CurveTo({R.Right, CY + KY}, {CX + KX, R.Bottom}, {CX, R.Bottom});
  CurveTo({CX - KX, R.Bottom}, {R.Left, CY + KY}, {R.Left, CY});
}

void TpxPathData::AddRectangle(const TpxRect& R, float XRadius, float YRadius, TpxCorners Corners,
                               TpxCornerType CornerType) {
  const float L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
  // A radius too large for its side is cut to half the side: width 40 with XRadius 30 gives XR 20.
  const float XR = RectWidth(R) - 2 * XRadius < 0 ? RectWidth(R) / 2 : XRadius;
  const float YR = RectHeight(R) - 2 * YRadius < 0 ? RectHeight(R) / 2 : YRadius;
  // Controls and inner points sit at half the radius from the corner.
  const float HX = XR / 2, HY = YR / 2;

  // K is the rectangle's corner, E the corner's end, R1/R2 the round controls, I1/I2 the inner points.
  auto Corner = [&](TpxCorner Which, TpxPoint K, TpxPoint E, TpxPoint R1, TpxPoint R2, TpxPoint I1, TpxPoint I2) {
    // A corner not in Corners is drawn square: a line to the rectangle's corner, then on to the
    // corner's end.
    if (!Corners.Contains(Which)) {
      LineTo(K);
      LineTo(E);
      return;
    }
    // Round bends outward using controls on the edges. InnerRound curves inward through controls
    // inside the rectangle. InnerLine runs straight through those inner points. Bevel, or any
    // other type, cuts straight across.
    switch (CornerType) {
      case pnCornerRound:
        CurveTo(R1, R2, E);
        break;
      case pnCornerInnerRound:
        CurveTo(I1, I2, E);
        break;
      case pnCornerInnerLine:
        LineTo(I1);
        LineTo(I2);
        LineTo(E);
        break;
      case pnCornerBevel:
      default:
        LineTo(E);
        break;
    }
  };

  // Starts below the top-left corner and goes around the corners in order; each corner ends where
  // the next edge begins.
  MoveTo({L, T + YR});
  Corner(pnCornerTopLeft, {L, T}, {L + XR, T}, {L, T + HY}, {L + HX, T}, {L + HX, T + YR}, {L + XR, T + HY});
  LineTo({Rt - XR, T});
  Corner(pnCornerTopRight, {Rt, T}, {Rt, T + YR}, {Rt - HX, T}, {Rt, T + HY}, {Rt - XR, T + HY},
         {Rt - HX, T + YR});
  LineTo({Rt, B - YR});
  Corner(pnCornerBottomRight, {Rt, B}, {Rt - XR, B}, {Rt, B - HY}, {Rt - HX, B}, {Rt - HX, B - YR},
         {Rt - XR, B - HY});
  LineTo({L + XR, B});
  Corner(pnCornerBottomLeft, {L, B}, {L, B - YR}, {L + HX, B}, {L, B - HY}, {L + XR, B - HY}, {L + HX, B - YR});
  ClosePath();
}

void TpxPathData::AddArcSegment(float CX, float CY, float RX, float RY, float Start, float Sweep) {
  // Approximates an arc of angle Sweep set symmetrically about the x axis, with ends at ±Sweep/2
  // on the unit circle. The controls are (X0+K, ∓Y1), and the whole is turned to Start+Sweep/2 and
  // scaled by RX and RY. Only the two controls and the end are appended; the start is the path's
  // current point.
  const float X0 = std::cos(Sweep / 2);
  const float Y0 = std::sin(Sweep / 2);
  const float K = 4.0f / 3.0f * (1 - X0);
  const float Y1 = Y0 - K * X0 / Y0;
  const TpxPoint Unit[3] = {{X0 + K, -Y1}, {X0 + K, Y1}, {X0, Y0}};
  const float A = Start + Sweep / 2;
  const float CosA = std::cos(A), SinA = std::sin(A);
  for (const TpxPoint& P : Unit)
    Append(ppCurveTo, TpxPoint{CX + RX * (P.X * CosA - P.Y * SinA), CY + RY * (P.X * SinA + P.Y * CosA)});
}

void TpxPathData::AddArc(const TpxPoint& Center, const TpxPoint& Radius, float StartAngle, float SweepAngle) {
  // A NaN sweep would never reach its end below.
  if (!IsFinite(Center) || !IsFinite(Radius) || !std::isfinite(StartAngle) || !std::isfinite(SweepAngle)) return;
  // Start is brought within one turn, keeping its sign (450° becomes 90°, -450° becomes -90°). The
  // sweep is limited to one full turn either way.
  float Start = DegToRad(StartAngle);
  float Sweep = DegToRad(SweepAngle);
  Start = Start - std::trunc(Start / TwoPi) * TwoPi;
  Sweep = std::clamp(Sweep, -TwoPi, TwoPi);
  // A near-zero sweep adds nothing; this also keeps sin(Sweep/2) in AddArcSegment away from zero.
  if (std::fabs(Sweep) < 1e-10f) return;

  const size_t Before = FPathData.size();
  float Covered = 0;
  bool Last = false;
  // Emits quarter turns until the rest fits, and folds a remainder of up to 0.01 radian into the
  // last segment. Example: 200° gives 90°, 90°, 20°, but 180.3° gives 90° and 90.3°. So a later
  // segment always exceeds 0.01 radian.
  while (!Last) {
    float Segment;
    if (Sweep >= 0) {
      Segment = HalfPi;
      if (Covered + HalfPi >= Sweep - 0.01f) {
        Segment = Sweep - Covered;
        Last = true;
      }
    } else {
      Segment = -HalfPi;
      if (Covered - HalfPi <= Sweep + 0.01f) {
        Segment = Sweep - Covered;
        Last = true;
      }
    }
    AddArcSegment(Center.X, Center.Y, Radius.X, Radius.Y, Start, Segment);
    Start += Segment;
    Covered += Segment;
  }
  // If any emitted point overflowed, for example with a huge radius, the whole arc is removed.
  DropNonFiniteFrom(Before);
}

void TpxPathData::AddSvgArc(const TpxPoint& P1, const TpxPoint& Radius, float Rotation, bool LargeArc, bool Sweep,
                            const TpxPoint& P2) {
  if (!IsFinite(P1) || !IsFinite(P2) || !IsFinite(Radius) || !std::isfinite(Rotation)) return;
  float RX = std::fabs(Radius.X);
  float RY = std::fabs(Radius.Y);
  if (RX == 0 || RY == 0 || P1 == P2) return;

  // Converts the SVG end-point form to a centre form. The half-difference of the end points is
  // rotated into the ellipse's axes, radii too small are scaled up, and the centre and angles are
  // found. A unit-centred arc is then built with AddArc and moved into place.
  const float Phi = DegToRad(Rotation);
  const float CosPhi = std::cos(Phi), SinPhi = std::sin(Phi);
  const float A = (P1.X - P2.X) / 2;
  const float B = (P1.Y - P2.Y) / 2;
  const float X1 = CosPhi * A + SinPhi * B;
  const float Y1 = -SinPhi * A + CosPhi * B;
  // End points too close for single precision to tell apart.
  if (X1 == 0 && Y1 == 0) return;

  const float Lambda = X1 * X1 / (RX * RX) + Y1 * Y1 / (RY * RY);
  // A Lambda above 1 means the ellipse cannot span the end points; scaling both radii by its root
  // makes it just fit. Radius 1 with end points 4 apart gives Lambda 4 and radii 2.
  if (Lambda > 1) {
    const float S = std::sqrt(Lambda);
    RX = RX * S;
    RY = RY * S;
  }
  // Of the two possible centres, the sign picks the one that gives the requested large-arc and
  // sweep combination.
  const float Sign = LargeArc == Sweep ? -1.0f : 1.0f;
  const float RX2 = RX * RX, RY2 = RY * RY, X12 = X1 * X1, Y12 = Y1 * Y1;
  const float Q = (RX2 * RY2 - RX2 * Y12 - RY2 * X12) / (RX2 * Y12 + RY2 * X12);
  // Q can dip below zero by rounding after the radii were scaled to fit; the centre then falls on
  // the midpoint of the end points.
  const float Coef = Q >= 0 ? Sign * std::sqrt(Q) : 0.0f;
  const float CX1 = Coef * RX * Y1 / RY;
  const float CY1 = -Coef * RY * X1 / RX;
  const TpxPoint Center{CosPhi * CX1 - SinPhi * CY1 + (P1.X + P2.X) / 2,
                        SinPhi * CX1 + CosPhi * CY1 + (P1.Y + P2.Y) / 2};

  const float UX = (X1 - CX1) / RX, UY = (Y1 - CY1) / RY;
  const float VX = (-X1 - CX1) / RX, VY = (-Y1 - CY1) / RY;
  const float LU = std::sqrt(UX * UX + UY * UY);
  const float LV = std::sqrt(VX * VX + VY * VY);
  if (!(LU > 0) || !(LV > 0)) return;  // also NaN
  // Theta is the angle of P1 seen from the centre in normalised axes. Delta is the angle between
  // the directions to P1 and P2, signed by their cross product.
  float Theta = std::acos(ClampCosine(UX / LU));
  if (UY < 0) Theta = -Theta;
  float Delta = std::acos(ClampCosine((UX * VX + UY * VY) / (LU * LV)));
  if (UX * VY - UY * VX < 0) Delta = -Delta;
  // A false sweep flag needs a negative Delta and a true one a positive Delta, so a full turn is
  // added or removed: 90° with the flag false becomes -270°.
  if (!Sweep && Delta > 0)
    Delta = Delta - TwoPi;
  else if (Sweep && Delta < 0)
    Delta = Delta + TwoPi;

  const size_t Before = FPathData.size();
  // AddArc adds no start record; the current point P1 serves as the start. The arc is built around
  // the origin, then each new point is rotated by Phi and moved to the centre.
  AddArc(TpxPoint{}, TpxPoint{RX, RY}, RadToDeg(Theta), RadToDeg(Delta));
  TpxMatrix Translation = IdentityMatrix;
  Translation.m20 = Center.X;
  Translation.m21 = Center.Y;
  const TpxMatrix M = MatrixMultiply(RotationMatrix(Phi), Translation);
  for (size_t I = Before; I < FPathData.size(); ++I) {
    const TpxVector V = VectorTransform(PointToVector(FPathData[I].Point), M);
    FPathData[I].Point = TpxPoint{V.X, V.Y};
  }
  // Removes the arc again if the transform produced a non-finite point.
  DropNonFiniteFrom(Before);
}

// ---------------------------------------------------------------------------------------------
// Bounds and flattening.

TpxRect TpxPathData::GetBounds() const {
  TpxRect R;
  // Close records and non-finite points are skipped; if none remain, a default TpxRect is
  // returned.
  bool Any = false;
  for (const TpxPathPoint& Rec : FPathData) {
    if (Rec.Kind == ppClose || !IsFinite(Rec.Point)) continue;
    const TpxPoint& P = Rec.Point;
    if (!Any) {
      R = TpxRect{P.X, P.Y, P.X, P.Y};
      Any = true;
      continue;
    }
    R.Left = std::min(R.Left, P.X);
    R.Top = std::min(R.Top, P.Y);
    R.Right = std::max(R.Right, P.X);
    R.Bottom = std::max(R.Bottom, P.Y);
  }
  return R;
}

void TpxPathData::FlattenToPolygon(TpxPolygon& Polygon, TpxPoint& Size, float Flatness) const {
  Polygon.clear();
  Size = TpxPoint{};
  if (FPathData.empty()) return;

  const TpxRect B = GetBounds();
  // Step is the target spacing of curve samples: the smaller side of the bounds in hundredths,
  // times Flatness, and at least 0.25. Bounds of 400x200 with Flatness 1 give Step 2.
  const float Scale = std::min(RectWidth(B) / 100, RectHeight(B) / 100);
  float Step = Scale * Flatness;
  if (!(Step >= 0.25f)) Step = 0.25f;  // also NaN

  TpxPoint Current, FigureStart;
  const size_t N = FPathData.size();
  size_t I = 0;
  while (I < N) {
    const TpxPathPoint& Rec = FPathData[I];
    switch (Rec.Kind) {
      case ppMoveTo:
        Polygon.push_back(Rec.Point);
        Current = FigureStart = Rec.Point;
        ++I;
        break;
      case ppLineTo:
        Polygon.push_back(Rec.Point);
        Current = Rec.Point;
        ++I;
        break;
      case ppCurveTo: {
        if (N - I < 3) {  // a short group, possible only in streamed data
          I = N;
          break;
        }
        const TpxPoint& P1 = FPathData[I].Point;
        const TpxPoint& P2 = FPathData[I + 1].Point;
        const TpxPoint& P3 = FPathData[I + 2].Point;
        const float DX = P3.X - P1.X, DY = P3.Y - P1.Y;
        const float Dist = std::sqrt(DX * DX + DY * DY);
        // The distance from the first control to the end, divided by Step, sets the sample count
        // within 2..PathMaxCurvePoints; Step 2 and distance 30 give 15 samples. Once the polygon
        // nears PathMaxPolygonPoints, each further curve contributes only its two ends.
        int32_t Count = Round(Dist / Step);
        if (Count < 2) Count = 2;
        if (Count > PathMaxCurvePoints) Count = PathMaxCurvePoints;
        if (Polygon.size() + static_cast<size_t>(Count) > PathMaxPolygonPoints) Count = 2;
        // Each curve's samples start at Current, so the joint with the previous point appears
        // twice in the polygon.
        const TpxPolygon Pts = BezierPoints(Current, P1, P2, P3, Count);
        Polygon.insert(Polygon.end(), Pts.begin(), Pts.end());
        Current = P3;
        I += 3;
        break;
      }
      case ppClose:
        // Returns to the figure's first point, then FigureBreakMarker separates it from the next
        // figure.
        Polygon.push_back(FigureStart);
        Polygon.push_back(FigureBreakMarker);
        ++I;
        break;
      // Unknown kinds, which only raw streamed records can hold, are skipped.
      default:
        ++I;
        break;
    }
  }
  // Size comes from the bounds, which exclude non-finite points, not from the polygon.
  Size = TpxPoint{std::fabs(B.Right - B.Left), std::fabs(B.Bottom - B.Top)};

  // Any non-finite coordinate empties the result instead of leaving a partial polygon.
  bool Finite = IsFinite(Size);
  for (size_t J = 0; Finite && J < Polygon.size(); ++J) Finite = IsFinite(Polygon[J]);
  if (!Finite) {
    Polygon.clear();
    Size = TpxPoint{};
  }
}

// ---------------------------------------------------------------------------------------------
// Text form.

std::string TpxPathData::GetData() const {
  // Writes only absolute commands (M, L, C, Z), each followed by a space, as in "M x,y L x,y C x,y
  // x,y x,y Z ". A short trailing curve group is left out.
  std::string S;
  const size_t N = FPathData.size();
  for (size_t I = 0; I < N;) {
    const TpxPathPoint& Rec = FPathData[I];
    switch (Rec.Kind) {
      case ppMoveTo:
      case ppLineTo:
        S += Rec.Kind == ppMoveTo ? "M " : "L ";
        AppendPoint(S, Rec.Point);
        S += ' ';
        ++I;
        break;
      case ppCurveTo:
        if (N - I < 3) {
          I = N;
          break;
        }
        S += "C ";
        for (size_t J = 0; J < 3; ++J) {
          AppendPoint(S, FPathData[I + J].Point);
          S += ' ';
        }
        I += 3;
        break;
      case ppClose:
        S += "Z ";
        ++I;
        break;
      default:
        ++I;
        break;
    }
  }
  return S;
}

// Reads the text form; every read leaves the position just past what it read.
struct TpxPathData::TTextCursor {
  std::string_view S;
  size_t Pos = 0;

  // Only plain spaces are skipped; SetData removes tabs and line breaks beforehand.
  void SkipSpaces() {
    while (Pos < S.size() && S[Pos] == ' ') ++Pos;
  }
  void SkipSpacesAndCommas() {
    while (Pos < S.size() && (S[Pos] == ' ' || S[Pos] == ',')) ++Pos;
  }
  // In "zM 1,2" the run is "zM": z closes the path, then M reads its own point.
  std::string_view CommandRun() {
    SkipSpaces();
    const size_t Begin = Pos;
    while (Pos < S.size() && IsCommandLetter(S[Pos])) ++Pos;
    return S.substr(Begin, Pos - Begin);
  }
  // Raises EConvertError for an empty or malformed run.
  float Number() {
    SkipSpaces();
    const size_t Begin = Pos;
    // Accepts an optional leading minus, then digits and dots; a '+' or an exponent ends the run,
    // and StringToFloat judges what was taken.
    if (Pos < S.size() && S[Pos] == '-') ++Pos;
    while (Pos < S.size() && (IsDigit(S[Pos]) || S[Pos] == '.')) ++Pos;
    return StringToFloat(S.substr(Begin, Pos - Begin));
  }
  // Spaces and commas are allowed around and between the two numbers. Trailing ones are consumed
  // so AtGroup sees the next token.
  TpxPoint Point() {
    TpxPoint P;
    SkipSpacesAndCommas();
    P.X = Number();
    SkipSpacesAndCommas();
    P.Y = Number();
    SkipSpacesAndCommas();
    return P;
  }
  // True when a number follows, meaning the command repeats with another group of arguments.
  bool AtGroup() const { return Pos < S.size() && (S[Pos] == '-' || IsDigit(S[Pos])); }
};

void TpxPathData::ReadCommand(char Letter, TTextCursor& Cursor) {
  // Lower-case letters are relative: 'l' is handled as 'L' with Rel set.
  const bool Rel = Letter >= 'a' && Letter <= 'z';
  const char Upper = Rel ? static_cast<char>(Letter - 'a' + 'A') : Letter;
  // A group whose result overflows is dropped and ends the command, like a malformed number.
  auto Finished = [this](size_t Before) { return DropNonFiniteFrom(Before); };

  switch (Upper) {
    case 'M':
    case 'L':
    case 'C':
    case 'S':
      // Repeats for each further group, so "L 1,2 3,4" adds two lines; each group is checked for
      // overflow before the next is read.
      do {
        const size_t Before = FPathData.size();
        if (Upper == 'M' || Upper == 'L') {
          const TpxPoint P = Cursor.Point();
          if (Upper == 'M')
            Rel ? MoveToRel(P) : MoveTo(P);
          else
            Rel ? LineToRel(P) : LineTo(P);
        } else if (Upper == 'C') {
          const TpxPoint C1 = Cursor.Point();
          const TpxPoint C2 = Cursor.Point();
          const TpxPoint P = Cursor.Point();
          Rel ? CurveToRel(C1, C2, P) : CurveTo(C1, C2, P);
        } else {
          const TpxPoint C2 = Cursor.Point();
          const TpxPoint P = Cursor.Point();
          Rel ? SmoothCurveToRel(C2, P) : SmoothCurveTo(C2, P);
        }
        if (Finished(Before)) return;
      } while (Cursor.AtGroup());
      break;
    case 'H':
    case 'V': {
      const size_t Before = FPathData.size();
      const float D = Cursor.Number();
      if (Upper == 'H')
        Rel ? HLineToRel(D) : HLineTo(D);
      else
        Rel ? VLineToRel(D) : VLineTo(D);
      Finished(Before);
      break;
    }
    // Quadratic commands only consume their arguments and add nothing to the path.
    case 'Q':
      Cursor.Point();
      Cursor.Point();
      break;
    case 'T':
      Cursor.Point();
      break;
    case 'A': {
      // Arc arguments are the radii, the rotation in degrees, then the large-arc and sweep flags
      // read as one point (a flag counts only when exactly 1), then the end point, which is
      // relative to the current point for 'a'.
      const TpxPoint Radius = Cursor.Point();
      const float Rotation = Cursor.Number();
      const TpxPoint Flags = Cursor.Point();
      const TpxPoint P = Cursor.Point();
      // The arc starts at the last point; AddSvgArc adds nothing when that equals the end.
      const TpxPoint Current = LastPoint();
      AddSvgArc(Current, Radius, Rotation, Flags.X == 1, Flags.Y == 1, Rel ? Add(Current, P) : P);
      break;
    }
    case 'Z':
      ClosePath();
      break;
    default:
      break;
  }
}

void TpxPathData::SetData(const std::string& Text) {
  std::string S;
  S.reserve(Text.size());
  // Tabs and line breaks are removed, so the cursor only has to skip spaces and commas.
  for (char C : Text)
    if (C != '\t' && C != '\n' && C != '\r') S += C;

  // The old path is discarded even if nothing in Text can be read.
  FPathData.clear();
  TTextCursor Cursor{S, 0};
  // Each pass reads one run of letters and the arguments they consume. A pass that leaves the
  // cursor where it started ends parsing: at the end of the text, or at a character no rule
  // accepts, as with "M 1,2 x 3", which stops at x.
  for (;;) {
    const size_t Start = Cursor.Pos;
    for (char Letter : Cursor.CommandRun()) {
      try {
        ReadCommand(Letter, Cursor);
      } catch (const EConvertError&) {
        // The letter's command is abandoned where reading stopped; the next letter follows.
      }
    }
    if (Cursor.Pos == Start) break;
  }
  // One change notification for the whole text, after all commands are read.
  OnChanged(this);
}
