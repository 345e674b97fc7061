// The icon writers from six prepared preview bitmaps (16 to 256 pixels), as the main window saves them,
// and their costly parts: the PNG and JPEG 2000 encodes of the 256 image and the packed 128-pixel planes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "converter/icons/icns_writer.h"
#include "converter/icons/ico_writer.h"
#include "engine2d/bitmap.h"
#include "engine2d/canvas_gdiplus.h"
#include "engine2d/filter_gdiplus.h"
#include "host/streams.h"
#include "platform/gdiplus/gdiplus.h"
#include "host/scoped.h"

namespace {

using TBitmapPtr = TOwned<TpxBitmap>;

// Icon-like content: a shaded disc with soft edges on a transparent background, a half-transparent
// shadow and fine detail.
TBitmapPtr IconLike(int32_t Size) {
  // TOwned frees the bitmap unless ownership leaves with the return; the GDI+ bitmap and graphics
  // below work on its bits and are destroyed at the closing brace, after all drawing is done.
  TBitmapPtr B(Create<TpxBitmap>(Size, Size));
  TGpBitmap View = TGpBitmap::Wrap(B->Bits(), Size, Size);
  TGpGraphics G(View);
  const float S = float(Size);
  // For Size 256 the shadow ellipse starts at (38.4, 51.2) and is 204.8 x 192, so it sticks out
  // below and to the right of the disc drawn next.
  G.FillEllipse(TGpSolidBrush(0x60000000), {S * 0.15f, S * 0.2f, S * 0.8f, S * 0.75f});
  TGpPathGradientBrush Disc({0, 0, S * 0.85f, S * 0.85f}, 0xFFFFD080, 0xFF204080);
  G.FillEllipse(Disc, {0, 0, S * 0.85f, S * 0.85f});
  // One line every 8 pixels: 2 lines at Size 16 and 32 at Size 256, so the larger images carry
  // more fine detail.
  for (int I = 0; I < Size; I += 8) G.DrawLine(TGpPen(0x80000000, 0), {0, float(I)}, {S, S - float(I)});
  return B;
}

struct TIcons {
  TIcons() {
    // These are set before any bitmap is made, so every bitmap made afterwards uses these canvas
    // and filter classes.
    DefaultCanvasClass = CanvasClassOf<TpxCanvasGdiPlus>();
    DefaultFilterClass = &TpxFilterGdiPlus::StaticClass();
    for (int32_t N : {16, 32, 48, 64, 128, 256}) Bitmaps[N] = IconLike(N);
    // mkdtemp fills in the XXXXXX in place. If it fails, Dir stays empty and Path gives the bare
    // file name.
    std::string Template = (std::filesystem::temp_directory_path() / "pictavo-bench-XXXXXX").string();
    if (::mkdtemp(Template.data())) Dir = Template;
  }
  ~TIcons() {
    std::error_code E;
    // The error_code overload keeps the destructor from throwing. An empty Dir is skipped.
    if (!Dir.empty()) std::filesystem::remove_all(Dir, E);
  }
  // std::map::operator[] inserts an empty owner and returns null for a size that was not made;
  // only the six sizes above exist.
  TpxBitmap* operator[](int32_t N) { return Bitmaps[N].get(); }
  std::string Path(const char* Name) const { return (Dir / Name).string(); }

  std::map<int32_t, TBitmapPtr> Bitmaps;
  std::filesystem::path Dir;
};

// Built by the first benchmark that calls it, then shared by all of them; the directory is removed
// at exit.
TIcons& Icons() {
  static TIcons I;
  return I;
}

void BM_SaveIco(benchmark::State& State) {
  TIcons& I = Icons();
  const std::string File = I.Path("bench.ico");
  // Each pass overwrites the same file, so the bytes counter is the size of one ICO.
  for (auto _ : State) SaveIco(I[16], I[32], I[48], I[64], I[128], I[256], File);
  State.counters["bytes"] = double(std::filesystem::file_size(File));
}
BENCHMARK(BM_SaveIco)->Unit(benchmark::kMillisecond);

void BM_SaveIcns(benchmark::State& State) {
  TIcons& I = Icons();
  const std::string File = I.Path("bench.icns");
  // The ICNS takes five of the bitmaps; the 64-pixel one is not passed.
  for (auto _ : State) SaveIcns(I[16], I[32], I[48], I[128], I[256], File);
  State.counters["bytes"] = double(std::filesystem::file_size(File));
}
BENCHMARK(BM_SaveIcns)->Unit(benchmark::kMillisecond);

void BM_EncodeJ2K256(benchmark::State& State) {
  TIcons& I = Icons();
  int64_t Size = 0;
  for (auto _ : State) {
    // A fresh stream each pass, so Size is the size of one encode rather than a running total.
    TMemoryStream S;
    EncodeJ2K(I[256], S);
    Size = S.Size();
  }
  State.counters["bytes"] = double(Size);
}
BENCHMARK(BM_EncodeJ2K256)->Unit(benchmark::kMillisecond);

// The PNG of the ICO's 256 entry alone, through the engine's filter.
void BM_PngFilter256(benchmark::State& State) {
  TIcons& I = Icons();
  int64_t Size = 0;
  for (auto _ : State) {
    TMemoryStream S;
    // The filter is built inside the loop, so its setup is timed with the encode.
    TpxFilterGdiPlus Filter;
    Filter.SaveToStream(S, I[256], "png", "");
    Size = S.Size();
  }
  State.counters["bytes"] = double(Size);
}
BENCHMARK(BM_PngFilter256)->Unit(benchmark::kMillisecond);

void BM_MakeIcnsElement128(benchmark::State& State) {
  TIcons& I = Icons();
  size_t Size = 0;
  for (auto _ : State) Size = MakeIcnsElement128(I[128]).size();
  State.counters["bytes"] = double(Size);
}
BENCHMARK(BM_MakeIcnsElement128)->Unit(benchmark::kMicrosecond);

}  // namespace
