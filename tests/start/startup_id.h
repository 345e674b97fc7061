// The startup notification ids the display's windows carry, as a connection of the test's own reads them.
#pragma once

#include <string>

// Whether a top-level window of the display carries Id as its startup notification id (_NET_STARTUP_ID).
bool WindowWithStartupIdShown(const std::string& Id);
