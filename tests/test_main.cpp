// The main of every test program. Between two tests only the test runner is on the stack: what a test's
// handlers freed outside the loop is destroyed there (host/delivery.h), so no test hands its frees to the
// next one or to the end of the program.
#include <gtest/gtest.h>

#include "host/delivery.h"

namespace {

class TDestroyDeferredAfterEachTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { DestroyDeferred(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TDestroyDeferredAfterEachTest);
  return RUN_ALL_TESTS();
}
