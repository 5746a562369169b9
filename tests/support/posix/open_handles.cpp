#include "support/open_handles.h"

#include <gtest/gtest.h>

#include "platform/file.h"

namespace kestrova::testing {

// The descriptors, less the one that lists them.
size_t OpenHandles() {
  const auto entries = platform::ReadDir("/proc/self/fd");
  EXPECT_TRUE(entries.has_value());
  return entries && !entries->empty() ? entries->size() - 1 : 0;
}

}  // namespace kestrova::testing
