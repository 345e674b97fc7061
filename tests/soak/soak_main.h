// The soak program's ways out.
#pragma once

#include <string>

// Ends the run as failed: the reason, the user-interface thread's stack, exit status 3. Callable from
// either thread.
[[noreturn]] void SoakFail(const std::string& Reason);
