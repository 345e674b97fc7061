// Drawing into a bitmap's memory: transforms, clipping, paths, pens and brushes, images and text.
// Pixel (x, y) covers the square [x, x + 1) x [y, y + 1) of device space. Drawing calls never report
// failure: what cannot be drawn (a singular transform, coordinates that are not finite, a brush that paints
// nothing) draws nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdiplus/bitmap.h"
#include "platform/gdiplus/brush.h"
#include "platform/gdiplus/path.h"
#include "platform/gdiplus/types.h"

struct _cairo;
struct _cairo_surface;
struct _cairo_pattern;
namespace gpi {
struct TDeviceRect;
}
class TGpFont;
class TGpStringFormat;

using TGpGraphicsState = uint32_t;

class TGpGraphics {
 public:
  // Draws into Target's pixels, which must outlive the graphics (the bitmap object itself may move).
  explicit TGpGraphics(TGpBitmap& Target);
  ~TGpGraphics();
  TGpGraphics(const TGpGraphics&) = delete;
  TGpGraphics& operator=(const TGpGraphics&) = delete;

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }

  // Whether drawing has failed for good: the layer below refuses every call until Recover.
  bool Failed() const;
  // Draws again over the same pixels, with the transform, clip, modes and saved states as a new graphics
  // has them; returns what had failed (empty when nothing had).
  std::string Recover();

  // Anti-aliasing of shape edges; on by default.
  void SetSmoothingMode(TGpSmoothingMode Mode) { FSmoothing = Mode; }
  // How images and texture brushes are resampled; bilinear by default. HighQuality averages the whole
  // source area when an image is reduced.
  TGpInterpolationMode InterpolationMode() const { return FInterpolation; }
  void SetInterpolationMode(TGpInterpolationMode Mode) { FInterpolation = Mode; }
  void SetTextRenderingHint(TGpTextRenderingHint Hint) { FTextHint = Hint; }

  // World transform: world coordinates to device pixels.
  const TGpMatrix& Transform() const { return FTransform; }
  void SetTransform(const TGpMatrix& M);
  void MultiplyTransform(const TGpMatrix& M, TGpMatrixOrder Order = TGpMatrixOrder::Prepend);
  void TranslateTransform(float DX, float DY, TGpMatrixOrder Order = TGpMatrixOrder::Prepend);
  void ScaleTransform(float SX, float SY, TGpMatrixOrder Order = TGpMatrixOrder::Prepend);
  void RotateTransform(float Degrees, TGpMatrixOrder Order = TGpMatrixOrder::Prepend);
  void ResetTransform() { SetTransform(TGpMatrix()); }

  // Saves transform, clip and modes; Restore returns to a saved state and drops every state saved after
  // it. An unknown or already restored state is ignored.
  TGpGraphicsState Save();
  void Restore(TGpGraphicsState State);

  // Clipping, given in world coordinates and kept in device space (later transforms do not move it).
  // Clip regions have pixel edges: a pixel is inside when its centre is.
  void SetClip(const TGpRectF& R, TGpCombineMode Mode);
  // The union of the rectangles (none: an empty region).
  void SetClip(std::span<const TGpRectF> Rects, TGpCombineMode Mode);
  // A path clips by its fill mode; an excluded path is removed by the even-odd rule.
  void SetClip(const TGpPath& Path, TGpCombineMode Mode);
  void ResetClip();
  // Bounds of the clip region in world coordinates (the whole target when unclipped).
  TGpRectF ClipBounds() const;

  void DrawLine(const TGpPen& Pen, TGpPointF A, TGpPointF B);
  void DrawRectangle(const TGpPen& Pen, const TGpRectF& R);
  void DrawEllipse(const TGpPen& Pen, const TGpRectF& R);
  void DrawPath(const TGpPen& Pen, const TGpPath& Path);
  void FillRectangle(const TGpBrush& Brush, const TGpRectF& R);
  void FillEllipse(const TGpBrush& Brush, const TGpRectF& R);
  void FillPath(const TGpBrush& Brush, const TGpPath& Path);
  // Fills R with Brush, its alpha also multiplied by Mask's. The mask repeats across the plane, its pixels
  // mapped into world coordinates by MaskTransform, and is resampled as a texture brush is under the
  // high-quality mode, whatever the mode.
  void FillRectangle(const TGpBrush& Brush, const TGpRectF& R, const TGpBitmap& Mask, const TGpMatrix& MaskTransform);

  // Draws the Source part of Image (in its pixels) into Dest (world coordinates), with its alpha
  // multiplied by Opacity (0 draws nothing). Edges repeat their pixels, so nothing of the outside
  // bleeds in; a destination of the source's own size at an integer pixel offset copies the pixels exactly.
  void DrawImage(const TGpBitmap& Image, const TGpRectF& Dest, const TGpRectF& Source, float Opacity = 1);
  void DrawImage(const TGpBitmap& Image, const TGpRectF& Dest, float Opacity = 1);
  void DrawImage(const TGpBitmap& Image, float X, float Y);

  // Text laid out in Layout (world coordinates; a width or height of 0 means no limit on that axis),
  // filled with Brush. Text ends at its first NUL character.
  void DrawString(std::u16string_view Text, const TGpFont& Font, const TGpRectF& Layout,
                  const TGpStringFormat& Format, const TGpBrush& Brush);
  // The rectangle the laid-out text occupies: the union of its lines' boxes (each line as wide as its
  // characters, trailing spaces only with the measure-trailing-spaces flag, and one line spacing high).
  TGpRectF MeasureString(std::u16string_view Text, const TGpFont& Font, const TGpRectF& Layout,
                         const TGpStringFormat& Format) const;

 private:
  struct TSaved;
  bool Ready() const;
  void ApplyTransform();
  void ClipCurrentPath(TGpCombineMode Mode, bool EvenOdd);
  void FillCurrent(const TGpBrush& Brush);
  void StrokeCurrent(const TGpPen& Pen);
  // The brush's cairo source under the current transform and modes (or Filter), for an operation on Extents.
  _cairo_pattern* CreateSource(const TGpBrush& Brush, const gpi::TDeviceRect& Extents,
                               std::optional<int> Filter = std::nullopt) const;
  bool SetSource(const TGpBrush& Brush, bool ForStroke);
  void Finish();
  // Makes the surface and context over the target's pixels; false when the layer below refuses them.
  bool Open();

  _cairo_surface* FSurface = nullptr;
  _cairo* FCr = nullptr;
  const uint8_t* FBits = nullptr;
  int32_t FWidth = 0, FHeight = 0;
  TGpMatrix FTransform;
  bool FSingular = false;
  TGpSmoothingMode FSmoothing = TGpSmoothingMode::AntiAlias;
  TGpInterpolationMode FInterpolation = TGpInterpolationMode::Bilinear;
  TGpTextRenderingHint FTextHint = TGpTextRenderingHint::AntiAlias;
  std::vector<TSaved> FSaved;
  TGpGraphicsState FNextState = 1;
};
