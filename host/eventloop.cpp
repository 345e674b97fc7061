/*
 * Implements the shared parts of the loop: Run and Quit, the level wrappers around the back end's
 * DoRunOnce and DoProcessMessages, the guarded running of loop and idle callbacks, and TPostQueue,
 * which back ends use to order, merge and dispatch posted callbacks. Other threads hand callbacks
 * over under a lock, and each later queue call on the loop's thread moves them in first. One
 * static pointer holds the back end, which also supplies the clock.
 */
#include "host/eventloop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "host/application.h"
#include "host/delivery.h"
#include "host/sysutils.h"
#include "host/utf.h"

namespace {
TEventLoopBackend* CurrentBackend = nullptr;
TTimerId LastTimerId = 0;
}  // namespace

void TEventLoopBackend::Run(const TIdleProc& Idle) {
  // Clearing first discards a Quit made while no run was active, so it cannot end this run at
  // once.
  FQuit = false;
  while (!FQuit) RunOnce(true, Idle);
  FQuit = false;  // the enclosing run goes on
}

void TEventLoopBackend::Quit() {
  FQuit = true;
  Wake();
}

// One counter serves every back end, and it starts at 1, so ids never repeat and 0 stays "no
// timer".
TTimerId TEventLoopBackend::NewTimerId() { return ++LastTimerId; }

bool TEventLoopBackend::ProcessMessages() {
  TLoopLevel Level;
  return DoProcessMessages();
}

bool TEventLoopBackend::RunOnce(bool MayBlock, const TIdleProc& Idle) {
  TLoopLevel Level;
  return DoRunOnce(MayBlock, Idle);
}

void DispatchLoopProc(const TLoopProc& Proc) noexcept {
  TDelivery D;
  if (Proc) Dispatch(Proc);
}

bool RunIdleProc(const TIdleProc& Idle) noexcept {
  if (!Idle) return true;
  TDelivery D;
  TDispatch Idling;
  try {
    // A handler that raised in it counts as done too: it would raise again at once.
    return Idle() || Idling.Held();
  } catch (...) {
    Idling.Raised();
    return true;
  }
}

// ---------------------------------------------------------------------------------------------
// TPostQueue

namespace {
std::pair<const void*, uint32_t> KeyOf(const TPostKey& Key) { return {Key.Target, Key.Message}; }
}  // namespace

bool TPostQueue::Post(TLoopProc Proc, TPostKey Key) {
  // The set insert fails when a callback under this key is still queued, and this one is then
  // dropped. A callback that is already running no longer has its key in the set, so posting it
  // again queues a new one.
  if (!Key.Empty() && !FQueuedKeys.insert(KeyOf(Key)).second) return false;
  FQueue.push_back(TPosted{FNextSeq++, Key, std::move(Proc)});
  return true;
}

void TPostQueue::PostFromThread(TLoopProc Proc, TPostKey Key) {
  std::lock_guard Hold(FHandedLock);
  FHandedOver.emplace_back(std::move(Proc), Key);
  // Release pairs with the acquire in TakeHandedOver, so the loop's thread can check the flag
  // without taking the lock.
  FAnyHandedOver.store(true, std::memory_order_release);
}

void TPostQueue::TakeHandedOver() {
  if (!FAnyHandedOver.load(std::memory_order_acquire)) return;
  std::vector<std::pair<TLoopProc, TPostKey>> Taken;
  {
    std::lock_guard Hold(FHandedLock);
    Taken.swap(FHandedOver);
    FAnyHandedOver.store(false, std::memory_order_relaxed);
  }
  // Posted after the lock is let go, so handed-over keyed callbacks merge with queued ones as
  // local posts do.
  for (auto& [Proc, Key] : Taken) Post(std::move(Proc), Key);
}

int TPostQueue::Remove(TPostKey Key) {
  TakeHandedOver();
  // An empty key would match every unkeyed callback; returning early keeps them queued.
  if (Key.Empty()) return 0;
  // Closures are destroyed after the queue is consistent again: their destructors may post.
  std::vector<TLoopProc> Dropped;
  for (auto It = FQueue.begin(); It != FQueue.end();) {
    if (It->Key == Key) {
      Dropped.push_back(std::move(It->Proc));
      It = FQueue.erase(It);
    } else {
      ++It;
    }
  }
  // Post keeps at most one queued callback per key, so a single erase suffices.
  FQueuedKeys.erase(KeyOf(Key));
  return static_cast<int>(Dropped.size());
}

int TPostQueue::RemoveFor(const void* Target) {
  TakeHandedOver();
  // A null target would match unkeyed callbacks, and keys made of only a message number.
  if (!Target) return 0;
  std::vector<TLoopProc> Dropped;
  for (auto It = FQueue.begin(); It != FQueue.end();) {
    if (It->Key.Target == Target) {
      FQueuedKeys.erase(KeyOf(It->Key));
      Dropped.push_back(std::move(It->Proc));
      It = FQueue.erase(It);
    } else {
      ++It;
    }
  }
  return static_cast<int>(Dropped.size());
}

bool TPostQueue::KeyRunning(const TPostKey& Key) const {
  // Unkeyed callbacks are never counted as running, so they are never skipped.
  return !Key.Empty() && std::find(FRunningKeys.begin(), FRunningKeys.end(), Key) != FRunningKeys.end();
}

bool TPostQueue::HasReady() {
  TakeHandedOver();
  for (const TPosted& P : FQueue)
    if (!KeyRunning(P.Key)) return true;
  return false;
}

bool TPostQueue::DispatchOne(uint64_t Mark) {
  TakeHandedOver();
  // Skipped entries are only those whose key is running, at most one per nesting level.
  for (auto It = FQueue.begin(); It != FQueue.end() && It->Seq < Mark; ++It) {
    if (KeyRunning(It->Key)) continue;
    // The entry is moved out and erased before it runs, because the callback may post or remove
    // entries and invalidate It.
    TPosted P = std::move(*It);
    FQueue.erase(It);
    if (P.Key.Empty()) {
      DispatchLoopProc(P.Proc);
      return true;
    }
    FQueuedKeys.erase(KeyOf(P.Key));
    // While the key is listed, nested loops skip a repost of it. Since those loops never run the
    // same key, the list holds it once, and find removes that one entry.
    FRunningKeys.push_back(P.Key);
    DispatchLoopProc(P.Proc);
    FRunningKeys.erase(std::find(FRunningKeys.begin(), FRunningKeys.end(), P.Key));
    return true;
  }
  return false;
}

void TPostQueue::Clear() {
  TakeHandedOver();
  // The closures are destroyed when Dropped leaves scope, after the key set is cleared, so a
  // destructor that posts finds a consistent queue.
  std::deque<TPosted> Dropped;
  Dropped.swap(FQueue);
  FQueuedKeys.clear();
}

// ---------------------------------------------------------------------------------------------

TEventLoopBackend* SetEventLoopBackend(TEventLoopBackend* Backend) {
  TEventLoopBackend* Previous = CurrentBackend;
  CurrentBackend = Backend;
  return Previous;
}

TEventLoopBackend* GetEventLoopBackend() { return CurrentBackend; }

TEventLoopBackend& EventLoop() {
  if (!CurrentBackend) throw EInvalidOperation("No event loop is installed");
  return *CurrentBackend;
}

uint64_t TimeGetTime64() {
  if (CurrentBackend) return CurrentBackend->Now();
  // Counted from the first call, plus one: callers use a start time of 0 to mean "not started yet".
  using namespace std::chrono;
  static const steady_clock::time_point Origin = steady_clock::now();
  // Adding 1 keeps the first reading at 1 rather than 0. The 32-bit TimeGetTime truncation wraps
  // about every 49.7 days (2^32 ms).
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now() - Origin).count()) + 1;
}

uint32_t TimeGetTime() { return static_cast<uint32_t>(TimeGetTime64()); }

std::string ExceptionMessage(const std::exception_ptr& E) {
  if (!E) return std::string();
  try {
    std::rethrow_exception(E);
  } catch (const std::exception& X) {
    // The text of what() may carry bytes that are not UTF-8.
    return ValidUtf8(X.what());
  } catch (...) {
    return "Unknown exception";
  }
}

void HandleLoopException() noexcept {
  try {
    if (Application) {
      Application->HandleException(Application);
      return;
    }
    std::string Message = ExceptionMessage(std::current_exception());
    // Without a back end there is no message box, so the message goes to stderr.
    if (CurrentBackend)
      CurrentBackend->ShowException(std::string(), Message);
    else
      std::fprintf(stderr, "%s\n", Message.c_str());
  } catch (...) {
    // Showing failed (out of memory, say): the loop must go on regardless.
  }
}
