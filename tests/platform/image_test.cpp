// Drawing bitmaps: exact copies, opacity, filtering when reducing and enlarging.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/platform/gp_test_util.h"

using namespace gptest;

namespace {

// Opaque black and white squares of Cell pixels.
TGpBitmap Checkerboard(int Size, int Cell) {
  TGpBitmap B(Size, Size);
  for (int Y = 0; Y < Size; ++Y)
    for (int X = 0; X < Size; ++X) B.SetPixel(X, Y, ((X / Cell + Y / Cell) % 2) ? 0xFFFFFFFFu : 0xFF000000u);
  return B;
}

TGpBitmap Reduced(const TGpBitmap& Src, int W, int H) {
  TGpBitmap Dst(W, H);
  TGpGraphics G(Dst);
  G.SetInterpolationMode(TGpInterpolationMode::HighQuality);
  G.DrawImage(Src, {0, 0, float(W), float(H)});
  return Dst;
}

// A pseudo-random picture with partial transparency.
TGpBitmap Noise(int W, int H) {
  TGpBitmap B(W, H);
  uint32_t S = 12345;
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      S = S * 1103515245 + 12345;
      B.SetPixel(X, Y, GpPremultiply(S));
    }
  return B;
}

void ExpectGrey(const TGpBitmap& B, double Level, double Tolerance) {
  for (int Y = 0; Y < B.Height(); ++Y)
    for (int X = 0; X < B.Width(); ++X) {
      uint32_t P = B.Pixel(X, Y);
      ASSERT_EQ(PA(P), 255);
      ASSERT_NEAR(PG(P), Level, Tolerance) << X << "," << Y;
      ASSERT_EQ(PR(P), PG(P));
    }
}

}  // namespace

TEST(GpDrawImage, SameSizeAtAnIntegerOffsetCopiesExactly) {
  TGpBitmap Src = Noise(37, 23);
  for (auto Mode : {TGpInterpolationMode::NearestNeighbor, TGpInterpolationMode::Bilinear,
                    TGpInterpolationMode::HighQuality}) {
    TGpBitmap Dst(45, 30);
    TGpGraphics G(Dst);
    G.SetInterpolationMode(Mode);
    G.TranslateTransform(1, 0);
    G.DrawImage(Src, {2, 3, 37, 23});
    EXPECT_TRUE(ImageMatches(
        Dst, [&](int X, int Y) { return X >= 3 && X < 40 && Y >= 3 && Y < 26 ? Src.Pixel(X - 3, Y - 3) : 0u; }, 0))
        << int(Mode);
  }
}

TEST(GpDrawImage, OpacityScalesAlphaAndZeroDrawsNothing) {
  TGpBitmap Src(4, 4);
  Src.Clear(0xFFC08040);
  struct Case {
    float Opacity;
    uint32_t Pixel;
  } Cases[] = {{1, 0xFFC08040}, {0.5f, 0x80604020}, {0, 0}, {-1, 0}, {NAN, 0}, {7, 0xFFC08040}};
  for (const Case& C : Cases) {
    TGpBitmap Dst(4, 4);
    TGpGraphics G(Dst);
    G.DrawImage(Src, {0, 0, 4, 4}, {0, 0, 4, 4}, C.Opacity);
    EXPECT_TRUE(PixelNear(Dst.Pixel(2, 2), C.Pixel, 1)) << C.Opacity;
  }
}

TEST(GpDrawImage, PartOfTheSourceFillsTheDestination) {
  TGpBitmap Src = Noise(10, 10);
  TGpBitmap Dst(6, 4);
  TGpGraphics G(Dst);
  G.SetInterpolationMode(TGpInterpolationMode::NearestNeighbor);
  G.DrawImage(Src, {0, 0, 6, 4}, {3, 2, 3, 2});
  EXPECT_TRUE(ImageMatches(Dst, [&](int X, int Y) { return Src.Pixel(3 + X / 2, 2 + Y / 2); }, 0));
}

// High quality reduction averages the whole source area: a sharp checkerboard becomes an even grey, step
// by step as the icon sizes are made or in one go, where a filter of limited reach would alias.
TEST(GpDrawImage, HighQualityReductionAveragesWithoutAliasing) {
  TGpBitmap Board = Checkerboard(1024, 1);
  TGpBitmap Icon256 = Reduced(Board, 256, 256);
  ExpectGrey(Icon256, 127.5, 0.5);
  ExpectGrey(Reduced(Icon256, 16, 16), 127.5, 0.5);
  ExpectGrey(Reduced(Board, 16, 16), 127.5, 0.5);
  ExpectGrey(Reduced(Checkerboard(1024, 32), 16, 16), 127.5, 0.5);
  ExpectGrey(Reduced(Board, 300, 300), 127.5, 5);

  // One white column in 64: every output pixel covers one of them.
  TGpBitmap Stripes(1024, 64);
  for (int Y = 0; Y < 64; ++Y)
    for (int X = 0; X < 1024; ++X) Stripes.SetPixel(X, Y, X % 64 == 3 ? 0xFFFFFFFFu : 0xFF000000u);
  ExpectGrey(Reduced(Stripes, 16, 1), 255.0 / 64, 0.6);
}

// High quality reduction of a region that whole blocks of pixels reduce to (the icon sizes from the 1024
// frame) gives each pixel the rounded mean of its block, colour capped by alpha: powers of two take exact
// integer sums (16 bits wide up to 256 pixels a block, 32 beyond), other factors the weighted path, and
// all agree with the mean to the byte.
TEST(GpDrawImage, ReducingByWholeBlocksGivesTheRoundedMeanOfEachBlock) {
  struct TCase {
    TGpRectF Source;
    int DW, DH;
  };
  const TCase Cases[] = {
      {{0, 0, 64, 64}, 16, 16},  // 4 x 4 blocks, as 1024 to 256
      {{0, 0, 64, 64}, 32, 64},  // 2 x 1
      {{0, 0, 64, 64}, 4, 4},    // 16 x 16: the largest block whose sums stay in 16 bits (256 x 255)
      {{8, 4, 32, 16}, 4, 8},    // 8 x 2 blocks of a region at an offset
      {{0, 0, 64, 32}, 1, 1},    // the whole region in one pixel: 2048 of them
      {{1, 2, 60, 60}, 20, 20},  // 3 x 3: the weighted path
  };
  const TGpBitmap Src = Noise(64, 64);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.DW) + "x" + std::to_string(C.DH) + " from " + std::to_string(int(C.Source.Width)));
    TGpBitmap Dst(C.DW, C.DH);
    TGpGraphics G(Dst);
    G.SetInterpolationMode(TGpInterpolationMode::HighQuality);
    G.DrawImage(Src, {0, 0, float(C.DW), float(C.DH)}, C.Source);
    const int BX = int(C.Source.Width) / C.DW, BY = int(C.Source.Height) / C.DH;
    for (int J = 0; J < C.DH; ++J)
      for (int I = 0; I < C.DW; ++I) {
        uint32_t Sum[4] = {};
        for (int Y = 0; Y < BY; ++Y)
          for (int X = 0; X < BX; ++X)
            for (int K = 0; K < 4; ++K)
              Sum[K] += Src.Pixel(int(C.Source.X) + I * BX + X, int(C.Source.Y) + J * BY + Y) >> (8 * K) & 0xFF;
        const uint32_t N = uint32_t(BX * BY), A = (Sum[3] + N / 2) / N;
        uint32_t Expected = A << 24;
        for (int K = 0; K < 3; ++K) Expected |= std::min((Sum[K] + N / 2) / N, A) << (8 * K);
        ASSERT_EQ(Dst.Pixel(I, J), Expected) << I << "," << J;
      }
  }
}

TEST(GpDrawImage, EnlargingRepeatsEdgePixelsInsteadOfFadingThem) {
  TGpBitmap Src(2, 2);
  Src.Clear(0xFF204080);
  for (auto Mode : {TGpInterpolationMode::Bilinear, TGpInterpolationMode::HighQuality}) {
    TGpBitmap Dst(16, 16);
    TGpGraphics G(Dst);
    G.SetInterpolationMode(Mode);
    G.DrawImage(Src, {0, 0, 16, 16});
    EXPECT_TRUE(ImageMatches(Dst, [](int, int) { return 0xFF204080u; }, 1)) << int(Mode);
  }
  TGpBitmap Two(2, 1);
  Two.SetPixel(0, 0, 0xFF000000);
  Two.SetPixel(1, 0, 0xFFFFFFFF);
  TGpBitmap Dst(8, 1);
  TGpGraphics G(Dst);
  G.SetInterpolationMode(TGpInterpolationMode::NearestNeighbor);
  G.DrawImage(Two, {0, 0, 8, 1});
  EXPECT_TRUE(ImageMatches(Dst, [](int X, int) { return X < 4 ? 0xFF000000u : 0xFFFFFFFFu; }, 0));
}

TEST(GpDrawImage, ReductionUnderARotationStaysSmooth) {
  TGpBitmap Board = Checkerboard(512, 1);
  TGpBitmap Dst(64, 64);
  TGpGraphics G(Dst);
  G.SetInterpolationMode(TGpInterpolationMode::HighQuality);
  G.TranslateTransform(32, 32);
  G.RotateTransform(30);
  G.DrawImage(Board, {-16, -16, 32, 32});
  for (int Y = 26; Y < 38; ++Y)
    for (int X = 26; X < 38; ++X) EXPECT_NEAR(PG(Dst.Pixel(X, Y)), 127.5, 3) << X << "," << Y;
}

TEST(GpDrawImage, ABitmapDrawnOntoItselfReadsTheOriginal) {
  TGpBitmap B(4, 1);
  for (int X = 0; X < 4; ++X) B.SetPixel(X, 0, 0xFF000000u | uint32_t(X * 50));
  TGpGraphics G(B);
  G.SetInterpolationMode(TGpInterpolationMode::NearestNeighbor);
  G.DrawImage(B, {1, 0, 3, 1}, {0, 0, 3, 1});
  EXPECT_EQ(B.Pixel(1, 0), 0xFF000000u);
  EXPECT_EQ(B.Pixel(2, 0), 0xFF000000u | 50u);
  EXPECT_EQ(B.Pixel(3, 0), 0xFF000000u | 100u);
}

TEST(GpBitmap, ThumbnailUsesTheHighQualityFilter) {
  TGpBitmap T = Checkerboard(640, 1).Thumbnail(10, 10);
  ASSERT_EQ(T.Width(), 10);
  ExpectGrey(T, 127.5, 0.5);
  TGpBitmap Up = Checkerboard(2, 1).Thumbnail(4, 4);
  EXPECT_EQ(Up.Width(), 4);
  EXPECT_EQ(PA(Up.Pixel(0, 0)), 255);
}
