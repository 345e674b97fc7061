#include "platform/gdiplus/brush.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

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

// Where a running sum of a repeating row of N values stands at U: whole rows, then a value and a part.
struct TSpot {
  double Rows;
  int K;
  double Part;
  explicit TSpot(double U, int N) : Rows(std::floor(U / N)) {
    const double R = U - Rows * N;
    K = std::clamp(int(R), 0, N - 1);
    Part = R - K;
  }
  // Sums: the running sums of the row's 4 channels, N + 1 of each, channel by channel.
  double At(const double* Sums, int N) const { return Rows * Sums[N] + Sums[K] + Part * (Sums[K + 1] - Sums[K]); }
};

// The running sums of N values of 4 channels, Stride apart, into Sums (4 x (N + 1)).
template <class T>
void RunningSums(const T* Values, size_t Stride, int N, double* Sums) {
  for (int C = 0; C < 4; ++C) {
    double* S = Sums + size_t(C) * (N + 1);
    S[0] = 0;
    for (int I = 0; I < N; ++I) S[I + 1] = S[I] + double(Values[size_t(I) * Stride + size_t(C)]);
  }
}

// The spots of the span of every device pixel along an axis: pixel I spans A (Origin + I) + B to A (Origin +
// I + 1) + B of a repeating row of N values.
std::vector<std::pair<TSpot, TSpot>> Spans(double A, double B, int Origin, int Count, int N) {
  B -= std::floor(B / N) * N;
  std::vector<std::pair<TSpot, TSpot>> Out;
  Out.reserve(size_t(Count));
  for (int I = 0; I < Count; ++I) {
    double U0 = A * (Origin + I) + B, U1 = U0 + A;
    if (U1 < U0) std::swap(U0, U1);
    Out.emplace_back(TSpot(U0, N), TSpot(U1, N));
  }
  return Out;
}

// A picture of the device pixels of E, its rows filled by Fill(Y, Row) (Y counted from E's top), as a source
// over them; null when no picture of that size can be had.
template <class F>
cairo_pattern_t* DevicePicture(const gpi::TDeviceRect& E, const cairo_matrix_t& UserToDevice, F&& Fill) {
  cairo_surface_t* S = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, E.X1 - E.X0, E.Y1 - E.Y0);
  if (cairo_surface_status(S) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(S);
    return nullptr;
  }
  cairo_surface_flush(S);
  uint8_t* Data = cairo_image_surface_get_data(S);
  const int Stride = cairo_image_surface_get_stride(S);
  for (int Y = 0; Y < E.Y1 - E.Y0; ++Y) Fill(Y, reinterpret_cast<uint32_t*>(Data + size_t(Y) * Stride));
  cairo_surface_mark_dirty(S);
  cairo_pattern_t* P = cairo_pattern_create_for_surface(S);
  cairo_surface_destroy(S);
  cairo_matrix_t PM = UserToDevice;
  PM.x0 -= E.X0;
  PM.y0 -= E.Y0;
  cairo_pattern_set_matrix(P, &PM);
  cairo_pattern_set_filter(P, CAIRO_FILTER_NEAREST);
  cairo_pattern_set_extend(P, CAIRO_EXTEND_NONE);
  return P;
}

// The image's rows by the columns drawn that a picture of the means takes, 32 bytes each.
constexpr int64_t MaxAreaMeans = int64_t{1} << 18;

// The pixels of E, each the mean of the repeating Image over its square mapped in by FromDevice, which keeps
// the device's axes: as a source over E.
cairo_pattern_t* AreaMeans(const TGpBitmap& Image, const cairo_matrix_t& FromDevice, const gpi::TDeviceRect& E,
                           const cairo_matrix_t& UserToDevice) {
  const int W = Image.Width(), H = Image.Height(), EW = E.X1 - E.X0, EH = E.Y1 - E.Y0;
  if (EW <= 0 || EH <= 0) return nullptr;
  const double Width = std::fabs(FromDevice.xx), Height = std::fabs(FromDevice.yy);
  // Each column of the picture: the image's rows averaged over the column's span, as running sums down it
  // (H + 1 of each channel, channel by channel).
  const auto Columns = Spans(FromDevice.xx, FromDevice.x0, E.X0, EW, W);
  const size_t Down = 4 * (size_t(H) + 1);
  std::vector<double> Sums(4 * (size_t(W) + 1)), ColumnSums(size_t(EW) * Down);
  for (int Y = 0; Y < H; ++Y) {
    RunningSums(reinterpret_cast<const uint8_t*>(Image.ScanLine(Y)), 4, W, Sums.data());
    for (int X = 0; X < EW; ++X)
      for (int C = 0; C < 4; ++C) {
        const double* S = Sums.data() + size_t(C) * (W + 1);
        double* Column = ColumnSums.data() + size_t(X) * Down + size_t(C) * (H + 1);
        if (Y == 0) Column[0] = 0;
        Column[Y + 1] = Column[Y] + (Columns[X].second.At(S, W) - Columns[X].first.At(S, W)) / Width;
      }
  }
  const auto Rows = Spans(FromDevice.yy, FromDevice.y0, E.Y0, EH, H);
  return DevicePicture(E, UserToDevice, [&](int Y, uint32_t* Row) {
    for (int X = 0; X < EW; ++X) {
      const double* Column = ColumnSums.data() + size_t(X) * Down;
      uint32_t Mean[4];
      for (int C = 0; C < 4; ++C) {
        const double* S = Column + size_t(C) * (H + 1);
        const double V = (Rows[Y].second.At(S, H) - Rows[Y].first.At(S, H)) / Height;
        // NOLINTNEXTLINE(bugprone-incorrect-roundings): clamped to 0 .. 255, never negative
        Mean[C] = uint32_t(std::clamp(V, 0.0, 255.0) + 0.5);
      }
      Row[X] = Mean[3] << 24 | std::min(Mean[2], Mean[3]) << 16 | std::min(Mean[1], Mean[3]) << 8 |
               std::min(Mean[0], Mean[3]);
    }
  });
}

// Image averaged down to about the device pixels it covers, SX x SY of them a pixel of it (kept in Cache for
// the next call at that size), and M (user space to the image's pixels) made to the result's pixels.
std::shared_ptr<const TGpBitmap> Reduced(std::shared_ptr<const TGpBitmap> Image, double SX, double SY, bool Repeats,
                                         const cairo_matrix_t& UserToDevice, cairo_matrix_t& M,
                                         std::shared_ptr<const TGpBitmap>& Cache) {
  const int32_t W = Image->Width(), H = Image->Height();
  const auto RW = static_cast<int32_t>(std::clamp(std::round(W * SX), 1.0, double(W)));
  const auto RH = static_cast<int32_t>(std::clamp(std::round(H * SY), 1.0, double(H)));
  if (RW == W && RH == H) return Image;
  if (!Cache || Cache->Width() != RW || Cache->Height() != RH) {
    auto R = std::make_shared<TGpBitmap>(RW, RH);
    gpi::AreaReduce(*Image, 0, 0, W, H, *R);
    Cache = std::move(R);
  }
  cairo_matrix_t Scale;
  cairo_matrix_init_scale(&Scale, double(RW) / W, double(RH) / H);
  cairo_matrix_multiply(&M, &M, &Scale);
  // An image one pixel across is the same all along that axis, whatever its scale there: a pixel of it a
  // device pixel keeps its coordinates as small as the device's.
  if (Repeats && (RW == 1 || RH == 1)) {
    cairo_matrix_t FromDevice = UserToDevice;
    cairo_matrix_invert(&FromDevice);
    cairo_matrix_multiply(&FromDevice, &FromDevice, &M);
    const double GX = std::hypot(FromDevice.xx, FromDevice.xy), GY = std::hypot(FromDevice.yx, FromDevice.yy);
    cairo_matrix_init_scale(&Scale, RW == 1 && GX > 0 ? 1 / GX : 1, RH == 1 && GY > 0 ? 1 / GY : 1);
    cairo_matrix_multiply(&M, &M, &Scale);
  }
  return Cache;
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

  const int W = Ctx.Extents.X1 - Ctx.Extents.X0;
  double A = FEllipse.Width / 2.0, B = FEllipse.Height / 2.0;
  bool Tiled = FWrapMode != TGpWrapMode::Clamp;  // an ellipse is symmetric: every flip gives the same tile
  return DevicePicture(Ctx.Extents, Ctx.UserToDevice, [&](int Y, uint32_t* Row) {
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
  });
}

// Texture

TGpTextureBrush::TGpTextureBrush(const TGpBitmap& Image, TGpWrapMode Mode)
    : FImage(std::make_shared<const TGpBitmap>(Image.Clone())) {
  FWrapMode = Mode;
}

std::shared_ptr<const TGpBitmap> TGpTextureBrush::Tile() const {
  const bool FlipX = FWrapMode == TGpWrapMode::TileFlipX, FlipY = FWrapMode == TGpWrapMode::TileFlipY;
  if (!FlipX && !FlipY) return FImage;
  const TGpBitmap& I = *FImage;
  const int W = I.Width(), H = I.Height();
  if (!GpSurfaceSizeAllowed(int64_t(W) * (FlipX ? 2 : 1), int64_t(H) * (FlipY ? 2 : 1))) return nullptr;
  auto T = std::make_shared<TGpBitmap>(W * (FlipX ? 2 : 1), H * (FlipY ? 2 : 1));
  for (int Y = 0; Y < H; ++Y) {
    const uint32_t* Src = I.ScanLine(Y);
    uint32_t* Dst = T->ScanLine(Y);
    std::memcpy(Dst, Src, size_t(W) * 4);
    if (FlipX) std::reverse_copy(Src, Src + W, Dst + W);
    if (FlipY) std::memcpy(T->ScanLine(2 * H - 1 - Y), Src, size_t(W) * 4);
  }
  return T;
}

_cairo_pattern* TGpTextureBrush::CreatePattern(const gpi::TPatternContext& Ctx) const {
  cairo_matrix_t M, FromDevice = Ctx.UserToDevice;
  if (!UserToBrush(FTransform, M) || cairo_matrix_invert(&FromDevice) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_matrix_multiply(&FromDevice, &FromDevice, &M);
  std::shared_ptr<const TGpBitmap> Image = Tile();
  if (!Image) return nullptr;
  const bool Repeats = FWrapMode != TGpWrapMode::Clamp;
  // Device pixels an image pixel spans along the image's X and Y.
  cairo_matrix_t ToDevice = M;
  cairo_matrix_invert(&ToDevice);
  cairo_matrix_multiply(&ToDevice, &ToDevice, &Ctx.UserToDevice);
  const double SX = std::hypot(ToDevice.xx, ToDevice.yx), SY = std::hypot(ToDevice.xy, ToDevice.yy);
  const bool Smooth = Ctx.Filter == CAIRO_FILTER_GOOD || Ctx.Filter == CAIRO_FILTER_BEST;
  // cairo's convolution filters take taps over the whole reduction for every pixel drawn, and walk a
  // repeating image copy by copy out to where they sample it: their cost grows with the reduction and with
  // the distance from the image's origin. A small image reduced along the device's axes is averaged here,
  // exactly; one reduced more than 16 times, once for the brush, as cairo's sampling would only pick pixels.
  const bool Along = FromDevice.xy == 0 && FromDevice.yx == 0;
  if (Smooth && Repeats && FWrapMode != TGpWrapMode::TileFlipXY && Along && SX < 0.75 && SY < 0.75 &&
      int64_t{Image->Height()} * (Ctx.Extents.X1 - Ctx.Extents.X0) <= MaxAreaMeans)
    return AreaMeans(*Image, FromDevice, Ctx.Extents, Ctx.UserToDevice);
  cairo_filter_t Filter = Ctx.Filter;
  if (SX < 1.0 / 16 || SY < 1.0 / 16) {
    Image = Reduced(std::move(Image), SX, SY, Repeats, Ctx.UserToDevice, M, FReduced);
    Filter = CAIRO_FILTER_BILINEAR;
  } else if (Smooth && SX >= 0.75 && SY >= 0.75) {
    // There cairo's box filter is the bilinear one, taken through a generic convolution many times slower.
    Filter = CAIRO_FILTER_BILINEAR;
  }
  if (Repeats) {
    const double Mirrored = FWrapMode == TGpWrapMode::TileFlipXY ? 2 : 1;
    gpi::WrapPattern(M, Ctx.UserToDevice, Ctx.Extents, Image->Width() * Mirrored, Image->Height() * Mirrored);
  }
  if (!gpi::Invertible(M)) return nullptr;
  cairo_surface_t* S = gpi::SurfaceKeeping(std::move(Image));
  cairo_pattern_t* P = cairo_pattern_create_for_surface(S);
  cairo_surface_destroy(S);
  switch (FWrapMode) {
    case TGpWrapMode::TileFlipXY: cairo_pattern_set_extend(P, CAIRO_EXTEND_REFLECT); break;
    case TGpWrapMode::Clamp: cairo_pattern_set_extend(P, CAIRO_EXTEND_NONE); break;
    default: cairo_pattern_set_extend(P, CAIRO_EXTEND_REPEAT); break;
  }
  cairo_pattern_set_filter(P, Filter);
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
