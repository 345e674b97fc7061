#include "host/headless/headless_loop.h"

#include <algorithm>
#include <cstdio>

#include "host/delivery.h"
#include "host/sysutils.h"

THeadlessEventLoop::THeadlessEventLoop(uint64_t StartTime) : FNow(StartTime == 0 ? 1 : StartTime) {}

THeadlessEventLoop::~THeadlessEventLoop() {
  // Closures may own objects whose destructors look at the loop: let them go while it is still whole.
  FPosted.Clear();
  FTimers.clear();
}

TTimerId THeadlessEventLoop::AddTimer(uint32_t Interval, TLoopProc Proc) {
  TTimerId Id = NewTimerId();
  TTimerRec& T = FTimers[Id];
  T.Interval = std::max<uint32_t>(Interval, 1);
  T.Due = FNow + T.Interval;
  T.Proc = std::move(Proc);
  return Id;
}

void THeadlessEventLoop::RemoveTimer(TTimerId Id) {
  auto It = FTimers.find(Id);
  if (It == FTimers.end()) return;
  // Moved out first: the closure's destructor may remove further timers.
  TLoopProc Proc = std::move(It->second.Proc);
  FTimers.erase(It);
}

std::optional<uint64_t> THeadlessEventLoop::TimerDue(TTimerId Id) const {
  auto It = FTimers.find(Id);
  if (It == FTimers.end()) return std::nullopt;
  return It->second.Due;
}

bool THeadlessEventLoop::Post(TLoopProc Proc, TPostKey Key) { return FPosted.Post(std::move(Proc), Key); }

int THeadlessEventLoop::RemovePosted(TPostKey Key) { return FPosted.Remove(Key); }

int THeadlessEventLoop::RemovePostedFor(const void* Target) { return FPosted.RemoveFor(Target); }

bool THeadlessEventLoop::FireTimer(TTimerId Id) {
  auto It = FTimers.find(Id);
  if (It == FTimers.end() || It->second.Running || It->second.Due > FNow) return false;
  TTimerRec& T = It->second;
  T.Due += T.Interval;
  if (T.Due <= FNow) T.Due = FNow + T.Interval;  // a late timer skips what it missed
  T.Running = true;
  ++FTimerFires;
  TLoopProc Proc = T.Proc;  // the timer may be removed while its callback runs
  DispatchLoopProc(Proc);
  It = FTimers.find(Id);
  if (It != FTimers.end()) It->second.Running = false;
  return true;
}

bool THeadlessEventLoop::FireDueTimers() {
  std::vector<std::pair<uint64_t, TTimerId>> Due;
  for (const auto& [Id, T] : FTimers)
    if (!T.Running && T.Due <= FNow) Due.emplace_back(T.Due, Id);
  std::sort(Due.begin(), Due.end());
  bool Fired = false;
  // Ids, not records: a callback may free other timers, or add new ones, before their turn.
  for (const auto& D : Due) Fired = FireTimer(D.second) || Fired;
  return Fired;
}

std::optional<uint64_t> THeadlessEventLoop::NextDue() const {
  std::optional<uint64_t> Next;
  for (const auto& [Id, T] : FTimers)
    if (!T.Running && (!Next || T.Due < *Next)) Next = T.Due;
  return Next;
}

bool THeadlessEventLoop::DispatchReady() {
  bool Ran = false;
  const uint64_t Mark = FPosted.Mark();  // callbacks posted meanwhile wait for the next call
  while (FPosted.DispatchOne(Mark)) Ran = true;
  return FireDueTimers() || Ran;
}

bool THeadlessEventLoop::DoProcessMessages() {
  if (DispatchReady()) return true;
  if (!FAutoAdvance) return false;
  std::optional<uint64_t> Next = NextDue();
  if (!Next) return false;
  FNow = std::max(FNow, *Next);
  return FireDueTimers();
}

bool THeadlessEventLoop::FireEarliestDue() {
  TTimerId Earliest = 0;
  uint64_t EarliestDue = 0;
  for (const auto& [Id, T] : FTimers)
    if (!T.Running && T.Due <= FNow && (Earliest == 0 || T.Due < EarliestDue)) {
      Earliest = Id;
      EarliestDue = T.Due;
    }
  return Earliest != 0 && FireTimer(Earliest);
}

bool THeadlessEventLoop::DoRunOnce(bool MayBlock, const TIdleProc& Idle) {
  if (FPosted.DispatchOne() || FireEarliestDue()) return true;
  if (!RunIdleProc(Idle) || !MayBlock) return false;
  if (FWoken) {
    FWoken = false;
    return false;
  }
  if (FPosted.HasReady()) return false;  // the idle handler posted something
  std::optional<uint64_t> Next = NextDue();
  if (!Next) throw EInvalidOperation("The event loop waits, but nothing can ever wake it");
  FNow = std::max(FNow, *Next);
  return FireEarliestDue();
}

void THeadlessEventLoop::Advance(uint64_t Ms) {
  // The clock runs as the loop does: its dispatches are a level's.
  TLoopLevel Level;
  const uint64_t Target = FNow + Ms;
  DispatchReady();
  for (;;) {
    std::optional<uint64_t> Next = NextDue();
    if (!Next || *Next > Target) break;
    FNow = std::max(FNow, *Next);
    FireDueTimers();
    const uint64_t Mark = FPosted.Mark();
    while (FPosted.DispatchOne(Mark)) {
    }
  }
  FNow = std::max(FNow, Target);
}

void THeadlessEventLoop::ShowException(const std::string& Caption, const std::string& Message) {
  FShown.push_back(Message);
  if (Caption.empty())
    std::fprintf(stderr, "%s\n", Message.c_str());
  else
    std::fprintf(stderr, "%s: %s\n", Caption.c_str(), Message.c_str());
}
