// What a test needs that the project's scripts provide (the test run's display, a locale the setup script
// installs): missing, the test fails under CI, where the scripts ran, and is skipped elsewhere.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#define REQUIRE_PROVIDED(Available, Missing, Hint)                                             \
  do {                                                                                         \
    if (!(Available)) {                                                                        \
      const char* Ci = std::getenv("CI");                                                      \
      if (Ci && std::string(Ci) == "true") FAIL() << Missing;                                  \
      GTEST_SKIP() << Missing << " (" << Hint << ")";                                          \
    }                                                                                          \
  } while (0)

// A test that needs the test run's display.
#define REQUIRE_DISPLAY_FOR(Available, Tests) \
  REQUIRE_PROVIDED(Available, "No display: " Tests " need one", "run through scripts/test.sh, which starts Xvfb")
