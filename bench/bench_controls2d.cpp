// The default style and the list box: reading the style, cloning a button's look and a look that holds a
// picture, and scrolling a list of 10,000 items by one page (layout of the visible window and its paint,
// which styles only visible items). The colour controls, the indicator and the dock bar at what a drag or
// a mouse move costs them. Typing in a memo of 100,000 lines, and opening 10 MB of text in one. Expanding
// a tree node and opening a combo box, each of 1,000 children. Lists of 1,000 to 100,000 items cleared,
// filled item by item without an update, and text lists filled line by line.
#include <benchmark/benchmark.h>

#include <chrono>

#include "controls2d/ani_indicator.h"
#include "controls2d/buttons.h"
#include "controls2d/colour_controls.h"
#include "controls2d/combo_boxes.h"
#include "controls2d/controls2d_module.h"
#include "controls2d/dock_bar.h"
#include "controls2d/list_box.h"
#include "controls2d/memo.h"
#include "controls2d/string_lists.h"
#include "controls2d/tree_view.h"
#include "engine2d/bitmap.h"
#include "engine2d/canvas.h"
#include "engine2d/control.h"
#include "engine2d/registry.h"
#include "host/headless/headless_loop.h"
#include "resources/resources.h"
#include "bench/bounded_scene.h"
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

// A template that holds a picture, as each control styled by it clones it.
void BM_ClonePictureTemplate(benchmark::State& State) {
  Start();
  LoadDefaultStyle();
  TpxObject* Template = DefaultStyle->FindResource("iconinformation");
  for (auto _ : State) {
    TpxObject* Clone = CloneObject(Template, nullptr);
    benchmark::DoNotOptimize(Clone);
    Free(Clone);
  }
}
BENCHMARK(BM_ClonePictureTemplate)->Unit(benchmark::kMicrosecond);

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
  auto Paint = [&] { Scene.PaintRoot(List); };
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

// The list benchmarks run for 3 s at least: the first pass over 100,000 items is mostly the first touch of
// fresh memory. Clearing runs the removal rule of every item, last to first. With its look, as the program has it, the
// list's scroll bar follows a selection that walks up with the removals.
void ListBoxClear(benchmark::State& State, bool Styled) {
  Start();
  TBoundedScene Scene;
  for (auto _ : State) {
    State.PauseTiming();
    auto* List = Create<TpxListBox>(nullptr);
    Scene.AddObject(List);
    List->SetBounds(0, 0, 200, 300);
    if (Styled)
      for (int I = 0; I < 4; ++I) List->ApplyStyle();
    List->BeginUpdate();
    for (int I = 0; I < State.range(0); ++I) Create<TpxListBoxItem>(nullptr)->SetParent(List);
    List->EndUpdate();
    List->SetItemIndex(static_cast<int>(State.range(1)));
    State.ResumeTiming();
    List->Clear();
    State.PauseTiming();
    Free(List);
    Scene.UpdateRects.clear();
    State.ResumeTiming();
  }
}
void BM_ListBoxClear(benchmark::State& State) { ListBoxClear(State, false); }
void BM_ListBoxClearStyled(benchmark::State& State) { ListBoxClear(State, true); }
BENCHMARK(BM_ListBoxClear)
    ->Args({1000, 2})
    ->Args({10000, 2})
    ->Args({1000, 999})
    ->Args({10000, 9999})
    ->Args({100000, 99999})
    ->MinTime(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListBoxClearStyled)
    ->Args({1000, 999})
    ->Args({10000, 9999})
    ->Args({100000, 99999})
    ->MinTime(3)
    ->Unit(benchmark::kMillisecond);


}  // namespace

namespace {

// One object alone in a scene, painted into a bitmap of its size.
template <class T>
struct TSolo {
  TSolo(int W, int H) : Bitmap(Create<TpxBitmap>(W, H)), Obj(Create<T>(nullptr)) {
    Scene.Canvas = Bitmap->GetCanvas();
    Scene.AddObject(Obj);
    Obj->SetBounds(0, 0, static_cast<float>(W), static_cast<float>(H));
  }
  ~TSolo() {
    Free(Obj);
    Free(Bitmap);
  }
  void Paint() { Scene.PaintRoot(Obj); }

  TFakeScene Scene;
  TpxBitmap* Bitmap;
  T* Obj;
};

// A drag in the picker: a new hue, and the quad's square drawn anew at its paint.
void BM_ColorQuadNewHue(benchmark::State& State) {
  Start();
  const int Side = static_cast<int>(State.range(0));
  TSolo<TpxColorQuad> S(Side, Side);
  float Hue = 0;
  for (auto _ : State) {
    Hue = Hue >= 0.99f ? 0 : Hue + 0.01f;
    S.Obj->SetHue(Hue);
    S.Paint();
  }
}
BENCHMARK(BM_ColorQuadNewHue)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond);

// A drag of a stop: the bar is drawn anew from the gradient at every paint.
void BM_GradientEditDragStop(benchmark::State& State) {
  Start();
  TSolo<TpxGradientEdit> S(400, 30);
  TpxGradientPoints* P = S.Obj->Gradient()->Points();
  for (int I = 1; I < 7; ++I) {
    auto* Q = static_cast<TpxGradientPoint*>(P->Insert(I));
    Q->SetOffset(static_cast<float>(I) / 8);
    Q->SetIntColor(HSLToRGB(static_cast<float>(I) / 8, 0.8f, 0.5f));
  }
  S.Obj->MouseDown(mbLeft, {ssLeft}, 10 + 380.0f * 3 / 8, 25);
  float X = 100;
  for (auto _ : State) {
    X = X >= 300 ? 100 : X + 1;
    S.Obj->MouseMove({ssLeft}, X, 25, 1, 0);
    S.Paint();
  }
}
BENCHMARK(BM_GradientEditDragStop)->Unit(benchmark::kMicrosecond);

// One frame of the enabled indicator.
void BM_AniIndicatorPaint(benchmark::State& State) {
  Start();
  TSolo<TpxAniIndicator> S(40, 40);
  S.Obj->SetStyle(static_cast<TpxAniIndicatorStyle>(State.range(0)));
  S.Obj->SetEnabled(true);
  for (auto _ : State) S.Paint();
}
BENCHMARK(BM_AniIndicatorPaint)->Arg(pnAniIndicatorLine)->Arg(pnAniIndicatorCircle)->Unit(benchmark::kMicrosecond);

// A mouse move over the dock lays out every item: the time per item stays flat as the dock grows.
void BM_DockBarMouseMove(benchmark::State& State) {
  Start();
  const int N = static_cast<int>(State.range(0));
  TSolo<TpxDockBar> S(32 * N + 200, 70);
  for (int I = 0; I < N; ++I) {
    auto* Item = Create<TpxVisualObject>(nullptr);
    Item->SetParent(S.Obj);
    Item->Position()->SetX(static_cast<float>((I * 7919) % N));
  }
  S.Obj->Realign();
  float X = 1;
  for (auto _ : State) {
    X = X >= S.Obj->Width() - 1 ? 1 : X + 3;
    S.Obj->MouseMove({}, X, 50, 3, 0);
  }
  State.SetItemsProcessed(State.iterations() * N);
}
BENCHMARK(BM_DockBarMouseMove)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
// Expanding a collapsed tree node of 1,000 children: their layout and the tree's.
void BM_TreeExpandThousandChildren(benchmark::State& State) {
  Start();
  TFakeScene Scene;
  auto* Tree = Create<TpxTreeView>(nullptr);
  Scene.AddObject(Tree);
  Tree->SetBounds(0, 0, 300, 400);
  Tree->BeginUpdate();
  auto* Node = Create<TpxTreeViewItem>(nullptr);
  Node->SetParent(Tree);
  for (int I = 0; I < 1000; ++I) Create<TpxTreeViewItem>(nullptr)->SetParent(Node);
  Tree->EndUpdate();
  Node->SetIsExpanded(false);
  for (auto _ : State) {
    Node->SetIsExpanded(true);
    State.PauseTiming();
    Node->SetIsExpanded(false);
    State.ResumeTiming();
  }
  Free(Tree);
}
BENCHMARK(BM_TreeExpandThousandChildren)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A memo of 400 x 300 in a scene that paints into a bitmap, as a scene window does: only what was asked
// to be repainted since the last paint.
struct TMemoBench {
  TpxBitmap* Bitmap = Create<TpxBitmap>(400, 300);
  TFakeScene Scene;
  TpxMemo* Memo = Create<TpxMemo>(nullptr);

  TMemoBench() {
    Start();
    Scene.Canvas = Bitmap->GetCanvas();
    Scene.AddObject(Memo);
    Memo->SetBounds(0, 0, 400, 300);
    for (int I = 0; I < 4; ++I) Memo->ApplyStyle();
    Memo->SetFocus();
  }
  ~TMemoBench() {
    Free(Memo);
    Free(Bitmap);
  }
  void Paint() {
    if (Scene.UpdateRects.empty()) return;
    TpxRect R = Scene.UpdateRects.front();
    for (const TpxRect& U : Scene.UpdateRects) R = RectUnion(R, U);
    TpxCanvas* C = Bitmap->GetCanvas();
    {
      const TpxCanvasScene Painting(C);
      if (!Painting.Drawn()) return;
      C->SetMatrix(IdentityMatrix);
      C->SetClipRects({&R, 1});
      C->SetMatrix(Memo->GetAbsoluteMatrix());
      Memo->BeforePaint();
      Memo->Paint();
      Memo->PaintChildren();
      C->ResetClipRect();
    }
    Scene.UpdateRects.clear();
  }
};

std::u16string LinesOfText(size_t Lines) {
  const std::u16string Line = u"The quick brown fox jumps over the lazy dog, 0123456789.\r\n";
  std::u16string Text;
  Text.reserve(Line.size() * Lines);
  for (size_t I = 0; I < Lines; ++I) Text += Line;
  return Text;
}

// One typed character in the middle of 100,000 lines, with the repaint it asks for.
void BM_MemoTypeCharacter(benchmark::State& State) {
  TMemoBench B;
  B.Memo->SetText(LinesOfText(100'000));
  B.Memo->SetCaretPos(TpxTextPos{50'000, 10});
  B.Paint();
  double PaintTime = 0;
  for (auto _ : State) {
    uint16_t Key = 0;
    char16_t Char = u'x';
    B.Memo->KeyDown(Key, Char, {});
    const auto T0 = std::chrono::steady_clock::now();
    B.Paint();
    PaintTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
  }
  State.counters["lines"] = B.Memo->LinesCount();
  State.counters["paint"] = benchmark::Counter(PaintTime, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MemoTypeCharacter)->Unit(benchmark::kMicrosecond);

// Setting 10 MB of text (5,000,000 UTF-16 units) and painting it the first time.
void BM_MemoOpenTenMegabytes(benchmark::State& State) {
  TMemoBench B;
  const std::u16string Text = LinesOfText(5'000'000 / 58);
  for (auto _ : State) {
    B.Memo->SetText(u"");
    B.Paint();
    B.Memo->SetText(Text);
    B.Paint();
  }
  State.counters["units"] = static_cast<double>(B.Memo->GetText().size());
}
BENCHMARK(BM_MemoOpenTenMegabytes)->Unit(benchmark::kMillisecond);
// Opening a combo box of 1,000 items: the popup's window and scene, the list's fresh look and its layout.
void BM_ComboBoxOpenThousandItems(benchmark::State& State) {
  Start();
  THeadlessEventLoop Loop;
  TEventLoopScope Scope(&Loop);
  TFakeScene Scene;
  auto* Root = Create<TpxControl>(nullptr);
  Scene.AddObject(Root);
  Root->SetBounds(0, 0, 400, 300);
  auto* Combo = Create<TpxStringComboBox>(nullptr);
  Combo->SetParent(Root);
  Combo->SetBounds(10, 10, 150, 23);
  Combo->ApplyStyle();
  Combo->Items()->BeginUpdate();
  for (int I = 0; I < 1000; ++I) Combo->Items()->Add(u"Item " + std::u16string(1, char16_t(u'0' + I % 10)));
  Combo->Items()->EndUpdate();
  for (auto _ : State) {
    Combo->DropDown();
    State.PauseTiming();
    Combo->Popup()->SetIsOpen(false);
    while (Loop.PostedCount() > 0) Loop.ProcessMessages();
    State.ResumeTiming();
  }
  State.counters["items"] = Combo->ListBox()->GetCount();
  Free(Root);
  while (Loop.PostedCount() > 0) Loop.ProcessMessages();
}
BENCHMARK(BM_ComboBoxOpenThousandItems)->Unit(benchmark::kMillisecond);

}  // namespace
