// The 2D engine's share of the icon pipeline: reducing the 1024 x 1024 render to 256 x 256 through the
// canvas, and writing a 256 x 256 PNG through the image filter. Freeing a tree of many children, owned or
// not, and the mouse moving over a scene's objects (the hover path). A line of text painted at sizes and
// zooms that move on from paint to paint: the heap and time it takes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <string>

#include "bench/resident_memory.h"

#include "bench/free_tree.h"
#include "engine2d/bitmap.h"
#include "engine2d/brushes.h"
#include "engine2d/canvas_gdiplus.h"
#include "engine2d/filter_gdiplus.h"
#include "engine2d/engine2d_module.h"
#include "engine2d/scene.h"
#include "engine2d/shapes.h"
#include "host/forms.h"
#include "host/headless/headless_loop.h"
#include "host/modules.h"

namespace {

struct TClasses {
  TClasses() {
    DefaultCanvasClass = CanvasClassOf<TpxCanvasGdiPlus>();
    DefaultFilterClass = &TpxFilterGdiPlus::StaticClass();
  }
};

// Icon-like content: a shaded disc with soft edges on a transparent background, plus fine lines.
TpxBitmap* IconLike(int Size) {
  static TClasses Classes;
  TpxBitmap* B = Create<TpxBitmap>(Size, Size);
  TpxCanvas* C = B->GetCanvas();
  TpxBrush* Fill = C->Fill();
  Fill->SetStyle(pnBrushGradient);
  Fill->Gradient()->SetStyle(pnRadialGradient);
  Fill->Gradient()->Points()->GetPoint(0)->SetIntColor(0xFF204080);
  Fill->Gradient()->Points()->GetPoint(1)->SetIntColor(0xFFFFD080);
  const float S = float(Size);
  C->FillEllipse(TpxRect{0, 0, S, S}, 1);
  C->Stroke()->SetSolidColor(0x80000000);
  for (int I = 0; I < Size; I += 8) C->DrawLine(TpxPoint{0, float(I)}, TpxPoint{S, S - I}, 1);
  return B;
}

void BM_DrawBitmapSmooth1024To256(benchmark::State& State) {
  TpxBitmap* Src = IconLike(1024);
  TpxBitmap* Dst = Create<TpxBitmap>(256, 256);
  TpxCanvas* C = Dst->GetCanvas();
  for (auto _ : State) {
    C->DrawBitmap(Src, TpxRect{0, 0, 1024, 1024}, TpxRect{0, 0, 256, 256}, 1, false);
    benchmark::DoNotOptimize(Dst->Bits());
  }
  Free(Dst);
  Free(Src);
}
BENCHMARK(BM_DrawBitmapSmooth1024To256)->Unit(benchmark::kMillisecond);

void BM_FilterPngEncode256(benchmark::State& State) {
  TpxBitmap* Src = IconLike(256);
  TpxFilterGdiPlus Filter;
  int64_t Size = 0;
  for (auto _ : State) {
    TMemoryStream S;
    Filter.SaveToStream(S, Src, "png", "");
    Size = S.Size();
  }
  State.counters["bytes"] = double(Size);
  Free(Src);
}
BENCHMARK(BM_FilterPngEncode256)->Unit(benchmark::kMillisecond);

// Freeing a rectangle with rectangle children (bench/free_tree.h).
BENCHMARK_TEMPLATE(FreeTree, TpxRectangle)->Name("BM_FreeTree2D")->Apply(FreeTreeArgs);

// The mouse crossing Count objects of 20 x 20, 20 to a row, in a shown scene (headless windows), 4 pixels
// a move along each row in turn: every fifth move enters another object and leaves the last, the others
// move within one. A move reads the scene's hover link, finds the object under the pointer and calls its
// handlers.
void BM_SceneMouseMove2D(benchmark::State& State) {
  static TClasses Classes;
  StartModule(Engine2DModule);
  const int Count = static_cast<int>(State.range(0)), Columns = 20, Rows = (Count + Columns - 1) / Columns;
  auto* Form = TCustomForm::CreateNew<TForm>(nullptr);
  Form->SetBounds(0, 0, Columns * 20, Rows * 20);
  auto* Scene = Create<TpxScene>(Form);
  Scene->SetParent(Form);
  Scene->SetAlign(alClient);
  auto* Root = Create<TpxVisualObject>(Form);
  Scene->AddObject(Root);
  for (int I = 0; I < Count; ++I) {
    auto* R = Create<TpxRectangle>(Form);
    R->SetBounds(float(I % Columns * 20), float(I / Columns * 20), 20, 20);
    Root->AddObject(R);
  }
  Form->Show();
  auto* Loop = dynamic_cast<THeadlessEventLoop*>(GetEventLoopBackend());
  while (Loop && Loop->ProcessMessages()) {
  }
  int Step = 0;
  const int Steps = Rows * Columns * 5;
  for (auto _ : State) {
    Scene->WMMouseMove({}, Step % (Columns * 5) * 4 + 2, Step / (Columns * 5) * 20 + 10);
    Step = (Step + 1) % Steps;
  }
  State.SetItemsProcessed(State.iterations());
  Free(Form);
}
BENCHMARK(BM_SceneMouseMove2D)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A line of text painted into a 320 x 64 bitmap again and again, as a text whose size or zoom moves is:
//   0: a new size at each paint (10 to 50 pixels, spread over the paints);
//   1: a new zoom at each paint (12 pixels, zoomed 0.5 to 3, spread over the paints);
//   2: 20 sizes in turn (whole pixels, 10 to 29);
//   3: 300 sizes in turn (10 to 49.87 pixels, 0.13 apart);
//   4: 600 sizes in turn on the quarter pixels (10 to 159.75), as a person might set them.
// Counters: the heap in use that the paints add after the first 20 (malloc's own count), the resident
// memory they add, and the milliseconds a paint takes: on average, and over the last tenth.
void BM_TextPaints(benchmark::State& State) {
  static TClasses Classes;
  StartModule(Engine2DModule);
  const int Case = int(State.range(0)), Paints = int(State.range(1));
  TpxBitmap* B = Create<TpxBitmap>(320, 64);
  TpxCanvas* C = B->GetCanvas();
  C->Fill()->SetSolidColor(0xFF000000);
  const std::u16string Text = u"Pictavo renders icons";
  const TpxRect Box{2, 2, 318, 62};
  double Heap = 0, Resident = 0, Seconds = 0, LastSeconds = 0;
  for (auto _ : State) {
    size_t HeapBefore = 0;
    double ResidentBefore = 0;
    auto T0 = std::chrono::steady_clock::now();
    for (int I = 0; I < Paints; ++I) {
      if (I == 20) {
        HeapBefore = mallinfo2().uordblks + mallinfo2().hblkhd;
        ResidentBefore = ResidentMB("VmRSS:");
        T0 = std::chrono::steady_clock::now();
      }
      if (I == Paints - Paints / 10) LastSeconds = -std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
      const double Along = double(I) / Paints;
      float Size = 12, Zoom = 1;
      switch (Case) {
        case 0: Size = float(10 + 40 * Along); break;
        case 1: Zoom = float(0.5 + 2.5 * Along); break;
        case 2: Size = float(10 + I % 20); break;
        case 3: Size = 10 + 0.13f * float(I % 300); break;
        case 4: Size = 10 + 0.25f * float(I % 600); break;
      }
      C->Font()->SetSize(Size);
      C->SetMatrix(TpxMatrix{Zoom, 0, 0, 0, Zoom, 0, 0, 0, 1});
      C->ClearRect(Box, 0);
      C->FillText(Box, Box, Text, false, 1, pnTextAlignNear, pnTextAlignNear);
      benchmark::DoNotOptimize(B->Bits());
    }
    const double S = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
    Seconds = S;
    LastSeconds += S;
    Heap = double(mallinfo2().uordblks + mallinfo2().hblkhd) - double(HeapBefore);
    Resident = ResidentMB("VmRSS:") - ResidentBefore;
  }
  State.counters["heap_growth_MB"] = Heap / 1e6;
  State.counters["resident_growth_MB"] = Resident;
  State.counters["ms_a_paint"] = Seconds * 1e3 / (Paints - 20);
  State.counters["last_tenth_ms_a_paint"] = LastSeconds * 1e3 / (Paints / 10);
  Free(B);
}
BENCHMARK(BM_TextPaints)
    ->ArgNames({"case", "paints"})
    ->Args({0, 10000})
    ->Args({0, 50000})
    ->Args({1, 10000})
    ->Args({1, 50000})
    ->Args({2, 10000})
    ->Args({3, 10000})
    ->Args({4, 10000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
