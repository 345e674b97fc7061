// The font set-up runs once for the whole test program, as the program's start-up would run it.
#include <gtest/gtest.h>

#include "platform/gdiplus/text.h"

namespace {

class TGpEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { GpStartup(); }
  void TearDown() override { GpShutdown(); }
};

[[maybe_unused]] ::testing::Environment* const Env = ::testing::AddGlobalTestEnvironment(new TGpEnvironment);

}  // namespace

// fontconfig keeps process-wide caches (the default configuration that Pango's font map loads in the
// background, pattern and charset caches) that nothing frees: its own shutdown asserts while Pango has
// used it. Only allocations made inside fontconfig are exempt from the leak check.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
