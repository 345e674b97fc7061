#include "platform/gdiplus/brush.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdiplus/internal.h"

namespace {

void AddStop(cairo_pattern_t* P, double Offset, TGpColor C) {
  cairo_pattern_add_color_stop_rgba(P, Offset, GpRed(C) / 255.0, GpGreen(C) / 255.0, GpBlue(C) / 255.0,
                                    GpAlpha(C) / 255.0);
}

bool ValidBlend(std::span<const TGpColor> Colors, std::span<const float> Positions) {
  if (Colors.size() < 2 || Colors.size() != Positions.size()) return false;
  if (Positions.front() != 0 || Positions.back() != 1) return false;
  for (size_t I = 1; I < Positions.size(); ++I)
    if (!(Positions[I] >= Positions[I - 1])) return false;
  return true;
}

// The brush-to-device transform's inverse as a cairo pattern matrix (user space to brush space).
bool UserToBrush(const TGpMatrix& Transform, cairo_matrix_t& Out) {
  Out = gpi::ToCairo(Transform);
  return cairo_matrix_invert(&Out) == CAIRO_STATUS_SUCCESS && gpi::Invertible(Out);
}

// Straight ARGB at position T of a blend whose positions rise from 0 to 1.
TGpColor BlendAt(const TGpBlend& B, double T) {
  const auto& P = B.Positions;
  if (T <= P.front()) return B.Colors.front();
  if (T >= P.back()) return B.Colors.back();
  size_t I = 1;
  while (I < P.size() - 1 && P[I] < T) ++I;
  double Span = P[I] - P[I - 1];
  double F = Span > 0 ? (T - P[I - 1]) / Span : 1;
  TGpColor A = B.Colors[I - 1], C = B.Colors[I];
  auto Mix = [F](uint8_t X, uint8_t Y) { return uint8_t(std::lround(X + (Y - X) * F)); };
  return GpArgb(Mix(GpAlpha(A), GpAlpha(C)), Mix(GpRed(A), GpRed(C)), Mix(GpGreen(A), GpGreen(C)),
                Mix(GpBlue(A), GpBlue(C)));
}

uint32_t ScalePixel(uint32_t P, double Coverage) {
  if (Coverage >= 1) return P;
  uint32_t R = 0;
  for (int Shift = 0; Shift < 32; Shift += 8) {
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): Coverage lies in (0, 1): a product never negative
    uint32_t V = uint32_t(((P >> Shift) & 0xFF) * Coverage + 0.5);
    R |= std::min(V, 255u) << Shift;
  }
  return R;
}

}  // namespace

_cairo_pattern* TGpSolidBrush::CreatePattern(const gpi::TPatternContext&) const {
  return cairo_pattern_create_rgba(GpRed(FColor) / 255.0, GpGreen(FColor) / 255.0, GpBlue(FColor) / 255.0,
                                   GpAlpha(FColor) / 255.0);
}

bool TGpTransformedBrush::SetTransform(const TGpMatrix& M) {
  if (!M.IsInvertible()) return false;
  FTransform = M;
  return true;
}

bool TGpTransformedBrush::MultiplyTransform(const TGpMatrix& M, TGpMatrixOrder Order) {
  TGpMatrix T = FTransform;
  T.Multiply(M, Order);
  return SetTransform(T);
}

bool TGpTransformedBrush::ScaleTransform(float SX, float SY, TGpMatrixOrder Order) {
  return MultiplyTransform(TGpMatrix(SX, 0, 0, SY, 0, 0), Order);
}

bool TGpTransformedBrush::TranslateTransform(float DX, float DY, TGpMatrixOrder Order) {
  return MultiplyTransform(TGpMatrix(1, 0, 0, 1, DX, DY), Order);
}

// Linear gradient

TGpLinearGradientBrush::TGpLinearGradientBrush(TGpPointF Start, TGpPointF Stop, TGpColor StartColor,
                                               TGpColor StopColor)
    : FStart(Start), FStop(Stop), FBlend{{StartColor, StopColor}, {0, 1}} {
  if (!std::isfinite(Start.X) || !std::isfinite(Start.Y) || !std::isfinite(Stop.X) || !std::isfinite(Stop.Y))
    FStart = FStop = {};
}

bool TGpLinearGradientBrush::SetPresetBlend(std::span<const TGpColor> Colors, std::span<const float> Positions) {
  if (!ValidBlend(Colors, Positions)) return false;
  FBlend.Colors.assign(Colors.begin(), Colors.end());
  FBlend.Positions.assign(Positions.begin(), Positions.end());
  return true;
}

_cairo_pattern* TGpLinearGradientBrush::CreatePattern(const gpi::TPatternContext&) const {
  cairo_matrix_t M;
  if (!IsValid() || !UserToBrush(FTransform, M)) return nullptr;
  cairo_pattern_t* P = cairo_pattern_create_linear(FStart.X, FStart.Y, FStop.X, FStop.Y);
  for (size_t I = 0; I < FBlend.Colors.size(); ++I) AddStop(P, FBlend.Positions[I], FBlend.Colors[I]);
  switch (FWrapMode) {
    case TGpWrapMode::TileFlipX:
    case TGpWrapMode::TileFlipXY: cairo_pattern_set_extend(P, CAIRO_EXTEND_REFLECT); break;
    case TGpWrapMode::Clamp: cairo_pattern_set_extend(P, CAIRO_EXTEND_PAD); break;
    default: cairo_pattern_set_extend(P, CAIRO_EXTEND_REPEAT); break;
  }
  cairo_pattern_set_matrix(P, &M);
  return P;
}

// Path gradient

TGpPathGradientBrush::TGpPathGradientBrush(const TGpRectF& Ellipse, TGpColor CenterColor, TGpColor SurroundColor)
    : FEllipse(Ellipse), FBlend{{SurroundColor, CenterColor}, {0, 1}} {
  FWrapMode = TGpWrapMode::Clamp;
  if (!std::isfinite(Ellipse.X) || !std::isfinite(Ellipse.Y) || !std::isfinite(Ellipse.Width) ||
      !std::isfinite(Ellipse.Height))
    FEllipse = {};
}

bool TGpPathGradientBrush::SetPresetBlend(std::span<const TGpColor> Colors, std::span<const float> Positions) {
  if (!ValidBlend(Colors, Positions)) return false;
  FBlend.Colors.assign(Colors.begin(), Colors.end());
  FBlend.Positions.assign(Positions.begin(), Positions.end());
  return true;
}

_cairo_pattern* TGpPathGradientBrush::CreatePattern(const gpi::TPatternContext& Ctx) const {
  if (!IsValid() || Ctx.Extents.Empty()) return nullptr;
  // Evaluated per device pixel: cairo's radial gradients run from the centre out and cover the whole
  // plane, while this brush runs from the outline in and paints only inside the ellipse (or its tiles).
  cairo_matrix_t BrushToDevice, ToBrush = gpi::ToCairo(FTransform);
  cairo_matrix_multiply(&BrushToDevice, &ToBrush, &Ctx.UserToDevice);
  cairo_matrix_t Inv = BrushToDevice;
  if (cairo_matrix_invert(&Inv) != CAIRO_STATUS_SUCCESS) return nullptr;

  const int LutSize = 1024;
  uint32_t Lut[LutSize];
  for (int I = 0; I < LutSize; ++I) Lut[I] = GpPremultiply(BlendAt(FBlend, double(I) / (LutSize - 1)));

  int W = Ctx.Extents.X1 - Ctx.Extents.X0, H = Ctx.Extents.Y1 - Ctx.Extents.Y0;
  cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  if (cairo_surface_status(S) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(S);
    return nullptr;
  }
  cairo_surface_flush(S);
  uint8_t* Data = cairo_image_surface_get_data(S);
  int Stride = cairo_image_surface_get_stride(S);
  double A = FEllipse.Width / 2.0, B = FEllipse.Height / 2.0;
  bool Tiled = FWrapMode != TGpWrapMode::Clamp;  // an ellipse is symmetric: every flip gives the same tile
  for (int Y = 0; Y < H; ++Y) {
    uint32_t* Row = reinterpret_cast<uint32_t*>(Data + size_t(Y) * Stride);
    double PY = Ctx.Extents.Y0 + Y + 0.5;
    for (int X = 0; X < W; ++X) {
      double PX = Ctx.Extents.X0 + X + 0.5;
      double U = Inv.xx * PX + Inv.xy * PY + Inv.x0 - FEllipse.X;
      double V = Inv.yx * PX + Inv.yy * PY + Inv.y0 - FEllipse.Y;
      if (Tiled) {
        U -= std::floor(U / FEllipse.Width) * FEllipse.Width;
        V -= std::floor(V / FEllipse.Height) * FEllipse.Height;
      }
      double DX = (U - A) / A, DY = (V - B) / B;
      double R = std::sqrt(DX * DX + DY * DY);
      double Coverage;
      if (!Ctx.Smooth || R == 0) {
        Coverage = R <= 1 ? 1 : 0;
      } else {
        double RU = DX / (A * R), RV = DY / (B * R);
        double GX = RU * Inv.xx + RV * Inv.yx, GY = RU * Inv.xy + RV * Inv.yy;
        double G = std::hypot(GX, GY);
        Coverage = G > 0 ? std::clamp((1 - R) / G + 0.5, 0.0, 1.0) : (R <= 1 ? 1 : 0);
      }
      if (Coverage <= 0 || !std::isfinite(R)) {
        Row[X] = 0;
        continue;
      }
      int Index = int(std::lround((1 - std::min(R, 1.0)) * (LutSize - 1)));
      Row[X] = ScalePixel(Lut[Index], Coverage);
    }
  }
  cairo_surface_mark_dirty(S);
  cairo_pattern_t* P = cairo_pattern_create_for_surface(S);
  cairo_surface_destroy(S);
  cairo_matrix_t PM = Ctx.UserToDevice;
  PM.x0 -= Ctx.Extents.X0;
  PM.y0 -= Ctx.Extents.Y0;
  cairo_pattern_set_matrix(P, &PM);
  cairo_pattern_set_filter(P, CAIRO_FILTER_NEAREST);
  cairo_pattern_set_extend(P, CAIRO_EXTEND_NONE);
  return P;
}

// Texture

TGpTextureBrush::TGpTextureBrush(const TGpBitmap& Image, TGpWrapMode Mode)
    : FImage(std::make_shared<const TGpBitmap>(Image.Clone())) {
  FWrapMode = Mode;
}

_cairo_pattern* TGpTextureBrush::CreatePattern(const gpi::TPatternContext& Ctx) const {
  cairo_matrix_t M;
  if (!UserToBrush(FTransform, M)) return nullptr;
  std::shared_ptr<const TGpBitmap> Tile = FImage;
  bool FlipX = FWrapMode == TGpWrapMode::TileFlipX, FlipY = FWrapMode == TGpWrapMode::TileFlipY;
  if (FlipX || FlipY) {
    // One mirrored axis: a tile of the image and its mirror image side by side, repeated.
    const TGpBitmap& I = *FImage;
    int W = I.Width(), H = I.Height();
    if (!GpSurfaceSizeAllowed(int64_t(W) * (FlipX ? 2 : 1), int64_t(H) * (FlipY ? 2 : 1))) return nullptr;
    auto T = std::make_shared<TGpBitmap>(W * (FlipX ? 2 : 1), H * (FlipY ? 2 : 1));
    for (int Y = 0; Y < H; ++Y) {
      const uint32_t* Src = I.ScanLine(Y);
      uint32_t* Dst = T->ScanLine(Y);
      std::memcpy(Dst, Src, size_t(W) * 4);
      if (FlipX) std::reverse_copy(Src, Src + W, Dst + W);
      if (FlipY) std::memcpy(T->ScanLine(2 * H - 1 - Y), Src, size_t(W) * 4);
    }
    Tile = std::move(T);
  }
  cairo_surface_t* S = gpi::SurfaceKeeping(Tile);
  cairo_pattern_t* P = cairo_pattern_create_for_surface(S);
  cairo_surface_destroy(S);
  switch (FWrapMode) {
    case TGpWrapMode::TileFlipXY: cairo_pattern_set_extend(P, CAIRO_EXTEND_REFLECT); break;
    case TGpWrapMode::Clamp: cairo_pattern_set_extend(P, CAIRO_EXTEND_NONE); break;
    default: cairo_pattern_set_extend(P, CAIRO_EXTEND_REPEAT); break;
  }
  cairo_pattern_set_filter(P, Ctx.Filter);
  cairo_pattern_set_matrix(P, &M);
  return P;
}

// Pen

TGpPen::TGpPen(const TGpBrush& Brush, float Width) : FBrush(Brush.Clone()) { SetWidth(Width); }

TGpPen::TGpPen(TGpColor Color, float Width) : FBrush(std::make_unique<TGpSolidBrush>(Color)) { SetWidth(Width); }

TGpPen::TGpPen(const TGpPen& Other)
    : FBrush(Other.FBrush->Clone()),
      FWidth(Other.FWidth),
      FLineCap(Other.FLineCap),
      FLineJoin(Other.FLineJoin),
      FMiterLimit(Other.FMiterLimit),
      FDashStyle(Other.FDashStyle),
      FDashPattern(Other.FDashPattern),
      FDashOffset(Other.FDashOffset) {}

TGpPen& TGpPen::operator=(const TGpPen& Other) {
  if (this != &Other) {
    TGpPen Copy(Other);
    std::swap(FBrush, Copy.FBrush);
    FWidth = Other.FWidth;
    FLineCap = Other.FLineCap;
    FLineJoin = Other.FLineJoin;
    FMiterLimit = Other.FMiterLimit;
    FDashStyle = Other.FDashStyle;
    FDashPattern = Other.FDashPattern;
    FDashOffset = Other.FDashOffset;
  }
  return *this;
}

void TGpPen::SetWidth(float Width) { FWidth = std::isfinite(Width) && Width > 0 ? Width : 0; }

void TGpPen::SetDashStyle(TGpDashStyle Style) {
  static const float Dash[] = {3, 1}, Dot[] = {1, 1}, DashDot[] = {3, 1, 1, 1}, DashDotDot[] = {3, 1, 1, 1, 1, 1};
  switch (Style) {
    case TGpDashStyle::Solid: FDashPattern.clear(); break;
    case TGpDashStyle::Dash: FDashPattern.assign(std::begin(Dash), std::end(Dash)); break;
    case TGpDashStyle::Dot: FDashPattern.assign(std::begin(Dot), std::end(Dot)); break;
    case TGpDashStyle::DashDot: FDashPattern.assign(std::begin(DashDot), std::end(DashDot)); break;
    case TGpDashStyle::DashDotDot: FDashPattern.assign(std::begin(DashDotDot), std::end(DashDotDot)); break;
    case TGpDashStyle::Custom: break;
  }
  FDashStyle = Style;
}

bool TGpPen::SetDashPattern(std::span<const float> Pattern) {
  if (Pattern.empty()) {
    SetDashStyle(TGpDashStyle::Solid);
    return true;
  }
  double Sum = 0;
  for (float V : Pattern) {
    if (!std::isfinite(V) || V < 0) return false;
    Sum += V;
  }
  if (!(Sum > 0)) return false;
  FDashPattern.assign(Pattern.begin(), Pattern.end());
  FDashStyle = TGpDashStyle::Custom;
  return true;
}
