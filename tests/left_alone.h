// Windows of both libraries and the design-time editors, each opened as a user of the libraries opens it
// (the editors as a form designer's property grid does), shown, painted and then left alone in the
// program's blocking loop: the frames the windows drew meanwhile, the most that one tick of an animation
// clock brought, and what the process spent. The window test and the benchmark share it; it needs the
// GTK host and the designers' module started.
#pragma once

#include <gtk/gtk.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>

#include "controls2d/buttons.h"
#include "designers/bitmap_editor.h"
#include "designers/brush_designer.h"
#include "designers/design_forms.h"
#include "designers/material_designer.h"
#include "designers/path_designer.h"
#include "designers/style_designer.h"
#include "engine2d/animation.h"
#include "engine2d/bitmap.h"
#include "engine2d/control.h"
#include "engine2d/path_data.h"
#include "engine2d/resources.h"
#include "engine2d/scene.h"
#include "engine2d/shapes.h"
#include "host/application.h"
#include "host/forms.h"
#include "host/gtk/gtk_host.h"
#include "scene3d/animation3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/scene3d.h"
#include "scene3d/shapes3d.h"
#include "tests/loop_polls.h"

namespace left_alone {

struct TFigures {
  uint64_t Frames = 0;        // paints that reached a window
  int Ticks = 0;              // ticks of the animation clocks
  int MostFramesInATick = 0;  // from one tick to the next
  double CpuSeconds = 0;      // the whole process, every thread
  long Switches = 0;          // voluntary context switches, every thread
  int WakeUps = 0;            // waits of the loop that ended
};

inline double CpuSeconds(const rusage& U) {
  return double(U.ru_utime.tv_sec + U.ru_stime.tv_sec) + double(U.ru_utime.tv_usec + U.ru_stime.tv_usec) / 1e6;
}

// What the clocks of both trees last ticked: a new pair is a new tick.
struct TClockTimes {
  double Time2D = -1, Time3D = -1;
  static TClockTimes Now() {
    return TClockTimes{AniThread() ? AniThread()->Time() : -1, AnimationTimer3D() ? AnimationTimer3D()->Time() : -1};
  }
  bool operator==(const TClockTimes&) const = default;
};

// Runs the program's loop (Application's HandleMessage, which waits while nothing is ready) for SpanMs.
inline TFigures LeaveAlone(int SpanMs) {
  bool Done = false;
  g_timeout_add(
      SpanMs,
      [](gpointer D) -> gboolean {
        *static_cast<bool*>(D) = true;
        return G_SOURCE_REMOVE;
      },
      &Done);
  TFigures F;
  rusage Before{}, After{};
  getrusage(RUSAGE_SELF, &Before);
  const uint64_t FirstPaint = TGtkWidgetSet::PaintCount();
  uint64_t Painted = FirstPaint;
  TClockTimes Tick = TClockTimes::Now();
  int InTick = 0;
  {
    TLoopPolls Polls;
    while (!Done) {
      Application->HandleMessage();
      if (const TClockTimes T = TClockTimes::Now(); !(T == Tick)) {
        Tick = T;
        ++F.Ticks;
        InTick = 0;
      }
      InTick += int(TGtkWidgetSet::PaintCount() - Painted);
      Painted = TGtkWidgetSet::PaintCount();
      F.MostFramesInATick = std::max(F.MostFramesInATick, InTick);
    }
    F.WakeUps = Polls.Waits - 1;  // the last wait ends with the span's own timeout
  }
  getrusage(RUSAGE_SELF, &After);
  F.Frames = TGtkWidgetSet::PaintCount() - FirstPaint;
  F.CpuSeconds = CpuSeconds(After) - CpuSeconds(Before);
  F.Switches = After.ru_nvcsw - Before.ru_nvcsw;
  return F;
}

// Runs the loop until Done holds or TimeoutMs passed.
inline bool RunUntil(const std::function<bool()>& Done, int TimeoutMs) {
  const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (!Done() && std::chrono::steady_clock::now() < End)
    if (!EventLoop().ProcessMessages()) g_usleep(1000);
  return Done();
}

// Waits for the form's first picture, then for a quiet spell of QuietMs without a paint (at most
// LongestMs: an animated window is never quiet); then leaves it alone for SpanMs.
inline TFigures ShowAndLeaveAlone(TCustomForm* Form, int SpanMs, int QuietMs = 500, int LongestMs = 4000) {
  const uint64_t Before = TGtkWidgetSet::PaintCount();
  RunUntil([&] { return Form->Visible() && TGtkWidgetSet::PaintCount() > Before; }, 10000);
  const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(LongestMs);
  for (uint64_t Seen = ~uint64_t(0); Seen != TGtkWidgetSet::PaintCount() && std::chrono::steady_clock::now() < End;) {
    Seen = TGtkWidgetSet::PaintCount();
    RunUntil([] { return false; }, QuietMs);
  }
  return LeaveAlone(SpanMs);
}

// The newest form of class T; nil when none is open.
template <class T>
T* NewestForm() {
  for (int I = Screen ? Screen->FormCount() : 0; I-- > 0;)
    if (auto* F = As<T>(Screen->Forms(I))) return F;
  return nullptr;
}

// Runs Visit on the modal form that Edit opens, inside the form's own loop, then cancels the form.
template <class T>
void InModalLoop(const std::function<void(TCustomForm*)>& Visit, const std::function<void()>& Edit) {
  EventLoop().Post([Visit] {
    RunUntil([] { return NewestForm<T>() != nullptr; }, 10000);
    if (T* F = NewestForm<T>()) {
      Visit(F);
      if (NewestForm<T>() == F) F->SetModalResult(mrCancel);
    }
  });
  Edit();
}

using TVisit = std::function<void(TCustomForm*)>;

// A form at (60, 60) with a scene of either tree over its client area; a transparent scene on a
// borderless form gives the form its whole picture. Open shows the form, visits it and frees it.
template <class Scene>
struct TSceneForm {
  TForm* Form = TCustomForm::CreateNew<TForm>(nullptr);
  Scene* S = Create<Scene>(Form);
  TSceneForm(const char* Caption, int32_t W, int32_t H, bool Transparent) {
    Form->SetCaption(Caption);
    Form->SetBounds(60, 60, W, H);
    if (Transparent) Form->SetBorderStyle(bsNone);
    S->SetParent(Form);
    S->SetAlign(alClient);
    S->SetTransparency(Transparent);
  }
  void Open(const TVisit& Visit) {
    Form->Show();
    Visit(Form);
    Free(Form);
  }
};

inline void Form2D(const TVisit& Visit) {
  TSceneForm<TpxScene> F("left alone 2D", 320, 240, false);
  auto* Root = Create<TpxBackground>(F.Form);
  F.S->AddObject(Root);
  auto* B = Create<TpxButton>(F.Form);
  B->SetBounds(20, 20, 120, 32);
  B->SetText(u"Button");
  Root->AddObject(B);
  F.Open(Visit);
}

inline void TransparentForm2D(const TVisit& Visit) {
  TSceneForm<TpxScene> F("left alone transparent 2D", 240, 180, true);
  auto* R = Create<TpxRectangle>(F.Form);
  R->SetBounds(20, 20, 200, 140);
  R->Fill()->SetColor("#C02040C0");
  F.S->AddObject(R);
  F.Open(Visit);
}

// A light and a cube, seen by the design camera.
template <bool Transparent>
void Window3D(const TVisit& Visit) {
  TSceneForm<TolScene> F(Transparent ? "left alone transparent 3D" : "left alone 3D", 320, 240, Transparent);
  F.S->AddObject(Create<TolLight>(F.Form));
  F.S->AddObject(Create<TolCube>(F.Form));
  F.Open(Visit);
}

inline void BrushDesigner(const TVisit& Visit) {
  TOwned<TpxRectangle> R(Create<TpxRectangle>(nullptr));
  ShowBrushDesigner(R->Fill(), R.get());
  Visit(SharedBrushDesigner());
  Free(SharedBrushDesigner());
}

inline void MaterialDesigner(const TVisit& Visit) {
  TOwned<TolCube> Cube(Create<TolCube>(nullptr));
  TfrmMaterialDesign* D = SharedMaterialDesigner();
  D->SetMaterial(Cube->Material());
  ShowModeless(D);
  Visit(D);
  D->SetMaterial(nullptr);
  Free(D);
}

inline void BitmapEditor(const TVisit& Visit) {
  TOwned<TpxBitmap> B(Create<TpxBitmap>(64, 48));
  InModalLoop<TpxBitmapEditor>(Visit, [&] { EditBitmap(B.get(), nullptr); });
}

inline void PathDesigner(const TVisit& Visit) {
  TOwned<TpxPathData> P(Create<TpxPathData>());
  P->SetData("M 0 0 L 40 0 L 20 30 Z");
  InModalLoop<TpxPathDataDesigner>(Visit, [&] { EditPathData(P.get(), nullptr); });
}

inline void StyleDesigner(const TVisit& Visit) {
  TOwned<TpxResources> Res(Create<TpxResources>(nullptr));
  InModalLoop<TpxStyleDesigner>(Visit, [&] { EditStyleResources(Res.get()); });
}

struct TWindow {
  const char* Name;
  void (*Open)(const TVisit& Visit);  // opens the window, visits it while it is shown, closes it
  bool Animated;                      // its form text runs looping animations
};

inline constexpr TWindow Windows[] = {
    {"Form2D", &Form2D, false},
    {"TransparentForm2D", &TransparentForm2D, false},
    {"BrushDesigner", &BrushDesigner, false},
    {"MaterialDesigner", &MaterialDesigner, true},
    {"Window3D", &Window3D<false>, false},
    {"TransparentWindow3D", &Window3D<true>, false},
    {"BitmapEditor", &BitmapEditor, false},
    {"PathDesigner", &PathDesigner, false},
    {"StyleDesigner", &StyleDesigner, false},
};

}  // namespace left_alone
