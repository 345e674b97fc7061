// The timer component: fires OnTimer every Interval milliseconds while Enabled.
#pragma once

#include <cstdint>
#include <memory>

#include "host/component.h"
#include "host/eventloop.h"

class TTimer : public TComponent {
  DECLARE_PUBLISHED(TTimer, TComponent)
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  // A timer whose free, or whose owner's, has begun fires no more.
  void BeforeDestruction() override;

  bool Enabled() const { return FEnabled; }
  // Changing Enabled or Interval restarts the period; a timer runs while it is enabled, its interval is
  // not 0 and it is not being designed. Raises EInvalidOperation when no event loop is installed.
  void SetEnabled(bool Value);
  uint32_t Interval() const { return FInterval; }
  void SetInterval(uint32_t Value);
  // The handler may free the timer, change it or free other timers.
  TEvent<TObject*> OnTimer;

 protected:
  virtual void Timer();

 private:
  void UpdateTimer();
  void StopTimer();

  bool FEnabled = true;
  uint32_t FInterval = 1000;
  TTimerId FTimerId = 0;
  uint64_t FGeneration = 0;  // counts starts and stops
  // The back end's callback reaches the timer only through this cell, which dies with the timer.
  std::shared_ptr<TTimer*> FSelf;
};
