// Libraries bound on first use: a library, or one of its entry points, that is not there binds nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "host/dynamic_library.h"

namespace bound {

#define C_CALLS(X) X(strlen) X(atoi)
C_CALLS(PICTAVO_ENTRY_POINT)

bool BindC(const char* Name) {
  return BindLibrary(Name, PICTAVO_BIND_ALL(C_CALLS));
}

// The same list and one entry point the library lacks.
bool BindCAndMore(const char* Name) {
  return BindLibrary(Name, [](void* Library) {
    void* Missing = nullptr;
    return true C_CALLS(PICTAVO_BIND_ENTRY_POINT) && BindEntryPoint(Library, Missing, "pictavo_no_such_entry");
  });
}

}  // namespace bound

TEST(DynamicLibrary, BindsEveryEntryPointOrReportsWhatIsMissing) {
  EXPECT_FALSE(bound::BindC("libpictavo-no-such-library.so.0"));
  EXPECT_FALSE(bound::BindCAndMore("libc.so.6"));
  ASSERT_TRUE(bound::BindC("libc.so.6"));
  EXPECT_EQ(bound::strlen("four"), 4u);
  EXPECT_EQ(bound::atoi("-17"), -17);
}
