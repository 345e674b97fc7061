/*
 * Drives the installed event loop from tests, either until a condition holds or for a fixed time.
 */
#include "tests/event_pump.h"

#include <chrono>
#include <thread>

#include "host/eventloop.h"

bool PumpUntil(const std::function<bool()>& Done, int TimeoutMs) {
  const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > End) return Done();
    // Sleeps 1 ms only when ProcessMessages returns false, so an idle loop does not spin.
    if (!EventLoop().ProcessMessages()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void PumpFor(int Ms) {
  const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  PumpUntil([&] { return std::chrono::steady_clock::now() > End; }, Ms + 1000);
}
