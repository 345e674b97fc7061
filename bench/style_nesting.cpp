// Looks nested in looks: style texts whose templates hold buttons that ask for further templates, made
// and painted once in 2D, rendered frame after frame in 3D. Prints the text's size, the buttons made, the
// deepest look and the time of the paints; run under /usr/bin/time -v for the peak memory. Also draws the
// 3D widgets in their default styles (style_sheet draws the 2D controls), and measures how far every
// template of both trees' default styles nests.
// Usage: style_nesting 2d-doubling TEMPLATES      templates n0 ... each holding two buttons asking for the next
//        style_nesting 2d-chain TEMPLATES         each holding one button asking for the next
//        style_nesting 3d-doubling TEMPLATES FRAMES
//        style_nesting defaults
//        style_nesting widgets3d OUT.png
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls2d/buttons.h"
#include "controls2d/controls2d_module.h"
#include "engine2d/animation.h"
#include "engine2d/bitmap.h"
#include "engine2d/canvas.h"
#include "engine2d/control.h"
#include "engine2d/resources.h"
#include "host/headless/headless_loop.h"
#include "host/modules.h"
#include "host/scoped.h"
#include "host/streams.h"
#include "render3d/canvas_directx.h"
#include "render3d/render3d_module.h"
#include "resources/resources.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/scene3d.h"
#include "tests/engine2d/fake_scene.h"
#include "tests/scene3d/fake_scene3d.h"
#include "tests/style_cycles.h"
#include "widgets3d/control3d.h"
#include "widgets3d/widgets3d.h"

namespace {

using TClock = std::chrono::steady_clock;

double MillisecondsSince(TClock::time_point Start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

// Templates n0 ... n<Count - 1> of class Holder, each holding Buttons buttons whose Resource names the
// next template; the last ones ask for a template that is not there.
std::string StyleText(int Count, int Buttons, const std::string& Holder, const std::string& Button) {
  return StyleNestingText(TStyleNestingCase{"", Count, Buttons, 0, 0}, Holder, Button);
}

void Report(const char* What, size_t TextBytes, const TNestedButtons& N, double Ms) {
  std::printf("%s: text %zu bytes, %d buttons, the deepest in %d looks, %.1f ms\n", What, TextBytes, N.Count,
              N.Deepest, Ms);
}

int Run2D(int Count, int Buttons) {
  StartModule(ResourcesModule);
  StartModule(Controls2DModule);
  {
    THeadlessEventLoop Loop;
    TEventLoopScope Scope(&Loop);
    SceneHostCreated();
    const std::string Text = StyleText(Count, Buttons, "TpxLayout", "TpxButton");
    auto* Bitmap = Create<TpxBitmap>(200, 100);
    TFakeScene Scene;
    Scene.Canvas = Bitmap->GetCanvas();
    auto* Style = Create<TpxResources>(nullptr);
    Style->Resource()->SetText(Text);
    Scene.Style = Style;
    auto* B = Create<TpxButton>(nullptr);
    Scene.AddObject(B);
    B->SetBounds(0, 0, 200, 100);
    B->SetResource("n0");
    const TClock::time_point Start = TClock::now();
    Scene.PaintRoot(B);
    const double Ms = MillisecondsSince(Start);
    TNestedButtons N;
    CountNestedButtons<TpxButton>(static_cast<TpxObject*>(B), 0, N);
    Report(Buttons == 2 ? "2D doubling" : "2D chain", Text.size(), N, Ms);
    Free(B);
    Free(Style);
    Free(Bitmap);
    SceneHostDestroyed();
  }
  StopModules();
  return 0;
}

// The 3D widgets' modules; false, saying so, without a 3D device.
bool Start3D() {
  StartModule(ResourcesModule);
  StartModule(Render3DModule);
  StartModule(Widgets3DModule);
  if (Direct3D9Object()) return true;
  std::fprintf(stderr, "no 3D device\n");
  return false;
}

int Run3D(int Count, int Frames) {
  if (!Start3D()) return 1;
  {
    const std::string Text = StyleText(Count, 2, "TolDummy", "TolButton");
    TReadOnlyMemoryStream In(Text.data(), static_cast<int64_t>(Text.size()));
    TolObject* Templates = LoadObjectFromText3D(nullptr, In);  // listed by their resource names
    auto* Target = Create<TolBitmap>(200, 100);
    auto* Camera = Create<TolCamera>(nullptr);
    auto* B = Create<TolButton>(nullptr);
    B->SetCanvas(Target->GetCanvas());
    B->SetResource("n0");
    const TClock::time_point Start = TClock::now();
    for (int F = 1; F <= Frames; ++F) {
      RenderFrame3D(Target->GetCanvas(), {B}, Camera, false, 0, 0xFF303030);
      TNestedButtons N;
      CountNestedButtons<TolButton>(static_cast<TolObject*>(B), 0, N);
      std::printf("frame %d: %d buttons\n", F, N.Count);
    }
    const double Ms = MillisecondsSince(Start);
    TNestedButtons N;
    CountNestedButtons<TolButton>(static_cast<TolObject*>(B), 0, N);
    Report("3D doubling", Text.size(), N, Ms);
    Free(B);
    Free(Camera);
    Free(Target);
    Free(Templates);
  }
  StopModules();
  return 0;
}

// Prints how the looks below Styled's own nest, and keeps the most.
template <class TStyled, class TObj>
void Measure(const char* Tree, TObj* Styled, const std::string& Name, TLookNesting& Most) {
  TLookNesting N;
  MeasureLookNesting<TStyled>(Styled, 0, [](TStyled&) { return false; }, N);
  std::printf("%s %-28s levels %d, objects below the root look %d\n", Tree, Name.c_str(), N.Levels, N.Objects);
  Most.KeepMost(N);
}

// Every visual template of both trees' default styles as the look of a control of its own, applied
// until nothing more comes, and the nesting it reaches.
int Defaults() {
  StartModule(ResourcesModule);
  StartModule(Controls2DModule);
  StartModule(Render3DModule);
  StartModule(Widgets3DModule);
  TLookNesting Most2D, Most3D;
  {
    THeadlessEventLoop Loop;
    TEventLoopScope Scope(&Loop);
    SceneHostCreated();
    LoadDefaultStyle();
    TFakeScene Scene;
    for (TpxObject* T : DefaultStyle->Children()) {
      if (!T->IsVisual()) continue;
      auto* C = Create<TpxControl>(nullptr);
      Scene.AddObject(C);
      C->SetBounds(0, 0, 200, 100);
      C->SetResource(T->ResourceName());
      for (int I = 0; I < 8; ++I) C->ApplyStyle();
      Measure<TpxControl>("2D", static_cast<TpxObject*>(C), T->ResourceName(), Most2D);
      Scene.RemoveObject(C);
      Free(C);
    }
    SceneHostDestroyed();
  }
  {
    LoadDefaultStyle3D();
    auto* Target = Create<TolBitmap>(200, 100);
    auto* Camera = Create<TolCamera>(nullptr);
    for (TolObject* T : DefaultStyle3D->Children()) {
      if (!T->IsVisual() || T->ResourceName().empty()) continue;
      auto* B = Create<TolButton>(nullptr);
      B->SetCanvas(Target->GetCanvas());
      B->SetResource(T->ResourceName());
      for (int I = 0; I < 8; ++I) RenderFrame3D(Target->GetCanvas(), {B}, Camera, false, 0, 0xFF303030);
      Measure<TolControl>("3D", static_cast<TolObject*>(B), T->ResourceName(), Most3D);
      Free(B);
    }
    Free(Camera);
    Free(Target);
  }
  std::printf("most: 2D levels %d, objects %d; 3D levels %d, objects %d\n", Most2D.Levels, Most2D.Objects,
              Most3D.Levels, Most3D.Objects);
  StopModules();
  return 0;
}

// A form of the 3D widgets in their default styles, drawn after every look came: the counterpart of
// style_sheet for the 3D tree.
int Widgets3D(const std::string& FileName) {
  if (!Start3D()) return 1;
  const int W = 640, H = 400;
  {
    auto* Target = Create<TolBitmap>(W, H);
    auto* Camera = Create<TolCamera>(nullptr);
    auto* Root = Create<TolDummy>(nullptr);
    // Window pixels: a widget's position is its centre.
    auto Place = [Root](TolControl* C, float X, float Y, float Width, float Height) {
      C->SetParent(Root);
      C->Position()->SetPoint(MakePoint3D(X + Width / 2, Y + Height / 2, 0));
      C->SetWidth(Width);
      C->SetHeight(Height);
      return C;
    };
    for (int I = 0; I < 4; ++I) {
      const float Y = 20 + 44.0f * static_cast<float>(I);
      auto* B = static_cast<TolButton*>(Place(Create<TolButton>(nullptr), 20, Y, 120, 32));
      B->SetText(u"Button " + std::u16string(1, char16_t(u'1' + I)));
      auto* L = static_cast<TolLabel*>(Place(Create<TolLabel>(nullptr), 160, Y, 120, 32));
      L->SetText(u"Label");
      auto* K = static_cast<TolCheckBox*>(Place(Create<TolCheckBox>(nullptr), 300, Y + 6, 120, 19));
      K->SetText(u"Check box");
      K->SetIsChecked(I % 2 == 1);
      auto* R = static_cast<TolRadioButton*>(Place(Create<TolRadioButton>(nullptr), 440, Y + 6, 120, 19));
      R->SetText(u"Radio");
      R->SetIsChecked(I == 0);
    }
    auto* Win = static_cast<TolWindow*>(Place(Create<TolWindow>(nullptr), 20, 200, 260, 180));
    Win->SetText(u"Window");
    auto* Close = Place(Create<TolCloseButton>(nullptr), 0, 0, 22, 22);
    Close->SetParent(Win);
    Close->Position()->SetPoint(MakePoint3D(115, -75, 0));
    auto* Grip = Place(Create<TolSizeGrip>(nullptr), 0, 0, 20, 20);
    Grip->SetParent(Win);
    Grip->Position()->SetPoint(MakePoint3D(115, 75, 0));
    auto* Inner = static_cast<TolButton*>(Place(Create<TolButton>(nullptr), 0, 0, 120, 32));
    Inner->SetParent(Win);
    Inner->Position()->SetPoint(MakePoint3D(0, 10, 0));
    Inner->SetText(u"In a window");
    auto* Rect = static_cast<TolRectangle*>(Place(Create<TolRectangle>(nullptr), 320, 220, 120, 60));
    Rect->Material()->SetDiffuse("#FF6080C0");
    {
      // The scene gives every object its canvas, also the looks that come with the frames.
      TFakeScene3D Scene(Target->GetCanvas());
      Scene.Camera = Camera;
      Scene.Add(Root);
      for (int F = 0; F < 4; ++F) Scene.Render();
      TOwned<TpxBitmap> Picture(Create<TpxBitmap>(W, H, Target->Pixels()));
      Picture->SaveToFile(FileName);
    }
    Free(Camera);
    Free(Target);
  }
  StopModules();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string Mode = argc > 1 ? argv[1] : "";
  const int Count = argc > 2 ? std::atoi(argv[2]) : 0;
  if (Mode == "2d-doubling" && argc == 3) return Run2D(Count, 2);
  if (Mode == "2d-chain" && argc == 3) return Run2D(Count, 1);
  if (Mode == "3d-doubling" && argc == 4) return Run3D(Count, std::atoi(argv[3]));
  if (Mode == "defaults" && argc == 2) return Defaults();
  if (Mode == "widgets3d" && argc == 3) return Widgets3D(argv[2]);
  std::fprintf(stderr,
               "usage: style_nesting 2d-doubling|2d-chain TEMPLATES | 3d-doubling TEMPLATES FRAMES | "
               "widgets3d OUT.png\n");
  return 2;
}
