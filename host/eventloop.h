// The event loop: a clock, repeating timers, posted callbacks and the loop that dispatches them, behind
// an abstract back end. The program installs the GTK back end; tests install the headless one with its
// manual clock.
//
// Everything runs on the user-interface thread, but for PostFromThread, by which another thread hands a
// callback over to it. Callbacks may run nested loops (a modal popup, a wait
// for an animation); a callback is never re-entered by a nested loop while it runs (a timer skips its
// ticks until its callback returns, a keyed callback posted again waits for the running one), and an
// exception leaving a callback is handed to the application's handler and does not unwind the loop.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

using TLoopProc = std::function<void()>;
// The idle handler: called when nothing is ready; returns Done. When Done is false the loop does not
// wait and calls it again in its next iteration.
using TIdleProc = std::function<bool()>;
using TTimerId = uint64_t;  // unique in the process, never reused; 0 is no timer

// Identifies a posted callback so that a second post can be merged with it and queued ones removed:
// usually the object the callback works on and a message number of its own.
struct TPostKey {
  const void* Target = nullptr;
  uint32_t Message = 0;
  bool Empty() const { return Target == nullptr && Message == 0; }
  bool operator==(const TPostKey&) const = default;
};

class TEventLoopBackend {
 public:
  TEventLoopBackend() = default;
  TEventLoopBackend(const TEventLoopBackend&) = delete;
  TEventLoopBackend& operator=(const TEventLoopBackend&) = delete;
  virtual ~TEventLoopBackend() = default;

  // Milliseconds on a monotonic clock whose origin is arbitrary but never 0.
  virtual uint64_t Now() const = 0;

  // A repeating timer: Proc runs every Interval ms (an interval of 0 counts as 1) until removed. It does
  // not fire while Proc runs, and ticks missed meanwhile come as one.
  virtual TTimerId AddTimer(uint32_t Interval, TLoopProc Proc) = 0;
  // Unknown ids and ids of other back ends are ignored.
  virtual void RemoveTimer(TTimerId Id) = 0;

  // Queues Proc behind the callbacks already queued. With a non-empty key, a callback still queued under
  // the same key absorbs this one: false is returned and Proc is dropped.
  virtual bool Post(TLoopProc Proc, TPostKey Key = {}) = 0;
  // From any thread: queues Proc as Post does, for the loop's thread to take at its next look at the
  // queue, and wakes a wait of the loop. What Proc needs is handed over with it; the thread touches none
  // of it afterwards.
  virtual void PostFromThread(TLoopProc Proc, TPostKey Key = {}) = 0;
  // Drops the queued callbacks with this key; returns how many.
  virtual int RemovePosted(TPostKey Key) = 0;
  // Drops every queued callback whose key names Target (an object going away); returns how many.
  virtual int RemovePostedFor(const void* Target) = 0;

  // Dispatches what is ready now without waiting and without the idle handler: the callbacks queued
  // before the call, in order, then the timers that are due. True when anything ran. Called from a
  // handler, this is a nested loop with a level of its own (host/delivery.h).
  bool ProcessMessages();
  // One iteration of a message loop: dispatches one ready callback or timer (a toolkit back end may
  // dispatch several that became ready together). When none is ready, runs
  // Idle (when given); when that reports Done and MayBlock is set, waits for the next event and
  // dispatches it. True when anything ran. A level of its own, as ProcessMessages.
  bool RunOnce(bool MayBlock, const TIdleProc& Idle);
  // Makes a pending or coming wait of RunOnce return without dispatching.
  virtual void Wake() = 0;

  // Runs iterations until Quit; nested runs are allowed and Quit ends the innermost one.
  void Run(const TIdleProc& Idle = nullptr);
  void Quit();

  // Presents the message of an exception that left a callback (a message box, or stderr without a
  // display). Must not throw.
  virtual void ShowException(const std::string& Caption, const std::string& Message) = 0;

 protected:
  static TTimerId NewTimerId();
  // What ProcessMessages and RunOnce do, in the back end.
  virtual bool DoProcessMessages() = 0;
  virtual bool DoRunOnce(bool MayBlock, const TIdleProc& Idle) = 0;

 private:
  bool FQuit = false;
};

// Runs a callback of the loop as a delivery and a dispatch (host/delivery.h); an exception leaving it
// goes to HandleLoopException.
void DispatchLoopProc(const TLoopProc& Proc) noexcept;
// Runs the idle handler (when given) as a delivery and a dispatch and returns its Done; true when it, or
// a handler it ran, raised, so that a failing handler does not make the loop spin.
bool RunIdleProc(const TIdleProc& Idle) noexcept;

// The queue of posted callbacks, shared by the back ends: order of posting, merging by key, and no
// re-entry of a keyed callback from a nested loop while it runs. The loop's thread alone uses it, but for
// PostFromThread: what other threads hand over waits under a lock until the loop's thread next looks at
// the queue (any other call), which then posts it.
class TPostQueue {
 public:
  TPostQueue() = default;
  TPostQueue(const TPostQueue&) = delete;
  TPostQueue& operator=(const TPostQueue&) = delete;
  ~TPostQueue() { Clear(); }

  bool Post(TLoopProc Proc, TPostKey Key);
  void PostFromThread(TLoopProc Proc, TPostKey Key);
  int Remove(TPostKey Key);
  int RemoveFor(const void* Target);
  // Callbacks posted from now on come after the mark.
  uint64_t Mark() {
    TakeHandedOver();
    return FNextSeq;
  }
  // Runs the first callback posted before Mark that may run now. False when there is none.
  bool DispatchOne(uint64_t Mark = UINT64_MAX);
  bool HasReady();
  // What is queued, without what other threads handed over and the loop's thread has not taken yet.
  int Count() const { return static_cast<int>(FQueue.size()); }
  void Clear();

 private:
  struct TPosted {
    uint64_t Seq = 0;
    TPostKey Key;
    TLoopProc Proc;
  };
  bool KeyRunning(const TPostKey& Key) const;
  // Posts what other threads handed over, in their order.
  void TakeHandedOver();

  std::mutex FHandedLock;
  std::vector<std::pair<TLoopProc, TPostKey>> FHandedOver;  // under FHandedLock
  std::atomic<bool> FAnyHandedOver{false};

  uint64_t FNextSeq = 1;
  std::deque<TPosted> FQueue;
  std::set<std::pair<const void*, uint32_t>> FQueuedKeys;  // at most one queued callback per key
  std::vector<TPostKey> FRunningKeys;
};

// The process-wide back end. SetEventLoopBackend returns the previous one; the caller keeps ownership.
TEventLoopBackend* SetEventLoopBackend(TEventLoopBackend* Backend);
TEventLoopBackend* GetEventLoopBackend();  // nil when none is installed
TEventLoopBackend& EventLoop();            // raises EInvalidOperation when none is installed

// Installs a back end for the lifetime of the scope and restores the previous one afterwards.
class TEventLoopScope {
 public:
  explicit TEventLoopScope(TEventLoopBackend* Backend) : FPrevious(SetEventLoopBackend(Backend)) {}
  ~TEventLoopScope() { SetEventLoopBackend(FPrevious); }
  TEventLoopScope(const TEventLoopScope&) = delete;
  TEventLoopScope& operator=(const TEventLoopScope&) = delete;

 private:
  TEventLoopBackend* FPrevious;
};

// The animation clock in milliseconds: the back end's clock (the manual one in tests), or the process's
// monotonic clock when no back end is installed. The 32-bit form wraps like the system call it stands for.
uint32_t TimeGetTime();
uint64_t TimeGetTime64();

// The message of an exception as the user sees it: UTF-8, whatever bytes from outside (a name read from
// a file) it carries.
std::string ExceptionMessage(const std::exception_ptr& E);
// Called inside a catch block: gives the current exception to the application's handler (or shows it
// when there is no application). Never throws.
void HandleLoopException() noexcept;
