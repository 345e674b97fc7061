// One 1024 x 1024 frame of a lit 50,000-triangle mesh through the Direct3D canvas of a bitmap,
// including the read-back into the bitmap's pixels; the same frame of one mesh on either side of what
// one draw holds (43,690 triangles, 65,535 vertices), against which a larger mesh goes in batches; a
// line of 100 glyphs from an atlas that exists; the glyph atlases, memory and frame times of a text whose
// font size an animation drives through real-time frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string>

#include "bench/resident_memory.h"
#include "bench/scene_form3d.h"
#include "host/application.h"
#include "host/modules.h"
#include "render3d/canvas_directx.h"
#include "render3d/render3d_module.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/objects3d.h"
#include "tests/render3d/animated_font_size.h"

namespace {

// A hemisphere of Rows x Columns quads, two triangles each.
void Hemisphere(TolMeshData& M, int Rows, int Columns, bool Upper) {
  constexpr float Pi = std::numbers::pi_v<float>;
  for (int R = 0; R <= Rows; ++R) {
    const float Lat = (Upper ? 0.0f : -0.5f * Pi) + 0.5f * Pi * float(R) / float(Rows);
    for (int C = 0; C <= Columns; ++C) {
      const float Lon = 2 * Pi * float(C) / float(Columns);
      const float X = std::cos(Lat) * std::cos(Lon), Y = std::sin(Lat), Z = std::cos(Lat) * std::sin(Lon);
      M.Vertices.push_back(MakeTexVertexNormal(X, Y, Z, X, Y, Z, float(C) / float(Columns), float(R) / float(Rows)));
    }
  }
  auto I = [&](int R, int C) { return uint16_t(R * (Columns + 1) + C); };
  for (int R = 0; R < Rows; ++R)
    for (int C = 0; C < Columns; ++C)
      M.Indices.insert(M.Indices.end(), {I(R, C), I(R + 1, C), I(R, C + 1), I(R, C + 1), I(R + 1, C), I(R + 1, C + 1)});
}

// A flat grid of Side x Side vertices in the unit square, two triangles a quad until Triangles.
void Grid(TolMeshData& M, int Side, int Triangles) {
  for (int R = 0; R < Side; ++R)
    for (int C = 0; C < Side; ++C) {
      const float U = float(C) / float(Side - 1), V = float(R) / float(Side - 1);
      M.Vertices.push_back(MakeTexVertexNormal(U - 0.5f, V - 0.5f, 0, 0, 0, 1, U, V));
    }
  auto I = [&](int R, int C) { return uint16_t(R * Side + C); };
  for (int Q = 0; int(M.Indices.size()) < 3 * Triangles; ++Q) {
    const int R = Q / (Side - 1), C = Q % (Side - 1);
    M.Indices.insert(M.Indices.end(), {I(R, C), I(R + 1, C), I(R, C + 1)});
    if (int(M.Indices.size()) < 3 * Triangles)
      M.Indices.insert(M.Indices.end(), {I(R, C + 1), I(R + 1, C), I(R + 1, C + 1)});
  }
}

// Frames of the meshes, lit, each at the centre scaled by Scale.
void Frames(benchmark::State& State, std::initializer_list<TolMeshData*> Meshes, float Scale) {
  StartModule(Render3DModule);
  if (!Direct3D9Object()) {
    State.SkipWithError("no EGL display");
    StopModules();
    return;
  }
  TolBitmap* Bitmap = Create<TolBitmap>(1024, 1024);
  TolCanvas* Canvas = Bitmap->GetCanvas();
  TolLight* Light = Create<TolLight>(nullptr);
  Light->RotateAngle()->SetX(60);
  for (auto _ : State) {
    Canvas->ResetScene();
    Canvas->SetLighting(true);
    Canvas->SetAmbientColor(0xFF202020);
    Canvas->AddLight(Light);
    if (const TolCanvasScene Scene(Canvas); Scene.Drawn()) {
      Canvas->Clear(0);
      Canvas->SetState(olStateZTestOn);
      Canvas->SetState(olStateZWriteOn);
      Canvas->Material()->SetDiffuseColor(0xFFC08040);
      for (TolMeshData* M : Meshes) Canvas->FillMesh(TolVector{0, 0, -4, 1}, TolVector{Scale, Scale, Scale, 0}, M, 1);
    }
    benchmark::DoNotOptimize(Bitmap->Pixels()[512 * 1024 + 512]);
  }
  State.counters["covered"] =
      double(std::count_if(Bitmap->Pixels(), Bitmap->Pixels() + 1024 * 1024, [](uint32_t P) { return P >> 24; }));
  Free(Light);
  Free(Bitmap);
  StopModules();
}

void CanvasFrame(benchmark::State& State) {
  TolMeshData Upper, Lower;  // 2 x 125 x 100 x 2 = 50,000 triangles
  Hemisphere(Upper, 125, 100, true);
  Hemisphere(Lower, 125, 100, false);
  Frames(State, {&Upper, &Lower}, 1.5f);
}

// Arguments: the grid's side in vertices, its triangles.
void MeshAtTheRings(benchmark::State& State) {
  TolMeshData M;
  Grid(M, int(State.range(0)), int(State.range(1)));
  State.counters["vertices"] = double(M.Vertices.size());
  State.counters["triangles"] = double(M.Indices.size() / 3);
  Frames(State, {&M}, 3);
}

// FillText of 100 characters once the font's atlas exists: the text's quads and its one draw.
void TextLine(benchmark::State& State) {
  StartModule(Render3DModule);
  if (!Direct3D9Object()) {
    State.SkipWithError("no EGL display");
    StopModules();
    return;
  }
  TolBitmap* Bitmap = Create<TolBitmap>(1024, 64);
  TolCanvas* Canvas = Bitmap->GetCanvas();
  std::u16string Text;
  for (int I = 0; I < 100; ++I) Text += char16_t(u'!' + I % 90);
  Canvas->MeasureText(Text);  // builds the atlas
  Canvas->ResetScene();
  {
    const TolCanvasScene Scene(Canvas);
    Canvas->SetState(olStateScreenProjection);
    Canvas->Material()->SetDiffuseColor(0xFFFFFFFF);
    for (auto _ : State) Canvas->FillText(Text, 4, 4, 1);
  }
  Free(Bitmap);
  StopModules();
}

// A text in a real-time scene of 400 x 300 whose Font.Size a looping animation drives over two seconds,
// from the first argument to the second, for as many frames as the third, at 60 a second where a real
// clock places them (tests/render3d/animated_font_size.h). Counters: the atlases the scene's canvas
// keeps and their bytes (each atlas's pixels and its texture of the same size; in MiB, as the budget),
// at the end and at most over the frames, the growth of the heap
// in use (malloc's own count) and of the process's resident memory over the frames and over their
// second half (the later loops), its peak, and the milliseconds a frame takes on average, over the
// second half and at the slowest.
void AnimatedTextSize(benchmark::State& State) {
  StartModule(Render3DModule);
  if (!Direct3D9Object()) {
    State.SkipWithError("no EGL display");
    StopModules();
    return;
  }
  const int Frames = int(State.range(2));
  THeadlessEventLoop Loop;
  TEventLoopScope LoopScope(&Loop);
  const auto [Form, Scene, Root] = MakeSceneForm3D(400, 300);
  auto* Text = Create<TolText>(Form);
  Text->SetParent(Root);
  Text->SetText(u"Pictavo renders icons");
  Form->Show();
  Scene->SetRealTime(true);
  AnimateFontSize(Text, Form, float(State.range(0)), float(State.range(1)));
  auto* Canvas = dynamic_cast<TolDirectXCanvas*>(Scene->GetCanvas());
  const auto AtlasBytes = [Canvas] {
    double Bytes = 0;
    for (const auto& [Font, F] : Canvas->FontCache()) Bytes += 8.0 * F.Atlas->Width() * F.Atlas->Height();
    return Bytes;
  };
  double Before = 0, Half = 0, HeapBefore = 0, Seconds = 0, LaterSeconds = 0, Slowest = 0, Most = 0;
  for (auto _ : State) {
    Before = ResidentMB("VmRSS:");
    HeapBefore = HeapInUseMB();
    TRealClockFrames Clock(Loop);
    for (int Frame = 1; Frame <= Frames; ++Frame) {
      if (Frame == Frames / 2 + 1) Half = ResidentMB("VmRSS:");
      Clock.Next();
      bool Done = true;
      const auto T0 = std::chrono::steady_clock::now();
      Application->OnIdle(Application, Done);
      const double S = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
      Seconds += S;
      if (Frame > Frames / 2) LaterSeconds += S;
      Slowest = std::max(Slowest, S);
      Most = std::max(Most, AtlasBytes());
    }
  }
  uint64_t Built = 0;
  for (const auto& [Font, F] : Canvas->FontCache()) Built = std::max(Built, F.Serial);
  State.counters["atlases_built"] = double(Built);
  State.counters["atlases"] = double(Canvas->FontCache().Size());
  State.counters["atlas_MB"] = AtlasBytes() / 1048576;
  State.counters["most_atlas_MB"] = Most / 1048576;
  State.counters["heap_growth_MB"] = HeapInUseMB() - HeapBefore;
  State.counters["resident_growth_MB"] = ResidentMB("VmRSS:") - Before;
  State.counters["later_half_growth_MB"] = ResidentMB("VmRSS:") - Half;
  State.counters["peak_MB"] = ResidentMB("VmHWM:");
  State.counters["ms_a_frame"] = Seconds * 1e3 / Frames;
  State.counters["later_ms_a_frame"] = LaterSeconds * 1e3 / (Frames - Frames / 2);
  State.counters["slowest_ms"] = Slowest * 1e3;
  Free(Form);
  while (Loop.ProcessMessages()) {
  }
  StopModules();
}

}  // namespace

BENCHMARK(AnimatedTextSize)
    ->ArgNames({"from", "to", "frames"})
    ->Args({10, 30, 600})
    ->Args({20, 140, 1000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(TextLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(CanvasFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MeshAtTheRings)
    ->ArgNames({"side", "triangles"})
    ->Args({151, 43690})
    ->Args({151, 43691})
    ->Args({255, 40000})
    ->Args({256, 40000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
