// The glyph atlases of the Direct3D canvas under their byte budget, as set and lifted: scenes of 3D
// texts drawn frame after frame into a bitmap of 800 x 600 through the OpenGL device. Each case runs
// with either budget in a process of its own, so that the memory it reports is its own. Animated sizes
// follow a looping animation of two seconds at 60 frames a second where a millisecond clock places them
// (a frame up to a millisecond early or late), so that no two loops pass the same sizes.
// For each it prints: the milliseconds a frame takes (wall time, the mean after the first frame and the
// slowest; CPU time of the process, the mean after the first frame); where the sizes come to hold, the
// most pixels a frame changed from the frame before from the second frame on that they held ("px") and
// the last frame that changed any, counted from the first that they held ("last"); the atlases built and
// what they weigh at most; and the memory: heap in use (malloc's count) and resident, at the start, at
// the end and at most, in MB.
// Usage: text_budget_3d                    every case, as set and lifted
//        text_budget_3d CASE set|lifted    one case
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/resident_memory.h"
#include "bench/run_times.h"
#include "host/modules.h"
#include "host/scoped.h"
#include "render3d/canvas_directx.h"
#include "render3d/render3d_module.h"
#include "scene3d/bitmap3d.h"
#include "scene3d/objects3d.h"
#include "scene3d/primitives3d.h"
#include "scene3d/scene3d.h"

extern char** environ;

namespace {

constexpr int TargetW = 800, TargetH = 600;

// The size of text K (of N) at frame F.
using TSizeOf = std::function<float(int K, int N, int F)>;

// What a frame of a 60 Hz display shows of a clock that counts milliseconds: frame F's time.
double FrameMs(int F) {
  uint32_t Seed = uint32_t(F) * 2654435761u;
  Seed ^= Seed >> 15;
  Seed *= 2246822519u;
  return std::round(F * 1000.0 / 60 + (double(Seed >> 16) / 65536.0 * 2 - 1));
}

// A looping animation of the size from From to To over two seconds, started Phase ms before frame 0.
float Looping(float From, float To, int F, double Phase) {
  return From + (To - From) * float(std::fmod(FrameMs(F) + Phase, 2000.0) / 2000.0);
}

// N sizes spread from From to To, rounded to whole pixels, plus Off.
float Spread(float From, float To, int K, int N, float Off) {
  return std::round(From + (To - From) * float(K) / float(std::max(N - 1, 1))) + Off;
}

struct TCase {
  const char* Name;
  int Texts;
  int Frames;
  TSizeOf SizeOf;
  int HeldFrom;  // the frame from which every size holds; -1: none, the pixels are not counted
};

const std::vector<TCase>& Cases() {
  static const std::vector<TCase> All = {
      {"still 40 whole sizes 37-79", 40, 30, [](int K, int N, int) { return Spread(37, 79, K, N, 0); }, 0},
      {"still 40 sizes 37.3-79.3", 40, 30, [](int K, int N, int) { return Spread(37, 79, K, N, 0.3f); }, 0},
      {"still 80 whole sizes 37-122", 80, 30, [](int K, int N, int) { return Spread(37, 122, K, N, 0); }, 0},
      {"still 40 beside 1 animated", 41, 600,
       [](int K, int N, int F) { return K == N - 1 ? Looping(20, 140, F, 0) : Spread(37, 79, K, N - 1, 0); }, -1},
      {"animated 1 text 20-140", 1, 8000, [](int, int, int F) { return Looping(20, 140, F, 0); }, -1},
      {"animated 20 texts 20-140", 20, 30000, [](int K, int, int F) { return Looping(20, 140, F, 100.0 * K); }, -1},
      // A size a user drags: a new size every third frame, each held long enough to be still.
      {"stepped 1 text 20-140", 1, 3000,
       [](int, int, int F) { return 20 + float(std::fmod((F / 3) * 0.37, 120.0)); }, -1},
      // An animation that ends off the quarters, then holds its size.
      {"animation to 50.3, then still", 1, 120,
       [](int, int, int F) { return F < 60 ? 30 + 20.3f * float(F) / 60 : 50.3f; }, 60},
  };
  return All;
}

int RunCase(const TCase& C, bool Lifted) {
  StartModule(Render3DModule);
  if (!Direct3D9Object()) {
    std::printf("%s: no EGL display\n", C.Name);
    StopModules();
    return 1;
  }
  {
    TOwned<TolBitmap> Target(Create<TolBitmap>(TargetW, TargetH));
    auto* Canvas = dynamic_cast<TolDirectXCanvas*>(Target->GetCanvas());
    if (Lifted) Canvas->SetFontCacheBudget(SIZE_MAX);
    TOwned<TolCamera> Camera(Create<TolCamera>(nullptr));
    Camera->Position()->SetPoint(MakePoint3D(0, -70, 0));
    TOwned<TolDummy> Root(Create<TolDummy>(nullptr));
    std::vector<TolText*> Texts;
    const int Columns = 8, Rows = (C.Texts + Columns - 1) / Columns;
    for (int K = 0; K < C.Texts; ++K) {
      auto* T = Create<TolText>(nullptr);
      T->SetParent(Root.get());
      T->SetText(u"Atlas");
      T->Position()->SetPoint(
          MakePoint3D(8 * (float(K % Columns) - float(Columns - 1) / 2), 0, 3 * (float(Rows - 1) / 2 - float(K / Columns))));
      Texts.push_back(T);
    }
    Root->SetCanvas(Canvas);
    const size_t Pixels = size_t(TargetW) * TargetH;
    std::vector<uint32_t> Before(Pixels);
    double Seconds = 0, CpuMs = 0, Slowest = 0, AtlasMost = 0;
    uint64_t Built = 0, MostChanged = 0;
    int LastChange = 0;
    const double HeapStart = HeapInUseMB(), ResidentStart = ResidentMB("VmRSS:");
    double HeapMost = HeapStart, ResidentMost = ResidentStart;
    for (int F = 0; F < C.Frames; ++F) {
      for (int K = 0; K < C.Texts; ++K) Texts[K]->Font()->SetSize(C.SizeOf(K, C.Texts, F));
      const auto T0 = std::chrono::steady_clock::now();
      const double Cpu0 = ProcessCpuMs();
      RenderFrame3D(Canvas, {Root.get()}, Camera.get(), false, 0xFF202020, 0xFF000000);
      const double S = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
      if (F > 0) {
        Seconds += S;
        CpuMs += ProcessCpuMs() - Cpu0;
      }
      Slowest = std::max(Slowest, S);
      double Bytes = 0;
      for (const auto& [Font, A] : Canvas->FontCache()) {
        Built = std::max(Built, A.Serial);
        Bytes += double(TolAtlasBytes{}(A));
      }
      AtlasMost = std::max(AtlasMost, Bytes / 1048576);
      if (C.HeldFrom >= 0) {
        const uint32_t* P = Target->Pixels();
        uint64_t Changed = 0;
        for (size_t I = 0; I < Pixels; ++I) Changed += P[I] != Before[I];
        if (F >= C.HeldFrom + 2) MostChanged = std::max(MostChanged, Changed);
        if (F >= C.HeldFrom && Changed) LastChange = F - C.HeldFrom;
        std::copy(P, P + Pixels, Before.begin());
      }
      HeapMost = std::max(HeapMost, HeapInUseMB());
      ResidentMost = std::max(ResidentMost, ResidentMB("VmRSS:"));
    }
    const int Later = std::max(C.Frames - 1, 1);
    std::printf("%-30s %-6s %6.2f %8.1f %6.2f ", C.Name, Lifted ? "lifted" : "set", Seconds * 1e3 / Later,
                Slowest * 1e3, CpuMs / Later);
    if (C.HeldFrom >= 0)
      std::printf("%8llu %4d ", static_cast<unsigned long long>(MostChanged), LastChange);
    else
      std::printf("%8s %4s ", "-", "-");
    std::printf("%6llu %7.1f  %6.1f %6.1f %6.1f  %6.1f %6.1f %6.1f\n", static_cast<unsigned long long>(Built),
                AtlasMost, HeapStart, HeapInUseMB(), HeapMost, ResidentStart, ResidentMB("VmRSS:"), ResidentMost);
    std::fflush(stdout);
  }
  StopModules();
  return 0;
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc == 3) {
    for (const TCase& C : Cases())
      if (C.Name == std::string(Argv[1])) return RunCase(C, std::strcmp(Argv[2], "lifted") == 0);
    std::fprintf(stderr, "no case \"%s\"\n", Argv[1]);
    return 2;
  }
  std::printf("%-30s %-6s %6s %8s %6s %8s %4s %6s %7s  %6s %6s %6s  %6s %6s %6s\n", "case", "budget", "ms", "slowest",
              "cpu", "px", "last", "built", "atl_MB", "heap0", "heap", "heap^", "res0", "res", "res^");
  std::fflush(stdout);
  int Failed = 0;
  for (const TCase& C : Cases())
    for (const char* Budget : {"set", "lifted"}) {
      std::string Name = C.Name, Mode = Budget;
      char* Args[] = {Argv[0], Name.data(), Mode.data(), nullptr};
      pid_t Pid = 0;
      int Status = 0;
      if (posix_spawn(&Pid, "/proc/self/exe", nullptr, nullptr, Args, environ) != 0 || waitpid(Pid, &Status, 0) < 0 ||
          !WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
        ++Failed;
    }
  return Failed ? 1 : 0;
}
