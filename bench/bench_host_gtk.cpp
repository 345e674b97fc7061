// The scene window on a real display (run under X, e.g. the Xvfb of the test script): the start of the
// GTK back end with the first window shown, a full repaint of a window-sized scene from the request to
// the pixels on the X server, and a mouse-over that repaints one small control.
#include <benchmark/benchmark.h>

#include <gtk/gtk.h>

#include <chrono>
#include <string>

#include "controls2d/buttons.h"
#include "controls2d/controls2d_module.h"
#include "engine2d/control.h"
#include "engine2d/scene.h"
#include "engine2d/shapes.h"
#include "host/forms.h"
#include "host/gtk/gtk_host.h"
#include "host/modules.h"

namespace {

TGtkHost* Host = nullptr;

// Paints and flushes until the window system has the pixels.
void WaitForPaint(uint64_t Before) {
  while (TGtkWidgetSet::PaintCount() == Before) g_main_context_iteration(nullptr, TRUE);
  gdk_display_sync(gdk_display_get_default());
}

// GTK paints at most once per frame (about 16.7 ms): a change that follows a paint closely waits for the
// next frame. A user's change comes after an idle window, so the loop idles a frame between changes.
void IdleOneFrame(benchmark::State& State) {
  State.PauseTiming();
  const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
  while (std::chrono::steady_clock::now() < End) g_main_context_iteration(nullptr, FALSE);
  State.ResumeTiming();
}

struct TBenchForm {
  TForm* Form;
  TpxScene* Scene;
  TpxBackground* Root;
  TpxRectangle* Hot = nullptr;

  // 1082 x 695 with 60 shapes and text, the size of the program's main window.
  TBenchForm() {
    Form = TCustomForm::CreateNew<TForm>(nullptr);
    Form->SetBounds(0, 0, 1082, 695);
    Form->SetCaption("bench");
    Scene = Create<TpxScene>(Form);
    Scene->SetParent(Form);
    Scene->SetAlign(alClient);
    Root = Create<TpxBackground>(Form);
    Root->Fill()->SetStyle(pnBrushSolid);
    Root->Fill()->SetColor("#FF303338");
    Scene->AddObject(Root);
    for (int I = 0; I < 60; ++I) {
      const float X = 10 + (I % 10) * 106, Y = 10 + (I / 10) * 112;
      TpxShape* S;
      if (I % 3 == 0)
        S = Create<TpxRectangle>(Form);
      else if (I % 3 == 1)
        S = Create<TpxEllipse>(Form);
      else
        S = Create<TpxRoundRect>(Form);
      S->SetBounds(X, Y, 96, 70);
      S->Fill()->SetStyle(pnBrushGradient);
      S->Stroke()->SetColor("#FF101010");
      Root->AddObject(S);
      auto* T = Create<TpxText>(Form);
      T->SetBounds(X, Y + 74, 96, 20);
      T->Fill()->SetColor("#FFE0E0E0");
      T->SetText(u"Item " + std::u16string(1, char16_t(u'A' + I % 26)));
      Root->AddObject(T);
      if (I == 0) Hot = static_cast<TpxRectangle*>(S);
    }
    const uint64_t Before = TGtkWidgetSet::PaintCount();
    Form->Show();
    WaitForPaint(Before);
  }
  ~TBenchForm() { Free(Form); }
};

void BM_StartGtkAndShowFirstWindow(benchmark::State& State) {
  for (auto _ : State) {
    const auto T0 = std::chrono::steady_clock::now();
    if (!GtkDisplayAvailable()) {
      State.SkipWithError("no display");
      return;
    }
    Host = new TGtkHost();
    StartModule(Controls2DModule);
    {
      TBenchForm F;
      State.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count());
    }
  }
}
BENCHMARK(BM_StartGtkAndShowFirstWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FullRepaint1082x695(benchmark::State& State) {
  if (!Host) {
    State.SkipWithError("no display");
    return;
  }
  TBenchForm F;
  for (auto _ : State) {
    IdleOneFrame(State);
    const uint64_t Before = TGtkWidgetSet::PaintCount();
    F.Scene->AddUpdateRect(TpxRect{0, 0, 1082, 695});
    WaitForPaint(Before);
  }
}
BENCHMARK(BM_FullRepaint1082x695)->Unit(benchmark::kMillisecond);

// The painting alone of the full repaint, into the scene's buffer.
void BM_FullRepaintPaintingOnly(benchmark::State& State) {
  if (!Host) {
    State.SkipWithError("no display");
    return;
  }
  TBenchForm F;
  F.Scene->OnFlush = [](TObject*) {};
  for (auto _ : State) {
    F.Scene->AddUpdateRect(TpxRect{0, 0, 1082, 695});
    F.Scene->Draw();
  }
}
BENCHMARK(BM_FullRepaintPaintingOnly)->Unit(benchmark::kMillisecond);

// A hover changes the look of one control: only its update rectangle is painted.
void BM_MouseOverRepaintsOneControl(benchmark::State& State) {
  if (!Host) {
    State.SkipWithError("no display");
    return;
  }
  TBenchForm F;
  bool Lit = false;
  for (auto _ : State) {
    IdleOneFrame(State);
    const uint64_t Before = TGtkWidgetSet::PaintCount();
    Lit = !Lit;
    F.Hot->Fill()->SetColor(Lit ? "#FFFFC040" : "#FF4080FF");
    WaitForPaint(Before);
  }
}
BENCHMARK(BM_MouseOverRepaintsOneControl)->Unit(benchmark::kMicrosecond);

// The painting alone of the same hover: Draw over the control's update rectangle into the buffer.
void BM_MouseOverPaintingOnly(benchmark::State& State) {
  if (!Host) {
    State.SkipWithError("no display");
    return;
  }
  TBenchForm F;
  F.Scene->OnFlush = [](TObject*) {};  // keep the rectangles for Draw instead of handing them to the window
  bool Lit = false;
  for (auto _ : State) {
    Lit = !Lit;
    F.Hot->Fill()->SetColor(Lit ? "#FFFFC040" : "#FF4080FF");
    F.Scene->Draw();
  }
}
BENCHMARK(BM_MouseOverPaintingOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
