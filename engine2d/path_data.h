// TpxPathData: the vector path of the 2D engine (moves, lines, cubic Bezier curves, closes), its
// shape builders, its SVG-like text form, its binary stream form, bounds and flattening.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine2d/conversions.h"
#include "host/component.h"

class TStream;

PICTAVO_ENUM(TpxCorner, pnCornerTopLeft, pnCornerTopRight, pnCornerBottomLeft, pnCornerBottomRight)
using TpxCorners = TSet<TpxCorner>;
PICTAVO_ENUM(TpxCornerType, pnCornerRound, pnCornerBevel, pnCornerInnerRound, pnCornerInnerLine)

inline constexpr TpxCorners AllCorners{pnCornerTopLeft, pnCornerTopRight, pnCornerBottomLeft, pnCornerBottomRight};

// Values of TpxPathPoint::Kind. Curve points come in groups of three: two control points, then the
// end point. Records read from a stream may hold other values: text output and flattening skip them.
enum : int32_t { ppMoveTo = 0, ppLineTo = 1, ppCurveTo = 2, ppClose = 3 };

struct TpxPathPoint {
  int32_t Kind = ppMoveTo;
  TpxPoint Point;  // (0,0) for a close record
  bool operator==(const TpxPathPoint&) const = default;
};
static_assert(sizeof(TpxPathPoint) == 12, "the binary form stores records as they lie in memory");

// Follows the closing point of every closed figure in a flattened polygon.
inline constexpr TpxPoint FigureBreakMarker{65535, 65535};

// Flattening never produces more points than this for one curve, however long the curve or small
// the step: bounds far larger than the curve (or outside data) must not exhaust memory.
inline constexpr int32_t PathMaxCurvePoints = 4096;
// Once a polygon holds this many points, further curves become their chords (two points each).
inline constexpr size_t PathMaxPolygonPoints = size_t(1) << 20;

// Coefficients of the cubic through P0..P3 in power form: point(t) = A t^3 + B t^2 + C t + P0.
void BezierCoefficients(const TpxPoint& P0, const TpxPoint& P1, const TpxPoint& P2, const TpxPoint& P3,
                        TpxPoint& A, TpxPoint& B, TpxPoint& C);
TpxPoint BezierPoint(float T, const TpxPoint& A, const TpxPoint& B, const TpxPoint& C, const TpxPoint& P0);
// N points at t = 0, d, 2d, ... (d = 1/(N-1), accumulated in single precision); none for N <= 0.
TpxPolygon BezierPoints(const TpxPoint& P0, const TpxPoint& P1, const TpxPoint& P2, const TpxPoint& P3, int32_t N);

class TpxPathData : public TPersistent {
  DECLARE_PUBLISHED(TpxPathData, TPersistent)
 public:
  TpxPathData() = default;

  // Copies another path's records and fires OnChanged; other classes are refused.
  void Assign(TPersistent* Source) override;
  // The binary property "Path", written only when the list is not empty.
  void DefineProperties(TFiler* Filer) override;

  // Records.
  int Count() const { return static_cast<int>(FPathData.size()); }
  // Raises EListError for an index out of range.
  const TpxPathPoint& Points(int Index) const;
  const std::vector<TpxPathPoint>& PathData() const { return FPathData; }
  bool IsEmpty() const { return FPathData.empty(); }
  // The point of the last record, (0,0) when empty; after a close record therefore (0,0).
  TpxPoint LastPoint() const;
  // Empties the list and fires OnChanged.
  void Clear();

  // Building: append records without firing OnChanged.
  void MoveTo(const TpxPoint& P);
  void MoveToRel(const TpxPoint& P);
  void LineTo(const TpxPoint& P);
  void LineToRel(const TpxPoint& P);
  void HLineTo(float X);
  void HLineToRel(float D);
  void VLineTo(float Y);
  void VLineToRel(float D);
  void CurveTo(const TpxPoint& C1, const TpxPoint& C2, const TpxPoint& P);
  void CurveToRel(const TpxPoint& C1, const TpxPoint& C2, const TpxPoint& P);
  // The first control point mirrors the point before the last one about the last point (given
  // three records or more; otherwise it is C2 as given, also in the relative form).
  void SmoothCurveTo(const TpxPoint& C2, const TpxPoint& P);
  void SmoothCurveToRel(const TpxPoint& C2, const TpxPoint& P);
  void ClosePath();
  void AddEllipse(const TpxRect& R);
  void AddRectangle(const TpxRect& R, float XRadius, float YRadius, TpxCorners Corners, TpxCornerType CornerType);
  // Curve groups of an elliptic arc in quarter turns, starting at the current point (no move).
  // Angles in degrees. Non-finite arguments append nothing.
  void AddArc(const TpxPoint& Center, const TpxPoint& Radius, float StartAngle, float SweepAngle);
  // An SVG-style arc from P1 to P2. A zero radius, coincident end points or values that do not stay
  // finite append nothing.
  void AddSvgArc(const TpxPoint& P1, const TpxPoint& Radius, float Rotation, bool LargeArc, bool Sweep,
                 const TpxPoint& P2);

  // (0,0,0,0) without points; otherwise the extent of the finite points of all non-close records.
  TpxRect GetBounds() const;
  // Moves, lines and curves as a polygon, closed figures followed by FigureBreakMarker; Size is the
  // extent of the bounds. Coordinates that are not finite, or that overflow on the way, give an empty
  // polygon and a zero size.
  void FlattenToPolygon(TpxPolygon& Polygon, TpxPoint& Size, float Flatness = 0.25f) const;

  // The text form ("M 0,0 L 1,0 Z "). Reading never raises: it keeps what it could read, and fires
  // OnChanged once at its end.
  std::string GetData() const;
  void SetData(const std::string& Text);

  // The payload of "Path": a 32-bit count, then Kind, X, Y per record, all little-endian. Reading
  // replaces the list without OnChanged; a count that the stream cannot hold raises EReadError and
  // leaves the list unchanged.
  void ReadPath(TStream& Stream);
  void WritePath(TStream& Stream) const;

  TEvent<TObject*> OnChanged;

 private:
  struct TTextCursor;
  // One command letter of the text form, with its repeated groups.
  void ReadCommand(char Letter, TTextCursor& Cursor);
  void Append(int32_t Kind, const TpxPoint& P) { FPathData.push_back(TpxPathPoint{Kind, P}); }
  TpxPoint SmoothControlPoint(const TpxPoint& C2) const;
  void AddArcSegment(float CX, float CY, float RX, float RY, float Start, float Sweep);
  // Removes the records from Index on when any of them is not finite; true when it did.
  bool DropNonFiniteFrom(size_t Index);

  std::vector<TpxPathPoint> FPathData;
};
