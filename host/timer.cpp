#include "host/timer.h"

void TTimer::Publish(TPublisher<TTimer>& c) {
  c.Bool("Enabled", &TTimer::Enabled, &TTimer::SetEnabled).Default(true);
  c.Int("Interval", &TTimer::Interval, &TTimer::SetInterval).Default(1000);
  c.Event("OnTimer", &TTimer::OnTimer);
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), FSelf(std::make_shared<TTimer*>(this)) {
  UpdateTimer();
}

TTimer::~TTimer() {
  StopTimer();
  *FSelf = nullptr;
}

void TTimer::BeforeDestruction() {
  StopTimer();
  inherited::BeforeDestruction();
}

void TTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  UpdateTimer();
}

void TTimer::SetInterval(uint32_t Value) {
  if (Value == FInterval) return;
  FInterval = Value;
  UpdateTimer();
}

void TTimer::StopTimer() {
  if (FTimerId == 0) return;
  TTimerId Id = FTimerId;
  FTimerId = 0;
  // The back end may already be gone (a test's loop); ids are unique, so another one ignores it.
  if (TEventLoopBackend* Loop = GetEventLoopBackend()) Loop->RemoveTimer(Id);
}

void TTimer::UpdateTimer() {
  StopTimer();
  ++FGeneration;
  if (!FEnabled || FInterval == 0 || IsDesigning()) return;
  std::weak_ptr<TTimer*> Self = FSelf;
  FTimerId = EventLoop().AddTimer(FInterval, [Self, Generation = FGeneration] {
    std::shared_ptr<TTimer*> Cell = Self.lock();
    // A tick of an earlier start of this timer, or of a freed timer, is dropped.
    if (Cell && *Cell && (*Cell)->FGeneration == Generation && !(*Cell)->IsDestroying()) (*Cell)->Timer();
  });
}

void TTimer::Timer() { OnTimer(this); }
