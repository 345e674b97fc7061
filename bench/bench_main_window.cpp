// The program's window: from module start-up to its first picture on the display; one change turned into
// six previews (the work after the debounce: render and read-back, reduction, shadow) for a textured model
// of 2,000 faces, alone and until the window has shown them; and the peak memory of the whole process with
// a model of 30,000 faces loaded and rendered. Needs a display (run under Xvfb); run the memory benchmark
// on its own (--benchmark_filter=PeakMemory) so that nothing else has raised the peak before it.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "converter/converter_module.h"
#include "converter/icon_render.h"
#include "converter/main_form.h"
#include "engine2d/bitmap.h"
#include "host/gtk/gtk_host.h"
#include "host/modules.h"
#include "host/scoped.h"
#include "render3d/canvas_directx.h"
#include "resources/resources.h"
#include "scene3d/objects3d.h"
#include "scene3d/scene3d.h"
#include "tests/converter/builder3ds.h"

namespace {

namespace fs = std::filesystem;

// A textured sphere of Rows x Columns quads (2 x Rows x Columns faces) as a 3DS file beside its texture.
std::string WriteSphereModel(const fs::path& Dir, int Rows, int Columns) {
  using namespace b3ds;
  constexpr float Pi = std::numbers::pi_v<float>;
  Bytes Points = U16(uint16_t((Rows + 1) * (Columns + 1))), Uv = Points;
  for (int R = 0; R <= Rows; ++R)
    for (int C = 0; C <= Columns; ++C) {
      const float Lat = -0.5f * Pi + Pi * float(R) / float(Rows), Lon = 2 * Pi * float(C) / float(Columns);
      Points = Cat({Points, F32(std::cos(Lat) * std::cos(Lon)), F32(std::cos(Lat) * std::sin(Lon)), F32(std::sin(Lat))});
      Uv = Cat({Uv, F32(float(C) / float(Columns)), F32(float(R) / float(Rows))});
    }
  const int FaceCount = 2 * Rows * Columns;
  Bytes Faces = U16(uint16_t(FaceCount)), Group = Cat({Str("Checker"), U16(uint16_t(FaceCount))});
  auto I = [Columns](int R, int C) { return uint16_t(R * (Columns + 1) + C); };
  for (int R = 0; R < Rows; ++R)
    for (int C = 0; C < Columns; ++C)
      Faces = Cat({Faces, U16(I(R, C)), U16(I(R, C + 1)), U16(I(R + 1, C)), U16(7), U16(I(R + 1, C)),
                   U16(I(R, C + 1)), U16(I(R + 1, C + 1)), U16(7)});
  for (int F = 0; F < FaceCount; ++F) Group = Cat({Group, U16(uint16_t(F))});
  const Bytes File = Scene(
      {Material("Checker", {Chunk(Chunk3DS::TextureMap, {Chunk(Chunk3DS::MapFileName, {Str("checker.png")})})}),
       MeshObject("Sphere", {Chunk(Chunk3DS::VertexList, {Points}), Chunk(Chunk3DS::TexCoords, {Uv}),
                             Chunk(Chunk3DS::FaceList, {Faces, Chunk(Chunk3DS::FaceMaterial, {Group})})})});
  TOwned<TpxBitmap> Texture(Create<TpxBitmap>(256, 256));
  for (int Y = 0; Y < 256; ++Y)
    for (int X = 0; X < 256; ++X) Texture->Bits()[Y * 256 + X] = ((X / 32 + Y / 32) & 1) ? 0xFFE0A040 : 0xFF3050A0;
  Texture->SaveToFile((Dir / "checker.png").string());
  const fs::path Model = Dir / "sphere.3ds";
  std::ofstream(Model, std::ios::binary).write(reinterpret_cast<const char*>(File.data()), std::streamsize(File.size()));
  return Model.string();
}

// The display, opened once; the modules start and stop with each window.
TGtkHost* Host() {
  static std::unique_ptr<TGtkHost> H(GtkDisplayAvailable() ? new TGtkHost() : nullptr);
  return H.get();
}

// Starts the modules and shows the window; nil when there is no display or no device.
TfrmMain* OpenWindow() {
  if (!Host()) return nullptr;
  StartModule(ResourcesModule);
  StartModule(ConverterModule);
  auto* F = static_cast<TfrmMain*>(CreateForm(TfrmMain::StaticClass()));
  const uint64_t Before = TGtkWidgetSet::PaintCount();
  F->Show();
  while (TGtkWidgetSet::PaintCount() == Before) gtk_main_iteration();
  return F;
}

void CloseWindow(TfrmMain* F) {
  Free(F);
  StopModules();
}

fs::path TempDir() {
  std::string Template = (fs::temp_directory_path() / "pictavo-bench-XXXXXX").string();
  return ::mkdtemp(Template.data()) ? fs::path(Template) : fs::path();
}

void StartToFirstPaint(benchmark::State& State) {
  if (!Host()) {
    State.SkipWithError("no display");
    return;
  }
  for (auto _ : State) {
    TfrmMain* F = OpenWindow();
    State.PauseTiming();
    CloseWindow(F);
    State.ResumeTiming();
  }
}

// One change after the debounce: RenderIcons; with Shown, until the window has shown the new previews
// (the render, then the repaint of the view).
void ChangeToPreviews(benchmark::State& State, bool Shown) {
  TfrmMain* F = OpenWindow();
  if (!F || !Direct3D9Object()) {
    if (F) CloseWindow(F);
    State.SkipWithError("no display or no EGL device");
    return;
  }
  const fs::path Dir = TempDir();
  F->LoadModel(WriteSphereModel(Dir, 25, 40));
  F->RenderIcons();
  while (gtk_events_pending()) gtk_main_iteration();
  float Angle = 0;
  for (auto _ : State) {
    Angle += 2;
    F->MeshOwner->RotateAngle()->SetZ(Angle);
    const uint64_t Before = TGtkWidgetSet::PaintCount();
    F->RenderIcons();
    while (Shown && TGtkWidgetSet::PaintCount() == Before) gtk_main_iteration();
  }
  CloseWindow(F);
  fs::remove_all(Dir);
}

// The 2D half of it: reduction of the 1024 frame to 256 with the shadow, and the six previews.
void ReduceAndShadow(benchmark::State& State) {
  TfrmMain* F = OpenWindow();
  if (!F) {
    State.SkipWithError("no display");
    return;
  }
  TOwned<TpxBitmap> Icon(Create<TpxBitmap>(256, 256));
  const TIconShadow Shadow;
  for (auto _ : State) MakeIconImage(F->PreviewBitmap(), &Shadow, Icon.get());
  CloseWindow(F);
}

void PeakMemory(benchmark::State& State) {
  TfrmMain* F = OpenWindow();
  if (!F) {
    State.SkipWithError("no display");
    return;
  }
  const fs::path Dir = TempDir();
  const std::string Model = WriteSphereModel(Dir, 100, 150);  // 30,000 faces
  for (auto _ : State) {
    F->LoadModel(Model);
    F->RenderIcons();
    F->olScene1->Render();
  }
  rusage U{};
  getrusage(RUSAGE_SELF, &U);
  State.counters["peak_MB"] = double(U.ru_maxrss) / 1024;
  State.counters["faces"] = 30000;
  CloseWindow(F);
  fs::remove_all(Dir);
}

}  // namespace

BENCHMARK(StartToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(ChangeToPreviews, Rendered, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ChangeToPreviews, Shown, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReduceAndShadow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
