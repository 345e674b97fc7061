#include "engine2d/effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine2d/bitmap.h"
#include "engine2d/brushes.h"
#include "engine2d/canvas_gdiplus.h"
#include "engine2d/conversions.h"
#include "engine2d/shapes.h"
#include "engine2d/stack_blur.h"
#include "engine2d/visual_object.h"
#include "fake_scene.h"
#include "platform/gdiplus/text.h"
#include "tests/scope_guards.h"

namespace {

struct TFree {
  void operator()(TObject* O) const { Free(O); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFree>;

template <class T>
TOwned<T> Make() {
  return TOwned<T>(Create<T>(nullptr));
}

TOwned<TpxEffect> MakeEffect(const TClassInfo& Class) {
  return TOwned<TpxEffect>(As<TpxEffect>(Class.Create(nullptr)));
}

uint32_t AlphaOf(uint32_t P) { return P >> 24; }
uint32_t& At(TpxBitmap& B, int X, int Y) { return B.Bits()[Y * B.Width() + X]; }

float LightnessOf(uint32_t Pixel) {
  float H, S, L;
  RGBToHSL(UnpremultiplyColor(Pixel), H, S, L);
  return L;
}

// A transparent bitmap with an opaque block of Color over columns X1..X2-1 and rows Y1..Y2-1.
std::unique_ptr<TpxBitmap> Block(int W, int H, int X1, int Y1, int X2, int Y2, uint32_t Color) {
  auto B = std::make_unique<TpxBitmap>(W, H);
  for (int Y = Y1; Y < Y2; ++Y)
    for (int X = X1; X < X2; ++X) At(*B, X, Y) = Color;
  return B;
}

// ---------------------------------------------------------------------------------------------
// Properties.

const TClassInfo& (*const EffectClasses[])() = {
    &TpxShadowEffect::StaticClass, &TpxBlurEffect::StaticClass,  &TpxGlowEffect::StaticClass,
    &TpxInnerGlowEffect::StaticClass, &TpxBevelEffect::StaticClass, &TpxReflectionEffect::StaticClass};

TEST(Effects, ConstructionValuesAreTheDeclaredDefaults) {
  struct TCase {
    const TClassInfo& (*Class)();
    const char* Prop;
    TVariant Value;
  };
  const TCase Cases[] = {
      {&TpxShadowEffect::StaticClass, "Enabled", true},
      {&TpxShadowEffect::StaticClass, "Trigger", ""},
      {&TpxShadowEffect::StaticClass, "Distance", 3.0f},
      {&TpxShadowEffect::StaticClass, "Direction", 45.0f},
      {&TpxShadowEffect::StaticClass, "Softness", 0.3f},
      {&TpxShadowEffect::StaticClass, "Opacity", 0.6f},
      {&TpxShadowEffect::StaticClass, "ShadowColor", "#FF000000"},
      {&TpxBlurEffect::StaticClass, "Softness", 0.3f},
      {&TpxGlowEffect::StaticClass, "Softness", 0.4f},
      {&TpxGlowEffect::StaticClass, "Opacity", 0.9f},
      {&TpxGlowEffect::StaticClass, "GlowColor", "#FFFFD700"},
      {&TpxInnerGlowEffect::StaticClass, "GlowColor", "#FFFFD700"},
      {&TpxBevelEffect::StaticClass, "Direction", 45.0f},
      {&TpxBevelEffect::StaticClass, "Size", 10},
      {&TpxReflectionEffect::StaticClass, "Opacity", 0.5f},
      {&TpxReflectionEffect::StaticClass, "Offset", 0},
      {&TpxReflectionEffect::StaticClass, "Length", 0.5f},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Class().Name + "." + C.Prop);
    TOwned<TpxEffect> E = MakeEffect(C.Class());
    const TVariant V = GetPropValue(E.get(), C.Prop);
    if (C.Value.Kind() == TVariant::vkString) {
      EXPECT_EQ(V.AsString(), C.Value.AsString());
    } else if (C.Value.Kind() == TVariant::vkBool) {
      EXPECT_EQ(V.AsBool(), C.Value.AsBool());
    } else {
      EXPECT_EQ(static_cast<float>(V.AsFloat()), static_cast<float>(C.Value.AsFloat()));
    }
  }
  // A new effect streams none of its own properties.
  for (auto Class : EffectClasses) {
    TOwned<TpxEffect> E = MakeEffect(Class());
    for (const TPropInfo* P : Class().Props()) {
      if (P->Declarer->InheritsFrom(TpxEffect::StaticClass())) {
        EXPECT_TRUE(P->IsDefaultValue(E.get())) << Class().Name << "." << P->Name;
      }
    }
  }
}

TEST(Effects, OnlyBlurAndBevelReplaceTheParentAndOnlyInnerGlowLiesOverIt) {
  for (auto Class : EffectClasses) {
    TOwned<TpxEffect> E = MakeEffect(Class());
    const std::string& N = Class().Name;
    EXPECT_EQ(E->DisablePaint(), N == "TpxBlurEffect" || N == "TpxBevelEffect") << N;
    EXPECT_EQ(E->AfterPaint(), N == "TpxInnerGlowEffect") << N;
  }
}

TEST(Effects, SettersClampToTheirRanges) {
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  struct TCase {
    const TClassInfo& (*Class)();
    const char* Prop;
    TVariant Value;
    float Stored;
  };
  const TCase Cases[] = {
      {&TpxShadowEffect::StaticClass, "Softness", 5.0, 3},
      {&TpxShadowEffect::StaticClass, "Softness", NaN, 0},
      {&TpxShadowEffect::StaticClass, "Opacity", -1.0, 0},
      {&TpxShadowEffect::StaticClass, "Opacity", 1.5, 1},
      {&TpxShadowEffect::StaticClass, "Distance", -70.0, -70},
      {&TpxShadowEffect::StaticClass, "Direction", 400.0, 400},
      {&TpxBlurEffect::StaticClass, "Softness", 10.0, 9},
      {&TpxGlowEffect::StaticClass, "Softness", -0.5, 0},
      {&TpxGlowEffect::StaticClass, "Opacity", NaN, 0},
      {&TpxInnerGlowEffect::StaticClass, "Softness", 9.5, 9},
      {&TpxBevelEffect::StaticClass, "Size", -3, -3},
      {&TpxReflectionEffect::StaticClass, "Length", 0.05, 0.1f},
      {&TpxReflectionEffect::StaticClass, "Length", 2.0, 1},
      {&TpxReflectionEffect::StaticClass, "Opacity", 1.5, 1},
      {&TpxReflectionEffect::StaticClass, "Opacity", -0.5, 0},
      {&TpxReflectionEffect::StaticClass, "Offset", -8, -8},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Class().Name + "." + C.Prop + " := " + C.Value.AsString());
    TOwned<TpxEffect> E = MakeEffect(C.Class());
    SetPropValue(E.get(), C.Prop, C.Value);
    EXPECT_EQ(static_cast<float>(GetPropValue(E.get(), C.Prop).AsFloat()), C.Stored);
  }
}

TEST(Effects, ColoursReadAndWriteAsText) {
  TOwned<TpxShadowEffect> S = Make<TpxShadowEffect>();
  S->SetShadowColor("#80FF0000");
  EXPECT_EQ(S->ShadowColor(), "#80FF0000");
  S->SetShadowColor("no colour");
  EXPECT_EQ(S->ShadowColor(), "#80FF0000");
  TOwned<TpxGlowEffect> G = Make<TpxGlowEffect>();
  SetPropText(G.get(), "GlowColor", "$FF00FF00");
  EXPECT_EQ(G->GlowColor(), "#FF00FF00");
}

// ---------------------------------------------------------------------------------------------
// Geometry.

struct TShadowSettings {
  float Direction = 45;
  float Distance = 3;
  float Softness = 0.3f;
};

TOwned<TpxShadowEffect> MakeShadow(const TShadowSettings& S) {
  TOwned<TpxShadowEffect> E = Make<TpxShadowEffect>();
  E->SetDirection(S.Direction);
  E->SetDistance(S.Distance);
  E->SetSoftness(S.Softness);
  return E;
}

void ExpectRectNear(const TpxRect& Actual, const TpxRect& Expected) {
  EXPECT_NEAR(Actual.Left, Expected.Left, 1e-4) << RectToString(Actual);
  EXPECT_NEAR(Actual.Top, Expected.Top, 1e-4) << RectToString(Actual);
  EXPECT_NEAR(Actual.Right, Expected.Right, 1e-4) << RectToString(Actual);
  EXPECT_NEAR(Actual.Bottom, Expected.Bottom, 1e-4) << RectToString(Actual);
}

TEST(Effects, RectanglesAndOffsets) {
  // The margin is Trunc(20 x Softness) with the product in single precision: 35/100, 45/100 and
  // 70/100 as singles give 7, 9 and 14 (one more than in double precision).
  auto Shadow = [](TShadowSettings S) { return [S] { return TOwned<TpxEffect>(MakeShadow(S).release()); }; };
  auto Soft = [](const TClassInfo& (*Class)(), float Softness) {
    return [Class, Softness] {
      TOwned<TpxEffect> E = MakeEffect(Class());
      SetPropValue(E.get(), "Softness", Softness);
      return E;
    };
  };
  auto Reflection = [](int32_t Offset) {
    return [Offset] {
      TOwned<TpxReflectionEffect> E = Make<TpxReflectionEffect>();
      E->SetOffset(Offset);
      return TOwned<TpxEffect>(E.release());
    };
  };
  struct TCase {
    const char* Name;
    std::function<TOwned<TpxEffect>()> Make;
    TpxRect In;
    TpxRect Out;
    float Offset;
  };
  const TpxRect Icon{0, 0, 256, 256};
  const TpxRect Wide{0, 0, 100, 50};
  const TCase Cases[] = {
      {"shadow defaults", Shadow({}), Icon, {-3.878680f, -3.878680f, 264.121307f, 264.121307f}, 6},
      {"shadow 45, 20, 0.2", Shadow({45, 20, 0.2f}), Icon, {10.142136f, 10.142136f, 274.142151f, 274.142151f}, 4},
      {"shadow straight down", Shadow({90, 3, 0.3f}), Wide, {-6, -3, 106, 59}, 6},
      {"shadow without softness", Shadow({0, 3, 0}), Wide, {3, 0, 103, 50}, 0},
      {"shadow softness 0.35", Shadow({0, 0, 35.0f / 100}), Wide, {-7, -7, 107, 57}, 7},
      {"shadow softness 0.45", Shadow({0, 0, 45.0f / 100}), Wide, {-9, -9, 109, 59}, 9},
      {"shadow softness 0.7", Shadow({0, 0, 70.0f / 100}), Wide, {-14, -14, 114, 64}, 14},
      {"blur", Soft(&TpxBlurEffect::StaticClass, 0.3f), Wide, {-6, -6, 106, 56}, 6},
      {"blur softness 0.35", Soft(&TpxBlurEffect::StaticClass, 35.0f / 100), Wide, {-7, -7, 107, 57}, 7},
      {"glow", Soft(&TpxGlowEffect::StaticClass, 0.4f), Wide, {-8, -8, 108, 58}, 8},
      {"inner glow", Soft(&TpxInnerGlowEffect::StaticClass, 1), Wide, {-20, -20, 120, 70}, 20},
      {"bevel", [] { return MakeEffect(TpxBevelEffect::StaticClass()); }, Wide, {-5, -5, 105, 55}, 5},
      {"reflection", Reflection(0), Wide, {-2, 48, 102, 102}, 2},
      {"reflection with a gap", Reflection(10), {10, 20, 110, 60}, {8, 68, 112, 112}, 2},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TOwned<TpxEffect> E = C.Make();
    ExpectRectNear(E->GetRect(C.In), C.Out);
    EXPECT_EQ(E->GetOffset(), (TpxPoint{C.Offset, C.Offset}));
  }
}

// The icon renderer's use: the shadow rectangle of the 256 x 256 image, moved right and down by whole
// pixels when it reaches past the left or top edge, and the work bitmap of its truncated size.
TEST(Effects, IconShadowGeometry) {
  struct TCase {
    TShadowSettings Settings;
    TpxPoint Shift;
    TpxRect Moved;
    int32_t Size;
  };
  const TCase Cases[] = {
      {{45, 3, 0.3f}, {4, 4}, {0.121320f, 0.121320f, 268.121307f, 268.121307f}, 268},
      {{45, 20, 0.2f}, {0, 0}, {10.142136f, 10.142136f, 274.142151f, 274.142151f}, 264},
      {{45, 3, 35.0f / 100}, {5, 5}, {0.121320f, 0.121320f, 270.121307f, 270.121307f}, 270},
      {{180, 10, 0}, {10, 0}, {0, 0, 256, 256}, 256},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(FloatToString(C.Settings.Direction) + " " + FloatToString(C.Settings.Distance) + " " +
                 FloatToString(C.Settings.Softness));
    TOwned<TpxShadowEffect> E = MakeShadow(C.Settings);
    const TpxRect Image{0, 0, 256, 256};
    TpxRect R = E->GetRect(Image);
    const TpxRect U = RectUnion(R, Image);
    TpxPoint O;
    if (R.Left < 0) O.X = static_cast<float>(-Round(U.Left));
    if (R.Top < 0) O.Y = static_cast<float>(-Round(U.Top));
    RectOffset(R, O.X, O.Y);
    EXPECT_EQ(O, C.Shift);
    ExpectRectNear(R, C.Moved);
    EXPECT_EQ(Trunc(RectWidth(R)), C.Size);
    EXPECT_EQ(Trunc(RectHeight(R)), C.Size);
  }
}

// ---------------------------------------------------------------------------------------------
// Processing.

// A shadow of an opaque disc against an independent model: the disc's coverage at the shadow's
// opacity, convolved in doubles with the triangle kernel of the blur radius (edges repeated), then
// removed in proportion to the disc's coverage where the disc, moved by the rounded offset, lies.
// A shadow or glow of a colour whose channels are each 0 or 255 blurs the alpha alone and sets the colour
// channels from it; every other colour blurs all four channels. Both give the bytes of the four-channel
// blur of the filled silhouette, which is the reference here: fill, blur, then the silhouette cut out.
TEST(Effects, ShadowsAndGlowsGiveTheBytesOfTheFourChannelBlur) {
  struct TCase {
    const char* Color;
    bool Glow;
    uint32_t Stray;  // a pixel without alpha but with colour, where not 0
  };
  const TCase Cases[] = {
      {"#FF000000", false, 0},  // the icon's black shadow
      {"#FFFFFFFF", false, 0},
      {"#FF00FF00", true, 0},
      {"#80FF00FF", false, 0},           // half-transparent magenta: still 0 or 255 a channel
      {"#FF808080", false, 0},           // grey: all four channels blurred
      {"#FFFFD700", true, 0},            // the about box's gold glow
      {"#FF000000", false, 0x00102030},  // a pixel the fill leaves holds colour: all four blurred
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Color) + (C.Glow ? " glow" : " shadow"));
    TpxBitmap B(40, 30);
    for (int Y = 0; Y < 30; ++Y)
      for (int X = 0; X < 40; ++X) {
        const uint32_t A = (X - 20) * (X - 20) + (Y - 15) * (Y - 15) < 100 ? 255 : X > 30 ? uint32_t(Y * 8) : 0;
        At(B, X, Y) = A << 24 | (A / 2) << 8;
      }
    At(B, 0, 0) = C.Stray;
    TpxBitmap Reference(40, 30);
    Reference.Assign(&B);

    std::unique_ptr<TpxEffect, TFree> E;
    int32_t Radius = 0;
    if (C.Glow) {
      auto* G = Create<TpxGlowEffect>(nullptr);
      G->SetGlowColor(C.Color);
      G->SetOpacity(0.9f);
      Radius = Trunc(10 * G->Softness() + 5);
      E.reset(G);
    } else {
      auto* S = Create<TpxShadowEffect>(nullptr);
      S->SetShadowColor(C.Color);
      S->SetDistance(0);
      Radius = Trunc(10 * S->Softness() + 5);
      E.reset(S);
    }
    E->ProcessEffect(nullptr, &B, 1);

    const std::vector<uint8_t> Mask = Reference.AlphaMask();
    Reference.FillKeepAlpha(ApplyOpacity(StringToColor(C.Color), C.Glow ? 0.9f : 0.6f));
    StackBlur(reinterpret_cast<uint8_t*>(Reference.Bits()), 40, 30, Radius);
    Reference.ApplyMask(Mask, 0, 0);
    for (int Y = 0; Y < 30; ++Y)
      for (int X = 0; X < 40; ++X) ASSERT_EQ(At(B, X, Y), At(Reference, X, Y)) << X << ", " << Y;
  }
}

TEST(Effects, ShadowOfADiscMatchesTheReference) {
  struct TCase {
    TShadowSettings Settings;
    float Scale;
    int OX, OY, Radius;
  };
  const TCase Cases[] = {
      {{45, 3, 0.3f}, 1, 2, 2, 8},    // the icon's defaults
      {{45, 3, 0.3f}, 2, 4, 4, 8},    // at twice the resolution the offset doubles, the blur does not
      {{0, 2.5f, 0}, 1, 2, 0, 5},     // half pixels round to even; no softness still blurs
      {{0, 3.5f, 0}, 1, 4, 0, 5},
      {{180, 2.5f, 0.3f}, 1, -2, 0, 8},
      {{270, 1.5f, 1.5f}, 1, 0, -2, 20},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(FloatToString(C.Settings.Direction) + " " + FloatToString(C.Settings.Distance) + " " +
                 FloatToString(C.Settings.Softness) + " x" + FloatToString(C.Scale));
    TOwned<TpxShadowEffect> E = MakeShadow(C.Settings);
    E->SetShadowColor("#FF0000FF");  // blue: the colour channel must follow alpha exactly

    // The image as painting makes it: the effect's rectangle at screen resolution, the parent (a
    // 64 x 64 square holding a disc of radius 24) drawn at the effect's offset.
    const float Side = 64;
    TpxRect R = E->GetRect(TpxRect{0, 0, Side, Side});
    RectScale(R, C.Scale, C.Scale);
    const int W = Trunc(RectWidth(R)), H = Trunc(RectHeight(R));
    const TpxPoint Off = E->GetOffset();
    const double CX = (Off.X + Side / 2) * C.Scale, CY = (Off.Y + Side / 2) * C.Scale, Rad = 24.0 * C.Scale;
    TpxBitmap B(W, H);
    std::vector<double> Cover(static_cast<size_t>(W * H));
    for (int Y = 0; Y < H; ++Y)
      for (int X = 0; X < W; ++X) {
        int Inside = 0;
        for (int SY = 0; SY < 8; ++SY)
          for (int SX = 0; SX < 8; ++SX) {
            const double DX = X + (SX + 0.5) / 8 - CX, DY = Y + (SY + 0.5) / 8 - CY;
            Inside += DX * DX + DY * DY <= Rad * Rad;
          }
        const uint32_t A = static_cast<uint32_t>(std::lround(Inside * 255.0 / 64));
        At(B, X, Y) = A << 24 | A << 16;  // red, premultiplied
        Cover[static_cast<size_t>(Y * W + X)] = A / 255.0;
      }

    E->ProcessEffect(nullptr, &B, C.Scale);

    auto CoverAt = [&](int X, int Y) {
      return X < 0 || Y < 0 || X >= W || Y >= H ? 0.0 : Cover[static_cast<size_t>(Y * W + X)];
    };
    const double Total = (C.Radius + 1.0) * (C.Radius + 1.0);
    auto Blur = [&](const std::vector<double>& In, bool Rows) {
      std::vector<double> Out(In.size());
      for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
          double Sum = 0;
          for (int I = -C.Radius; I <= C.Radius; ++I) {
            const int SX = Rows ? std::clamp(X + I, 0, W - 1) : X;
            const int SY = Rows ? Y : std::clamp(Y + I, 0, H - 1);
            Sum += In[static_cast<size_t>(SY * W + SX)] * (C.Radius + 1 - std::abs(I));
          }
          Out[static_cast<size_t>(Y * W + X)] = Sum / Total;
        }
      return Out;
    };
    std::vector<double> Shadow(Cover.size());
    for (size_t I = 0; I < Cover.size(); ++I) Shadow[I] = Cover[I] * 0.6;
    Shadow = Blur(Blur(Shadow, true), false);

    double MaxError = 0, SumX = 0, SumY = 0, SumA = 0;
    for (int Y = 0; Y < H; ++Y)
      for (int X = 0; X < W; ++X) {
        const uint32_t P = At(B, X, Y);
        const double Expected = 255 * Shadow[static_cast<size_t>(Y * W + X)] * (1 - CoverAt(X + C.OX, Y + C.OY));
        MaxError = std::max(MaxError, std::abs(AlphaOf(P) - Expected));
        ASSERT_EQ(P & 0x00FFFFFFu, AlphaOf(P)) << X << "," << Y;
        SumX += (X + 0.5 - CX) * AlphaOf(P);
        SumY += (Y + 0.5 - CY) * AlphaOf(P);
        SumA += AlphaOf(P);
      }
    EXPECT_LE(MaxError, 3);
    // Nothing is left under the disc, and what shows lies towards the direction of the shadow.
    EXPECT_EQ(At(B, static_cast<int>(CX), static_cast<int>(CY)), 0u);
    ASSERT_GT(SumA, 0);
    for (const auto& [Centre, Shift] : {std::pair{SumX / SumA, C.OX}, std::pair{SumY / SumA, C.OY}}) {
      if (Shift == 0) {
        EXPECT_NEAR(Centre, 0, 0.5);
      } else {
        EXPECT_GT(Centre * Shift, 1);
      }
    }
  }
}

TEST(Effects, BlurRadiusFollowsSoftness) {
  struct TCase {
    float Softness;
    int Radius;
  };
  const TCase Cases[] = {{0.3f, 4}, {1, 15}, {35.0f / 100, 5}, {0, 0}};
  std::mt19937 Rng(7);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(FloatToString(C.Softness));
    TpxBitmap B(40, 30);
    for (int I = 0; I < 40 * 30; ++I) B.Bits()[I] = PremultiplyColor(static_cast<uint32_t>(Rng()));
    std::vector<uint32_t> Expected(B.Bits(), B.Bits() + 40 * 30);
    StackBlur(reinterpret_cast<uint8_t*>(Expected.data()), 40, 30, C.Radius);
    TOwned<TpxBlurEffect> E = Make<TpxBlurEffect>();
    E->SetSoftness(C.Softness);
    E->ProcessEffect(nullptr, &B, 1);
    EXPECT_EQ(std::vector<uint32_t>(B.Bits(), B.Bits() + 40 * 30), Expected);
  }
}

// A 20 x 20 opaque square in the middle of a 60 x 60 image.
std::unique_ptr<TpxBitmap> Square() { return Block(60, 60, 20, 20, 40, 40, 0xFF336699u); }

TEST(Effects, GlowSurroundsTheParentWithoutTintingIt) {
  TOwned<TpxGlowEffect> E = Make<TpxGlowEffect>();
  auto B = Square();
  E->ProcessEffect(nullptr, B.get(), 1);
  for (int Y = 20; Y < 40; ++Y)
    for (int X = 20; X < 40; ++X) ASSERT_EQ(At(*B, X, Y), 0u) << X << "," << Y;
  // Just outside: gold at the glow's opacity, fading outwards.
  const uint32_t Edge = At(*B, 19, 30);
  EXPECT_GT(AlphaOf(Edge), 90u);
  const uint32_t Gold = UnpremultiplyColor(Edge);
  EXPECT_EQ(Gold >> 16 & 0xFF, 0xFFu);
  EXPECT_NEAR(static_cast<int>(Gold >> 8 & 0xFF), 0xD7, 4);
  EXPECT_EQ(Gold & 0xFF, 0u);
  EXPECT_GT(AlphaOf(Edge), AlphaOf(At(*B, 14, 30)));
  EXPECT_EQ(At(*B, 0, 0), 0u);
}

TEST(Effects, InnerGlowStaysInsideTheParent) {
  TOwned<TpxInnerGlowEffect> E = Make<TpxInnerGlowEffect>();
  E->SetSoftness(0.2f);  // radius 7: the square's centre lies beyond it
  auto B = Square();
  E->ProcessEffect(nullptr, B.get(), 1);
  for (int Y = 0; Y < 60; ++Y)
    for (int X = 0; X < 60; ++X)
      if (X < 20 || X >= 40 || Y < 20 || Y >= 40) {
        ASSERT_EQ(At(*B, X, Y), 0u) << X << "," << Y;
      }
  EXPECT_GT(AlphaOf(At(*B, 20, 30)), AlphaOf(At(*B, 23, 30)));
  EXPECT_GT(AlphaOf(At(*B, 23, 30)), 0u);
  EXPECT_EQ(At(*B, 30, 30), 0u);
}

TEST(Effects, BevelLightsTheEdgesFacingItsDirection) {
  struct TCase {
    float Direction;
    int Lit;  // the column of the lit vertical edge; the other lies at 59 - Lit
  };
  for (const TCase C : {TCase{45, 20}, TCase{225, 39}}) {
    SCOPED_TRACE(FloatToString(C.Direction));
    TOwned<TpxBevelEffect> E = Make<TpxBevelEffect>();
    E->SetDirection(C.Direction);
    E->SetSize(4);
    auto B = Block(60, 60, 20, 20, 40, 40, 0xFF808080u);
    const int Dark = 59 - C.Lit;
    E->ProcessEffect(nullptr, B.get(), 1);
    const float Grey = LightnessOf(0xFF808080u);
    EXPECT_GT(LightnessOf(At(*B, C.Lit, 30)), Grey + 0.1f);
    EXPECT_LT(LightnessOf(At(*B, Dark, 30)), Grey - 0.1f);
    EXPECT_EQ(At(*B, 30, 30), 0xFF808080u);  // flat: lit from the side, unchanged
    EXPECT_EQ(At(*B, 5, 5), 0u);
  }
}

TEST(Effects, BevelKeepsAlphaAndTheLastRowAndColumn) {
  TOwned<TpxBevelEffect> E = Make<TpxBevelEffect>();
  // A half-transparent square: lit and shaded, it keeps its alpha and stays premultiplied.
  auto B = Block(30, 30, 5, 5, 25, 25, PremultiplyColor(0x80808080u));
  At(*B, 10, 29) = At(*B, 29, 10) = 0xFF00FF00u;  // the last row and column are left as they are
  E->ProcessEffect(nullptr, B.get(), 1);
  EXPECT_EQ(At(*B, 10, 29), 0xFF00FF00u);
  EXPECT_EQ(At(*B, 29, 10), 0xFF00FF00u);
  EXPECT_NE(At(*B, 5, 15), PremultiplyColor(0x80808080u));
  for (int Y = 5; Y < 25; ++Y)
    for (int X = 5; X < 25; ++X) {
      const uint32_t P = At(*B, X, Y);
      ASSERT_EQ(AlphaOf(P), 0x80u) << X << "," << Y;
      ASSERT_LE(std::max({P >> 16 & 0xFF, P >> 8 & 0xFF, P & 0xFF}), 0x80u) << X << "," << Y;
    }

  E->SetSize(0);
  auto Before = Square();
  auto After = Square();
  E->ProcessEffect(nullptr, After.get(), 1);
  EXPECT_TRUE(std::equal(Before->Bits(), Before->Bits() + 3600, After->Bits()));
}

TEST(Effects, ReflectionMirrorsAndFades) {
  struct TCase {
    int Height;
    float Length, Opacity;
    int Row;
    uint32_t Pixel;
  };
  // The source is white with a blue bottom row and one half-transparent red pixel there: mirrored,
  // they lie in the top row, next to the parent's bottom edge.
  const TCase Cases[] = {
      {101, 1, 1, 0, 0xFF0000FFu},       // full opacity at the edge
      {101, 1, 1, 1, 0xFCFCFCFCu},       // 99/100 of 255
      {101, 1, 1, 50, 0x7F7F7F7Fu},
      {101, 1, 1, 99, 0x02020202u},      // the fade spans all 100 rows above the last
      {101, 1, 1, 100, 0},
      {101, 0.5f, 0.5f, 0, 0x7F00007Fu},
      {101, 0.5f, 0.5f, 49, 0x02020202u},
      {101, 0.5f, 0.5f, 50, 0},
      {101, 0.05f, 1, 9, 0x19191919u},   // Length 0.1: n = 10
      {101, 0.05f, 1, 10, 0},
      {5, 0.1f, 1, 0, 0},                // n = Round(0.4) = 0: nothing is reflected
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Height) + " " + FloatToString(C.Length) + " " + FloatToString(C.Opacity) +
                 " row " + std::to_string(C.Row));
    auto B = Block(3, C.Height, 0, 0, 3, C.Height - 1, 0xFFFFFFFFu);
    At(*B, 0, C.Height - 1) = At(*B, 1, C.Height - 1) = 0xFF0000FFu;
    At(*B, 2, C.Height - 1) = 0x80800000u;
    TOwned<TpxReflectionEffect> E = Make<TpxReflectionEffect>();
    E->SetLength(C.Length);
    E->SetOpacity(C.Opacity);
    E->ProcessEffect(nullptr, B.get(), 1);
    EXPECT_EQ(At(*B, 0, C.Row), C.Pixel);
    if (C.Row == 0 && C.Pixel != 0) {
      // The red pixel keeps its colour: alpha 128 x Opacity, red as strong as its alpha.
      const uint32_t A = static_cast<uint32_t>(Trunc(128 * C.Opacity));
      EXPECT_EQ(At(*B, 2, 0), A << 24 | A << 16);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Triggers and change notification.

class TStateProbe : public TpxVisualObject {
  DECLARE_CLASS(TStateProbe, TpxVisualObject)
 public:
  using TpxVisualObject::TpxVisualObject;
  void SetStates(bool MouseOver, bool Focused) {
    FIsMouseOver = MouseOver;
    FIsFocused = Focused;
  }
};

TEST(Effects, TriggerSwitchesEnabled) {
  struct TCase {
    const char* Trigger;
    const char* PropertyName;
    bool MouseOver, Focused, Before, After;
  };
  const TCase Cases[] = {
      {"IsMouseOver=true", "IsMouseOver", true, false, false, true},
      {"IsMouseOver=true", "IsMouseOver", false, false, true, false},
      {"ismouseover=TRUE", "IsMouseOver", true, false, false, true},
      {"IsMouseOver=false", "IsMouseOver", false, false, false, true},
      {"IsFocused=true;IsMouseOver=true", "IsMouseOver", true, false, false, true},  // the last decides
      {"IsMouseOver=true;IsFocused=true", "IsMouseOver", true, false, true, false},
      {"IsMouseOver=true;Nothing=true", "IsMouseOver", true, false, false, true},    // unknown names skipped
      {"IsPressed=true", "IsPressed", true, true, true, false},  // no such property: disabled
      {"Width=true", "Width", true, true, true, false},          // not a Boolean
      {"IsMouseOver=true", "IsFocused", true, true, false, false},  // another state: untouched
      {"", "IsMouseOver", true, true, false, false},
  };
  TOwned<TStateProbe> Instance = Make<TStateProbe>();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Trigger) + " / " + C.PropertyName);
    TOwned<TpxGlowEffect> E = Make<TpxGlowEffect>();
    E->SetTrigger(C.Trigger);
    E->SetEnabled(C.Before);
    Instance->SetStates(C.MouseOver, C.Focused);
    E->ApplyTrigger(Instance.get(), C.PropertyName);
    EXPECT_EQ(E->Enabled(), C.After);
  }
  TOwned<TpxGlowEffect> E = Make<TpxGlowEffect>();
  E->SetTrigger("IsMouseOver=false");
  E->ApplyTrigger(nullptr, "IsMouseOver");
  EXPECT_TRUE(E->Enabled());
}

TEST(Effects, ApplyTriggerEffectReachesStyleParts) {
  TOwned<TpxVisualObject> Control = Make<TpxVisualObject>();
  auto AddEffect = [](TpxObject* Parent) {
    auto* E = Create<TpxShadowEffect>(nullptr);
    E->SetTrigger("IsMouseOver=true");
    E->SetEnabled(false);
    E->SetParent(Parent);
    return E;
  };
  auto AddPart = [](TpxObject* Parent, bool Locked, bool HitTest) {
    auto* P = Create<TpxVisualObject>(nullptr);
    P->SetLocked(Locked);
    P->SetHitTest(HitTest);
    P->SetParent(Parent);
    return P;
  };
  TpxVisualObject* Part = AddPart(Control.get(), true, false);
  TpxVisualObject* Inner = AddPart(Part, true, false);
  TpxShadowEffect* Own = AddEffect(Control.get());
  TpxShadowEffect* InPart = AddEffect(Part);
  TpxShadowEffect* InInner = AddEffect(Inner);
  TpxShadowEffect* InChild = AddEffect(AddPart(Control.get(), true, true));     // hit-testable: its own object
  TpxShadowEffect* InUnlocked = AddEffect(AddPart(Control.get(), false, false));

  TOwned<TStateProbe> Instance = Make<TStateProbe>();
  Instance->SetStates(true, false);
  Control->ApplyTriggerEffect(Instance.get(), "IsMouseOver");
  EXPECT_TRUE(Own->Enabled());
  EXPECT_TRUE(InPart->Enabled());
  EXPECT_TRUE(InInner->Enabled());
  EXPECT_FALSE(InChild->Enabled());
  EXPECT_FALSE(InUnlocked->Enabled());
}

class EffectsInScene : public ::testing::Test {
 protected:
  void SetUp() override {
    Parent = Create<TpxVisualObject>(nullptr);
    Parent->SetBounds(10, 10, 100, 50);
    Scene.AddObject(Parent);
    Shadow = Create<TpxShadowEffect>(nullptr);
    Shadow->SetDirection(90);
    Shadow->SetEnabled(false);
    Shadow->SetParent(Parent);
    Parent->GetUpdateRect();  // the first absolute matrix repaints on its own
    Scene.UpdateRects.clear();
  }
  void TearDown() override { Free(Parent); }

  TFakeScene Scene;
  TpxVisualObject* Parent = nullptr;
  TpxShadowEffect* Shadow = nullptr;
  // The parent's area (10, 10, 110, 60) united with the shadow's, (-6, -3, 106, 59) from it.
  const TpxRect WithShadow{4, 7, 116, 69};
};

TEST_F(EffectsInScene, ChangesRepaintTheAreaTheEffectCovers) {
  EXPECT_FALSE(Parent->HasEffect());
  Shadow->SetEnabled(true);
  EXPECT_TRUE(Parent->HasEffect());
  EXPECT_TRUE(Parent->EffectImageStale());
  ASSERT_EQ(Scene.UpdateRects.size(), 1u);
  ExpectRectNear(Scene.UpdateRects[0], WithShadow);

  // Switching it off repaints where it was.
  Scene.UpdateRects.clear();
  Shadow->SetEnabled(false);
  ASSERT_EQ(Scene.UpdateRects.size(), 1u);
  ExpectRectNear(Scene.UpdateRects[0], WithShadow);
  EXPECT_FALSE(Shadow->Enabled());

  // A property of a disabled effect still repaints its area; an equal value does nothing.
  Scene.UpdateRects.clear();
  Shadow->SetDistance(3);
  Shadow->SetSoftness(0.3f);
  EXPECT_TRUE(Scene.UpdateRects.empty());
  Shadow->SetSoftness(0);
  ASSERT_EQ(Scene.UpdateRects.size(), 1u);
  ExpectRectNear(Scene.UpdateRects[0], TpxRect{10, 10, 110, 63});
  EXPECT_FALSE(Shadow->Enabled());
}

TEST_F(EffectsInScene, NothingIsRepaintedWhileLoadingOrWithoutAVisualParent) {
  Shadow->SetLoading(true);
  Shadow->SetSoftness(1);
  Shadow->SetLoading(false);
  EXPECT_TRUE(Scene.UpdateRects.empty());

  TOwned<TpxObject> Plain = Make<TpxObject>();
  Shadow->SetParent(Plain.get());
  Shadow->SetEnabled(true);
  EXPECT_TRUE(Scene.UpdateRects.empty());
  Shadow->SetParent(Parent);
}

TEST_F(EffectsInScene, ATriggerMakesAnEffectPresentWhileDisabled) {
  EXPECT_FALSE(Parent->HasEffect());
  Shadow->SetTrigger("IsMouseOver=true");
  EXPECT_TRUE(Parent->HasEffect());
}

// ---------------------------------------------------------------------------------------------
// Painted through the drawing layer.

// An object whose effect images were made at one size, then resized, paints as a new object of the new
// size, whatever changed the size.
TEST(EffectsPainted, AResizedObjectPaintsAsANewOneOfItsNewSize) {
  GpStartup();
  TScopedGlobal CanvasClass(DefaultCanvasClass, CanvasClassOf<TpxCanvasGdiPlus>());
  constexpr int ViewW = 300, ViewH = 200;
  constexpr float OldW = 100, OldH = 60, NewW = 170, NewH = 110;
  // Blur and bevel replace the painting and render at every paint; the others are cached.
  const struct TEffectCase {
    const char* Name;
    const TClassInfo& (*Class)();
  } Effects[] = {
      {"shadow", &TpxShadowEffect::StaticClass}, {"glow", &TpxGlowEffect::StaticClass},
      {"inner glow", &TpxInnerGlowEffect::StaticClass}, {"reflection", &TpxReflectionEffect::StaticClass},
      {"blur", &TpxBlurEffect::StaticClass}, {"bevel", &TpxBevelEffect::StaticClass},
  };
  // The object lies at the holder's origin; a change gives it the size W x H, leaving it where it is.
  const struct TChange {
    const char* Name;
    float W, H;
    bool Aligned;  // fills its holder, which the change resizes
    std::function<void(TpxVisualObject* Holder, TpxVisualObject* Obj)> Apply;
  } Changes[] = {
      {"SetWidth", NewW, OldH, false, [](auto*, auto* O) { O->SetWidth(NewW); }},
      {"SetHeight", OldW, NewH, false, [](auto*, auto* O) { O->SetHeight(NewH); }},
      {"SetBounds", NewW, NewH, false, [](auto*, auto* O) { O->SetBounds(0, 0, NewW, NewH); }},
      {"smaller by SetBounds", 60, 40, false, [](auto*, auto* O) { O->SetBounds(0, 0, 60, 40); }},
      {"SetSizeWithoutRealign", NewW, NewH, false, [](auto*, auto* O) { O->SetSizeWithoutRealign(NewW, NewH); }},
      {"the holder's layout", NewW, NewH, true, [](auto* H, auto*) { H->SetBounds(40, 30, NewW, NewH); }},
  };

  TFakeScene Scene;
  TOwned<TpxBitmap> Target(Create<TpxBitmap>(ViewW, ViewH));
  Scene.Canvas = Target->GetCanvas();
  TOwned<TpxVisualObject> Root(Create<TpxVisualObject>(nullptr));
  Root->SetBounds(0, 0, ViewW, ViewH);
  Scene.AddObject(Root.get());
  auto Paint = [&] {
    Target->Clear(0);
    Scene.UpdateRects = {TpxRect{0, 0, ViewW, ViewH}};
    if (!Scene.Canvas->BeginScene()) return std::vector<uint32_t>{};
    Root->PaintChildren();
    Scene.Canvas->EndScene();
    return std::vector<uint32_t>(Target->Bits(), Target->Bits() + ViewW * ViewH);
  };
  // A red rectangle with a blue stroke and the effect, in a holder of its size.
  auto Make = [&](const TEffectCase& E, bool Aligned, float W, float H) {
    TOwned<TpxVisualObject> Holder(Create<TpxVisualObject>(nullptr));
    Holder->SetParent(Root.get());
    Holder->SetBounds(40, 30, W, H);
    auto* Obj = Create<TpxRectangle>(nullptr);
    Obj->Fill()->SetSolidColor(0xFFFF0000);
    Obj->Stroke()->SetSolidColor(0xFF0000FF);
    Obj->SetStrokeThickness(2);
    As<TpxEffect>(E.Class().Create(nullptr))->SetParent(Obj);
    Obj->SetBounds(0, 0, W, H);
    Obj->SetParent(Holder.get());
    if (Aligned) Obj->SetAlign(vaClient);
    return std::pair{std::move(Holder), static_cast<TpxVisualObject*>(Obj)};
  };

  for (const TEffectCase& E : Effects)
    for (const TChange& C : Changes) {
      SCOPED_TRACE(std::string(E.Name) + ", " + C.Name);
      std::vector<uint32_t> Expected;
      {
        auto Fresh = Make(E, C.Aligned, C.W, C.H);
        Expected = Paint();
      }
      auto [Holder, Obj] = Make(E, C.Aligned, OldW, OldH);
      Paint();
      C.Apply(Holder.get(), Obj);
      ASSERT_EQ(Obj->Width(), C.W);
      ASSERT_EQ(Obj->Height(), C.H);
      const std::vector<uint32_t> Shown = Paint();
      ASSERT_EQ(Shown.size(), Expected.size());
      int Painted = 0, Differ = 0;
      for (size_t I = 0; I < Expected.size(); ++I) {
        Painted += Expected[I] != 0;
        Differ += Shown[I] != Expected[I];
      }
      EXPECT_GE(Painted, int(C.W * C.H) / 2);
      EXPECT_EQ(Differ, 0);
    }
}

}  // namespace
