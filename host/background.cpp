/*
 * Runs queued jobs on one worker thread that is created on demand. Queue adds each job under the
 * mutex and starts a thread only when none is running. Run drains the deque and clears FRunning
 * under the same lock, so a job queued later either is picked up by the running thread or starts a
 * new one.
 */
#include "host/background.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

class TBackground {
 public:
  ~TBackground() {
    if (FThread.joinable()) FThread.join();
  }

  void Queue(std::function<void()> Job) {
    std::unique_lock Lock(FMutex);
    FJobs.push_back(std::move(Job));
    // The running thread checks the deque under this lock before it ends, so it takes this job
    // too.
    if (FRunning) return;
    // The thread before has run out of jobs: it is ending, or has ended.
    if (FThread.joinable()) FThread.join();
    FRunning = true;
    FThread = std::thread([this] { Run(); });
  }

 private:
  void Run() {
    std::unique_lock Lock(FMutex);
    while (!FJobs.empty()) {
      std::function<void()> Job = std::move(FJobs.front());
      FJobs.pop_front();
      // The lock is released while a job runs, so Queue can add jobs meanwhile.
      Lock.unlock();
      Job();
      Lock.lock();
    }
    FRunning = false;
  }

  std::mutex FMutex;
  std::deque<std::function<void()>> FJobs;
  std::thread FThread;
  bool FRunning = false;
};

TBackground& Background() {
  static TBackground B;
  return B;
}

}  // namespace

void RunInBackground(std::function<void()> Job) { Background().Queue(std::move(Job)); }
