#include "engine2d/stack_blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// Every channel of every pixel set to the given value (a grey ramp is enough to test the geometry).
TBytes Grey(const std::vector<uint8_t>& Values) {
  TBytes B;
  for (uint8_t V : Values) B.insert(B.end(), {V, V, V, V});
  return B;
}

TBytes Random(std::mt19937& Rng, size_t Bytes) {
  TBytes B(Bytes);
  for (uint8_t& V : B) V = static_cast<uint8_t>(Rng());
  return B;
}

// The blur written as a plain convolution: triangle weights over a window with repeated edges,
// divided by the weight total after each pass.
TBytes Reference(const TBytes& In, int W, int H, int R) {
  const int Total = (R + 1) * (R + 1);
  auto Pass = [&](const TBytes& Src, bool Rows) {
    TBytes Dst(Src.size());
    for (int Y = 0; Y < H; ++Y)
      for (int X = 0; X < W; ++X)
        for (int C = 0; C < 4; ++C) {
          int Sum = 0;
          for (int I = -R; I <= R; ++I) {
            const int SX = Rows ? std::clamp(X + I, 0, W - 1) : X;
            const int SY = Rows ? Y : std::clamp(Y + I, 0, H - 1);
            Sum += (R + 1 - std::abs(I)) * Src[(SY * W + SX) * 4 + C];
          }
          Dst[(Y * W + X) * 4 + C] = static_cast<uint8_t>(Sum / Total);
        }
    return Dst;
  };
  return Pass(Pass(In, true), false);
}

TEST(StackBlur, NonPositiveRadiusOrEmptyBufferChangesNothing) {
  std::mt19937 Rng(7);
  const TBytes Original = Random(Rng, 6 * 4 * 4);
  for (int Radius : {0, -1, INT_MIN}) {
    TBytes B = Original;
    StackBlur(B.data(), 6, 4, Radius);
    EXPECT_EQ(B, Original) << Radius;
  }
  TBytes B = Original;
  StackBlur(B.data(), 0, 4, 3);
  StackBlur(B.data(), 6, -1, 3);
  StackBlur(nullptr, 6, 4, 3);
  EXPECT_EQ(B, Original);
}

TEST(StackBlur, UniformBitmapStaysUniform) {
  for (auto [W, H] : {std::pair{9, 5}, {1, 1}, {1, 6}, {6, 1}}) {
    for (int Radius : {1, 2, 7, 100, StackBlurMaxRadius, INT_MAX}) {
      TBytes B;
      for (int I = 0; I < W * H; ++I) B.insert(B.end(), {10, 200, 30, 255});
      const TBytes Original = B;
      StackBlur(B.data(), W, H, Radius);
      EXPECT_EQ(B, Original) << W << "x" << H << " radius " << Radius;
    }
  }
}

TEST(StackBlur, HandComputedFixtures) {
  struct Case {
    int W, H, Radius;
    TBytes In, Expected;
  };
  // clang-format off
  const Case Cases[] = {
      // A single white pixel spreads over a square of side 2 Radius + 1: per pass the centre gets
      // 255 x 2 / 4 = 127, then 127 x 2 / 4 = 63.
      {5, 5, 1,
       Grey({0, 0, 0,   0, 0,
             0, 0, 0,   0, 0,
             0, 0, 255, 0, 0,
             0, 0, 0,   0, 0,
             0, 0, 0,   0, 0}),
       Grey({0, 0,  0,  0,  0,
             0, 15, 31, 15, 0,
             0, 31, 63, 31, 0,
             0, 15, 31, 15, 0,
             0, 0,  0,  0,  0})},
      {5, 5, 2,
       Grey({0, 0, 0,   0, 0,
             0, 0, 0,   0, 0,
             0, 0, 255, 0, 0,
             0, 0, 0,   0, 0,
             0, 0, 0,   0, 0}),
       Grey({3, 6,  9,  6,  3,
             6, 12, 18, 12, 6,
             9, 18, 28, 18, 9,
             6, 12, 18, 12, 6,
             3, 6,  9,  6,  3})},
      // Edges repeat outward, also when the radius exceeds the size, along rows and columns alike.
      {3, 1, 2, Grey({0, 0, 255}), Grey({28, 85, 170})},
      {1, 3, 2, Grey({0, 0, 255}), Grey({28, 85, 170})},
      // The four bytes of a pixel are blurred independently.
      {4, 1, 1,
       {0, 255, 0, 100,   0, 0, 0, 100,    0, 0, 255, 100,   255, 0, 0, 100},
       {0, 191, 0, 100,   0, 63, 63, 100,  63, 0, 127, 100,  191, 0, 63, 100}},
      {1, 1, 5, {1, 2, 3, 4}, {1, 2, 3, 4}},
  };
  // clang-format on
  for (const Case& C : Cases) {
    TBytes B = C.In;
    StackBlur(B.data(), C.W, C.H, C.Radius);
    EXPECT_EQ(B, C.Expected) << C.W << "x" << C.H << " radius " << C.Radius;
  }
}

// Widths from one pixel up to rows that the column pass takes in several blocks of 64 bytes, the last
// one part full (16 pixels are 64 bytes, 17 are 68, 40 are 160).
TEST(StackBlur, MatchesPlainConvolution) {
  std::mt19937 Rng(42);
  for (int W : {1, 2, 3, 4, 5, 6, 7, 16, 17, 40})
    for (int H = 1; H <= 7; H += 2)
      for (int Radius = 1; Radius <= 9; Radius += 2) {
        const TBytes In = Random(Rng, static_cast<size_t>(W * H * 4));
        TBytes B = In;
        StackBlur(B.data(), W, H, Radius);
        ASSERT_EQ(B, Reference(In, W, H, Radius)) << W << "x" << H << " radius " << Radius;
      }
}

// A plane of one byte a pixel blurs as each channel of the grey picture of the same values: the
// reference again, at widths of one block of 64 columns, a part one, and several.
TEST(StackBlur, PlaneMatchesPlainConvolution) {
  std::mt19937 Rng(7);
  for (int W : {1, 5, 63, 64, 65, 150})
    for (int H : {1, 4, 9})
      for (int Radius : {1, 3, 8}) {
        const TBytes In = Random(Rng, static_cast<size_t>(W * H));
        TBytes Plane = In;
        StackBlurPlane(Plane.data(), W, H, Radius);
        const TBytes Expected = Reference(Grey(In), W, H, Radius);
        for (size_t I = 0; I < Plane.size(); ++I)
          ASSERT_EQ(Plane[I], Expected[I * 4]) << W << "x" << H << " radius " << Radius << " at " << I;
      }
}

TEST(StackBlur, RadiusFromOutsideIsBounded) {
  std::mt19937 Rng(3);
  const TBytes In = Random(Rng, 4 * 3 * 4);
  TBytes Huge = In, Max = In;
  StackBlur(Huge.data(), 4, 3, INT_MAX);
  StackBlur(Max.data(), 4, 3, StackBlurMaxRadius);
  EXPECT_EQ(Huge, Max);
}

}  // namespace
