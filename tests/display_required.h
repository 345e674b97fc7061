// A test that needs the test run's display: it fails under CI (where the test script starts one) and is
// skipped elsewhere when there is none.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#define REQUIRE_DISPLAY_FOR(Available, Tests)                                                  \
  do {                                                                                         \
    if (!(Available)) {                                                                        \
      const char* Ci = std::getenv("CI");                                                      \
      if (Ci && std::string(Ci) == "true") FAIL() << "No display: " Tests " need one";         \
      GTEST_SKIP() << "No display (run through scripts/test.sh, which starts Xvfb)";           \
    }                                                                                          \
  } while (0)
