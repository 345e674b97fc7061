/*
 * Shared pieces of the soak's two threads: the steady millisecond clock, the action log written
 * straight to its file under a lock, and the hand-off of requests from the input thread to the
 * next iteration of whichever GLib loop runs, where the registered handler takes them or, with
 * none set, they are dropped.
 */
#include "tests/soak/soak_shared.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <chrono>

uint64_t SoakNow() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

TActionLog::TActionLog(const std::string& Path) {
  if (!Path.empty()) FFile = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

TActionLog::~TActionLog() {
  if (FFile >= 0) ::close(FFile);
}

void TActionLog::Action(uint64_t Seq, const std::string& Text) { Write("#" + std::to_string(Seq) + " " + Text + "\n"); }

void TActionLog::Note(uint64_t Seq, const std::string& Text) {
  Write("   #" + std::to_string(Seq) + ": " + Text + "\n");
}

void TActionLog::Write(const std::string& Line) {
  std::lock_guard<std::mutex> G(FLock);
  if (FFile < 0) return;
  // One write per line, unbuffered: what a crash leaves in the file is every line written before it.
  for (size_t Done = 0; Done < Line.size();) {
    // A short write goes on from where it stopped; an error or a zero-byte write drops the rest of
    // the line.
    const ssize_t N = ::write(FFile, Line.data() + Done, Line.size() - Done);
    if (N <= 0) return;
    Done += static_cast<size_t>(N);
  }
}

void (*SoakRequestHandler)(const TSoakRequest& R) = nullptr;

void PostSoakRequest(const TSoakRequest& R) {
  // The request is copied to the heap; GLib calls the destroy function once it is done with the
  // callback, which frees the copy.
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer Data) -> gboolean {
        if (SoakRequestHandler) SoakRequestHandler(*static_cast<TSoakRequest*>(Data));
        return G_SOURCE_REMOVE;
      },
      new TSoakRequest(R), [](gpointer Data) { delete static_cast<TSoakRequest*>(Data); });
}
