// Running the installed event loop from a test.
#pragma once

#include <functional>

// Runs the event loop until Done holds or TimeoutMs passed; returns Done's last answer. The default bound
// holds on a machine busy with twice as many jobs as it has cores: a wait that succeeds returns at once.
bool PumpUntil(const std::function<bool()>& Done, int TimeoutMs = 20000);
// Runs the event loop for Ms milliseconds.
void PumpFor(int Ms);
