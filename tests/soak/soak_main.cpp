// The soak: the program's window and every editor window under seeded random real X input for a given
// time. scripts/soak.sh builds it with the sanitizers and runs it on an Xvfb display of its own:
//
//   pictavo_soak SECONDS SEED FOLDER
//
// FOLDER is the soak's own: the files the dialogs are answered with are copied there, saves go there,
// and the numbered actions are written to FOLDER/actions.log as they happen. A sanitizer report, a
// crash, a GLib or GTK warning or critical, a hang (no repaint while input flows, for 30 s with the
// program idle or 5 minutes busy) or something an action left open ends the run with a non-zero status;
// the same seed gives the same sequence of actions.
#include "tests/soak/soak_main.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "converter/window/converter_module.h"
#include "converter/window/main_form.h"
#include "designers/designers_module.h"
#include "host/application.h"
#include "host/gtk/gtk_host.h"
#include "host/modules.h"
#include "resources/resources.h"
#include "tests/soak/driver.h"
#include "tests/soak/stage.h"
#include "widgets3d/gl_loaders.h"
#include "widgets3d/widgets3d.h"

#ifdef PICTAVO_SANITIZE
#include <sanitizer/common_interface_defs.h>
#endif

namespace fs = std::filesystem;

namespace {

pthread_t MainThread;
std::atomic<bool> Failing{false};
std::atomic<bool> StackShown{false};

// The calling thread's stack, by the sanitizer runtime's printer, which only a sanitizer build links.
void PrintStack() {
#ifdef PICTAVO_SANITIZE
  __sanitizer_print_stack_trace();
#else
  static const char Note[] = "soak: no stack in a build without the sanitizers\n";
  (void)!::write(2, Note, sizeof(Note) - 1);
#endif
}

void ShowMainStack(int) {
  static const char Head[] = "soak: the user-interface thread was here:\n";
  (void)!::write(2, Head, sizeof(Head) - 1);
  PrintStack();
  StackShown = true;
}

// GLib's messages: warnings and criticals end the run, the rest are written as GLib writes them.
GLogWriterOutput LogWriter(GLogLevelFlags Level, const GLogField* Fields, gsize N, gpointer) {
  if (Level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) {
    std::string Domain = "?", Message;
    for (gsize I = 0; I < N; ++I) {
      const std::string Key = Fields[I].key;
      const char* Value = static_cast<const char*>(Fields[I].value);
      if (Key == "GLIB_DOMAIN" && Value) Domain = Value;
      if (Key == "MESSAGE" && Value) Message = Value;
    }
    const char* Kind = (Level & G_LOG_LEVEL_WARNING) ? "warning" : "critical";
    SoakFail(std::string("GLib ") + Kind + " (" + Domain + "): " + Message);
  }
  return g_log_writer_default(Level, Fields, N, nullptr);
}

// The files the dialogs are answered with: every model of the test data (good, broken and fuzzed,
// named with the extension the program looks for), the real models and textures the set-up installs,
// pictures whole and cut short, and style texts good and broken.
TSoakFiles PrepareFiles(const std::string& Dir) {
  TSoakFiles R;
  R.Dir = Dir;
  const fs::path Files = fs::path(Dir) / "files";
  fs::create_directories(Files);
  fs::create_directories(fs::path(Dir) / "saved");
  const fs::path Data = fs::path(PICTAVO_SOURCE_DIR) / "tests" / "data";
  // At most Most files of a folder, the first by name: a chooser reads its folder in the background,
  // and a smaller one is read before it is answered.
  auto CopyAll = [&](const fs::path& From, const std::string& Prefix, const std::string& Ext, size_t Most = 1000) {
    std::error_code E;
    if (!fs::is_directory(From, E)) return;
    std::vector<fs::path> Paths;
    for (const auto& F : fs::directory_iterator(From))
      if (F.is_regular_file()) Paths.push_back(F.path());
    std::sort(Paths.begin(), Paths.end());
    if (Paths.size() > Most) Paths.resize(Most);
    for (const fs::path& P : Paths) {
      std::string Name = Prefix + P.filename().string();
      if (!Ext.empty() && P.extension() != Ext) Name = Prefix + P.stem().string().substr(0, 12) + Ext;
      fs::copy_file(P, Files / Name, fs::copy_options::overwrite_existing, E);
    }
  };
  CopyAll(Data / "fuzz" / "fuzz_3ds", "", "");
  CopyAll(Data / "fuzz" / "fuzz_md3", "", "");
  CopyAll(Data / "fuzz" / "fuzz_3ds_model", "fuzzed_", ".3ds", 40);
  CopyAll(Data / "fuzz" / "fuzz_md3_model", "fuzzed_", ".md3", 20);
  CopyAll(Data / "fuzz" / "fuzz_image", "", "");
  CopyAll(Data / "gdiplus", "", "");
  CopyAll(Data / "fuzz" / "fuzz_component_text", "", ".pxstyle");
  CopyAll("/usr/share/assimp/models/3DS", "", "");
  // Pictures cut in the middle.
  std::error_code E;
  for (const auto& F : fs::directory_iterator(Data / "fuzz" / "fuzz_image", E)) {
    std::ifstream In(F.path(), std::ios::binary);
    std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    std::ofstream Out(Files / ("cut_" + F.path().filename().string()), std::ios::binary);
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size() / 2));
  }
  for (const auto& F : fs::directory_iterator(Files))
    if (F.is_regular_file()) R.Files.push_back(F.path().string());
  std::sort(R.Files.begin(), R.Files.end());
  return R;
}

// One run of the program, as the program starts and stops it, with the soak's stage beside its window;
// it ends when the window is closed or the time is up.
void RunSession(TSoakShared& Shared, TActionLog& Log, const TSoakFiles& Files) {
  try {
    StartModule(ResourcesModule);
    StartModule(MesaCanvasModule);
    StartModule(Widgets3DModule);
    StartModule(ConverterModule);
    StartModule(DesignersModule);
    Application->SetTitle("Pictavo");
    Application->Initialize();
    frmMain = static_cast<TfrmMain*>(CreateForm(TfrmMain::StaticClass()));
    frmMain->Show();
    {
      TStage Stage(Shared, Log, Files);
      ++Shared.Sessions;
      Shared.LastPaint = SoakNow();
      int Starting = spStarting;
      Shared.Phase.compare_exchange_strong(Starting, spRunning);
      Application->Run();
    }
  } catch (const Exception& E) {
    SoakFail(std::string("a session of the program failed: ") + E.what());
  }
  frmMain = nullptr;
  StopModules();
}

}  // namespace

void SoakFail(const std::string& Reason) {
  if (Failing.exchange(true)) {
    for (;;) ::pause();  // another thread reports
  }
  std::fprintf(stderr, "soak: FAILED: %s\n", Reason.c_str());
  std::fflush(stderr);
  if (pthread_equal(pthread_self(), MainThread)) {
    PrintStack();
  } else {
    ::pthread_kill(MainThread, SIGUSR2);
    for (int I = 0; I < 300 && !StackShown; ++I) ::usleep(10000);
  }
  ::_exit(3);
}

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s SECONDS SEED FOLDER\n", argv[0]);
    return 2;
  }
  const uint64_t Seconds = std::strtoull(argv[1], nullptr, 10), Seed = std::strtoull(argv[2], nullptr, 10);
  const std::string Dir = argv[3];
  MainThread = pthread_self();
  struct sigaction Sa {};
  Sa.sa_handler = ShowMainStack;
  ::sigaction(SIGUSR2, &Sa, nullptr);
  g_log_set_writer_func(LogWriter, nullptr, nullptr);
  if (!GtkDisplayAvailable()) {
    std::fprintf(stderr, "soak: no display\n");
    return 2;
  }
  TGtkHost Gtk;
  const TSoakFiles Files = PrepareFiles(Dir);
  TXInput X;
  if (!X.Ok()) {
    std::fprintf(stderr, "soak: no XTEST on the display\n");
    return 2;
  }
  TActionLog Log(Dir + "/actions.log");
  TSoakShared Shared;
  std::printf("soak: seed %llu, %llu s, %zu files for the dialogs\n", static_cast<unsigned long long>(Seed),
              static_cast<unsigned long long>(Seconds), Files.Files.size());
  std::fflush(stdout);
  TDriver Driver(Shared, Log, X, Seed, SoakNow() + Seconds * 1000);
  std::thread Input([&] { Driver.Run(); });
  while (Shared.Phase != spStopping) {
    int Running = spRunning;
    Shared.Phase.compare_exchange_strong(Running, spStarting);
    RunSession(Shared, Log, Files);
  }
  Shared.Phase = spEnded;
  Input.join();
  const std::vector<std::string>& Shown = Gtk.Loop().ShownExceptions();
  std::printf("soak: seed %llu: %llu actions in %llu sessions of the program, %zu messages shown\n",
              static_cast<unsigned long long>(Seed), static_cast<unsigned long long>(Driver.Actions()),
              static_cast<unsigned long long>(Shared.Sessions.load()), Shown.size());
  std::map<std::string, int> Kinds;
  for (const std::string& M : Shown) ++Kinds[M.substr(0, 100)];
  for (const auto& [M, N] : Kinds) std::printf("soak:   %4d x %s\n", N, M.c_str());
  return 0;
}
