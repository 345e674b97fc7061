// Fills, strokes, brushes, clipping and state of the drawing layer against references computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/platform/gp_test_util.h"

using namespace gptest;

namespace {

// Opaque colours packed as ARGB; with alpha 255 the premultiplied pixel a graphics writes equals
// the colour itself.
constexpr uint32_t Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF, White = 0xFFFFFFFF, Black = 0xFF000000;

TGpRectF Rect(float X, float Y, float W, float H) { return {X, Y, W, H}; }

}  // namespace

TEST(GpMatrix, OrderOfOperations) {
  struct Case {
    const char* Name;
    std::function<void(TGpMatrix&)> Build;
    TGpPointF In, Out;
  } Cases[] = {
      {"translate then scale prepended", [](TGpMatrix& M) { M.Translate(10, 0); M.Scale(2, 2); }, {1, 0}, {12, 0}},
      {"translate then scale appended",
       [](TGpMatrix& M) { M.Translate(10, 0); M.Scale(2, 2, TGpMatrixOrder::Append); }, {1, 0}, {22, 0}},
      {"rotate 90 turns x to y", [](TGpMatrix& M) { M.Rotate(90); }, {1, 0}, {0, 1}},
      {"shear", [](TGpMatrix& M) { M.Shear(0.5f, 0); }, {0, 2}, {1, 2}},
      {"inverse undoes", [](TGpMatrix& M) { M.Translate(3, 4); M.Scale(2, 5); M.Rotate(30); ASSERT_TRUE(M.Invert()); M.Rotate(30, TGpMatrixOrder::Append); M.Scale(2, 5, TGpMatrixOrder::Append); M.Translate(3, 4, TGpMatrixOrder::Append); },
       {7, -2}, {7, -2}},
  };
  for (const Case& C : Cases) {
    TGpMatrix M;
    C.Build(M);
    TGpPointF P = M.Transform(C.In);
    EXPECT_NEAR(P.X, C.Out.X, 1e-4) << C.Name;
    EXPECT_NEAR(P.Y, C.Out.Y, 1e-4) << C.Name;
  }
  // The determinant 1*4 - 2*2 is 0, so Invert must fail and leave the matrix as it was.
  TGpMatrix Singular(1, 2, 2, 4, 0, 0);
  EXPECT_FALSE(Singular.Invert());
  EXPECT_EQ(Singular, TGpMatrix(1, 2, 2, 4, 0, 0));
}

TEST(GpBitmap, SizesOwnershipAndWrapping) {
  EXPECT_THROW(TGpBitmap(0, 5), EGpError);
  EXPECT_THROW(TGpBitmap(GpMaxSurfaceSide + 1, 1), EGpError);
  TGpBitmap B(3, 2);
  // The stride is in bytes: 3 pixels of 4 bytes each give 12. A new bitmap starts with every pixel
  // 0.
  EXPECT_EQ(B.Stride(), 12);
  EXPECT_TRUE(B.OwnsBits());
  EXPECT_EQ(B.Pixel(2, 1), 0u);

  // Aligned to 4 bytes so that it can be wrapped as 32-bit pixels; 4 x 3 pixels with a stride of
  // 16 bytes.
  alignas(4) uint32_t Memory[4 * 3] = {};
  TGpBitmap W = TGpBitmap::Wrap(Memory, 4, 3);
  EXPECT_FALSE(W.OwnsBits());
  {
    // The graphics lives in its own scope, so it is destroyed before Memory is read.
    TGpGraphics G(W);
    G.FillRectangle(TGpSolidBrush(Red), Rect(1, 1, 2, 1));
  }
  // Rect(1, 1, 2, 1) covers row 1, columns 1 and 2; the index is row * 4 + column, and column 3
  // stays 0.
  EXPECT_EQ(Memory[1 * 4 + 1], Red);
  EXPECT_EQ(Memory[1 * 4 + 2], Red);
  EXPECT_EQ(Memory[1 * 4 + 3], 0u);
  // An address one byte past a 4-byte boundary is expected to throw.
  EXPECT_THROW(TGpBitmap::Wrap(reinterpret_cast<uint8_t*>(Memory) + 1, 2, 1), EGpError);

  TGpBitmap Quarter(3, 2);
  Quarter.SetPixel(0, 0, Red);
  Quarter.SetPixel(2, 1, Blue);
  // A quarter turn maps (x, y) of a W x H bitmap to (H - 1 - y, x): (0,0) goes to (1,0) and (2,1)
  // goes to (0,2).
  TGpBitmap R = Quarter.Rotated(TGpRotateFlip::Rotate90);
  ASSERT_EQ(R.Width(), 2);
  ASSERT_EQ(R.Height(), 3);
  EXPECT_EQ(R.Pixel(1, 0), Red);   // top-left goes to the top-right corner
  EXPECT_EQ(R.Pixel(0, 2), Blue);  // bottom-right goes to the bottom-left corner
  EXPECT_EQ(Quarter.Rotated(TGpRotateFlip::Rotate270).Pixel(0, 2), Red);
  EXPECT_EQ(Quarter.Rotated(TGpRotateFlip::Rotate180).Pixel(2, 1), Red);
}

TEST(GpGraphics, FillRectangleCoversExactPixelsAndPremultiplies) {
  struct Case {
    TGpColor Color;
    uint32_t Pixel;
  } Cases[] = {{0xFF3366CC, 0xFF3366CC}, {0x80FF0000, 0x80800000}, {0x00FFFFFF, 0}};
  for (const Case& C : Cases) {
    TGpBitmap Img(10, 10);
    TGpGraphics G(Img);
    G.FillRectangle(TGpSolidBrush(C.Color), Rect(2, 3, 4, 5));
    // Rect(2, 3, 4, 5) covers columns 2..5 and rows 3..7; the tolerance of 1 allows for rounding
    // when premultiplying.
    EXPECT_TRUE(ImageMatches(Img, [&](int X, int Y) { return X >= 2 && X < 6 && Y >= 3 && Y < 8 ? C.Pixel : 0u; }, 1))
        << std::hex << C.Color;
  }
}

TEST(GpGraphics, SmoothingDecidesPartialEdgePixels) {
  for (auto Mode : {TGpSmoothingMode::AntiAlias, TGpSmoothingMode::None}) {
    TGpBitmap Img(8, 8);
    TGpGraphics G(Img);
    G.SetSmoothingMode(Mode);
    // The rectangle runs from 1.3 to 4.7. Pixel (1,1) is covered 0.7 by 0.7, which is 0.49 of it,
    // or about alpha 125. Without smoothing, each pixel must be either empty or full.
    G.FillRectangle(TGpSolidBrush(White), Rect(1.3f, 1.3f, 3.4f, 3.4f));
    int Partial = 0;
    for (int Y = 0; Y < 8; ++Y)
      for (int X = 0; X < 8; ++X) Partial += PA(Img.Pixel(X, Y)) != 0 && PA(Img.Pixel(X, Y)) != 255;
    if (Mode == TGpSmoothingMode::AntiAlias) {
      EXPECT_NEAR(PA(Img.Pixel(1, 1)), 0.7 * 0.7 * 255, 3);
      EXPECT_GT(Partial, 0);
    } else {
      EXPECT_EQ(Partial, 0);
    }
  }
}

TEST(GpGraphics, FilledEllipseHasTheAreaOfTheEllipse) {
  TGpBitmap Img(64, 64);
  TGpGraphics G(Img);
  G.FillEllipse(TGpSolidBrush(White), Rect(8, 8, 48, 48));
  double Area = 0;
  for (int Y = 0; Y < 64; ++Y)
    for (int X = 0; X < 64; ++X) Area += PA(Img.Pixel(X, Y)) / 255.0;
  // A disc of radius 24 covers pi * 576, about 1810 pixels, counted as summed alpha coverage, with
  // 0.5% tolerance. Pixel (10,10) lies about 31 from the centre, outside the disc.
  EXPECT_NEAR(Area, std::numbers::pi * 24 * 24, 0.005 * std::numbers::pi * 24 * 24);
  EXPECT_EQ(Img.Pixel(32, 32), White);
  EXPECT_EQ(Img.Pixel(10, 10), 0u);
}

// A pen narrower than one device pixel, width 0 included, still draws a line one pixel wide.
TEST(GpGraphics, ThinPensDrawOnePixelWide) {
  struct Case {
    const char* Name;
    float Width, Scale;
    int Rows[5];  // alpha of rows 8 .. 12 at one column
  } Cases[] = {
      {"width 0", 0, 1, {0, 0, 255, 0, 0}},
      {"width 0.3", 0.3f, 1, {0, 0, 255, 0, 0}},
      {"width 1 scaled to a quarter", 1, 0.25f, {0, 0, 255, 0, 0}},
      {"width 3 is three rows", 3, 1, {0, 255, 255, 255, 0}},
  };
  for (const Case& C : Cases) {
    TGpBitmap Img(40, 20);
    TGpGraphics G(Img);
    G.ScaleTransform(C.Scale, C.Scale);
    // Dividing the points by Scale puts the line at y = 10.5 in device space in every case, the
    // middle of row 10 (index 2 of Rows); width 3 spans rows 9..11.
    G.DrawLine(TGpPen(White, C.Width), {2 / C.Scale, 10.5f / C.Scale}, {30 / C.Scale, 10.5f / C.Scale});
    for (int Row = 0; Row < 5; ++Row) EXPECT_NEAR(PA(Img.Pixel(15, 8 + Row)), C.Rows[Row], 2) << C.Name << " row " << 8 + Row;
    // Column 1 lies before the line's start at x = 2, so it must stay empty.
    EXPECT_EQ(PA(Img.Pixel(1, 10)), 0) << C.Name;
  }
}

TEST(GpGraphics, LineCapsExtendTheEnds) {
  struct Case {
    TGpLineCap Cap;
    int At7, At9, At31;
  } Cases[] = {{TGpLineCap::Flat, 0, 0, 0}, {TGpLineCap::Square, 0, 255, 255}, {TGpLineCap::Round, 0, 200, 200}};
  for (const Case& C : Cases) {
    TGpBitmap Img(40, 20);
    TGpGraphics G(Img);
    TGpPen Pen(White, 4);
    Pen.SetLineCap(C.Cap);
    G.DrawLine(Pen, {10, 10}, {30, 10});
    EXPECT_EQ(PA(Img.Pixel(20, 10)), 255);
    EXPECT_NEAR(PA(Img.Pixel(7, 10)), C.At7, 2);
    EXPECT_NEAR(PA(Img.Pixel(9, 10)), C.At9, C.Cap == TGpLineCap::Round ? 55 : 2);
    EXPECT_NEAR(PA(Img.Pixel(31, 10)), C.At31, C.Cap == TGpLineCap::Round ? 55 : 2);
  }
}

TEST(GpGraphics, LineJoinsShapeTheOuterCorner) {
  struct Case {
    TGpLineJoin Join;
    int Corner;
  } Cases[] = {{TGpLineJoin::Miter, 255}, {TGpLineJoin::Bevel, 0}, {TGpLineJoin::Round, 0}};
  for (const Case& C : Cases) {
    TGpBitmap Img(40, 40);
    TGpGraphics G(Img);
    TGpPen Pen(White, 8);
    Pen.SetLineJoin(C.Join);
    TGpPath P;
    P.AddLine({10, 30}, {30, 30});
    P.AddLine({30, 30}, {30, 10});
    G.DrawPath(Pen, P);
    EXPECT_NEAR(PA(Img.Pixel(33, 33)), C.Corner, 2);
    // (31,31) lies inside both segments, whatever the join.
    EXPECT_EQ(PA(Img.Pixel(31, 31)), 255);
  }
}

TEST(GpGraphics, DashesCountInPenWidths) {
  struct Case {
    const char* Name;
    std::vector<float> Pattern;
    float Offset;
    std::function<bool(int)> On;
  } Cases[] = {
      {"dash 3-1", {3, 1}, 0, [](int X) { return X % 8 < 6; }},
      {"dot 1-1", {1, 1}, 0, [](int X) { return X % 4 < 2; }},
      {"offset one width", {3, 1}, 1, [](int X) { return (X + 2) % 8 < 6; }},
  };
  for (const Case& C : Cases) {
    TGpBitmap Img(40, 10);
    TGpGraphics G(Img);
    TGpPen Pen(White, 2);
    ASSERT_TRUE(Pen.SetDashPattern(C.Pattern));
    Pen.SetDashOffset(C.Offset);
    G.DrawLine(Pen, {0, 5}, {40, 5});
    // The line at y = 5 with width 2 spans rows 4 and 5, so row 4 is fully on or off.
    for (int X = 0; X < 40; ++X) EXPECT_EQ(PA(Img.Pixel(X, 4)), C.On(X) ? 255 : 0) << C.Name << " x " << X;
  }
  TGpPen Pen(White, 1);
  Pen.SetDashStyle(TGpDashStyle::DashDot);
  EXPECT_EQ(Pen.DashPattern(), (std::vector<float>{3, 1, 1, 1}));
  // Negative, all-zero, NaN and infinite lengths are rejected, and each rejection leaves the
  // previous pattern in place.
  for (std::vector<float> Bad : {std::vector<float>{-1, 2}, {0, 0}, {NAN, 1}, {INFINITY, 1}}) {
    EXPECT_FALSE(Pen.SetDashPattern(Bad));
    EXPECT_EQ(Pen.DashPattern(), (std::vector<float>{3, 1, 1, 1}));
  }
  EXPECT_TRUE(Pen.SetDashPattern(std::vector<float>{0, 2}));  // dots, with round caps
}

TEST(GpLinearGradient, ColoursFollowTheLineAndItsWrapMode) {
  {
    TGpBitmap Img(100, 2);
    TGpGraphics G(Img);
    G.FillRectangle(TGpLinearGradientBrush({0, 0}, {100, 0}, Black, White), Rect(0, 0, 100, 2));
    // Pixel centres lie at X + 0.5, so red rises as 255 * (X + 0.5) / 100.
    for (int X = 0; X < 100; ++X) EXPECT_NEAR(PR(Img.Pixel(X, 1)), 255 * (X + 0.5) / 100, 2) << X;
  }
  struct Case {
    TGpWrapMode Mode;
    double T;  // position shown at x = 60 by a gradient 50 long
  } Cases[] = {{TGpWrapMode::Tile, 0.21}, {TGpWrapMode::TileFlipY, 0.21}, {TGpWrapMode::TileFlipX, 0.79},
               {TGpWrapMode::TileFlipXY, 0.79}, {TGpWrapMode::Clamp, 1}};
  for (const Case& C : Cases) {
    TGpBitmap Img(100, 1);
    TGpGraphics G(Img);
    TGpLinearGradientBrush Brush({0, 0}, {50, 0}, Black, White);
    Brush.SetWrapMode(C.Mode);
    G.FillRectangle(Brush, Rect(0, 0, 100, 1));
    EXPECT_NEAR(PR(Img.Pixel(60, 0)), 255 * C.T, 3) << int(C.Mode);
  }
}

TEST(GpLinearGradient, PresetBlendMustSpanZeroToOne) {
  struct Case {
    std::vector<TGpColor> Colors;
    std::vector<float> Positions;
    bool Accepted;
  } Cases[] = {
      {{Red, Blue}, {0, 1}, true},
      {{Red, Green, Blue}, {0, 0.5f, 1}, true},
      {{Red, Blue}, {0.2f, 1}, false},
      {{Red, Blue}, {0, 0.9f}, false},
      {{Red}, {0}, false},
      {{Red, Blue}, {0, 0.5f, 1}, false},
      {{Red, Green, Blue, Red}, {0, 0.7f, 0.3f, 1}, false},
  };
  for (const Case& C : Cases) {
    TGpLinearGradientBrush Brush({0, 0}, {100, 0}, Black, White);
    EXPECT_EQ(Brush.SetPresetBlend(C.Colors, C.Positions), C.Accepted) << C.Colors.size();
    // A rejected blend leaves the brush's own two colours.
    EXPECT_EQ(Brush.Blend().Colors.size(), C.Accepted ? C.Colors.size() : 2u);
  }
  TGpLinearGradientBrush Brush({0, 0}, {100, 0}, Black, White);
  std::vector<TGpColor> Colors{Red, Green, Blue};
  std::vector<float> Positions{0, 0.5f, 1};
  ASSERT_TRUE(Brush.SetPresetBlend(Colors, Positions));
  TGpBitmap Img(100, 1);
  TGpGraphics G(Img);
  G.FillRectangle(Brush, Rect(0, 0, 100, 1));
  // Red, green and blue sit at 0, 0.5 and 1; the tolerance of 8 covers pixel centres lying half a
  // pixel off the stops.
  EXPECT_TRUE(PixelNear(Img.Pixel(50, 0), Green, 8));
  EXPECT_TRUE(PixelNear(Img.Pixel(0, 0), Red, 8));
  EXPECT_TRUE(PixelNear(Img.Pixel(99, 0), Blue, 8));
}

// A gradient whose start equals its stop has no direction: it paints nothing (cairo would paint a colour).
TEST(GpLinearGradient, StartEqualToStopPaintsNothing) {
  TGpBitmap Img(10, 10);
  TGpGraphics G(Img);
  TGpLinearGradientBrush Brush({5, 5}, {5, 5}, Red, Blue);
  EXPECT_FALSE(Brush.IsValid());
  G.FillRectangle(Brush, Rect(0, 0, 10, 10));
  // A pen made from the invalid brush paints nothing either.
  G.DrawLine(TGpPen(Brush, 3), {0, 5}, {10, 5});
  EXPECT_TRUE(ImageMatches(Img, [](int, int) { return 0u; }, 0));
}

TEST(GpLinearGradient, BrushTransformMovesTheGradientAndStaysInvertible) {
  TGpLinearGradientBrush Brush({0, 0}, {100, 0}, Black, White);
  TGpMatrix Quarter;
  Quarter.Rotate(90);
  ASSERT_TRUE(Brush.SetTransform(Quarter));
  // A zero scale would make the transform singular, so it is refused and the quarter turn stays.
  EXPECT_FALSE(Brush.ScaleTransform(0, 1));
  EXPECT_EQ(Brush.Transform(), Quarter);
  TGpBitmap Img(2, 100);
  TGpGraphics G(Img);
  G.FillRectangle(Brush, Rect(0, 0, 2, 100));
  // The quarter turn lays the gradient along y, so rows now rise as columns did before; every
  // ninth row is checked.
  for (int Y = 0; Y < 100; Y += 9) EXPECT_NEAR(PR(Img.Pixel(1, Y)), 255 * (Y + 0.5) / 100, 2) << Y;
}

// Blend position 0 lies on the outline and 1 at the centre (cairo's radial gradients run the other way),
// and nothing is painted outside the ellipse.
TEST(GpPathGradient, BlendRunsFromOutlineToCentre) {
  TGpBitmap Img(100, 100);
  TGpGraphics G(Img);
  TGpPathGradientBrush Brush(Rect(0, 0, 100, 100), White, Black);
  std::vector<TGpColor> Colors{Red, Blue};
  std::vector<float> Positions{0, 1};
  ASSERT_TRUE(Brush.SetPresetBlend(Colors, Positions));
  G.FillRectangle(Brush, Rect(0, 0, 100, 100));
  EXPECT_TRUE(PixelNear(Img.Pixel(50, 50), Blue, 8));
  auto Expected = [](double Radius) {
    // Radius is the distance from the centre divided by 50. For pixel (50,5), centred at y = 5.5,
    // that is 44.5 / 50 = 0.89, so T = 0.11: almost red.
    double T = 1 - Radius;  // blend position
    return GpArgb(255, uint8_t(std::lround(255 * (1 - T))), 0, uint8_t(std::lround(255 * T)));
  };
  EXPECT_TRUE(PixelNear(Img.Pixel(50, 5), Expected((50 - 5.5) / 50), 4));
  EXPECT_TRUE(PixelNear(Img.Pixel(75, 50), Expected(25.5 / 50), 4));
  // The corners lie outside the ellipse inscribed in the 100 x 100 square.
  EXPECT_EQ(Img.Pixel(2, 2), 0u);
  EXPECT_EQ(Img.Pixel(97, 97), 0u);
}

TEST(GpPathGradient, TileModesRepeatTheEllipseClampPaintsItOnce) {
  for (auto Mode : {TGpWrapMode::Clamp, TGpWrapMode::Tile, TGpWrapMode::TileFlipXY}) {
    TGpBitmap Img(100, 100);
    TGpGraphics G(Img);
    TGpPathGradientBrush Brush(Rect(0, 0, 100, 100), White, Black);
    // Halving the brush fits one ellipse into 0..50, centred at (25,25); pixel (75,75) is the
    // centre of the next copy when the brush tiles.
    ASSERT_TRUE(Brush.ScaleTransform(0.5f, 0.5f));
    Brush.SetWrapMode(Mode);
    G.FillRectangle(Brush, Rect(0, 0, 100, 100));
    EXPECT_TRUE(PixelNear(Img.Pixel(25, 25), White, 8));
    if (Mode == TGpWrapMode::Clamp) {
      EXPECT_EQ(Img.Pixel(75, 75), 0u);
    } else {
      EXPECT_TRUE(PixelNear(Img.Pixel(75, 75), White, 8));
    }
  }
}

TEST(GpTextureBrush, WrapModesTileMirrorOrClamp) {
  TGpBitmap Tex(2, 2);
  Tex.SetPixel(0, 0, Red);
  Tex.SetPixel(1, 0, Green);
  Tex.SetPixel(0, 1, Blue);
  Tex.SetPixel(1, 1, White);
  struct Case {
    TGpWrapMode Mode;
    bool FlipX, FlipY, Clamp;
  } Cases[] = {{TGpWrapMode::Tile, false, false, false},
               {TGpWrapMode::TileFlipX, true, false, false},
               {TGpWrapMode::TileFlipY, false, true, false},
               {TGpWrapMode::TileFlipXY, true, true, false},
               {TGpWrapMode::Clamp, false, false, true}};
  for (const Case& C : Cases) {
    TGpBitmap Img(8, 8);
    TGpGraphics G(Img);
    G.SetInterpolationMode(TGpInterpolationMode::NearestNeighbor);
    G.FillRectangle(TGpTextureBrush(Tex, C.Mode), Rect(0, 0, 8, 8));
    EXPECT_TRUE(ImageMatches(
        Img,
        [&](int X, int Y) {
          // Under Clamp only the picture's own 2 x 2 pixels are painted. Otherwise every odd copy
          // is mirrored when flipped; e.g. under TileFlipX, X = 2 lies in copy 1, so LX goes from
          // 0 to 1 and the pixel is green.
          if (C.Clamp && (X >= 2 || Y >= 2)) return 0u;
          int LX = X % 2, LY = Y % 2;
          if (C.FlipX && (X / 2) % 2) LX = 1 - LX;
          if (C.FlipY && (Y / 2) % 2) LY = 1 - LY;
          return Tex.Pixel(LX, LY);
        },
        0))
        << int(C.Mode);
  }
  // The brush keeps its own copy, and its transform places the image.
  TGpTextureBrush Brush(Tex, TGpWrapMode::Tile);
  Tex.Clear(0);
  // Shifted by 1, texel (0,0) lands at x = 1 and texel (1,0) wraps round to x = 0; red still
  // showing after Clear proves the copy.
  ASSERT_TRUE(Brush.TranslateTransform(1, 0));
  TGpBitmap Img(4, 2);
  TGpGraphics G(Img);
  G.SetInterpolationMode(TGpInterpolationMode::NearestNeighbor);
  G.FillRectangle(Brush, Rect(0, 0, 4, 2));
  EXPECT_EQ(Img.Pixel(1, 0), Red);
  EXPECT_EQ(Img.Pixel(0, 0), Green);
}

// The image of a 2 x 2 picture whose one pixel is half opaque, filled over 40 x 30 pixels from local X on,
// at Scale pixels a unit, shown at the target's corner.
TGpBitmap FillFrom(double X, float Scale, TGpInterpolationMode Mode) {
  TGpBitmap Tex(2, 2);
  Tex.SetPixel(0, 0, Red);
  Tex.SetPixel(1, 0, Green);
  Tex.SetPixel(0, 1, 0x80000080);
  Tex.SetPixel(1, 1, White);
  TGpBitmap Img(40, 30);
  TGpGraphics G(Img);
  G.SetInterpolationMode(Mode);
  G.ScaleTransform(Scale, Scale);
  // The translation cancels the fill's start at X, so each call paints the same device pixels,
  // only at a different distance from the brush's origin.
  G.TranslateTransform(float(-X), 0);
  G.FillRectangle(TGpTextureBrush(Tex, TGpWrapMode::Tile), Rect(float(X), 0, 40 / Scale, 30 / Scale));
  // Checked in every call, so a layer failure at any distance shows up here and not only as a
  // pixel mismatch.
  EXPECT_FALSE(G.Failed());
  return Img;
}

// Far from the brush's origin (whole copies of its picture away, so that the picture lands as at the
// origin) a fill paints what it paints at the origin, under each filter and from a picture 4 times enlarged
// to one 256 times reduced. cairo takes pattern coordinates in 16.16 fixed point: the brush painted nothing
// at 40,000 and failed for good at 2^20 reduced 32 times.
TEST(GpTextureBrush, PaintsTheSamePictureAnyDistanceFromItsOrigin) {
  const float Scales[] = {4, 1, 0.15625f, 0.03125f, 0.00390625f};
  // Every distance is even, a whole number of 2-texel pictures.
  const double Distances[] = {30000, 40000, 1 << 20, -(1 << 20), 1 << 26};
  for (TGpInterpolationMode Mode :
       {TGpInterpolationMode::NearestNeighbor, TGpInterpolationMode::Bilinear, TGpInterpolationMode::HighQuality})
    for (float Scale : Scales) {
      const TGpBitmap Near = FillFrom(0, Scale, Mode);
      for (double X : Distances)
        EXPECT_TRUE(ImageMatches(FillFrom(X, Scale, Mode), [&](int I, int J) { return Near.Pixel(I, J); }, 1))
            << "filter " << int(Mode) << ", scale " << Scale << ", at " << X;
    }
}

// Reduced under the high-quality filter, a brush paints what each pixel covers of its picture, averaged: a
// 3 x 3 picture against its exact mean over each pixel's square, from 1.4 to 256 times reduced, to within 3
// levels on the whole. Its pixels are alternately opaque white and clear, which sampling points or too few
// of them would show as stripes.
TEST(GpTextureBrush, ReducedUnderTheHighQualityFilterItAveragesWhatEachPixelCovers) {
  TGpBitmap Tex(3, 3);
  // Odd indices 1, 3, 5 and 7 are white, the rest clear.
  for (int K = 0; K < 9; ++K) Tex.SetPixel(K % 3, K / 3, K % 2 ? White : 0);
  // The share of texel column K (mod 3) of the span A .. B, in texels.
  auto Shares = [](double A, double B, double Out[3]) {
    Out[0] = Out[1] = Out[2] = 0;
    for (auto T = int64_t(std::floor(A)); double(T) < B; ++T)
      Out[(T % 3 + 3) % 3] += std::min(B, double(T) + 1) - std::max(A, double(T));
  };
  for (float Scale : {0.7f, 0.45f, 0.156f, 0.035f, 0.0039f}) {
    TGpBitmap Img(30, 20);
    TGpGraphics G(Img);
    G.SetInterpolationMode(TGpInterpolationMode::HighQuality);
    G.ScaleTransform(Scale, Scale);
    G.FillRectangle(TGpTextureBrush(Tex, TGpWrapMode::Tile), Rect(0, 0, 30 / Scale, 20 / Scale));
    double Off = 0;
    for (int Y = 0; Y < 20; ++Y)
      for (int X = 0; X < 30; ++X) {
        double SX[3], SY[3], Alpha = 0;
        Shares(X / Scale, (X + 1) / Scale, SX);
        Shares(Y / Scale, (Y + 1) / Scale, SY);
        for (int K = 0; K < 9; ++K) Alpha += K % 2 ? SX[K % 3] * SY[K / 3] : 0;
        // Alpha is the white area a pixel covers in square texels; multiplying by Scale squared
        // turns it into a share of the pixel, since a pixel spans 1 / Scale texels each way.
        Off += std::abs(PA(Img.Pixel(X, Y)) - 255 * Alpha * Scale * Scale);
      }
    // The mean error over all 600 pixels must stay within 3 levels.
    EXPECT_LE(Off / 600, 3) << "scale " << Scale;
  }
}

// A graphics whose layer fails for good (a gradient's coordinates past what cairo takes) says so, and draws
// again once recovered, with the transform and state of a new one.
TEST(GpGraphics, AFailedGraphicsDrawsAgainOnceRecovered) {
  TGpBitmap Img(10, 10);
  TGpGraphics G(Img);
  // A graphics that has not failed returns an empty string from Recover.
  EXPECT_EQ(G.Recover(), "");
  // The saved state does not survive Recover: the transform is identity afterwards.
  G.Save();
  G.ScaleTransform(0.035f, 0.035f);
  G.TranslateTransform(-1e9f, 0);
  G.FillRectangle(TGpLinearGradientBrush({0, 0}, {2, 0}, Black, White), Rect(1e9f, 0, 300, 300));
  ASSERT_TRUE(G.Failed());
  G.FillRectangle(TGpSolidBrush(Red), Rect(0, 0, 10, 10));
  // While failed, drawing is dropped, so the red fill leaves the bitmap untouched.
  EXPECT_EQ(Img.Pixel(5, 5), 0u);
  EXPECT_NE(G.Recover(), "");
  EXPECT_FALSE(G.Failed());
  EXPECT_TRUE(G.Transform().IsIdentity());
  G.FillRectangle(TGpSolidBrush(Red), Rect(0, 0, 10, 10));
  EXPECT_TRUE(ImageMatches(Img, [](int, int) { return Red; }, 0));
}

TEST(GpClip, IntersectExcludeAndReplace) {
  auto Inside = [](int X, int Y, int X0, int Y0, int X1, int Y1) { return X >= X0 && X < X1 && Y >= Y0 && Y < Y1; };
  struct Case {
    const char* Name;
    std::function<void(TGpGraphics&)> Clip;
    std::function<bool(int, int)> Painted;
  } Cases[] = {
      {"intersect", [](TGpGraphics& G) { G.SetClip(Rect(2, 2, 4, 4), TGpCombineMode::Intersect); },
       [&](int X, int Y) { return Inside(X, Y, 2, 2, 6, 6); }},
      {"exclude", [](TGpGraphics& G) { G.SetClip(Rect(2, 2, 4, 4), TGpCombineMode::Exclude); },
       [&](int X, int Y) { return !Inside(X, Y, 2, 2, 6, 6); }},
      {"exclude two overlapping",
       [](TGpGraphics& G) {
         TGpRectF Rs[] = {Rect(1, 1, 4, 4), Rect(3, 3, 4, 4)};
         G.SetClip(Rs, TGpCombineMode::Exclude);
       },
       [&](int X, int Y) { return !Inside(X, Y, 1, 1, 5, 5) && !Inside(X, Y, 3, 3, 7, 7); }},
      {"replace with a union",
       [](TGpGraphics& G) {
         G.SetClip(Rect(0, 0, 1, 1), TGpCombineMode::Intersect);
         TGpRectF Rs[] = {Rect(1, 1, 4, 4), Rect(3, 3, 4, 4)};
         // Replace discards the earlier 1 x 1 clip entirely.
         G.SetClip(Rs, TGpCombineMode::Replace);
       },
       [&](int X, int Y) { return Inside(X, Y, 1, 1, 5, 5) || Inside(X, Y, 3, 3, 7, 7); }},
      {"replace with nothing", [](TGpGraphics& G) { G.SetClip(std::span<const TGpRectF>(), TGpCombineMode::Replace); },
       [](int, int) { return false; }},
      {"kept in device space",
       [](TGpGraphics& G) {
         G.SetClip(Rect(0, 0, 5, 5), TGpCombineMode::Intersect);
         // The clip is fixed in device pixels when set: the fill shifted by 3 covers 3..12, and
         // the clip keeps 3..4.
         G.TranslateTransform(3, 0);
       },
       [&](int X, int Y) { return Inside(X, Y, 3, 0, 5, 5); }},
      {"pixel edges", [](TGpGraphics& G) { G.SetClip(Rect(0.4f, 0, 2.2f, 10), TGpCombineMode::Intersect); },
       [&](int X, int) { return X < 3; }},
      {"path",
       [](TGpGraphics& G) {
         TGpPath P;
         P.AddRectangle(Rect(0, 0, 8, 8));
         // Under the path's default fill mode, the inner rectangle cuts a hole in the outer one.
         P.AddRectangle(Rect(2, 2, 4, 4));
         G.SetClip(P, TGpCombineMode::Intersect);
       },
       [&](int X, int Y) { return Inside(X, Y, 0, 0, 8, 8) && !Inside(X, Y, 2, 2, 6, 6); }},
  };
  for (const Case& C : Cases) {
    TGpBitmap Img(10, 10);
    TGpGraphics G(Img);
    C.Clip(G);
    G.FillRectangle(TGpSolidBrush(White), Rect(0, 0, 10, 10));
    G.ResetTransform();
    EXPECT_TRUE(ImageMatches(Img, [&](int X, int Y) { return C.Painted(X, Y) ? White : 0u; }, 0)) << C.Name;
  }
}

TEST(GpGraphics, RestoreReturnsToASavedStateAndDropsLaterOnes) {
  TGpBitmap Img(10, 10);
  TGpGraphics G(Img);
  TGpGraphicsState Outer = G.Save();
  G.SetClip(Rect(0, 0, 2, 2), TGpCombineMode::Intersect);
  G.TranslateTransform(5, 5);
  G.SetInterpolationMode(TGpInterpolationMode::NearestNeighbor);
  TGpGraphicsState Inner = G.Save();
  G.ScaleTransform(2, 2);
  G.Restore(Outer);
  EXPECT_TRUE(G.Transform().IsIdentity());
  EXPECT_EQ(G.InterpolationMode(), TGpInterpolationMode::Bilinear);
  // Restoring Outer also dropped Inner, and 12345 names no saved state; both calls change nothing.
  G.Restore(Inner);  // dropped with the outer state: ignored
  G.Restore(12345);
  EXPECT_TRUE(G.Transform().IsIdentity());
  TGpRectF Bounds = G.ClipBounds();
  // With Outer restored, the 2 x 2 clip is gone and the bounds are the whole bitmap.
  EXPECT_EQ(Bounds, Rect(0, 0, 10, 10));
  G.FillRectangle(TGpSolidBrush(White), Rect(0, 0, 10, 10));
  EXPECT_EQ(Img.Pixel(9, 9), White);
}

TEST(GpGraphics, UndrawableInputDrawsNothingAndLeavesTheGraphicsWorking) {
  TGpBitmap Img(10, 10);
  TGpGraphics G(Img);
  // A zero x scale makes the transform singular; the fill and the image drawn through it must
  // paint nothing.
  G.ScaleTransform(0, 1);
  G.FillRectangle(TGpSolidBrush(White), Rect(0, 0, 10, 10));
  G.DrawImage(TGpBitmap(2, 2), Rect(0, 0, 10, 10));
  G.ResetTransform();
  G.FillRectangle(TGpSolidBrush(White), Rect(NAN, 0, 10, 10));
  TGpPath P;
  // A point at infinity makes the path undrawable for both fill and stroke.
  P.AddLine({0, 0}, {INFINITY, 5});
  G.FillPath(TGpSolidBrush(White), P);
  G.DrawPath(TGpPen(White, 1), P);
  EXPECT_TRUE(ImageMatches(Img, [](int, int) { return 0u; }, 0));
  // The graphics must still paint normally after all that input.
  G.FillRectangle(TGpSolidBrush(White), Rect(0, 0, 10, 10));
  EXPECT_EQ(Img.Pixel(5, 5), White);
}

TEST(GpPath, FiguresJoinCloseAndFillByTheirMode) {
  TGpPath P;
  P.AddLine({0, 0}, {10, 0});
  // The line does not start at (10,0), so it is joined by a connecting line: the points are (0,0),
  // (10,0), (10,5) and (10,10).
  P.AddLine({10, 5}, {10, 10});  // joined to the figure by a line from (10, 0)
  P.CloseFigure();
  // After CloseFigure, the Bezier starts a new figure: one Start and three Bezier points.
  P.AddBezier({20, 20}, {21, 21}, {22, 22}, {23, 23});
  std::vector<uint8_t> Types;
  for (const auto& Pt : P.Points()) Types.push_back(Pt.Type);
  using namespace GpPathType;
  EXPECT_EQ(Types, (std::vector<uint8_t>{Start, Line, Line, uint8_t(Line | CloseSubpath), Start, Bezier, Bezier, Bezier}));
  // The bounds include the Bezier points, so they reach (23,23).
  EXPECT_EQ(P.Bounds(), Rect(0, 0, 23, 23));

  for (auto Mode : {TGpFillMode::Alternate, TGpFillMode::Winding}) {
    TGpPath Nested(Mode);
    Nested.AddRectangle(Rect(0, 0, 10, 10));
    Nested.AddRectangle(Rect(3, 3, 4, 4));  // same direction
    // Both rectangles run the same way, so (5,5) has a winding count of 2: inside under Winding,
    // and with an even crossing count, outside under Alternate.
    EXPECT_EQ(Nested.IsVisible({5, 5}), Mode == TGpFillMode::Winding);
    EXPECT_TRUE(Nested.IsVisible({1, 1}));
    EXPECT_FALSE(Nested.IsVisible({11, 1}));
  }
  // An empty path contains no point.
  EXPECT_FALSE(TGpPath().IsVisible({0, 0}));
}
