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
