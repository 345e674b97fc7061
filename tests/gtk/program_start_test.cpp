// The program itself, started as a user starts it, on the tests' display.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Starts the program with Extra added to the environment and gathers its error output until it holds
// Wanted or a minute passes; then ends it. The text read.
std::string ErrorOutputUntil(const std::string& Extra, const std::string& Wanted) {
  int Pipe[2];
  if (::pipe(Pipe) != 0) return {};
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 2);
  posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
  std::vector<std::string> Env{Extra};
  for (char** E = environ; *E; ++E) Env.emplace_back(*E);
  std::vector<char*> Envp;
  for (std::string& E : Env) Envp.push_back(E.data());
  Envp.push_back(nullptr);
  char Program[] = PICTAVO_PROGRAM;
  char* Argv[] = {Program, nullptr};
  pid_t Pid = 0;
  const int Err = ::posix_spawn(&Pid, Program, &Actions, nullptr, Argv, Envp.data());
  posix_spawn_file_actions_destroy(&Actions);
  ::close(Pipe[1]);
  std::string Text;
  const auto End = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (Err == 0 && Text.find(Wanted) == std::string::npos && std::chrono::steady_clock::now() < End) {
    pollfd P{Pipe[0], POLLIN, 0};
    if (::poll(&P, 1, 500) <= 0) continue;
    char Buf[4096];
    const ssize_t N = ::read(Pipe[0], Buf, sizeof Buf);
    if (N <= 0) break;
    Text.append(Buf, size_t(N));
  }
  ::close(Pipe[0]);
  if (Err == 0) {
    ::kill(Pid, SIGKILL);
    int Status = 0;
    ::waitpid(Pid, &Status, 0);
  }
  return Text;
}

// With no 3D driver to be had (the driver list names none), the window could show nothing: the program
// says why instead of showing an empty window.
TEST(ProgramStart, WithoutA3DDeviceTheProgramSaysWhy) {
  const std::string Message = "No 3D device could be opened (OpenGL through EGL)";
  const std::string Said = ErrorOutputUntil("__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/vendor.json", Message);
  EXPECT_NE(Said.find(Message), std::string::npos) << Said;
}

}  // namespace
