// The program's window: from module start-up to its first picture on the display and to its first
// previews; one change turned into six previews (the work after the debounce: render and read-back,
// reduction, shadow) for a textured model of 2,000 faces, alone and until the window has shown them; the
// icon job from model to files beside a chain of standard tools; the peak memory of the whole process with
// a model of 30,000 faces loaded and rendered; and models at the readers' limits loaded and turned into
// the previews: a 3DS model of 40 smoothed objects (2.4 M faces) and an MD3 model at the format's usual
// limits (1,024 frames, 32 surfaces of 4,096 vertices and 8,192 triangles: 1.08 GB), and eight boxes
// whose textures are small files of 8192 x 8192 pixels; and the resident
// size over thirty rounds of loading a mix of models, named or picked in GTK's chooser; and the wake-ups
// of the program's loop over ten idle seconds. Needs a display
// (run under Xvfb); run the memory benchmarks on their own (--benchmark_filter=PeakMemory) so that nothing
// else has raised the peak before them.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "bench/resident_memory.h"
#include "converter/icons/icon_render.h"
#include "converter/program/start_sequence.h"
#include "converter/window/main_form.h"
#include "engine2d/bitmap.h"
#include "engine2d/image_shapes.h"
#include "host/application.h"
#include "host/gtk/gtk_host.h"
#include "host/scoped.h"
#include "render3d/canvas_directx.h"
#include "scene3d/objects3d.h"
#include "scene3d/scene3d.h"
#include "tests/chooser_pick.h"
#include "tests/converter/models/builder_3ds.h"
#include "tests/converter/models/builder_md3.h"
#include "tests/loop_polls.h"
#include "tests/platform/image_fixtures.h"

extern char** environ;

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

// One smoothed object of 30,000 faces, without material.
std::string WriteGridModel(const fs::path& Dir) {
  using namespace b3ds;
  const Bytes File = Chunk(Chunk3DS::Main, {Chunk(Chunk3DS::EditorData, {SmoothGrid("Grid", 124, 124, 30000)})});
  const fs::path Model = Dir / "grid.3ds";
  std::ofstream(Model, std::ios::binary).write(reinterpret_cast<const char*>(File.data()), std::streamsize(File.size()));
  return Model.string();
}

// An MD3 model of four surfaces of 3,042 triangles each, at four heights.
std::string WriteSurfacesMD3(const fs::path& Dir) {
  bmd3::Model M;
  for (int S = 0; S < 4; ++S) {
    bmd3::Surface G = bmd3::Grid(40, 40, 2 * 39 * 39, "part" + std::to_string(S));
    for (bmd3::Vertex& V : G.Vertices) V.Y = int16_t(S * 640);
    M.Surfaces.push_back(std::move(G));
  }
  const bmd3::Bytes File = bmd3::Build(M);
  const fs::path Model = Dir / "parts.md3";
  std::ofstream(Model, std::ios::binary).write(reinterpret_cast<const char*>(File.data()), std::streamsize(File.size()));
  return Model.string();
}

// Forty smoothed objects of 60,000 faces each, side by side in rows of eight.
std::string WriteLargeModel(const fs::path& Dir) {
  using namespace b3ds;
  Bytes Objects;
  for (int I = 0; I < 40; ++I) {
    const Bytes O = SmoothGrid("Part" + std::to_string(I), 175, 175, 60000,
                               TPoint3DS{float(I % 8) * 180, 0, float(I / 8) * 180});
    Objects.insert(Objects.end(), O.begin(), O.end());
  }
  const Bytes File = Chunk(Chunk3DS::Main, {Chunk(Chunk3DS::EditorData, {Objects})});
  const fs::path Model = Dir / "large.3ds";
  std::ofstream(Model, std::ios::binary).write(reinterpret_cast<const char*>(File.data()), std::streamsize(File.size()));
  return Model.string();
}

// Eight boxes, each in a material of its own whose texture is a PNG of 8192 x 8192 black pixels (one bit
// each, about 8 KB): within the size a picture may have, and 2 GB once decoded.
std::string WriteEightLargeTexturesModel(const fs::path& Dir) {
  using namespace b3ds;
  const imgfix::Bytes Png = imgfix::BlackPng(8192, 8192);
  Bytes Parts;
  for (int I = 0; I < 8; ++I) {
    const std::string Name = "tex" + std::to_string(I);
    std::ofstream(Dir / (Name + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(Png.data()), std::streamsize(Png.size()));
    const Bytes Map = Chunk(Chunk3DS::TextureMap, {Chunk(Chunk3DS::MapFileName, {Str(Name + ".png")})});
    Parts = Cat({Parts, Material(Name, {Map}),
                 BoxObject("Box" + std::to_string(I), TPoint3DS{float(I) * 3, 0, 0}, false, false, Name)});
  }
  const Bytes File = Chunk(Chunk3DS::Main, {Chunk(Chunk3DS::EditorData, {Parts})});
  const fs::path Model = Dir / "textures.3ds";
  std::ofstream(Model, std::ios::binary).write(reinterpret_cast<const char*>(File.data()), std::streamsize(File.size()));
  return Model.string();
}

// An MD3 model at the format's usual limits, written as it is made (it is larger than what a test
// should hold in memory): 1,024 frames with 16 tags each, 32 surfaces of 4,096 vertices (a 64 x 64 grid,
// moving a little from frame to frame) and 8,192 triangles.
std::string WriteClassicLimitsMD3(const fs::path& Dir) {
  constexpr int32_t Frames = 1024, Tags = 16, Surfaces = 32, Side = 64, Vertices = Side * Side, Faces = 8192;
  constexpr int64_t FaceBytes = int64_t(Faces) * 12, TexBytes = int64_t(Vertices) * 8,
                    FrameBytes = int64_t(Vertices) * 8, SurfaceBytes = 108 + FaceBytes + TexBytes + FrameBytes * Frames;
  constexpr int64_t TagsAt = 108 + 56 * int64_t(Frames), SurfacesAt = TagsAt + 112 * int64_t(Frames) * Tags,
                    Total = SurfacesAt + SurfaceBytes * Surfaces;
  const fs::path Model = Dir / "classic.md3";
  std::ofstream Out(Model, std::ios::binary);
  auto Write = [&Out](const bmd3::Bytes& B) { Out.write(reinterpret_cast<const char*>(B.data()), std::streamsize(B.size())); };
  bmd3::Bytes B;
  bmd3::PutName(B, "IDP3", 4);
  bmd3::PutI32(B, 15);
  bmd3::PutName(B, "classic", 64);
  for (int64_t V : {int64_t(0), int64_t(Frames), int64_t(Tags), int64_t(Surfaces), int64_t(0), int64_t(108), TagsAt,
                    SurfacesAt, Total})
    bmd3::PutI32(B, int32_t(V));
  for (int F = 0; F < Frames; ++F) {
    for (float C : {-1.f, -1.f, -1.f, 1.f, 1.f, 1.f, 0.f, 0.f, 0.f, 1.f}) bmd3::PutF32(B, C);
    bmd3::PutName(B, "frame", 16);
  }
  Write(B);
  B.clear();
  for (int I = 0; I < Frames * Tags; ++I) {
    bmd3::PutName(B, "tag", 64);
    for (float C : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}) bmd3::PutF32(B, C);
  }
  Write(B);
  for (int S = 0; S < Surfaces; ++S) {
    B.clear();
    bmd3::PutName(B, "IDP3", 4);
    bmd3::PutName(B, "surface" + std::to_string(S), 64);
    for (int64_t V : {int64_t(0), int64_t(Frames), int64_t(0), int64_t(Vertices), int64_t(Faces), int64_t(108), int64_t(108),
                      108 + FaceBytes, 108 + FaceBytes + TexBytes, SurfaceBytes})
      bmd3::PutI32(B, int32_t(V));
    for (int T = 0; T < Faces; ++T) {  // two triangles a quad of the 63 x 63 quads, as far as they go
      const int Q = (T / 2) % ((Side - 1) * (Side - 1)), C = Q % (Side - 1), R = Q / (Side - 1), A = R * Side + C;
      const int32_t Tri[2][3] = {{A, A + Side, A + 1}, {A + 1, A + Side, A + Side + 1}};
      for (int32_t I : Tri[T % 2]) bmd3::PutI32(B, I);
    }
    for (int V = 0; V < Vertices; ++V) {
      bmd3::PutF32(B, float(V % Side) / Side);
      bmd3::PutF32(B, float(V / Side) / Side);
    }
    Write(B);
    for (int F = 0; F < Frames; ++F) {
      B.clear();
      for (int V = 0; V < Vertices; ++V) {
        bmd3::PutI16(B, int16_t((V % Side) * 16 + S * 1100 - 17600 + F % 7));
        bmd3::PutI16(B, int16_t(F % 5));
        bmd3::PutI16(B, int16_t((V / Side) * 16));
        B.push_back(0);
        B.push_back(0);
      }
      Write(B);
    }
  }
  return Model.string();
}

// Count one-triangle meshes in rows of 150, each a different object of the file, as a 3DS file: the
// triangles stand upright in the XZ plane, one unit apart.
std::string WriteManyMeshes3DS(const fs::path& Dir, int Count) {
  using namespace b3ds;
  Bytes Objects;
  for (int I = 0; I < Count; ++I) {
    const float X = float(I % 150), Z = float(I / 150);
    const Bytes O = MeshObject("Mesh" + std::to_string(I),
                               {Vertices({{X, 0, Z}, {X + 0.8f, 0, Z}, {X, 0, Z + 0.8f}}),
                                Chunk(Chunk3DS::FaceList, {FaceData({{0, 1, 2, 7}})})});
    Objects.insert(Objects.end(), O.begin(), O.end());
  }
  const Bytes File = Chunk(Chunk3DS::Main, {Chunk(Chunk3DS::EditorData, {Objects})});
  const fs::path Model = Dir / ("many" + std::to_string(Count) + ".3ds");
  std::ofstream(Model, std::ios::binary).write(reinterpret_cast<const char*>(File.data()), std::streamsize(File.size()));
  return Model.string();
}

// The same as an MD3 model of Count one-triangle surfaces.
std::string WriteManyMeshesMD3(const fs::path& Dir, int Count) {
  bmd3::Model M;
  for (int I = 0; I < Count; ++I) {
    bmd3::Surface S;
    S.Name = "Surface" + std::to_string(I);
    const int16_t X = int16_t((I % 150) * 64), Z = int16_t((I / 150) * 64);
    S.TexCoords = {{0, 0}, {1, 0}, {0, 1}};
    S.Vertices = {{X, 0, Z}, {int16_t(X + 51), 0, Z}, {X, 0, int16_t(Z + 51)}};
    S.Faces = {{0, 2, 1}};
    M.Surfaces.push_back(std::move(S));
  }
  const bmd3::Bytes File = bmd3::Build(M);
  const fs::path Model = Dir / ("many" + std::to_string(Count) + ".md3");
  std::ofstream(Model, std::ios::binary).write(reinterpret_cast<const char*>(File.data()), std::streamsize(File.size()));
  return Model.string();
}

// Resets the peak that ResidentMB("VmHWM:") reads.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The process's private memory (pages no other process maps), in MB.
double PrivateMB() {
  std::ifstream Rollup("/proc/self/smaps_rollup");
  std::string Line;
  double KB = 0;
  while (std::getline(Rollup, Line))
    if (Line.rfind("Private_", 0) == 0) KB += std::stod(Line.substr(Line.find(':') + 1));
  return KB / 1024;
}

// The display, opened once; each window has a start sequence of its own, which starts the modules and
// stops them with the window.
TGtkHost* Host() {
  static std::unique_ptr<TGtkHost> H(GtkDisplayAvailable() ? new TGtkHost() : nullptr);
  return H.get();
}

// The start of the window that is open.
std::unique_ptr<TStartSequence> GStart;

// Whether the window's first paint already showed previews (rendered before it).
bool GPreviewsAtFirstPaint = false;

// Runs the loop until the window has shown its first previews, once it has been painted.
void WaitForPreviews(TfrmMain* F) {
  if (GPreviewsAtFirstPaint) return;
  while (F->RenderCount() == 0) gtk_main_iteration();
  const uint64_t Rendered = TGtkWidgetSet::PaintCount();
  while (TGtkWidgetSet::PaintCount() == Rendered) gtk_main_iteration();
}

// Opens the window as the program does, through its start sequence, until its first paint or, with
// Previews, until it shows its first previews; nil when there is no display.
TfrmMain* OpenWindow(bool Previews = true, const TStartPlan& Plan = {}) {
  if (!Host()) return nullptr;
  GStart = std::make_unique<TStartSequence>(Plan);
  TfrmMain* F = GStart->ShowWindow();
  const uint64_t Before = TGtkWidgetSet::PaintCount();
  while (TGtkWidgetSet::PaintCount() == Before) gtk_main_iteration();
  GPreviewsAtFirstPaint = F->RenderCount() > 0;
  if (Previews) WaitForPreviews(F);
  return F;
}

void CloseWindow(TfrmMain* F) {
  Free(F);
  GStart.reset();
}

fs::path TempDir() {
  std::string Template = (fs::temp_directory_path() / "pictavo-bench-XXXXXX").string();
  return ::mkdtemp(Template.data()) ? fs::path(Template) : fs::path();
}

// Beside the time, the time until the first previews are shown as well, and the process's private and
// resident memory once they are (run alone, that is the program's memory after start). Plan switches a
// choice of the start off, to weigh what it gains.
void StartToFirstPaint(benchmark::State& State, TStartPlan Plan) {
  if (!Host()) {
    State.SkipWithError("no display");
    return;
  }
  double Private = 0, Resident = 0;
  std::chrono::steady_clock::duration ToPreviews{};
  for (auto _ : State) {
    const auto Start = std::chrono::steady_clock::now();
    TfrmMain* F = OpenWindow(false, Plan);
    State.PauseTiming();
    WaitForPreviews(F);
    ToPreviews += std::chrono::steady_clock::now() - Start;
    if (Private == 0) {
      Private = PrivateMB();
      Resident = ResidentMB("VmRSS:");
    }
    CloseWindow(F);
    State.ResumeTiming();
  }
  State.counters["previews_ms"] = benchmark::Counter(
      std::chrono::duration<double, std::milli>(ToPreviews).count(), benchmark::Counter::kAvgIterations);
  State.counters["private_MB"] = Private;
  State.counters["resident_MB"] = Resident;
}

// One change after the debounce: RenderIcons; with Shown, until the window has shown the new previews
// (the render, then the repaint of the previews and the view). GTK paints a window at most once a display
// frame (60 Hz): changes back to back wait for that pace, while a change after a pause (the debounce's
// 500 ms in the program) is shown as soon as it is drawn. Spaced lets a frame's time pass untimed before
// each change, so that it measures what a user waits for.
void ChangeToPreviews(benchmark::State& State, bool Shown, bool Spaced) {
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
  using TClock = std::chrono::steady_clock;
  TClock::duration Render{}, Paint{};
  for (auto _ : State) {
    Angle += 2;
    F->MeshOwner->RotateAngle()->SetZ(Angle);
    const uint64_t Before = TGtkWidgetSet::PaintCount();
    const TClock::time_point Start = TClock::now();
    F->RenderIcons();
    Render += TClock::now() - Start;
    // The loop turn that paints draws the whole window's part of the frame: the previews and the view.
    while (Shown && TGtkWidgetSet::PaintCount() == Before) {
      const TClock::time_point Turn = TClock::now();
      gtk_main_iteration();
      if (TGtkWidgetSet::PaintCount() != Before) Paint += TClock::now() - Turn;
    }
    if (Spaced) {
      State.PauseTiming();
      g_usleep(20000);
      State.ResumeTiming();
    }
  }
  auto Ms = [](TClock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); };
  State.counters["RenderMs"] = benchmark::Counter(Ms(Render), benchmark::Counter::kAvgIterations);
  if (Shown) State.counters["PaintMs"] = benchmark::Counter(Ms(Paint), benchmark::Counter::kAvgIterations);
  CloseWindow(F);
  fs::remove_all(Dir);
}

// Runs a program with fixed arguments and its output dropped; true when it exited with 0.
bool RunQuietly(const std::vector<std::string>& Args) {
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> Argv;
  for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  pid_t Pid = 0;
  const int Error = posix_spawn(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  int Ended = 0;
  return Error == 0 && waitpid(Pid, &Ended, 0) == Pid && WIFEXITED(Ended) && WEXITSTATUS(Ended) == 0;
}

// The icon job in the program: a textured model of 2,000 faces loaded, rendered, reduced with its shadow
// into the six previews and written as .ico, .icns and .png. Beside it a chain of standard tools that only
// makes the same three files from the program's 1024 frame, with no 3D and no shadow: ImageMagick reduces
// it to the six sizes, icotool and png2icns pack them, the 256 picture is the PNG. The program's time as a
// share of the chain's.
void IconJob(benchmark::State& State) {
  TfrmMain* F = OpenWindow();
  const char* const Tools[] = {"/usr/bin/convert", "/usr/bin/icotool", "/usr/bin/png2icns"};
  if (!F || !Direct3D9Object() ||
      !std::all_of(std::begin(Tools), std::end(Tools), [](const char* T) { return access(T, X_OK) == 0; })) {
    if (F) CloseWindow(F);
    State.SkipWithError("no display, no EGL device or a tool missing");
    return;
  }
  const fs::path Dir = TempDir();
  const std::string Model = WriteSphereModel(Dir, 25, 40);
  F->LoadModel(Model);
  F->RenderIcons();
  const std::string Frame = (Dir / "frame.png").string();
  F->PreviewBitmap()->SaveToFile(Frame);
  auto In = [&Dir](const std::string& Name) { return (Dir / Name).string(); };
  using TClock = std::chrono::steady_clock;
  TClock::duration Job{}, Chain{};
  for (auto _ : State) {
    TClock::time_point Start = TClock::now();
    F->LoadModel(Model);
    F->RenderIcons();
    for (const char* Name : {"job.ico", "job.icns", "job.png"}) F->SaveIcon(In(Name));
    Job += TClock::now() - Start;

    Start = TClock::now();
    std::vector<std::string> Reduce = {Tools[0], Frame};
    for (const char* Size : {"256", "128", "64", "48", "32", "16"})
      for (const std::string& A : {std::string("-resize"), std::string(Size) + "x" + Size, std::string("-write"),
                                   In(std::string(Size) + ".png")})
        Reduce.push_back(A);
    Reduce.push_back("null:");
    const bool Made =
        RunQuietly(Reduce) &&
        RunQuietly({Tools[1], "-c", "-o", In("tools.ico"), In("16.png"), In("32.png"), In("48.png"), In("64.png"),
                    In("128.png"), In("256.png")}) &&
        RunQuietly(
            {Tools[2], In("tools.icns"), In("16.png"), In("32.png"), In("48.png"), In("128.png"), In("256.png")});
    Chain += TClock::now() - Start;
    if (!Made) {
      State.SkipWithError("a tool of the chain failed");
      break;
    }
  }
  auto Ms = [](TClock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); };
  State.counters["job_ms"] = benchmark::Counter(Ms(Job), benchmark::Counter::kAvgIterations);
  State.counters["tools_ms"] = benchmark::Counter(Ms(Chain), benchmark::Counter::kAvgIterations);
  State.counters["share"] = Ms(Chain) > 0 ? Ms(Job) / Ms(Chain) : 0;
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

// A model file through the window's Load into the six previews: its time, and the process's peak
// resident size during the first load (the window and a small model before it included; the later
// loads start from what the allocator kept of the earlier ones).
void ModelToIcons(benchmark::State& State, std::string (*Write)(const fs::path&)) {
  TfrmMain* F = OpenWindow();
  if (!F || !Direct3D9Object()) {
    if (F) CloseWindow(F);
    State.SkipWithError("no display or no EGL device");
    return;
  }
  const fs::path Dir = TempDir();
  const std::string Model = Write(Dir);
  State.counters["file_MB"] = double(fs::file_size(Model)) / (1024 * 1024);
  double Peak = 0;
  for (auto _ : State) {
    State.PauseTiming();
    F->LoadModel(WriteSphereModel(Dir, 10, 10));  // a small model in between
    F->RenderIcons();
    ResetPeak();
    State.ResumeTiming();
    F->LoadModel(Model);
    F->RenderIcons();
    State.PauseTiming();
    if (Peak == 0) Peak = ResidentMB("VmHWM:");
    State.ResumeTiming();
  }
  State.counters["peak_MB"] = Peak;
  State.counters["meshes"] = F->MeshOwner->GetChildrenCount();
  State.counters["drawn"] = double(std::count_if(F->PreviewBitmap()->Bits(), F->PreviewBitmap()->Bits() + 1024 * 1024,
                                                 [](uint32_t P) { return P >> 24; }));
  CloseWindow(F);
  fs::remove_all(Dir);
}

// A model of State.range(0) one-triangle meshes through the window's Load until the window has shown its
// previews: the file read and built, the mesh list filled, the debounce's render and the window's paint.
// The time per mesh stays flat from 1,000 meshes to 20,000 when no step walks all meshes per mesh.
void ManyMeshesToPreviews(benchmark::State& State, std::string (*Write)(const fs::path&, int)) {
  TfrmMain* F = OpenWindow();
  if (!F || !Direct3D9Object()) {
    if (F) CloseWindow(F);
    State.SkipWithError("no display or no EGL device");
    return;
  }
  const int Count = int(State.range(0));
  const fs::path Dir = TempDir();
  const std::string Model = Write(Dir, Count), Small = WriteSphereModel(Dir, 10, 10);
  using TClock = std::chrono::steady_clock;
  TClock::duration Timed{};
  for (auto _ : State) {
    State.PauseTiming();
    F->LoadModel(Small);  // the big model's predecessor goes outside the time
    F->RenderIcons();
    while (gtk_events_pending()) gtk_main_iteration();
    State.ResumeTiming();
    const TClock::time_point Start = TClock::now();
    F->LoadModel(Model);
    const uint64_t Before = TGtkWidgetSet::PaintCount();
    F->UpdateTimerTimer(F);  // the debounce's expiry, without its wait
    while (TGtkWidgetSet::PaintCount() == Before) gtk_main_iteration();
    Timed += TClock::now() - Start;
  }
  State.counters["meshes"] = double(F->MeshOwner->GetChildrenCount());
  State.counters["us_per_mesh"] = std::chrono::duration<double, std::micro>(Timed).count() /
                                  (double(Count) * double(State.iterations()));
  CloseWindow(F);
  fs::remove_all(Dir);
}

// Picks Path in GTK's file chooser once it shows, and opens it.
void PickInNextChooser(const std::string& Path) {
  g_timeout_add(
      20,
      [](gpointer Data) -> gboolean {
        auto* Pick = static_cast<TChooserPick*>(Data);
        GtkFileChooser* Chooser = nullptr;
        GList* L = gtk_window_list_toplevels();
        for (GList* I = L; I; I = I->next)
          if (GTK_IS_FILE_CHOOSER(I->data) && gtk_widget_get_mapped(GTK_WIDGET(I->data))) Chooser = GTK_FILE_CHOOSER(I->data);
        g_list_free(L);
        if (!Chooser) return G_SOURCE_CONTINUE;
        if (!Pick->Selected(Chooser)) return G_SOURCE_CONTINUE;
        gtk_dialog_response(GTK_DIALOG(Chooser), GTK_RESPONSE_ACCEPT);
        delete Pick;
        return G_SOURCE_REMOVE;
      },
      new TChooserPick(Path));
}

// Runs the event loop for Ms milliseconds: a closed chooser is destroyed a little later.
void Settle(int Ms) {
  const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (std::chrono::steady_clock::now() < End) {
    while (gtk_events_pending()) gtk_main_iteration();
    usleep(10000);
  }
}

// A mix of models loaded in turn through the window's Load path (the file read and built, the debounce's
// render, the view drawn), the file named directly or picked in GTK's own chooser: a textured 3DS model of
// 2,000 faces, one of 30,000 faces and an MD3 model of four surfaces. The resident size once every model
// of the mix has been loaded, and after 30 more rounds of the mix: what a load leaves must go with the next.
// Beside it the growth of what the allocator holds for live blocks: resident growth without live growth
// is memory the heap keeps, not memory the program keeps. The two ends fall wherever the software
// rasteriser's passing blocks put them (several MB either way), so the trend is taken too: both sizes
// after each round, and the least-squares slope over the rounds per load.
void ResidentOverLoads(benchmark::State& State, bool ThroughChooser) {
  TfrmMain* F = OpenWindow();
  if (!F || !Direct3D9Object()) {
    if (F) CloseWindow(F);
    State.SkipWithError("no display or no EGL device");
    return;
  }
  const fs::path Dir = TempDir();
  const std::vector<std::string> Mix = {WriteSphereModel(Dir, 25, 40), WriteGridModel(Dir), WriteSurfacesMD3(Dir)};
  auto LoadShown = [F, ThroughChooser](const std::string& Model) {
    if (ThroughChooser) {
      PickInNextChooser(Model);
      F->btnLoadClick(F);
    } else {
      F->LoadModel(Model);
    }
    const uint64_t Before = TGtkWidgetSet::PaintCount();
    F->UpdateTimerTimer(F);  // the debounce's expiry, without its wait
    while (TGtkWidgetSet::PaintCount() == Before) gtk_main_iteration();
  };
  constexpr int Rounds = 30;
  auto LiveMB = [] {
    const struct mallinfo2 M = mallinfo2();
    return double(M.uordblks + M.hblkhd) / (1024 * 1024);
  };
  double First = 0, After = 0, FirstLive = 0, AfterLive = 0;
  std::vector<double> Resident, Live;
  for (auto _ : State) {
    for (const std::string& M : Mix) LoadShown(M);
    Settle(400);
    First = ResidentMB("VmRSS:");
    FirstLive = LiveMB();
    Resident.clear();
    Live.clear();
    for (int R = 0; R < Rounds; ++R) {
      for (const std::string& M : Mix) LoadShown(M);
      Resident.push_back(ResidentMB("VmRSS:"));
      Live.push_back(LiveMB());
    }
    Settle(400);
    After = ResidentMB("VmRSS:");
    AfterLive = LiveMB();
  }
  State.counters["first_MB"] = First;
  State.counters["after_MB"] = After;
  State.counters["growth_MB"] = After - First;
  State.counters["live_growth_MB"] = AfterLive - FirstLive;
  State.counters["loads"] = double(Mix.size() * (Rounds + 1));
  auto KBPerLoad = [&Mix](const std::vector<double>& MB) {
    const double N = double(MB.size()), MeanX = (N - 1) / 2;
    double MeanY = 0;
    for (double V : MB) MeanY += V / N;
    double Sxy = 0, Sxx = 0;
    for (size_t I = 0; I < MB.size(); ++I) {
      Sxy += (double(I) - MeanX) * (MB[I] - MeanY);
      Sxx += (double(I) - MeanX) * (double(I) - MeanX);
    }
    return Sxx > 0 ? Sxy / Sxx / double(Mix.size()) * 1024 : 0;
  };
  State.counters["creep_KB_per_load"] = KBPerLoad(Resident);
  State.counters["live_creep_KB_per_load"] = KBPerLoad(Live);
  CloseWindow(F);
  fs::remove_all(Dir);
}

// The wake-ups of the program's loop (Application's HandleMessage) over ten seconds with the window idle:
// its first previews shown, nothing animating, no input.
void IdleWakeUps(benchmark::State& State) {
  TfrmMain* F = OpenWindow();
  if (!F) {
    State.SkipWithError("no display");
    return;
  }
  Settle(3000);
  int WakeUps = 0, Looks = 0;
  for (auto _ : State) {
    bool Done = false;
    g_timeout_add(
        10000,
        [](gpointer D) -> gboolean {
          *static_cast<bool*>(D) = true;
          return G_SOURCE_REMOVE;
        },
        &Done);
    TLoopPolls Count;
    while (!Done) Application->HandleMessage();
    WakeUps = Count.Waits - 1;  // the last wait ends with the span's own timer
    Looks = Count.Looks;
  }
  State.counters["wake_ups"] = WakeUps;
  State.counters["polls_without_sleep"] = Looks;
  CloseWindow(F);
}

}  // namespace

BENCHMARK_CAPTURE(StartToFirstPaint, Program, TStartPlan{})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(StartToFirstPaint, NotBesideGtk, TStartPlan{.BesideGtk = false})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(StartToFirstPaint, PanelsNotAhead, TStartPlan{.PaintPanelsAhead = false})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(StartToFirstPaint, WaitForDevice, TStartPlan{.PanelsBeforeDevice = false})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(ChangeToPreviews, Rendered, false, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ChangeToPreviews, Shown, true, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ChangeToPreviews, ShownAfterAPause, true, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReduceAndShadow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(IconJob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(IdleWakeUps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(ResidentOverLoads, Named, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(ResidentOverLoads, ThroughChooser, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(PeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(ManyMeshesToPreviews, 3DS, WriteManyMeshes3DS)
    ->Arg(1000)->Arg(10000)->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(ManyMeshesToPreviews, MD3, WriteManyMeshesMD3)
    ->Arg(1000)->Arg(10000)->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(ModelToIcons, PeakMemoryLarge3DS, WriteLargeModel)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(ModelToIcons, PeakMemoryEightLargeTextures, WriteEightLargeTexturesModel)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(ModelToIcons, PeakMemoryClassicMD3, WriteClassicLimitsMD3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
