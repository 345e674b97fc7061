// The drawing layer's costs that the icon pipeline feels: reducing the 1024 x 1024 render to 256 x 256,
// and writing a 256 x 256 PNG (against libpng's own simplified writer on the same pixels).
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>

#include "platform/gdiplus/gdiplus.h"

namespace {

// Icon-like content: a shaded disc with soft edges on a transparent background, plus fine detail.
TGpBitmap IconLike(int Size) {
  TGpBitmap B(Size, Size);
  TGpGraphics G(B);
  TGpPathGradientBrush Disc({0, 0, float(Size), float(Size)}, 0xFFFFD080, 0xFF204080);
  G.FillEllipse(Disc, {0, 0, float(Size), float(Size)});
  for (int I = 0; I < Size; I += 8) G.DrawLine(TGpPen(0x80000000, 0), {0, float(I)}, {float(Size), float(Size - I)});
  return B;
}

void BM_DrawBitmapReduce1024To256(benchmark::State& State) {
  TGpBitmap Src = IconLike(1024), Dst(256, 256);
  TGpGraphics G(Dst);
  G.SetInterpolationMode(TGpInterpolationMode::HighQuality);
  for (auto _ : State) {
    G.DrawImage(Src, {0, 0, 256, 256});
    benchmark::DoNotOptimize(Dst.Bits());
  }
}
BENCHMARK(BM_DrawBitmapReduce1024To256)->Unit(benchmark::kMillisecond);

void BM_PngEncode256(benchmark::State& State) {
  TGpBitmap Src = IconLike(256);
  size_t Size = 0;
  for (auto _ : State) Size = GpSaveImage(Src, TGpImageFormat::Png).size();
  State.counters["bytes"] = double(Size);
}
BENCHMARK(BM_PngEncode256)->Unit(benchmark::kMillisecond);

void BM_PngEncode256LibpngSimplified(benchmark::State& State) {
  TGpBitmap Src = IconLike(256);
  std::vector<uint8_t> Straight(Src.ByteSize());
  for (int Y = 0; Y < 256; ++Y)
    for (int X = 0; X < 256; ++X) {
      uint32_t C = GpUnpremultiply(Src.Pixel(X, Y));
      std::memcpy(&Straight[(size_t(Y) * 256 + X) * 4], &C, 4);
    }
  std::vector<uint8_t> Out(Straight.size() * 2);
  size_t Size = 0;
  for (auto _ : State) {
    png_image Img;
    std::memset(&Img, 0, sizeof Img);
    Img.version = PNG_IMAGE_VERSION;
    Img.width = Img.height = 256;
    Img.format = PNG_FORMAT_BGRA;
    png_alloc_size_t Len = Out.size();
    png_image_write_to_memory(&Img, Out.data(), &Len, 0, Straight.data(), 0, nullptr);
    Size = Len;
  }
  State.counters["bytes"] = double(Size);
}
BENCHMARK(BM_PngEncode256LibpngSimplified)->Unit(benchmark::kMillisecond);

void BM_PngDecode256(benchmark::State& State) {
  std::vector<uint8_t> Data = GpSaveImage(IconLike(256), TGpImageFormat::Png);
  for (auto _ : State) benchmark::DoNotOptimize(GpLoadImage(Data));
}
BENCHMARK(BM_PngDecode256)->Unit(benchmark::kMillisecond);

}  // namespace
