// The drawing layer's costs that the icon pipeline feels: reducing the 1024 x 1024 render to 256 x 256,
// and writing a 256 x 256 PNG (against libpng's own simplified writer on the same pixels); what an
// image too large to use costs before it is refused; and the decoding work of files that claim far more
// than their bytes: an icon whose entries all point at one cut-short 8192 x 8192 PNG, and a progressive
// JPEG of many scans; and an 8192 x 8192 PNG of a few kilobytes decoded as a texture, halved as it is
// read. Run these on their own (--benchmark_filter=Claims): some take seconds.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/resource.h>

#include <cstring>

#include "platform/gdiplus/gdiplus.h"
#include "tests/platform/image_fixtures.h"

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

void WriteToVector(png_structp Png, png_bytep Data, size_t Size) {
  auto* Out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(Png));
  Out->insert(Out->end(), Data, Data + Size);
}

// A complete, valid PNG of 16384 x 16384 black pixels (one bit each), a few hundred kilobytes: four times
// the pixels a bitmap may hold.
std::vector<uint8_t> HugeBlackPng() {
  constexpr uint32_t Side = 16384;
  std::vector<uint8_t> Out;
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop Info = png_create_info_struct(Png);
  png_set_write_fn(Png, &Out, WriteToVector, nullptr);
  png_set_IHDR(Png, Info, Side, Side, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(Png, Info);
  std::vector<uint8_t> Row(Side / 8, 0);
  for (uint32_t Y = 0; Y < Side; ++Y) png_write_row(Png, Row.data());
  png_write_end(Png, Info);
  png_destroy_write_struct(&Png, &Info);
  return Out;
}

void BM_PngRefuse16384(benchmark::State& State) {
  const std::vector<uint8_t> Data = HugeBlackPng();
  for (auto _ : State) {
    try {
      benchmark::DoNotOptimize(GpLoadImage(Data));
    } catch (const EGpImageTooLarge&) {
    }
  }
  State.counters["bytes"] = double(Data.size());
}
BENCHMARK(BM_PngRefuse16384)->Unit(benchmark::kMillisecond);

double CpuSeconds() {
  rusage U{};
  getrusage(RUSAGE_SELF, &U);
  return double(U.ru_utime.tv_sec + U.ru_stime.tv_sec) + double(U.ru_utime.tv_usec + U.ru_stime.tv_usec) / 1e6;
}

// Decodes Data once an iteration (whatever it raises) and reports the file's size and the CPU time.
void DecodeClaims(benchmark::State& State, const std::vector<uint8_t>& Data) {
  const double Cpu = CpuSeconds();
  for (auto _ : State) {
    try {
      benchmark::DoNotOptimize(GpLoadImage(Data));
    } catch (const EGpError&) {
    }
  }
  State.counters["bytes"] = double(Data.size());
  State.counters["cpu_s"] = benchmark::Counter(CpuSeconds() - Cpu, benchmark::Counter::kAvgIterations);
}

// An icon of State.range(0) entries, all pointing at an 8192 x 8192 grey PNG of which the last 0.2 % is
// missing.
void BM_ClaimsIconOfCutShortEntries(benchmark::State& State) {
  const imgfix::Bytes Png = imgfix::GrayPng(8192, 8192, 8, false, [](uint32_t, uint32_t) { return 0; });
  DecodeClaims(State, imgfix::IconOfEntries(uint32_t(State.range(0)), imgfix::CutShort(Png, Png.size() * 998 / 1000)));
  State.counters["entries"] = double(State.range(0));
}
BENCHMARK(BM_ClaimsIconOfCutShortEntries)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

// A flat 4096 x 4096 progressive JPEG of State.range(0) scans.
void BM_ClaimsProgressiveJpegScans(benchmark::State& State) {
  DecodeClaims(State, imgfix::ProgressiveFlatJpeg(4096, 4096, int(State.range(0))));
  State.counters["scans"] = double(State.range(0));
}
BENCHMARK(BM_ClaimsProgressiveJpegScans)->Arg(10)->Arg(995)->Unit(benchmark::kMillisecond)->Iterations(1);

// An 8192 x 8192 one-bit PNG (about 8 KB) decoded as a texture is: halved as it is read to 1024 a side
// (State.range(0) 1), or whole (0); with the largest pixel buffer held.
void BM_ClaimsPngTexture(benchmark::State& State) {
  const imgfix::Bytes Png = imgfix::BlackPng(8192, 8192);
  const TGpDecodeOptions Options{State.range(0) ? 1024 : 0, 0};
  int64_t Largest = 0;
  for (auto _ : State) {
    TGpImageSource Source(Png);
    TGpDecodeReport Report;
    benchmark::DoNotOptimize(GpDecodeImage(Source, Options, Report));
    Largest = Report.LargestBuffer;
  }
  State.counters["bytes"] = double(Png.size());
  State.counters["largest_buffer_MB"] = double(Largest) / (1 << 20);
}
BENCHMARK(BM_ClaimsPngTexture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
