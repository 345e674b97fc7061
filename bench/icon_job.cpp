// The icon job in one process, as the program does it: the modules started and the window's form made,
// a model loaded, rendered at 1024 x 1024, reduced with its shadow into the six previews and written as
// .ico, .icns and .png, the form freed and the modules stopped. Prints each step's time, the whole from
// main's start to the modules' end, the page faults and the peak resident size. The form is not shown,
// so no display is needed; with --window the program's start sequence shows the window until its first
// previews before the model is loaded, and the program's end follows (run under Xvfb).
// Usage: icon_job [--window] [MODEL]
//          one job. MODEL is a .3ds or .md3 file; by default the largest 3DS model of Debian's
//          assimp-testmodels (1,368 faces, four materials).
//        icon_job --against OTHER [--runs N] [--window] [MODEL]
//          N jobs (15) of this program and N of OTHER (this source built from another tree), each a
//          process of its own, in turn, the first of each pair alternating; prints the medians of the
//          jobs' own totals, of their processes (spawn to exit), of the processor time (user, system) and
//          page faults of their processes, and the load average before and after.
// The start grows with the fonts installed (fontconfig lists them all once): FONTCONFIG_FILE naming a
// configuration with thousands of faces shows a machine that has them.
#include <gtk/gtk.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/run_times.h"
#include "converter/program/start_sequence.h"
#include "converter/window/converter_module.h"
#include "converter/window/main_form.h"
#include "host/forms.h"
#include "host/gtk/gtk_host.h"
#include "host/modules.h"
#include "resources/resources.h"
#include "widgets3d/widgets3d.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

// Without an extension: the program's load takes it under a name ending in .3ds.
constexpr const char* DefaultModel = "/usr/share/assimp/models/3DS/testFormatDetection";

// The steps' times, each from the end of the one before (the first from main's start).
class TSteps {
 public:
  explicit TSteps(TClock::time_point Start) : FStart(Start), FAt(Start) {}
  void End(const char* Name) {
    const TClock::time_point Now = TClock::now();
    char Ms[32];
    std::snprintf(Ms, sizeof Ms, " %.1f", MsBetween(FAt, Now));
    FText += std::string(FText.empty() ? "" : " ") + Name + Ms;
    FAt = Now;
  }
  const std::string& Text() const { return FText; }
  double Total() const { return MsBetween(FStart, FAt); }

 private:
  TClock::time_point FStart, FAt;
  std::string FText;
};

// What the user does once the window is there: a model loaded, its previews rendered, the three files
// written.
void LoadAndSave(TfrmMain* F, const std::string& Model, const fs::path& Dir, TSteps& Steps) {
  F->LoadModel(Model);
  Steps.End("load");
  F->RenderIcons();
  Steps.End("icons");
  for (const char* Name : {"job.ico", "job.icns", "job.png"}) F->SaveIcon((Dir / Name).string());
  Steps.End("write");
}

void Job(bool Window, const std::string& Model, const fs::path& Dir, TSteps& Steps) {
  if (!Window) {
    StartModule(ResourcesModule);
    StartModule(Widgets3DModule);
    StartModule(ConverterModule);
    auto* F = static_cast<TfrmMain*>(CreateForm(TfrmMain::StaticClass()));
    Steps.End("start");
    LoadAndSave(F, Model, Dir, Steps);
    Free(F);
    StopModules();
    Steps.End("stop");
    return;
  }
  TStartSequence Start;
  if (!GtkDisplayAvailable()) throw std::runtime_error("no display to show the window on");
  TGtkHost Gtk;
  TfrmMain* F = Start.ShowWindow();
  // Until the window shows its first previews, as a user sees it before loading a model.
  while (F->RenderCount() == 0) gtk_main_iteration();
  for (const uint64_t Painted = TGtkWidgetSet::PaintCount(); TGtkWidgetSet::PaintCount() == Painted;)
    gtk_main_iteration();
  Steps.End("start");
  LoadAndSave(F, Model, Dir, Steps);
  // As the program ends: the modules' end frees the window, while the GTK host is there.
  Start.Stop();
  Steps.End("stop");
}

int RunJob(TClock::time_point Start, bool Window, std::string Model) {
  std::string Template = (fs::temp_directory_path() / "pictavo-icon-job-XXXXXX").string();
  if (!::mkdtemp(Template.data())) {
    std::perror("icon_job: temporary folder");
    return 1;
  }
  const fs::path Dir = Template;
  if (Model.empty()) {
    Model = (Dir / "model.3ds").string();
    fs::create_symlink(DefaultModel, Model);
  }
  TSteps Steps(Start);
  int Status = 0;
  try {
    Job(Window, Model, Dir, Steps);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "icon_job: %s\n", E.what());
    Status = 1;
  }
  std::error_code Ignored;
  fs::remove_all(Dir, Ignored);
  // Page faults cost time that counts of instructions miss: each is a page the kernel clears.
  rusage U{};
  getrusage(RUSAGE_SELF, &U);
  if (Status == 0)
    std::printf("%s ms, %ld page faults, peak %.1f MB\ntotal_ms %.2f\n", Steps.Text().c_str(),
                U.ru_minflt + U.ru_majflt, double(U.ru_maxrss) / 1024, Steps.Total());
  return Status;
}

// What one job's process took: its own total, the process from spawn to exit and the processor time it
// used (user and system, every thread), in ms, and its page faults.
struct TRun {
  double Total = 0, Process = 0, User = 0, System = 0, Faults = 0;
};

// One job of Program in a process of its own; false when it failed.
bool Spawn(const std::string& Program, const std::vector<std::string>& Args, TRun& Run) {
  int Pipe[2];
  if (pipe(Pipe) != 0) return false;
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);
  posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
  std::vector<char*> Argv = {const_cast<char*>(Program.c_str())};
  for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  pid_t Pid = 0;
  const TClock::time_point Start = TClock::now();
  const int Error = posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  close(Pipe[1]);
  std::string Out;
  char Buffer[512];
  for (ssize_t N; Error == 0 && (N = read(Pipe[0], Buffer, sizeof Buffer)) > 0;) Out.append(Buffer, size_t(N));
  close(Pipe[0]);
  int Ended = 0;
  rusage U{};
  if (Error != 0 || wait4(Pid, &Ended, 0, &U) != Pid) return false;
  Run.Process = MsBetween(Start, TClock::now());
  auto Ms = [](const timeval& T) { return double(T.tv_sec) * 1e3 + double(T.tv_usec) / 1e3; };
  Run.User = Ms(U.ru_utime);
  Run.System = Ms(U.ru_stime);
  Run.Faults = double(U.ru_minflt + U.ru_majflt);
  const size_t At = Out.find("total_ms ");
  if (!WIFEXITED(Ended) || WEXITSTATUS(Ended) != 0 || At == std::string::npos) return false;
  Run.Total = std::strtod(Out.c_str() + At + 9, nullptr);
  return true;
}

int Compare(const std::string& Other, int Runs, const std::vector<std::string>& Args) {
  const std::string Programs[2] = {fs::canonical("/proc/self/exe").string(), Other};
  std::vector<TRun> Done[2];
  double Before[3] = {}, After[3] = {};
  getloadavg(Before, 3);
  for (int R = 0; R < Runs; ++R)
    for (int K = 0; K < 2; ++K) {
      const int I = (K + R) % 2;
      TRun Run;
      if (!Spawn(Programs[I], Args, Run)) {
        std::fprintf(stderr, "icon_job: %s failed\n", Programs[I].c_str());
        return 1;
      }
      Done[I].push_back(Run);
    }
  getloadavg(After, 3);
  auto MedianOf = [&Done](int I, double TRun::*Field) {
    std::vector<double> V;
    for (const TRun& R : Done[I]) V.push_back(R.*Field);
    return Median(V);
  };
  for (int I = 0; I < 2; ++I)
    std::printf("%-5s job %.1f ms, process %.1f ms, user %.1f ms, system %.1f ms, %.0f page faults: %s\n",
                I == 0 ? "this" : "other", MedianOf(I, &TRun::Total), MedianOf(I, &TRun::Process),
                MedianOf(I, &TRun::User), MedianOf(I, &TRun::System), MedianOf(I, &TRun::Faults), Programs[I].c_str());
  auto Ratio = [&MedianOf](double TRun::*Field) { return MedianOf(0, Field) / MedianOf(1, Field); };
  std::printf("medians of %d runs each, interleaved; this / other: job %.3f, process %.3f, user %.3f, system %.3f\n",
              Runs, Ratio(&TRun::Total), Ratio(&TRun::Process), Ratio(&TRun::User), Ratio(&TRun::System));
  std::printf("load average before %.2f %.2f %.2f, after %.2f %.2f %.2f\n", Before[0], Before[1], Before[2], After[0],
              After[1], After[2]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const TClock::time_point Start = TClock::now();
  std::string Other, Model;
  int Runs = 15;
  bool Window = false;
  for (int I = 1; I < argc; ++I) {
    if (std::strcmp(argv[I], "--against") == 0 && I + 1 < argc)
      Other = argv[++I];
    else if (std::strcmp(argv[I], "--runs") == 0 && I + 1 < argc)
      Runs = std::max(1, std::atoi(argv[++I]));
    else if (std::strcmp(argv[I], "--window") == 0)
      Window = true;
    else
      Model = argv[I];
  }
  if (Other.empty()) return RunJob(Start, Window, Model);
  std::vector<std::string> Args;
  if (Window) Args.emplace_back("--window");
  if (!Model.empty()) Args.push_back(Model);
  return Compare(Other, Runs, Args);
}
