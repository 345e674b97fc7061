// Opaque pixels put on a paint target by tiles land exactly as a plain copy would put them, and a
// picture that is mostly one colour costs the target far fewer copied pixels.
#include "render3d/tiled_copy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t Back = 0xFF303030, Ink = 0xFFE0E0E0, Edge = 0xFF101010, Untouched = 0x12345678;

// A canvas of W x H pixels that counts the pixels copied onto it.
class TCountingTarget : public IPaintTarget {
 public:
  TCountingTarget(int32_t W, int32_t H) : Width(W), Height(H), Pixels(static_cast<size_t>(W) * H, Untouched) {}
  void CopyPixels(int32_t X, int32_t Y, const uint32_t* Bits, int32_t Stride, int32_t W, int32_t H) override {
    Copied += int64_t{W} * H;
    ++Copies;
    for (int32_t R = 0; R < H; ++R)
      for (int32_t C = 0; C < W; ++C) At(X + C, Y + R) = Bits[static_cast<size_t>(R) * Stride + C];
  }
  void BlendPixels(int32_t, int32_t, const uint32_t*, int32_t, int32_t, int32_t) override { ADD_FAILURE(); }
  void FillPixels(const TRect& R, uint32_t Color) override {
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
      for (int32_t X = R.Left; X < R.Right; ++X) At(X, Y) = Color;
  }
  uint32_t& At(int32_t X, int32_t Y) {
    EXPECT_TRUE(X >= 0 && X < Width && Y >= 0 && Y < Height) << X << "," << Y;
    static uint32_t Outside;
    return X >= 0 && X < Width && Y >= 0 && Y < Height ? Pixels[static_cast<size_t>(Y) * Width + X] : Outside;
  }

  int32_t Width, Height;
  std::vector<uint32_t> Pixels;
  int64_t Copied = 0;
  int Copies = 0;
};

struct TCase {
  std::string Name;
  int32_t W, H, Stride;
  // The pixel at (X, Y) of the picture.
  std::function<uint32_t(int32_t X, int32_t Y)> Pixel;
  // The most pixels the copies may take (a whole picture copied as it is for none given).
  int64_t MostCopied;
};

uint32_t Noise(int32_t X, int32_t Y) {
  std::mt19937 Rng(static_cast<uint32_t>(Y * 1000 + X));
  return 0xFF000000 | (Rng() & 0xFFFFFF);
}

TEST(TiledCopy, LandsAsAPlainCopyInFewerCopiedPixels) {
  const std::vector<TCase> Cases = {
      // One colour: a fill alone.
      {"one colour", 37, 21, 37, [](int32_t, int32_t) { return Back; }, 0},
      // An 80 x 80 panel with a one-pixel frame and one mark inside: the 36 tiles along the edges of
      // its 10 x 10 tiles and the mark's tile are copied, 37 x 64 pixels.
      {"framed panel", 80, 80, 80,
       [](int32_t X, int32_t Y) {
         if (X == 0 || Y == 0 || X == 79 || Y == 79) return Edge;
         return X >= 40 && X < 44 && Y >= 33 && Y < 35 ? Ink : Back;
       },
       37 * 64},
      // Marks in the last, partial tiles of a 21 x 13 picture read in rows of 32 pixels (21 = 2 x 8 + 5,
      // 13 = 8 + 5): the corner tile, 5 x 5 pixels, and the tile above it, 5 x 8.
      {"partial edge tiles", 21, 13, 32,
       [](int32_t X, int32_t Y) { return (X == 20 && Y == 12) || (X == 17 && Y == 2) ? Ink : Back; }, 5 * 5 + 5 * 8},
      // Two marks in tiles of the same columns on successive rows of tiles: one copy of 8 x 16.
      {"runs joined down", 24, 24, 24,
       [](int32_t X, int32_t Y) { return X == 10 && (Y == 3 || Y == 12) ? Ink : Back; }, 8 * 16},
      // No colour fills most of it: copied as it is, once.
      {"noise", 30, 17, 30, Noise, 30 * 17},
      {"one pixel", 1, 1, 1, [](int32_t, int32_t) { return Ink; }, 0},
  };
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.Name);
    std::vector<uint32_t> Picture(static_cast<size_t>(K.Stride) * K.H, 0xFFFF00FF);
    for (int32_t Y = 0; Y < K.H; ++Y)
      for (int32_t X = 0; X < K.W; ++X) Picture[static_cast<size_t>(Y) * K.Stride + X] = K.Pixel(X, Y);
    // Placed at (3, 2) on a canvas with a margin all round: what lies beside it stays.
    TCountingTarget Tiled(K.W + 6, K.H + 5), Plain(K.W + 6, K.H + 5);
    CopyOpaquePixelsTiled(Tiled, 3, 2, Picture.data(), K.Stride, K.W, K.H);
    Plain.CopyPixels(3, 2, Picture.data(), K.Stride, K.W, K.H);
    EXPECT_EQ(Tiled.Pixels, Plain.Pixels);
    EXPECT_LE(Tiled.Copied, K.MostCopied);
  }
}

TEST(TiledCopy, NothingForAnEmptyRectangle) {
  TCountingTarget Target(4, 4);
  const uint32_t Pixel = Back;
  CopyOpaquePixelsTiled(Target, 0, 0, &Pixel, 1, 0, 1);
  CopyOpaquePixelsTiled(Target, 0, 0, &Pixel, 1, 1, 0);
  EXPECT_EQ(Target.Pixels, std::vector<uint32_t>(16, Untouched));
}

}  // namespace
