/*
 * Builds a path as a flat list of points tagged Start, Line or Bezier, with CloseSubpath on a
 * closed figure's last point; FNewFigure decides whether the next addition starts a figure or
 * joins the open one with a line. Bounds scans every point, IsVisible tests a point against the
 * fill on a 1x1 scratch surface, and AppendPath replays the points into cairo, refusing paths with
 * non-finite coordinates.
 */
#include "platform/gdiplus/path.h"

#include <algorithm>
#include <cmath>

#include "platform/gdiplus/internal.h"

void TGpPath::CloseFigure() {
  // On an empty path, or right after a close, this only arms a new figure, so no point is flagged
  // twice.
  if (!FPoints.empty() && !FNewFigure) FPoints.back().Type |= GpPathType::CloseSubpath;
  FNewFigure = true;
}

void TGpPath::Continue(TGpPointF P) {
  if (FNewFigure) {
    FPoints.push_back({P, GpPathType::Start});
    FNewFigure = false;
  } else if (!(FPoints.back().Point == P)) {
    FPoints.push_back({P, GpPathType::Line});
  }
}

void TGpPath::AddLine(TGpPointF A, TGpPointF B) {
  Continue(A);
  FPoints.push_back({B, GpPathType::Line});
}

void TGpPath::AddBezier(TGpPointF P0, TGpPointF P1, TGpPointF P2, TGpPointF P3) {
  Continue(P0);
  FPoints.push_back({P1, GpPathType::Bezier});
  FPoints.push_back({P2, GpPathType::Bezier});
  FPoints.push_back({P3, GpPathType::Bezier});
}

void TGpPath::AddRectangle(const TGpRectF& R) {
  // Forcing a new figure keeps the rectangle from being joined by a line to whatever figure was
  // open.
  FNewFigure = true;
  AddLine({R.X, R.Y}, {R.Right(), R.Y});
  FPoints.push_back({{R.Right(), R.Bottom()}, GpPathType::Line});
  FPoints.push_back({{R.X, R.Bottom()}, GpPathType::Line});
  CloseFigure();
}

void TGpPath::AddEllipse(const TGpRectF& R) {
  // Four quarter arcs from the rightmost point, clockwise on screen.
  const float K = 0.5522847498f;
  float Cx = R.X + R.Width / 2, Cy = R.Y + R.Height / 2, Rx = R.Width / 2, Ry = R.Height / 2;
  float Kx = Rx * K, Ky = Ry * K;
  FNewFigure = true;
  AddBezier({Cx + Rx, Cy}, {Cx + Rx, Cy + Ky}, {Cx + Kx, Cy + Ry}, {Cx, Cy + Ry});
  AddBezier({Cx, Cy + Ry}, {Cx - Kx, Cy + Ry}, {Cx - Rx, Cy + Ky}, {Cx - Rx, Cy});
  AddBezier({Cx - Rx, Cy}, {Cx - Rx, Cy - Ky}, {Cx - Kx, Cy - Ry}, {Cx, Cy - Ry});
  AddBezier({Cx, Cy - Ry}, {Cx + Kx, Cy - Ry}, {Cx + Rx, Cy - Ky}, {Cx + Rx, Cy});
  CloseFigure();
}

void TGpPath::Reset() {
  FPoints.clear();
  FNewFigure = true;
}

TGpRectF TGpPath::Bounds() const {
  if (FPoints.empty()) return {};
  float X0 = FPoints[0].Point.X, Y0 = FPoints[0].Point.Y, X1 = X0, Y1 = Y0;
  for (const TGpPathPoint& P : FPoints) {
    X0 = std::min(X0, P.Point.X);
    Y0 = std::min(Y0, P.Point.Y);
    X1 = std::max(X1, P.Point.X);
    Y1 = std::max(Y1, P.Point.Y);
  }
  return {X0, Y0, X1 - X0, Y1 - Y0};
}

bool TGpPath::IsVisible(TGpPointF P) const {
  if (FPoints.empty() || !std::isfinite(P.X) || !std::isfinite(P.Y)) return false;
  cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* Cr = cairo_create(S);
  bool R = false;
  if (gpi::AppendPath(Cr, *this)) {
    // Alternate, and any mode other than Winding, maps to even-odd.
    cairo_set_fill_rule(Cr, FFillMode == TGpFillMode::Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    R = cairo_in_fill(Cr, P.X, P.Y);
  }
  cairo_destroy(Cr);
  cairo_surface_destroy(S);
  return R;
}

namespace gpi {

bool AppendPath(cairo_t* Cr, const TGpPath& Path) {
  const auto& Pts = Path.Points();
  for (const TGpPathPoint& P : Pts)
    if (!std::isfinite(P.Point.X) || !std::isfinite(P.Point.Y)) return false;
  cairo_new_sub_path(Cr);
  size_t N = Pts.size();
  for (size_t I = 0; I < N; ++I) {
    const TGpPathPoint& P = Pts[I];
    uint8_t Kind = P.Type & GpPathType::TypeMask;
    size_t Last = I;
    // A Bezier point with fewer than two points after it is drawn as a line, or as a move at index
    // 0.
    if (Kind == GpPathType::Bezier && I + 2 < N) {
      cairo_curve_to(Cr, P.Point.X, P.Point.Y, Pts[I + 1].Point.X, Pts[I + 1].Point.Y, Pts[I + 2].Point.X,
                     Pts[I + 2].Point.Y);
      Last = I + 2;
      I += 2;
    } else if (Kind == GpPathType::Start || I == 0) {
      cairo_move_to(Cr, P.Point.X, P.Point.Y);
    } else {
      cairo_line_to(Cr, P.Point.X, P.Point.Y);
    }
    // Last is the curve's end point after a Bezier, so a close flag there closes the figure after
    // the whole curve.
    if (Pts[Last].Type & GpPathType::CloseSubpath) cairo_close_path(Cr);
  }
  return true;
}

}  // namespace gpi
