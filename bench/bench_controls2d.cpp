// The default style and the list box: reading the style, cloning a button's look, and scrolling a list of
// 10,000 items by one page (layout of the visible window and its paint, which styles only visible items).
#include <benchmark/benchmark.h>

#include "controls2d/buttons.h"
#include "controls2d/controls2d_module.h"
#include "controls2d/list_box.h"
#include "engine2d/bitmap.h"
#include "engine2d/canvas.h"
#include "engine2d/control.h"
#include "engine2d/registry.h"
#include "resources/resources.h"
#include "tests/engine2d/fake_scene.h"

namespace {

void Start() {
  StartModule(ResourcesModule);
  StartModule(Controls2DModule);
}

void BM_ReadDefaultStyle(benchmark::State& State) {
  Start();
  for (auto _ : State) {
    FreeDefaultStyle();
    LoadDefaultStyle();
    benchmark::DoNotOptimize(DefaultStyle);
  }
}
BENCHMARK(BM_ReadDefaultStyle)->Unit(benchmark::kMillisecond);

void BM_CloneButtonTemplate(benchmark::State& State) {
  Start();
  LoadDefaultStyle();
  TpxObject* Template = DefaultStyle->FindResource("buttonstyle");
  for (auto _ : State) {
    TpxObject* Clone = CloneObject(Template, nullptr);
    benchmark::DoNotOptimize(Clone);
    Free(Clone);
  }
}
BENCHMARK(BM_CloneButtonTemplate)->Unit(benchmark::kMicrosecond);

// One page down (wrapping to the top at the end), then the paint of the list.
void BM_ListBoxScrollPage(benchmark::State& State) {
  Start();
  TpxBitmap* Bitmap = Create<TpxBitmap>(200, 300);
  TFakeScene Scene;
  Scene.Canvas = Bitmap->GetCanvas();
  auto* List = Create<TpxListBox>(nullptr);
  Scene.AddObject(List);
  List->SetBounds(0, 0, 200, 300);
  List->BeginUpdate();
  for (int I = 0; I < 10000; ++I) Create<TpxListBoxItem>(nullptr)->SetParent(List);
  List->EndUpdate();
  TpxCanvas* C = Bitmap->GetCanvas();
  auto Paint = [&] {
    Scene.UpdateRects = {TpxRect{0, 0, 200, 300}};
    if (!C->BeginScene()) return;
    C->SetMatrix(List->GetAbsoluteMatrix());
    List->BeforePaint();
    List->Paint();
    List->PaintChildren();
    C->EndScene();
  };
  Paint();  // the first paint gives the list its look, and with it the scroll bar
  TpxScrollBar* Bar = List->GetVScrollBar();
  for (auto _ : State) {
    const float Next = Bar->Value() + Bar->ViewportSize();
    Bar->SetValue(Next > Bar->Max() - Bar->ViewportSize() ? 0 : Next);
    Paint();
  }
  int Styled = 0;
  for (int I = 0; I < List->Content()->GetChildrenCount(); ++I)
    Styled += static_cast<TpxControl*>(List->Content()->GetChild(I))->StyleObject() != nullptr;
  State.counters["styled_items"] = Styled;
  Free(List);
  Free(Bitmap);
}
BENCHMARK(BM_ListBoxScrollPage)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Clearing runs the removal rule of every item, last to first.
void BM_ListBoxClear(benchmark::State& State) {
  Start();
  TFakeScene Scene;
  for (auto _ : State) {
    State.PauseTiming();
    auto* List = Create<TpxListBox>(nullptr);
    Scene.AddObject(List);
    List->SetBounds(0, 0, 200, 300);
    List->BeginUpdate();
    for (int I = 0; I < State.range(0); ++I) Create<TpxListBoxItem>(nullptr)->SetParent(List);
    List->EndUpdate();
    List->SetItemIndex(static_cast<int>(State.range(1)));
    State.ResumeTiming();
    List->Clear();
    State.PauseTiming();
    Free(List);
    State.ResumeTiming();
  }
}
// The selection near the top, and on the last item (it then walks down with every removal).
BENCHMARK(BM_ListBoxClear)->Args({1000, 2})->Args({10000, 2})->Args({10000, 9999})->Unit(benchmark::kMillisecond);

}  // namespace
