// Basic values of the drawing layer: colours, points, rectangles, the affine matrix, enumerations, errors.
#pragma once

#include <cstdint>

#include "host/sysutils.h"

PICTAVO_EXCEPTION(EGpError, Exception)
PICTAVO_EXCEPTION(EGpImageError, EGpError)

// A colour as brushes and pens take it: straight (not premultiplied) ARGB, alpha in the top byte.
using TGpColor = uint32_t;

constexpr TGpColor GpArgb(uint8_t A, uint8_t R, uint8_t G, uint8_t B) {
  return (uint32_t(A) << 24) | (uint32_t(R) << 16) | (uint32_t(G) << 8) | uint32_t(B);
}
constexpr uint8_t GpAlpha(uint32_t C) { return uint8_t(C >> 24); }
constexpr uint8_t GpRed(uint32_t C) { return uint8_t(C >> 16); }
constexpr uint8_t GpGreen(uint32_t C) { return uint8_t(C >> 8); }
constexpr uint8_t GpBlue(uint32_t C) { return uint8_t(C); }

// Straight ARGB to the premultiplied pixel value, rounding to nearest; and back (exact inverse for every
// value that premultiplying produced).
uint32_t GpPremultiply(TGpColor C);
TGpColor GpUnpremultiply(uint32_t Pixel);

struct TGpPointF {
  float X = 0, Y = 0;
  friend bool operator==(const TGpPointF&, const TGpPointF&) = default;
};

struct TGpRectF {
  float X = 0, Y = 0, Width = 0, Height = 0;
  float Right() const { return X + Width; }
  float Bottom() const { return Y + Height; }
  friend bool operator==(const TGpRectF&, const TGpRectF&) = default;
};

enum class TGpMatrixOrder { Prepend, Append };

// A 2D affine transform in row-vector form: x' = x*M11 + y*M21 + DX, y' = x*M12 + y*M22 + DY.
// Prepend applies the new operation before the existing transform, Append after it.
class TGpMatrix {
 public:
  float M11 = 1, M12 = 0, M21 = 0, M22 = 1, DX = 0, DY = 0;

  TGpMatrix() = default;
  TGpMatrix(float A11, float A12, float A21, float A22, float ADX, float ADY)
      : M11(A11), M12(A12), M21(A21), M22(A22), DX(ADX), DY(ADY) {}

  void Multiply(const TGpMatrix& M, TGpMatrixOrder Order = TGpMatrixOrder::Prepend);
  void Translate(float X, float Y, TGpMatrixOrder Order = TGpMatrixOrder::Prepend);
  void Scale(float X, float Y, TGpMatrixOrder Order = TGpMatrixOrder::Prepend);
  void Rotate(float Degrees, TGpMatrixOrder Order = TGpMatrixOrder::Prepend);
  void Shear(float X, float Y, TGpMatrixOrder Order = TGpMatrixOrder::Prepend);
  // False (and unchanged) when the matrix has no inverse or holds values that are not finite.
  bool Invert();
  bool IsInvertible() const;
  bool IsIdentity() const;
  TGpPointF Transform(TGpPointF P) const;

  friend bool operator==(const TGpMatrix&, const TGpMatrix&) = default;
};

enum class TGpWrapMode { Tile, TileFlipX, TileFlipY, TileFlipXY, Clamp };
enum class TGpInterpolationMode { NearestNeighbor, Bilinear, HighQuality };
enum class TGpSmoothingMode { None, AntiAlias };
enum class TGpTextRenderingHint { AntiAlias, SingleBitPerPixelGridFit, ClearTypeGridFit };
enum class TGpLineCap { Flat, Round, Square };
enum class TGpLineJoin { Miter, Round, Bevel };
enum class TGpDashStyle { Solid, Dash, Dot, DashDot, DashDotDot, Custom };
enum class TGpCombineMode { Replace, Intersect, Exclude };
enum class TGpFillMode { Alternate, Winding };
enum class TGpRotateFlip { None, Rotate90, Rotate180, Rotate270 };
