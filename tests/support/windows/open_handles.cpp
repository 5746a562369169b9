/*
 * Counts the handles this process has open, as Windows itself reports them.
 */
#include "support/open_handles.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace kestrova::testing {

size_t OpenHandles() {
  DWORD count = 0;
  EXPECT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &count));
  return count;
}

}  // namespace kestrova::testing
