#include "engine2d/effects.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine2d/bitmap.h"
#include "engine2d/stack_blur.h"

namespace {

// Every product below is a float before it is cut: the boundaries (Trunc(20 x 0.35) = 7) must come
// out as in single precision.

// The margin a soft effect adds on every side.
int32_t SoftMargin(float Softness) {
  const float M = 20 * Softness;
  return Trunc(M);
}

// The blur radius of a shadow or glow.
int32_t GlowRadius(float Softness) {
  const float T = 10 * Softness;
  const float G = T + 5;
  return Trunc(G);
}

struct TDirection {
  float Cos;
  float Sin;
};

TDirection DirectionOf(float Degrees) {
  const float A = DegToRad(Degrees);
  return TDirection{std::cos(A), std::sin(A)};
}

TpxRect Grown(const TpxRect& R, float By) {
  TpxRect G = R;
  RectInflate(G, By, By);
  return G;
}

// Pixels were written directly: the back end must read them again.
void PixelsChanged(TpxBitmap* Bitmap) {
  Bitmap->SetNeedUpdate(true);
  Bitmap->OnChange(Bitmap);
}

// The silhouette filled with Color, then blurred. A colour whose channels are each 0 or 255 fills every
// colour channel with 0 or with the pixel's alpha: blurring the alpha alone gives each of them exactly, in
// a quarter of the work (a black shadow, a white glow). Pixels without alpha must hold nothing then.
void FillAndBlur(TpxBitmap* Bitmap, TpxColor Color, int32_t Radius) {
  Bitmap->FillKeepAlpha(Color);
  if (Radius <= 0) return;
  uint32_t Follow = 0;  // the colour channels that take the alpha
  for (int Shift = 0; Shift < 24; Shift += 8) {
    const uint32_t V = (Color >> Shift) & 0xFF;
    if (V == 255) Follow |= 0xFFu << Shift;
    if (V != 0 && V != 255) return StackBlur(Bitmap, Radius);
  }
  const size_t N = static_cast<size_t>(Bitmap->Width()) * static_cast<size_t>(Bitmap->Height());
  uint32_t* Bits = Bitmap->Bits();
  std::vector<uint8_t> Plane(N);
  for (size_t I = 0; I < N; ++I) {
    if (Bits[I] <= 0x00FFFFFFu && Bits[I] != 0) return StackBlur(Bitmap, Radius);
    Plane[I] = static_cast<uint8_t>(Bits[I] >> 24);
  }
  StackBlurPlane(Plane.data(), Bitmap->Width(), Bitmap->Height(), Radius);
  for (size_t I = 0; I < N; ++I) Bits[I] = (static_cast<uint32_t>(Plane[I]) * 0x01010101u) & (0xFF000000u | Follow);
  Bitmap->SetNeedUpdate(true);
}

// A mask shift beyond the bitmap removes nothing either way; clamped, it cannot overflow.
int32_t ClampShift(int32_t Shift, int32_t Extent) { return std::clamp(Shift, -Extent, Extent); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// TpxShadowEffect

void TpxShadowEffect::Publish(TPublisher<TpxShadowEffect>& c) {
  c.Float("Distance", &TpxShadowEffect::Distance, &TpxShadowEffect::SetDistance).Default(3.0f);
  c.Float("Direction", &TpxShadowEffect::Direction, &TpxShadowEffect::SetDirection).Default(45.0f);
  c.Float("Softness", &TpxShadowEffect::Softness, &TpxShadowEffect::SetSoftness).Default(0.3f);
  c.Float("Opacity", &TpxShadowEffect::Opacity, &TpxShadowEffect::SetOpacity).Default(0.6f);
  c.String("ShadowColor", &TpxShadowEffect::ShadowColor, &TpxShadowEffect::SetShadowColor).Default("#FF000000");
}

void TpxShadowEffect::SetDistance(float Value) { StoreValue(FDistance, Value); }
void TpxShadowEffect::SetDirection(float Value) { StoreValue(FDirection, Value); }
void TpxShadowEffect::SetSoftness(float Value) { StoreValue(FSoftness, ClampEffectValue(Value, 0, 3)); }
void TpxShadowEffect::SetOpacity(float Value) { StoreValue(FOpacity, ClampEffectValue(Value, 0, 1)); }
std::string TpxShadowEffect::ShadowColor() const { return ColorToString(FShadowColor); }
void TpxShadowEffect::SetShadowColor(const std::string& Value) { StoreValue(FShadowColor, StringToColorOr(Value, FShadowColor)); }

TpxRect TpxShadowEffect::GetRect(const TpxRect& ARect) {
  TpxRect R = Grown(ARect, static_cast<float>(SoftMargin(FSoftness)));
  const TDirection D = DirectionOf(FDirection);
  RectOffset(R, FDistance * D.Cos, FDistance * D.Sin);
  return R;
}

TpxPoint TpxShadowEffect::GetOffset() {
  const float M = static_cast<float>(SoftMargin(FSoftness));
  return TpxPoint{M, M};
}

void TpxShadowEffect::ProcessEffect(TpxCanvas* Canvas, TpxBitmap* Bitmap, float Scale) {
  (void)Canvas;
  if (!Bitmap) return;
  const std::vector<uint8_t> Mask = Bitmap->AlphaMask();
  FillAndBlur(Bitmap, ApplyOpacity(FShadowColor, FOpacity), GlowRadius(FSoftness));
  const auto [SX, SY] = ScaledShift(Scale);
  Bitmap->ApplyMask(Mask, -ClampShift(SX, Bitmap->Width()), -ClampShift(SY, Bitmap->Height()));
}

std::pair<int32_t, int32_t> TpxShadowEffect::ScaledShift(float Scale) const {
  const TDirection D = DirectionOf(FDirection);
  return {Round(D.Cos * FDistance * Scale), Round(D.Sin * FDistance * Scale)};
}

// The blur's radius, and the shift of the mask that clears where the parent is drawn over the shadow.
TPoint TpxShadowEffect::Reach(float Scale) {
  const auto [SX, SY] = ScaledShift(Scale);
  auto Shift = [](int32_t S) { return static_cast<int32_t>(std::min<int64_t>(std::abs(int64_t{S}), INT32_MAX)); };
  const int32_t R = GlowRadius(FSoftness);
  return TPoint{std::max(R, Shift(SX)), std::max(R, Shift(SY))};
}

// ---------------------------------------------------------------------------------------------
// TpxBlurEffect

void TpxBlurEffect::Publish(TPublisher<TpxBlurEffect>& c) {
  c.Float("Softness", &TpxBlurEffect::Softness, &TpxBlurEffect::SetSoftness).Default(0.3f);
}

TpxBlurEffect::TpxBlurEffect(TComponent* AOwner) : TpxEffect(AOwner) { FDisablePaint = true; }

void TpxBlurEffect::SetSoftness(float Value) { StoreValue(FSoftness, ClampEffectValue(Value, 0, 9)); }

TpxRect TpxBlurEffect::GetRect(const TpxRect& ARect) {
  return Grown(ARect, static_cast<float>(SoftMargin(FSoftness)));
}

TpxPoint TpxBlurEffect::GetOffset() {
  const float M = static_cast<float>(SoftMargin(FSoftness));
  return TpxPoint{M, M};
}

void TpxBlurEffect::ProcessEffect(TpxCanvas* Canvas, TpxBitmap* Bitmap, float Scale) {
  (void)Canvas;
  (void)Scale;
  if (!Bitmap || !(FSoftness > 0)) return;
  StackBlur(Bitmap, Radius());
  PixelsChanged(Bitmap);
}

TPoint TpxBlurEffect::Reach(float Scale) {
  (void)Scale;
  const int32_t N = std::max(Radius(), 0);
  return TPoint{N, N};
}

// ---------------------------------------------------------------------------------------------
// TpxGlowEffect

void TpxGlowEffect::Publish(TPublisher<TpxGlowEffect>& c) {
  c.Float("Softness", &TpxGlowEffect::Softness, &TpxGlowEffect::SetSoftness).Default(0.4f);
  c.Float("Opacity", &TpxGlowEffect::Opacity, &TpxGlowEffect::SetOpacity).Default(0.9f);
  c.String("GlowColor", &TpxGlowEffect::GlowColor, &TpxGlowEffect::SetGlowColor).Default("#FFFFD700");
}

void TpxGlowEffect::SetSoftness(float Value) { StoreValue(FSoftness, ClampEffectValue(Value, 0, 9)); }
void TpxGlowEffect::SetOpacity(float Value) { StoreValue(FOpacity, ClampEffectValue(Value, 0, 1)); }
std::string TpxGlowEffect::GlowColor() const { return ColorToString(FGlowColor); }
void TpxGlowEffect::SetGlowColor(const std::string& Value) { StoreValue(FGlowColor, StringToColorOr(Value, FGlowColor)); }

TpxRect TpxGlowEffect::GetRect(const TpxRect& ARect) {
  return Grown(ARect, static_cast<float>(SoftMargin(FSoftness)));
}

TpxPoint TpxGlowEffect::GetOffset() {
  const float M = static_cast<float>(SoftMargin(FSoftness));
  return TpxPoint{M, M};
}

void TpxGlowEffect::Glow(TpxBitmap* Bitmap) {
  const std::vector<uint8_t> Mask = Bitmap->AlphaMask();
  FillAndBlur(Bitmap, ApplyOpacity(FGlowColor, FOpacity), GlowRadius(FSoftness));
  Bitmap->ApplyMask(Mask, 0, 0);
}

void TpxGlowEffect::ProcessEffect(TpxCanvas* Canvas, TpxBitmap* Bitmap, float Scale) {
  (void)Canvas;
  (void)Scale;
  if (Bitmap) Glow(Bitmap);
}

// The inner glow's too: it inverts each pixel's alpha before the same glow.
TPoint TpxGlowEffect::Reach(float Scale) {
  (void)Scale;
  const int32_t R = GlowRadius(FSoftness);
  return TPoint{R, R};
}

// ---------------------------------------------------------------------------------------------
// TpxInnerGlowEffect

TpxInnerGlowEffect::TpxInnerGlowEffect(TComponent* AOwner) : TpxGlowEffect(AOwner) { FAfterPaint = true; }

void TpxInnerGlowEffect::ProcessEffect(TpxCanvas* Canvas, TpxBitmap* Bitmap, float Scale) {
  (void)Canvas;
  (void)Scale;
  if (!Bitmap) return;
  // The outside becomes the glowing area; what survives the mask lies inside the parent.
  Bitmap->InvertAlpha();
  Glow(Bitmap);
}

// ---------------------------------------------------------------------------------------------
// TpxBevelEffect

void TpxBevelEffect::Publish(TPublisher<TpxBevelEffect>& c) {
  c.Float("Direction", &TpxBevelEffect::Direction, &TpxBevelEffect::SetDirection).Default(45.0f);
  c.Int("Size", &TpxBevelEffect::Size, &TpxBevelEffect::SetSize).Default(10);
}

TpxBevelEffect::TpxBevelEffect(TComponent* AOwner) : TpxEffect(AOwner) { FDisablePaint = true; }

void TpxBevelEffect::SetDirection(float Value) { StoreValue(FDirection, Value); }
void TpxBevelEffect::SetSize(int32_t Value) { StoreValue(FSize, Value); }

TpxRect TpxBevelEffect::GetRect(const TpxRect& ARect) { return Grown(ARect, 5); }

TpxPoint TpxBevelEffect::GetOffset() { return TpxPoint{5, 5}; }

void TpxBevelEffect::ProcessEffect(TpxCanvas* Canvas, TpxBitmap* Bitmap, float Scale) {
  (void)Canvas;
  (void)Scale;
  if (!Bitmap || FSize == 0) return;
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  uint32_t* Bits = Bitmap->Bits();
  std::vector<uint32_t> Blurred(Bits, Bits + static_cast<size_t>(W) * static_cast<size_t>(H));
  StackBlur(reinterpret_cast<uint8_t*>(Blurred.data()), W, H, FSize);
  auto BlurredAlpha = [&](int32_t X, int32_t Y) {
    return static_cast<float>(Blurred[static_cast<size_t>(Y) * W + X] >> 24) / 255;
  };

  const TDirection L = DirectionOf(FDirection);
  const float LightLength = std::sqrt(L.Cos * L.Cos + L.Sin * L.Sin);
  // Most of a shape is flat in one colour: a pixel like the one before it takes the colour worked out
  // for that one.
  uint32_t LastIn = 0, LastOut = 0;
  float LastLightness = std::numeric_limits<float>::quiet_NaN();
  for (int32_t Y = H - 2; Y >= 0; --Y)
    for (int32_t X = W - 2; X >= 0; --X) {
      uint32_t& P = Bits[static_cast<size_t>(Y) * W + X];
      if ((P >> 24) == 0) continue;
      const float Diag = BlurredAlpha(X + 1, Y + 1);
      const float U = BlurredAlpha(X, Y + 1) - Diag;
      const float Lr = BlurredAlpha(X + 1, Y) - Diag;
      // The surface normal (-Lr, 1, -U) against the light (cos, 0, sin).
      const float Dot = L.Cos * -Lr + L.Sin * -U;
      const float Lengths = LightLength * std::sqrt(Lr * Lr + 1 + U * U);
      const float C = Lengths <= 1E-40f ? 1 : Dot / Lengths;
      const float Lightness = C * static_cast<float>(FSize) * 0.4f;
      // The lightness is a property of the colour, not of its premultiplied form; alpha stays.
      if (P != LastIn || Lightness != LastLightness) {
        LastIn = P;
        LastLightness = Lightness;
        LastOut = PremultiplyColor(ChangeHSL(UnpremultiplyColor(P), 0, 0, Lightness));
      }
      P = LastOut;
    }
  PixelsChanged(Bitmap);
}

// The blur, and the neighbour right of and below each pixel that gives its slope.
TPoint TpxBevelEffect::Reach(float Scale) {
  (void)Scale;
  const int32_t N = std::max(FSize, 0) + 1;
  return TPoint{N, N};
}

// ---------------------------------------------------------------------------------------------
// TpxReflectionEffect

void TpxReflectionEffect::Publish(TPublisher<TpxReflectionEffect>& c) {
  c.Float("Opacity", &TpxReflectionEffect::Opacity, &TpxReflectionEffect::SetOpacity).Default(0.5f);
  c.Int("Offset", &TpxReflectionEffect::Offset, &TpxReflectionEffect::SetOffset).Default(0);
  c.Float("Length", &TpxReflectionEffect::Length, &TpxReflectionEffect::SetLength).Default(0.5f);
}

// Above 1 the faded alpha would exceed the pixel's own and overflow its byte.
void TpxReflectionEffect::SetOpacity(float Value) { StoreValue(FOpacity, ClampEffectValue(Value, 0, 1)); }
void TpxReflectionEffect::SetOffset(int32_t Value) { StoreValue(FOffset, Value); }
void TpxReflectionEffect::SetLength(float Value) { StoreValue(FLength, ClampEffectValue(Value, 0.1f, 1)); }

TpxRect TpxReflectionEffect::GetRect(const TpxRect& ARect) {
  // Moved by the parent's own height, the mirrored bottom edge meets the parent's at Offset 0.
  TpxRect R = Grown(ARect, 2);
  RectOffset(R, 0, RectHeight(ARect) + static_cast<float>(FOffset));
  return R;
}

TpxPoint TpxReflectionEffect::GetOffset() { return TpxPoint{2, 2}; }

void TpxReflectionEffect::ProcessEffect(TpxCanvas* Canvas, TpxBitmap* Bitmap, float Scale) {
  (void)Canvas;
  (void)Scale;
  if (!Bitmap) return;
  Bitmap->FlipVertical();
  const int32_t W = Bitmap->Width(), H = Bitmap->Height();
  const float Rows = static_cast<float>(H - 1) * FLength;
  const int32_t N = Round(Rows);
  // K counts rows from the bottom: the top row lies next to the parent's bottom edge.
  for (int32_t K = 0; K < H; ++K) {
    uint32_t* Row = Bitmap->Bits() + static_cast<size_t>(H - 1 - K) * W;
    if (K <= H - 1 - N) {
      std::fill(Row, Row + W, 0u);
      continue;
    }
    const float Fade = static_cast<float>(K + N - (H - 1)) / static_cast<float>(N);
    const float Factor = Fade * FOpacity;
    for (int32_t X = 0; X < W; ++X) {
      const uint32_t B = Row[X] >> 24;
      if (B == 0) continue;
      const float A = Factor * static_cast<float>(B);
      const uint32_t Color = UnpremultiplyColor(Row[X]) & 0x00FFFFFFu;
      Row[X] = PremultiplyColor(Color | static_cast<uint32_t>(std::clamp(Trunc(A), 0, 255)) << 24);
    }
  }
  PixelsChanged(Bitmap);
}

// Each row comes from its mirror row across the whole height; columns stay.
TPoint TpxReflectionEffect::Reach(float Scale) {
  (void)Scale;
  return TPoint{0, INT32_MAX};
}
