// Running the installed event loop from a test.
#pragma once

#include <functional>

// Runs the event loop until Done holds or TimeoutMs passed; returns Done's last answer.
bool PumpUntil(const std::function<bool()>& Done, int TimeoutMs = 5000);
// Runs the event loop for Ms milliseconds.
void PumpFor(int Ms);
