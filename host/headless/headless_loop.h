// The event loop without a display, for tests: a manual clock that moves only through Advance (or the
// waits of RunOnce), and exceptions written to stderr and kept for inspection.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/eventloop.h"

class THeadlessEventLoop : public TEventLoopBackend {
 public:
  explicit THeadlessEventLoop(uint64_t StartTime = 1000);
  ~THeadlessEventLoop() override;

  uint64_t Now() const override { return FNow; }
  TTimerId AddTimer(uint32_t Interval, TLoopProc Proc) override;
  void RemoveTimer(TTimerId Id) override;
  bool Post(TLoopProc Proc, TPostKey Key = {}) override;
  // Nothing waits in real time here: what is handed over runs at the next dispatch.
  void PostFromThread(TLoopProc Proc, TPostKey Key = {}) override { FPosted.PostFromThread(std::move(Proc), Key); }
  int RemovePosted(TPostKey Key) override;
  int RemovePostedFor(const void* Target) override;
  // A wait of RunOnce moves the clock to the next timer that can fire and fires it; raises
  // EInvalidOperation when nothing could ever end the wait (no timer, nothing queued, no Wake).
  void Wake() override { FWoken = true; }
  void ShowException(const std::string& Caption, const std::string& Message) override;

  // Lets Ms milliseconds pass: first what is queued runs, then the clock steps to each timer's due time
  // in turn, where the due timers fire (in due order, a timer once per elapsed interval) followed by the
  // callbacks they posted. The idle handler does not run.
  void Advance(uint64_t Ms);
  // When set, a ProcessMessages that finds nothing ready lets time pass up to the next timer and fires
  // it, so that code waiting in a ProcessMessages loop for a timer-driven change makes progress.
  void SetAutoAdvance(bool Value) { FAutoAdvance = Value; }

  int PostedCount() const { return FPosted.Count(); }
  int TimerCount() const { return static_cast<int>(FTimers.size()); }
  // How many times timers have fired: the wake-ups a real loop would have had.
  uint64_t TimerFires() const { return FTimerFires; }
  // The due time of a timer; empty for an unknown id.
  std::optional<uint64_t> TimerDue(TTimerId Id) const;

  // Messages given to ShowException, oldest first.
  const std::vector<std::string>& ShownExceptions() const { return FShown; }
  void ClearShownExceptions() { FShown.clear(); }

 protected:
  bool DoProcessMessages() override;
  bool DoRunOnce(bool MayBlock, const TIdleProc& Idle) override;

 private:
  struct TTimerRec {
    uint32_t Interval = 1;
    uint64_t Due = 0;
    bool Running = false;
    TLoopProc Proc;
  };
  bool FireTimer(TTimerId Id);
  bool FireEarliestDue();
  // Fires every timer due now, each once, in due order.
  bool FireDueTimers();
  // The earliest due time of a timer that is not running.
  std::optional<uint64_t> NextDue() const;
  bool DispatchReady();

  uint64_t FNow;
  bool FAutoAdvance = false;
  bool FWoken = false;
  uint64_t FTimerFires = 0;
  std::map<TTimerId, TTimerRec> FTimers;
  TPostQueue FPosted;
  std::vector<std::string> FShown;
};
