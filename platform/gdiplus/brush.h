// Brushes (solid, linear gradient, path gradient, texture) and the pen that strokes with a brush.
#pragma once

#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "platform/gdiplus/bitmap.h"
#include "platform/gdiplus/types.h"

struct _cairo_pattern;
namespace gpi {
struct TPatternContext;
}

class TGpBrush {
 public:
  virtual ~TGpBrush() = default;
  virtual std::unique_ptr<TGpBrush> Clone() const = 0;

 protected:
  friend class TGpGraphics;
  // The cairo source of the brush in the user space of Ctx, or null when the brush paints nothing.
  virtual _cairo_pattern* CreatePattern(const gpi::TPatternContext& Ctx) const = 0;
  // Brushes computed per pixel need the device extents of the operation.
  virtual bool NeedsExtents() const { return false; }
};

class TGpSolidBrush : public TGpBrush {
 public:
  explicit TGpSolidBrush(TGpColor Color) : FColor(Color) {}
  TGpColor Color() const { return FColor; }
  std::unique_ptr<TGpBrush> Clone() const override { return std::make_unique<TGpSolidBrush>(*this); }

 protected:
  _cairo_pattern* CreatePattern(const gpi::TPatternContext& Ctx) const override;

 private:
  TGpColor FColor;
};

// Colours at positions from 0 to 1 along a gradient.
struct TGpBlend {
  std::vector<TGpColor> Colors;
  std::vector<float> Positions;
};

// Common to the gradient and texture brushes: the brush transform (brush space to world space), which
// must stay invertible; changes that would make it singular are refused.
class TGpTransformedBrush : public TGpBrush {
 public:
  const TGpMatrix& Transform() const { return FTransform; }
  bool SetTransform(const TGpMatrix& M);
  bool MultiplyTransform(const TGpMatrix& M, TGpMatrixOrder Order = TGpMatrixOrder::Prepend);
  bool ScaleTransform(float SX, float SY, TGpMatrixOrder Order = TGpMatrixOrder::Prepend);
  bool TranslateTransform(float DX, float DY, TGpMatrixOrder Order = TGpMatrixOrder::Prepend);
  TGpWrapMode WrapMode() const { return FWrapMode; }

 protected:
  TGpMatrix FTransform;
  TGpWrapMode FWrapMode = TGpWrapMode::Tile;
};

// Colours change along the line from Start to Stop and stay constant across it. A brush whose start
// equals its stop has no direction and paints nothing.
class TGpLinearGradientBrush : public TGpTransformedBrush {
 public:
  TGpLinearGradientBrush(TGpPointF Start, TGpPointF Stop, TGpColor StartColor, TGpColor StopColor);
  std::unique_ptr<TGpBrush> Clone() const override { return std::make_unique<TGpLinearGradientBrush>(*this); }

  bool IsValid() const { return !(FStart == FStop); }
  // Beyond the ends the gradient repeats (Tile, TileFlipY) or repeats mirrored (TileFlipX, TileFlipXY);
  // Clamp extends the end colours.
  void SetWrapMode(TGpWrapMode Mode) { FWrapMode = Mode; }
  // Replaces the colours by a blend. At least two stops; the first at position 0, the last at 1, positions
  // not decreasing. Anything else is refused (false) and the brush stays as it was.
  bool SetPresetBlend(std::span<const TGpColor> Colors, std::span<const float> Positions);
  const TGpBlend& Blend() const { return FBlend; }

 protected:
  _cairo_pattern* CreatePattern(const gpi::TPatternContext& Ctx) const override;

 private:
  TGpPointF FStart, FStop;
  TGpBlend FBlend;
};

// A gradient inside an ellipse: blend position 0 lies on the outline, position 1 at the centre. Outside the
// ellipse nothing is painted; with a tile wrap mode the ellipse's bounding rectangle repeats.
class TGpPathGradientBrush : public TGpTransformedBrush {
 public:
  TGpPathGradientBrush(const TGpRectF& Ellipse, TGpColor CenterColor, TGpColor SurroundColor);
  std::unique_ptr<TGpBrush> Clone() const override { return std::make_unique<TGpPathGradientBrush>(*this); }

  bool IsValid() const { return FEllipse.Width > 0 && FEllipse.Height > 0; }
  // Clamp (the default) paints the one ellipse; the tile modes repeat it.
  void SetWrapMode(TGpWrapMode Mode) { FWrapMode = Mode; }
  bool SetPresetBlend(std::span<const TGpColor> Colors, std::span<const float> Positions);
  const TGpBlend& Blend() const { return FBlend; }

 protected:
  _cairo_pattern* CreatePattern(const gpi::TPatternContext& Ctx) const override;
  bool NeedsExtents() const override { return true; }

 private:
  TGpRectF FEllipse;
  TGpBlend FBlend;
};

// Fills with copies of an image; the brush keeps its own copy of the pixels. It paints the same picture
// however far from its origin it is drawn, in time that does not grow with the distance. Reduced under the
// high-quality filter, each pixel drawn is the mean of what it covers of the image, exactly, where the
// device's axes run along the image's (and the image's height by the columns drawn stays within a bound).
// An image reduced more than 16 times is otherwise first averaged down to about the pixels it covers (once
// for each size, kept with the brush and its copies), then resampled bilinearly, under any filter.
class TGpTextureBrush : public TGpTransformedBrush {
 public:
  TGpTextureBrush(const TGpBitmap& Image, TGpWrapMode Mode);
  std::unique_ptr<TGpBrush> Clone() const override { return std::make_unique<TGpTextureBrush>(*this); }
  // Tile repeats the image, the flip modes mirror every other copy across X, Y or both; Clamp paints the
  // image once and nothing around it.
  void SetWrapMode(TGpWrapMode Mode) {
    FWrapMode = Mode;
    FReduced.reset();
  }

 protected:
  _cairo_pattern* CreatePattern(const gpi::TPatternContext& Ctx) const override;
  bool NeedsExtents() const override { return true; }

 private:
  // The image that repeats: the image, or for one mirrored axis the image beside its mirror image.
  std::shared_ptr<const TGpBitmap> Tile() const;

  std::shared_ptr<const TGpBitmap> FImage;
  mutable std::shared_ptr<const TGpBitmap> FReduced;  // the tile averaged down, as last drawn
};

// Strokes with a brush. Widths are in world units; a pen whose width on the device is below one pixel
// (width 0 included) draws lines one pixel wide. Dash lengths and the dash offset count in pen widths.
class TGpPen {
 public:
  TGpPen(const TGpBrush& Brush, float Width);
  TGpPen(TGpColor Color, float Width);
  TGpPen(const TGpPen& Other);
  TGpPen& operator=(const TGpPen& Other);

  const TGpBrush& Brush() const { return *FBrush; }
  void SetBrush(const TGpBrush& Brush) { FBrush = Brush.Clone(); }
  float Width() const { return FWidth; }
  void SetWidth(float Width);
  // The cap of both line ends and of every dash.
  TGpLineCap LineCap() const { return FLineCap; }
  void SetLineCap(TGpLineCap Cap) { FLineCap = Cap; }
  TGpLineJoin LineJoin() const { return FLineJoin; }
  void SetLineJoin(TGpLineJoin Join) { FLineJoin = Join; }
  float MiterLimit() const { return FMiterLimit; }
  // The standard patterns (dash 3-1, dot 1-1, dash-dot, dash-dot-dot); Custom keeps the current pattern.
  void SetDashStyle(TGpDashStyle Style);
  // Dash and gap lengths in turn; empty means solid. Refused (false) when a length is negative or not
  // finite, or when all are 0; the pen then stays as it was.
  bool SetDashPattern(std::span<const float> Pattern);
  const std::vector<float>& DashPattern() const { return FDashPattern; }
  void SetDashOffset(float Offset) { FDashOffset = std::isfinite(Offset) ? Offset : 0; }
  float DashOffset() const { return FDashOffset; }

 private:
  std::unique_ptr<TGpBrush> FBrush;
  float FWidth = 1;
  TGpLineCap FLineCap = TGpLineCap::Flat;
  TGpLineJoin FLineJoin = TGpLineJoin::Miter;
  float FMiterLimit = 10;
  TGpDashStyle FDashStyle = TGpDashStyle::Solid;
  std::vector<float> FDashPattern;
  float FDashOffset = 0;
};
