// A path of figures made of lines and cubic Bézier curves, stored as points with type bytes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/gdiplus/types.h"

class TGpFontFamily;
class TGpStringFormat;

// Type byte of a path point: the low three bits say what the point is; CloseSubpath marks the last point of
// a closed figure. A Bezier point comes in threes (two control points and the end point).
namespace GpPathType {
inline constexpr uint8_t Start = 0;
inline constexpr uint8_t Line = 1;
inline constexpr uint8_t Bezier = 3;
inline constexpr uint8_t TypeMask = 7;
inline constexpr uint8_t CloseSubpath = 0x80;
}  // namespace GpPathType

struct TGpPathPoint {
  TGpPointF Point;
  uint8_t Type = GpPathType::Start;
};

class TGpPath {
 public:
  explicit TGpPath(TGpFillMode Mode = TGpFillMode::Alternate) : FFillMode(Mode) {}

  TGpFillMode FillMode() const { return FFillMode; }
  void SetFillMode(TGpFillMode Mode) { FFillMode = Mode; }

  // The next addition begins a new figure; the current one stays open.
  void StartFigure() { FNewFigure = true; }
  // Closes the current figure (a line back to its start) and begins a new one with the next addition.
  void CloseFigure();
  // Lines and curves continue the current figure; when their start differs from the figure's last point a
  // straight line joins the two.
  void AddLine(TGpPointF A, TGpPointF B);
  void AddBezier(TGpPointF P0, TGpPointF P1, TGpPointF P2, TGpPointF P3);
  // Closed figures of their own.
  void AddRectangle(const TGpRectF& R);
  void AddEllipse(const TGpRectF& R);
  // The outlines of Text laid out as the graphics would draw it, with an em height of EmSize world units.
  // Style is a combination of GpFontStyle bits. Needs GpStartup.
  void AddString(std::u16string_view Text, const TGpFontFamily& Family, int Style, float EmSize,
                 const TGpRectF& Layout, const TGpStringFormat& Format);

  void Reset();
  const std::vector<TGpPathPoint>& Points() const { return FPoints; }
  bool IsEmpty() const { return FPoints.empty(); }
  // Bounds of all points, control points included; an empty rectangle for an empty path.
  TGpRectF Bounds() const;
  // True when P lies inside the area the path fills (by its fill mode).
  bool IsVisible(TGpPointF P) const;

 private:
  void Continue(TGpPointF P);
  std::vector<TGpPathPoint> FPoints;
  TGpFillMode FFillMode;
  bool FNewFigure = true;
};
