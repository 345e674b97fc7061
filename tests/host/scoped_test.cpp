// A flag raised for a scope is put back as it was found, so that a scope inside another of the same flag
// (a press lost inside the release of another, a move inside a move) leaves it raised for the outer one.
#include <gtest/gtest.h>

#include <stdexcept>

#include "host/scoped.h"

namespace {

TEST(FlagGuardTest, PutsBackWhatItFound) {
  bool Flag = false;
  {
    const TFlagGuard Outer(Flag);
    EXPECT_TRUE(Flag);
    {
      const TFlagGuard Inner(Flag);
      EXPECT_TRUE(Flag);
    }
    EXPECT_TRUE(Flag) << "the inner scope ended while the outer one runs";
    try {
      const TFlagGuard Raising(Flag);
      throw std::runtime_error("raised");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(Flag) << "an inner scope left by a raise";
  }
  EXPECT_FALSE(Flag);
}

}  // namespace
