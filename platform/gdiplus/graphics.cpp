/*
 * Draws onto a bitmap's pixels through a cairo context whose image surface addresses those pixels
 * in place. FTransform keeps the world transform apart from cairo's matrix, and FSingular marks a
 * transform that cannot be inverted: drawing is then skipped and clips collapse. FSaved holds one
 * entry for each cairo_save still open, so the two stacks keep the same depth. Each drawing call
 * starts with Ready, which marks the surface dirty so that direct pixel writes between calls are
 * seen, and ends with Finish, which clears the path and flushes the drawing into the pixels.
 * Brushes build their patterns from a TPatternContext that carries the device pixels the operation
 * touches, and Recover rebuilds the context after cairo fails.
 */
#include "platform/gdiplus/graphics.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/gdiplus/internal.h"

// One Save: the state id it returned and the settings that live outside cairo's own save stack.
struct TGpGraphics::TSaved {
  TGpGraphicsState Id;
  TGpMatrix Transform;
  TGpSmoothingMode Smoothing;
  TGpInterpolationMode Interpolation;
  TGpTextRenderingHint TextHint;
};

namespace gpi {

// C is a scratch copy because cairo_matrix_invert writes in place; the translation must also be
// finite for the matrix to count as invertible.
bool Invertible(const cairo_matrix_t& M) {
  cairo_matrix_t C = M;
  return std::isfinite(M.x0) && std::isfinite(M.y0) && cairo_matrix_invert(&C) == CAIRO_STATUS_SUCCESS;
}

// Shifts the pattern's translation by whole periods so that the pattern point under the centre of
// Extents lands in [0, Period). A repeating pattern looks the same after the shift, and its
// coordinates stay small; for example a centre at pattern x 1050 with period 100 gives DX 1000 and
// maps to 50.
void WrapPattern(cairo_matrix_t& UserToPattern, const cairo_matrix_t& UserToDevice, const TDeviceRect& Extents,
                 double PeriodX, double PeriodY) {
  cairo_matrix_t DeviceToPattern = UserToDevice;
  // A device-to-user inverse is needed to reach pattern space from the device centre; a singular
  // transform leaves the pattern unchanged.
  if (cairo_matrix_invert(&DeviceToPattern) != CAIRO_STATUS_SUCCESS) return;
  cairo_matrix_multiply(&DeviceToPattern, &DeviceToPattern, &UserToPattern);
  double X = (Extents.X0 + Extents.X1) / 2.0, Y = (Extents.Y0 + Extents.Y1) / 2.0;
  cairo_matrix_transform_point(&DeviceToPattern, &X, &Y);
  const double DX = std::floor(X / PeriodX) * PeriodX, DY = std::floor(Y / PeriodY) * PeriodY;
  // A zero or non-finite period makes DX NaN or infinite, so the pattern is left as it was.
  if (!std::isfinite(DX) || !std::isfinite(DY)) return;
  UserToPattern.x0 -= DX;
  UserToPattern.y0 -= DY;
}

// Renders Source into a new image surface covering Extents in device pixels and hands ownership to
// the caller. With Clip set, only that user-space rectangle is filled, with the given
// antialiasing; otherwise the whole surface is painted.
cairo_surface_t* Resampled(cairo_pattern_t* Source, const cairo_matrix_t& UserToDevice, const TDeviceRect& Extents,
                           const TGpRectF* Clip, cairo_antialias_t Antialias) {
  const int W = Extents.X1 - Extents.X0, H = Extents.Y1 - Extents.Y0;
  cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  // With the negative offset, device pixel (X0, Y0) lands on the surface's first pixel, so
  // UserToDevice can be used as it stands.
  cairo_surface_set_device_offset(S, -Extents.X0, -Extents.Y0);
  cairo_t* Cr = cairo_create(S);
  cairo_set_matrix(Cr, &UserToDevice);
  // Over nothing is the picture itself, and takes cairo's fast paths where a plain copy does not.
  cairo_set_source(Cr, Source);
  if (Clip) {
    cairo_set_antialias(Cr, Antialias);
    cairo_rectangle(Cr, Clip->X, Clip->Y, Clip->Width, Clip->Height);
    cairo_fill(Cr);
  } else {
    cairo_paint(Cr);
  }
  cairo_destroy(Cr);
  cairo_surface_flush(S);
  // The offset is cleared so the caller can place the surface explicitly at Extents.X0,
  // Extents.Y0.
  cairo_surface_set_device_offset(S, 0, 0);
  return S;
}

// The surface uses the bitmap's pixels and stride without copying, so the bitmap must outlive the
// surface.
cairo_surface_t* SurfaceOver(const TGpBitmap& B) {
  // cairo only reads a source surface; the same call serves targets, which the bitmap lets us write.
  return cairo_image_surface_create_for_data(const_cast<uint8_t*>(B.Bits()), CAIRO_FORMAT_ARGB32, B.Width(),
                                             B.Height(), B.Stride());
}

// Ties the bitmap's lifetime to the surface: a heap copy of the shared pointer is stored as user
// data and deleted by cairo's destroy callback. The static Key is used only for its address, which
// identifies the slot.
cairo_surface_t* SurfaceKeeping(std::shared_ptr<const TGpBitmap> B) {
  static cairo_user_data_key_t Key;
  cairo_surface_t* S = SurfaceOver(*B);
  auto* Holder = new std::shared_ptr<const TGpBitmap>(std::move(B));
  if (cairo_surface_set_user_data(S, &Key, Holder,
                                  [](void* P) { delete static_cast<std::shared_ptr<const TGpBitmap>*>(P); }) !=
      CAIRO_STATUS_SUCCESS)
    delete Holder;
  return S;
}

}  // namespace gpi

namespace {

// HighQuality and every other mode map to CAIRO_FILTER_GOOD.
cairo_filter_t FilterOf(TGpInterpolationMode Mode) {
  switch (Mode) {
    case TGpInterpolationMode::NearestNeighbor: return CAIRO_FILTER_NEAREST;
    case TGpInterpolationMode::Bilinear: return CAIRO_FILTER_BILINEAR;
    default: return CAIRO_FILTER_GOOD;
  }
}

bool Finite(const TGpRectF& R) {
  return std::isfinite(R.X) && std::isfinite(R.Y) && std::isfinite(R.Width) && std::isfinite(R.Height);
}

bool Finite(TGpPointF P) { return std::isfinite(P.X) && std::isfinite(P.Y); }

// Turns a negative extent into a positive one over the same span; X 10 with Width -4 becomes X 6
// with Width 4.
TGpRectF Normalized(TGpRectF R) {
  if (R.Width < 0) {
    R.X += R.Width;
    R.Width = -R.Width;
  }
  if (R.Height < 0) {
    R.Y += R.Height;
    R.Height = -R.Height;
  }
  return R;
}

// Integer pixel bounds, within the target, of a user-space box under cr's transform.
gpi::TDeviceRect DeviceBox(cairo_t* Cr, double X1, double Y1, double X2, double Y2, int W, int H) {
  // All four corners are transformed because a rotation or shear can move any of them to the
  // extreme.
  double Xs[4] = {X1, X2, X2, X1}, Ys[4] = {Y1, Y1, Y2, Y2};
  double MinX = INFINITY, MinY = INFINITY, MaxX = -INFINITY, MaxY = -INFINITY;
  for (int I = 0; I < 4; ++I) {
    cairo_user_to_device(Cr, &Xs[I], &Ys[I]);
    MinX = std::min(MinX, Xs[I]);
    MaxX = std::max(MaxX, Xs[I]);
    MinY = std::min(MinY, Ys[I]);
    MaxY = std::max(MaxY, Ys[I]);
  }
  gpi::TDeviceRect R;
  // NaN corners fail both comparisons, and the default rectangle is returned.
  if (!(MinX <= MaxX) || !(MinY <= MaxY)) return R;
  // Outward rounding keeps partly covered pixels: device x from 2.3 to 7.6 gives X0 2 and X1 8,
  // each clamped to the target.
  R.X0 = int(std::clamp(std::floor(MinX), 0.0, double(W)));
  R.Y0 = int(std::clamp(std::floor(MinY), 0.0, double(H)));
  R.X1 = int(std::clamp(std::ceil(MaxX), 0.0, double(W)));
  R.Y1 = int(std::clamp(std::ceil(MaxY), 0.0, double(H)));
  return R;
}

gpi::TDeviceRect Intersect(gpi::TDeviceRect A, const gpi::TDeviceRect& B) {
  A.X0 = std::max(A.X0, B.X0);
  A.Y0 = std::max(A.Y0, B.Y0);
  A.X1 = std::min(A.X1, B.X1);
  A.Y1 = std::min(A.Y1, B.Y1);
  return A;
}

// Device pixels an operation on the current path can touch (fill or stroke as set up now).
gpi::TDeviceRect OperationExtents(cairo_t* Cr, bool Stroke, int W, int H) {
  double X1, Y1, X2, Y2;
  if (Stroke)
    cairo_stroke_extents(Cr, &X1, &Y1, &X2, &Y2);
  else
    cairo_fill_extents(Cr, &X1, &Y1, &X2, &Y2);
  gpi::TDeviceRect R = DeviceBox(Cr, X1, Y1, X2, Y2, W, H);
  // Clip extents are bounded the same way, so pixels outside the clip are never counted.
  cairo_clip_extents(Cr, &X1, &Y1, &X2, &Y2);
  return Intersect(R, DeviceBox(Cr, X1, Y1, X2, Y2, W, H));
}

// True when M is the identity plus a translation, each part within 1e-6 of a whole number. M is
// then snapped exactly, so x0 3.0000004 becomes 3.
bool IntegerTranslation(cairo_matrix_t& M) {
  const double Eps = 1e-6;
  if (std::fabs(M.xx - 1) > Eps || std::fabs(M.yy - 1) > Eps || std::fabs(M.xy) > Eps || std::fabs(M.yx) > Eps)
    return false;
  double X = std::nearbyint(M.x0), Y = std::nearbyint(M.y0);
  if (std::fabs(M.x0 - X) > Eps || std::fabs(M.y0 - Y) > Eps) return false;
  cairo_matrix_init(&M, 1, 0, 0, 1, X, Y);
  return true;
}

}  // namespace

TGpGraphics::TGpGraphics(TGpBitmap& Target)
    : FBits(Target.Bits()), FWidth(Target.Width()), FHeight(Target.Height()) {
  // A bitmap without pixels has nothing to draw on.
  if (!FBits) throw EGpError("Graphics need a bitmap with pixels");
  // On failure both objects already exist and need to be released before the throw.
  if (!Open()) {
    cairo_destroy(FCr);
    cairo_surface_destroy(FSurface);
    throw EGpError("Cannot create graphics over the bitmap");
  }
}

TGpGraphics::~TGpGraphics() {
  cairo_destroy(FCr);
  // Finishing before destroying completes any pending writes to the target pixels.
  cairo_surface_finish(FSurface);
  cairo_surface_destroy(FSurface);
}

bool TGpGraphics::Open() {
  FSurface = gpi::SurfaceOver(TGpBitmap::Wrap(const_cast<uint8_t*>(FBits), FWidth, FHeight));
  FCr = cairo_create(FSurface);
  return cairo_status(FCr) == CAIRO_STATUS_SUCCESS;
}

bool TGpGraphics::Failed() const {
  return cairo_status(FCr) != CAIRO_STATUS_SUCCESS || cairo_surface_status(FSurface) != CAIRO_STATUS_SUCCESS;
}

// Returns the text of the cairo error, or an empty string when none occurred. cairo errors are
// sticky, so the context and surface are rebuilt. Saved states, the transform, the clip,
// smoothing, interpolation and the text hint all return to their defaults.
std::string TGpGraphics::Recover() {
  if (!Failed()) return {};
  const cairo_status_t Status =
      cairo_status(FCr) != CAIRO_STATUS_SUCCESS ? cairo_status(FCr) : cairo_surface_status(FSurface);
  std::string What = cairo_status_to_string(Status);
  cairo_destroy(FCr);
  cairo_surface_finish(FSurface);
  cairo_surface_destroy(FSurface);
  Open();
  FSaved.clear();
  FTransform = TGpMatrix();
  FSmoothing = TGpSmoothingMode::AntiAlias;
  FInterpolation = TGpInterpolationMode::Bilinear;
  FTextHint = TGpTextRenderingHint::AntiAlias;
  ApplyTransform();
  return What;
}

bool TGpGraphics::Ready() const {
  if (FSingular || cairo_status(FCr) != CAIRO_STATUS_SUCCESS) return false;
  cairo_surface_mark_dirty(FSurface);  // the pixels may have been written directly since the last call
  return true;
}

// Leaves no path behind for the next operation, and the flush makes the drawing visible to anyone
// who reads the bitmap's bytes.
void TGpGraphics::Finish() {
  cairo_new_path(FCr);
  cairo_surface_flush(FSurface);
}

// A singular transform puts the identity into cairo but keeps FTransform as it is. Later transform
// calls build on the singular matrix: after ScaleTransform(0, 1), further scaling stays singular
// until SetTransform replaces it.
void TGpGraphics::ApplyTransform() {
  cairo_matrix_t M = gpi::ToCairo(FTransform);
  FSingular = !gpi::Invertible(M);
  if (FSingular)
    cairo_identity_matrix(FCr);
  else
    cairo_set_matrix(FCr, &M);
}

void TGpGraphics::SetTransform(const TGpMatrix& M) {
  FTransform = M;
  ApplyTransform();
}

void TGpGraphics::MultiplyTransform(const TGpMatrix& M, TGpMatrixOrder Order) {
  FTransform.Multiply(M, Order);
  ApplyTransform();
}

void TGpGraphics::TranslateTransform(float DX, float DY, TGpMatrixOrder Order) {
  FTransform.Translate(DX, DY, Order);
  ApplyTransform();
}

void TGpGraphics::ScaleTransform(float SX, float SY, TGpMatrixOrder Order) {
  FTransform.Scale(SX, SY, Order);
  ApplyTransform();
}

void TGpGraphics::RotateTransform(float Degrees, TGpMatrixOrder Order) {
  FTransform.Rotate(Degrees, Order);
  ApplyTransform();
}

// Ids only grow, so ids never repeat.
TGpGraphicsState TGpGraphics::Save() {
  cairo_save(FCr);
  FSaved.push_back({FNextState, FTransform, FSmoothing, FInterpolation, FTextHint});
  return FNextState++;
}

// Unknown ids are ignored. Restoring an older state also drops every state saved after it. With
// states 0, 1 and 2 saved, Restore(1) calls cairo_restore twice and leaves only 0.
void TGpGraphics::Restore(TGpGraphicsState State) {
  auto It = std::find_if(FSaved.begin(), FSaved.end(), [State](const TSaved& S) { return S.Id == State; });
  if (It == FSaved.end()) return;
  for (auto N = FSaved.end() - It; N > 0; --N) cairo_restore(FCr);
  FTransform = It->Transform;
  FSmoothing = It->Smoothing;
  FInterpolation = It->Interpolation;
  FTextHint = It->TextHint;
  FSaved.erase(It, FSaved.end());
  ApplyTransform();
}

// Clipping

void TGpGraphics::ClipCurrentPath(TGpCombineMode Mode, bool EvenOdd) {
  // The clip is built without antialiasing, so its edges fall on whole pixels.
  cairo_set_antialias(FCr, CAIRO_ANTIALIAS_NONE);
  if (Mode == TGpCombineMode::Exclude) {
    // cairo can only intersect: the complement of the shape within the target, by the even-odd rule.
    cairo_matrix_t M;
    cairo_get_matrix(FCr, &M);
    cairo_identity_matrix(FCr);
    // The rectangle is added in device space, one pixel beyond the target. Under the even-odd
    // rule, that rectangle together with the shape covers everything outside the shape; the clip
    // is then intersected with it, and EvenOdd plays no part.
    cairo_rectangle(FCr, -1, -1, FWidth + 2.0, FHeight + 2.0);
    cairo_set_matrix(FCr, &M);
    cairo_set_fill_rule(FCr, CAIRO_FILL_RULE_EVEN_ODD);
  } else {
    // Replace first drops the old clip. For the other modes, the shape is intersected with the
    // clip already in place.
    if (Mode == TGpCombineMode::Replace) cairo_reset_clip(FCr);
    cairo_set_fill_rule(FCr, EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  }
  cairo_clip(FCr);
  cairo_set_antialias(FCr, CAIRO_ANTIALIAS_DEFAULT);
}

void TGpGraphics::SetClip(const TGpRectF& R, TGpCombineMode Mode) { SetClip(std::span(&R, 1), Mode); }

// An errored context skips clipping. Rectangles that are not finite are skipped; if none remain,
// the empty path clips everything away, except in Exclude mode.
void TGpGraphics::SetClip(std::span<const TGpRectF> Rects, TGpCombineMode Mode) {
  if (cairo_status(FCr) != CAIRO_STATUS_SUCCESS) return;
  cairo_new_path(FCr);
  if (FSingular) {
    // Everything collapses to nothing: an exclusion removes nothing, the other modes leave nothing.
    if (Mode == TGpCombineMode::Exclude) return;
    if (Mode == TGpCombineMode::Replace) cairo_reset_clip(FCr);
    // Clipping to an empty path leaves an empty clip.
    cairo_clip(FCr);
    return;
  }
  if (Mode == TGpCombineMode::Exclude) {
    // Excluding each rectangle in turn excludes their union, however they overlap.
    for (const TGpRectF& R : Rects) {
      if (!Finite(R)) continue;
      TGpRectF N = Normalized(R);
      cairo_rectangle(FCr, N.X, N.Y, N.Width, N.Height);
      ClipCurrentPath(Mode, true);
    }
    return;
  }
  for (const TGpRectF& R : Rects) {
    if (!Finite(R)) continue;
    TGpRectF N = Normalized(R);
    cairo_rectangle(FCr, N.X, N.Y, N.Width, N.Height);
  }
  // Winding fill over a single path unites overlapping rectangles.
  ClipCurrentPath(Mode, false);
}

void TGpGraphics::SetClip(const TGpPath& Path, TGpCombineMode Mode) {
  if (cairo_status(FCr) != CAIRO_STATUS_SUCCESS) return;
  cairo_new_path(FCr);
  // A path that cannot be appended is treated like a singular transform.
  if (FSingular || !gpi::AppendPath(FCr, Path)) {
    cairo_new_path(FCr);
    if (Mode == TGpCombineMode::Exclude) return;
    if (Mode == TGpCombineMode::Replace) cairo_reset_clip(FCr);
    cairo_clip(FCr);
    return;
  }
  ClipCurrentPath(Mode, Path.FillMode() == TGpFillMode::Alternate);
}

void TGpGraphics::ResetClip() { cairo_reset_clip(FCr); }

// Returned in user space under cairo's current matrix; while the transform is singular, that
// matrix is the identity.
TGpRectF TGpGraphics::ClipBounds() const {
  double X1, Y1, X2, Y2;
  cairo_clip_extents(FCr, &X1, &Y1, &X2, &Y2);
  return {float(X1), float(Y1), float(X2 - X1), float(Y2 - Y1)};
}

// Shapes

cairo_pattern_t* TGpGraphics::CreateSource(const TGpBrush& Brush, const gpi::TDeviceRect& Extents,
                                           std::optional<int> Filter) const {
  gpi::TPatternContext C;
  cairo_get_matrix(FCr, &C.UserToDevice);
  // An explicit cairo filter value overrides the one derived from the interpolation mode. The
  // caller owns the returned pattern, which may be null.
  C.Filter = Filter ? static_cast<cairo_filter_t>(*Filter) : FilterOf(FInterpolation);
  C.Smooth = FSmoothing == TGpSmoothingMode::AntiAlias;
  C.Extents = Extents;
  return Brush.CreatePattern(C);
}

bool TGpGraphics::SetSource(const TGpBrush& Brush, bool ForStroke) {
  gpi::TDeviceRect Extents;
  if (Brush.NeedsExtents()) {
    Extents = OperationExtents(FCr, ForStroke, FWidth, FHeight);
    // An empty area means nothing would be drawn, and the caller skips the fill.
    if (Extents.Empty()) return false;
  }
  cairo_pattern_t* P = CreateSource(Brush, Extents);
  if (!P) return false;
  cairo_set_source(FCr, P);
  // The context holds its own reference to the source, so this one can be released at once.
  cairo_pattern_destroy(P);
  return true;
}

void TGpGraphics::FillCurrent(const TGpBrush& Brush) {
  cairo_set_antialias(FCr, FSmoothing == TGpSmoothingMode::None ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
  // When no source could be set, the path is still cleared by Finish.
  if (SetSource(Brush, false)) cairo_fill(FCr);
  Finish();
}

void TGpGraphics::StrokeCurrent(const TGpPen& Pen) {
  cairo_set_antialias(FCr, FSmoothing == TGpSmoothingMode::None ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
  switch (Pen.LineCap()) {
    case TGpLineCap::Flat: cairo_set_line_cap(FCr, CAIRO_LINE_CAP_BUTT); break;
    case TGpLineCap::Round: cairo_set_line_cap(FCr, CAIRO_LINE_CAP_ROUND); break;
    case TGpLineCap::Square: cairo_set_line_cap(FCr, CAIRO_LINE_CAP_SQUARE); break;
  }
  switch (Pen.LineJoin()) {
    case TGpLineJoin::Miter: cairo_set_line_join(FCr, CAIRO_LINE_JOIN_MITER); break;
    case TGpLineJoin::Round: cairo_set_line_join(FCr, CAIRO_LINE_JOIN_ROUND); break;
    case TGpLineJoin::Bevel: cairo_set_line_join(FCr, CAIRO_LINE_JOIN_BEVEL); break;
  }
  cairo_set_miter_limit(FCr, Pen.MiterLimit());

  cairo_matrix_t M;
  cairo_get_matrix(FCr, &M);
  // A pen thinner than a device pixel draws one pixel wide (cairo would draw it thinner or not at all):
  // such lines are stroked in device space with width 1.
  double DeviceWidth = Pen.Width() * std::sqrt(std::fabs(M.xx * M.yy - M.xy * M.yx));
  bool Hairline = !(DeviceWidth >= 1);
  double Unit = Hairline ? 1.0 : Pen.Width();
  // cairo stores the path in device space but reads line width and dashes in the user space
  // current at stroke time, so the identity makes width 1 mean one device pixel.
  if (Hairline) cairo_identity_matrix(FCr);
  cairo_set_line_width(FCr, Unit);
  const auto& Dashes = Pen.DashPattern();
  if (Dashes.empty()) {
    cairo_set_dash(FCr, nullptr, 0, 0);
  } else {
    std::vector<double> D(Dashes.begin(), Dashes.end());
    // Dash lengths count in pen widths; for a hairline, they count in device pixels.
    for (double& V : D) V *= Unit;
    cairo_set_dash(FCr, D.data(), int(D.size()), Pen.DashOffset() * Unit);
  }
  gpi::TPatternContext C;
  C.UserToDevice = M;
  C.Filter = FilterOf(FInterpolation);
  C.Smooth = FSmoothing == TGpSmoothingMode::AntiAlias;
  bool Draw = true;
  if (Pen.Brush().NeedsExtents()) {
    // For a hairline this runs under the identity, so the extents cover the one-pixel stroke.
    C.Extents = OperationExtents(FCr, true, FWidth, FHeight);
    Draw = !C.Extents.Empty();
  }
  if (Draw) {
    cairo_pattern_t* P = Pen.Brush().CreatePattern(C);
    if (P) {
      // The pattern lives in world space: it is set under the world transform.
      if (Hairline) cairo_set_matrix(FCr, &M);
      cairo_set_source(FCr, P);
      cairo_pattern_destroy(P);
      if (Hairline) cairo_identity_matrix(FCr);
      cairo_stroke(FCr);
    }
  }
  // Puts the world transform back for the operations that follow, whether or not anything was
  // stroked.
  cairo_set_matrix(FCr, &M);
  Finish();
}

void TGpGraphics::DrawLine(const TGpPen& Pen, TGpPointF A, TGpPointF B) {
  if (!Ready() || !Finite(A) || !Finite(B)) return;
  cairo_new_path(FCr);
  cairo_move_to(FCr, A.X, A.Y);
  cairo_line_to(FCr, B.X, B.Y);
  StrokeCurrent(Pen);
}

void TGpGraphics::DrawRectangle(const TGpPen& Pen, const TGpRectF& R) {
  if (!Ready() || !Finite(R)) return;
  cairo_new_path(FCr);
  cairo_rectangle(FCr, R.X, R.Y, R.Width, R.Height);
  StrokeCurrent(Pen);
}

void TGpGraphics::DrawEllipse(const TGpPen& Pen, const TGpRectF& R) {
  // DrawPath checks Ready and finiteness for the ellipse.
  TGpPath P;
  P.AddEllipse(R);
  DrawPath(Pen, P);
}

void TGpGraphics::DrawPath(const TGpPen& Pen, const TGpPath& Path) {
  if (!Ready() || Path.IsEmpty()) return;
  cairo_new_path(FCr);
  if (!gpi::AppendPath(FCr, Path)) return Finish();
  StrokeCurrent(Pen);
}

void TGpGraphics::FillRectangle(const TGpBrush& Brush, const TGpRectF& R) {
  if (!Ready() || !Finite(R)) return;
  cairo_new_path(FCr);
  cairo_rectangle(FCr, R.X, R.Y, R.Width, R.Height);
  // Set explicitly because an earlier path fill may have left the even-odd rule.
  cairo_set_fill_rule(FCr, CAIRO_FILL_RULE_WINDING);
  FillCurrent(Brush);
}

// Paints Brush inside R, with its coverage scaled by the alpha of Mask, which is tiled under
// MaskTransform. A mask without pixels, or a mask transform that is not accepted, draws nothing.
void TGpGraphics::FillRectangle(const TGpBrush& Brush, const TGpRectF& R, const TGpBitmap& Mask,
                                const TGpMatrix& MaskTransform) {
  TGpTextureBrush Coverage(Mask, TGpWrapMode::Tile);
  if (!Ready() || !Finite(R) || !Mask.Bits() || !Coverage.SetTransform(MaskTransform)) return;
  cairo_new_path(FCr);
  cairo_rectangle(FCr, R.X, R.Y, R.Width, R.Height);
  const gpi::TDeviceRect E = OperationExtents(FCr, false, FWidth, FHeight);
  cairo_pattern_t* Source = E.Empty() ? nullptr : CreateSource(Brush, E);
  // The mask always uses the good filter, whatever the interpolation mode.
  cairo_pattern_t* Covering = Source ? CreateSource(Coverage, E, CAIRO_FILTER_GOOD) : nullptr;
  if (Covering) {
    cairo_matrix_t UserToDevice;
    cairo_get_matrix(FCr, &UserToDevice);
    // Two resampled pictures masking one another take cairo's general path, many times slower than each
    // resampled alone into the pixels drawn and then combined as they are.
    const auto Antialias = FSmoothing == TGpSmoothingMode::None ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT;
    cairo_surface_t* Painted = gpi::Resampled(Source, UserToDevice, E, nullptr, Antialias);
    // Only the mask is limited to R, so R's antialiased edge comes through the mask alone.
    cairo_surface_t* Covered = gpi::Resampled(Covering, UserToDevice, E, &R, Antialias);
    cairo_save(FCr);
    // Both images are already in device pixels and are placed at E under the identity; the current
    // clip still applies.
    cairo_identity_matrix(FCr);
    cairo_set_source_surface(FCr, Painted, E.X0, E.Y0);
    cairo_mask_surface(FCr, Covered, E.X0, E.Y0);
    cairo_restore(FCr);
    cairo_surface_destroy(Painted);
    cairo_surface_destroy(Covered);
    cairo_pattern_destroy(Covering);
  }
  if (Source) cairo_pattern_destroy(Source);
  Finish();
}

void TGpGraphics::FillEllipse(const TGpBrush& Brush, const TGpRectF& R) {
  TGpPath P;
  P.AddEllipse(R);
  FillPath(Brush, P);
}

void TGpGraphics::FillPath(const TGpBrush& Brush, const TGpPath& Path) {
  if (!Ready() || Path.IsEmpty()) return;
  cairo_new_path(FCr);
  if (!gpi::AppendPath(FCr, Path)) return Finish();
  cairo_set_fill_rule(FCr, Path.FillMode() == TGpFillMode::Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  FillCurrent(Brush);
}

// Images

void TGpGraphics::DrawImage(const TGpBitmap& Image, float X, float Y) {
  DrawImage(Image, TGpRectF{X, Y, float(Image.Width()), float(Image.Height())});
}

void TGpGraphics::DrawImage(const TGpBitmap& Image, const TGpRectF& Dest, float Opacity) {
  DrawImage(Image, Dest, TGpRectF{0, 0, float(Image.Width()), float(Image.Height())}, Opacity);
}

// Opacity must be above zero (NaN fails) and is capped at 1. The source rectangle must have
// positive size; the destination may be negative, which mirrors the image, but not zero.
void TGpGraphics::DrawImage(const TGpBitmap& Image, const TGpRectF& Dest, const TGpRectF& Source, float Opacity) {
  if (!(Opacity > 0) || !Image.Bits() || !Finite(Dest) || !Finite(Source)) return;
  if (!(Source.Width > 0 && Source.Height > 0) || Dest.Width == 0 || Dest.Height == 0 || !Ready()) return;
  double Alpha = std::min(1.0f, Opacity);

  // Maps source pixels onto Dest. Source {20, 0, 100, 100} onto Dest {10, 10, 50, 50} gives SX 0.5
  // and x0 10 - 20 * 0.5 = 0.
  double SX = double(Dest.Width) / Source.Width, SY = double(Dest.Height) / Source.Height;
  cairo_matrix_t SrcToWorld, World, SrcToDev;
  cairo_matrix_init(&SrcToWorld, SX, 0, 0, SY, Dest.X - Source.X * SX, Dest.Y - Source.Y * SY);
  cairo_get_matrix(FCr, &World);
  cairo_matrix_multiply(&SrcToDev, &SrcToWorld, &World);
  if (!gpi::Invertible(SrcToDev)) return;

  // Drawing a bitmap onto itself reads from a copy.
  std::optional<TGpBitmap> Copy, Reduced;
  const TGpBitmap* Src = &Image;
  const uint8_t* Begin = Image.Bits();
  // The byte ranges of the image and the target overlap.
  if (Begin < FBits + size_t(FWidth) * FHeight * 4 && FBits < Begin + Image.ByteSize()) {
    Copy.emplace(Image.Clone());
    Src = &*Copy;
  }

  cairo_matrix_t PatToDev = SrcToDev;
  cairo_filter_t Filter = FilterOf(FInterpolation);
  if (FInterpolation != TGpInterpolationMode::NearestNeighbor) {
    // Device pixels covered by one source pixel along each source axis.
    double ScaleX = std::hypot(SrcToDev.xx, SrcToDev.yx), ScaleY = std::hypot(SrcToDev.xy, SrcToDev.yy);
    if (FInterpolation == TGpInterpolationMode::HighQuality && (ScaleX < 1 || ScaleY < 1)) {
      // cairo's box filter stops at 16 source pixels per output pixel; larger reductions would alias.
      // Reduce by area averaging to about the device size, then resample what is left (a factor near 1).
      double RW = std::max(1.0, std::round(Source.Width * std::min(ScaleX, 1.0)));
      double RH = std::max(1.0, std::round(Source.Height * std::min(ScaleY, 1.0)));
      if (GpSurfaceSizeAllowed(int64_t(RW), int64_t(RH))) {
        Reduced.emplace(int32_t(RW), int32_t(RH));
        gpi::AreaReduce(*Src, Source.X, Source.Y, Source.Width, Source.Height, *Reduced);
        Src = &*Reduced;
        cairo_matrix_t RedToSrc;
        // The reduced image covers only the Source rectangle: each of its pixels spans
        // Source.Width / RW source pixels, offset by Source.X and Source.Y.
        cairo_matrix_init(&RedToSrc, Source.Width / RW, 0, 0, Source.Height / RH, Source.X, Source.Y);
        cairo_matrix_multiply(&PatToDev, &RedToSrc, &SrcToDev);
      }
    }
  }
  // A 1:1 pixel-aligned copy needs no interpolation, and nearest gives exact pixels. PatToDev is
  // snapped at the same time.
  if (IntegerTranslation(PatToDev)) Filter = CAIRO_FILTER_NEAREST;

  cairo_matrix_t DevToPat = PatToDev;
  if (cairo_matrix_invert(&DevToPat) != CAIRO_STATUS_SUCCESS) return Finish();
  cairo_surface_t* S = gpi::SurfaceOver(*Src);
  cairo_pattern_t* P = cairo_pattern_create_for_surface(S);
  // Padding repeats the edge pixels, so filtering at Dest's borders does not fade into
  // transparency.
  cairo_pattern_set_extend(P, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(P, Filter);
  // The source is set under the identity (see below), so the pattern's user space is device space
  // and it needs the device-to-pattern matrix.
  cairo_pattern_set_matrix(P, &DevToPat);

  cairo_save(FCr);
  cairo_new_path(FCr);
  cairo_rectangle(FCr, Dest.X, Dest.Y, Dest.Width, Dest.Height);
  cairo_set_antialias(FCr, FSmoothing == TGpSmoothingMode::None ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_fill_rule(FCr, CAIRO_FILL_RULE_WINDING);
  // The clip to Dest is made under the world transform and undone by the restore.
  cairo_clip(FCr);
  cairo_identity_matrix(FCr);
  cairo_set_source(FCr, P);
  if (Alpha >= 1)
    cairo_paint(FCr);
  else
    cairo_paint_with_alpha(FCr, Alpha);
  cairo_restore(FCr);
  cairo_pattern_destroy(P);
  // The surface is finished and destroyed before Copy and Reduced go at return, so it never
  // outlives the pixels it reads.
  cairo_surface_finish(S);
  cairo_surface_destroy(S);
  Finish();
}
