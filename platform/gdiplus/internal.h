// Shared inside the drawing layer only: cairo helpers, the area-averaging reduce and the pattern context.
#pragma once

#include <cairo.h>

#include <memory>

#include "platform/gdiplus/bitmap.h"
#include "platform/gdiplus/path.h"
#include "platform/gdiplus/types.h"

namespace gpi {

inline cairo_matrix_t ToCairo(const TGpMatrix& M) {
  cairo_matrix_t R;
  cairo_matrix_init(&R, M.M11, M.M12, M.M21, M.M22, M.DX, M.DY);
  return R;
}

// cairo's own test: a matrix it would refuse (and fall into an error state for).
bool Invertible(const cairo_matrix_t& M);

// Device-space pixel rectangle [X0, X1) x [Y0, Y1).
struct TDeviceRect {
  int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  bool Empty() const { return X1 <= X0 || Y1 <= Y0; }
};

// What a brush needs to know to make its cairo source.
struct TPatternContext {
  cairo_matrix_t UserToDevice;        // the transform in force when the source is set
  cairo_filter_t Filter = CAIRO_FILTER_GOOD;
  bool Smooth = true;                 // anti-aliased edges inside the brush (path gradient outline)
  TDeviceRect Extents;                // device pixels the operation can touch
};

// Moves a pattern that repeats every PeriodX x PeriodY of its pixels by whole periods, so that the middle
// of Extents (device pixels) lands in its first period: the same picture, but the pattern coordinates of
// the pixels drawn stay small wherever user space lies. cairo takes them in 16.16 fixed point, fails for
// good past 2^15, and walks the periods one by one under its convolution filters.
void WrapPattern(cairo_matrix_t& UserToPattern, const cairo_matrix_t& UserToDevice, const TDeviceRect& Extents,
                 double PeriodX, double PeriodY);

// A new surface of the pixels Extents holding Source as drawn under UserToDevice onto them, within Clip
// (antialiased as told) when given; nothing elsewhere. The caller destroys it.
cairo_surface_t* Resampled(cairo_pattern_t* Source, const cairo_matrix_t& UserToDevice, const TDeviceRect& Extents,
                           const TGpRectF* Clip, cairo_antialias_t Antialias);

// Adds the path to cr's current path; false (and nothing added) when a coordinate is not finite.
bool AppendPath(cairo_t* Cr, const TGpPath& Path);

// A cairo image surface over the bitmap's memory (no copy); destroy it before the memory goes.
cairo_surface_t* SurfaceOver(const TGpBitmap& B);
// A surface over B's memory that keeps a shared owner alive for as long as cairo holds the surface.
cairo_surface_t* SurfaceKeeping(std::shared_ptr<const TGpBitmap> B);

// Averages the region (SX, SY, SW, SH) of Src into every pixel of Dst: each output pixel is the
// area-weighted mean of the source pixels under its equal share of the region; outside the image the
// edge pixels repeat.
void AreaReduce(const TGpBitmap& Src, double SX, double SY, double SW, double SH, TGpBitmap& Dst);

}  // namespace gpi
