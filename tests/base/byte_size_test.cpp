// Sizes as people read them.
#include <gtest/gtest.h>

#include "base/byte_size.h"

namespace kestrova {
namespace {

// Pins the unit boundaries: 1023 is still in bytes, 1024 becomes 1.0 KB, and 1024 TB stays in TB
// instead of moving up a unit.
TEST(FormatBytesTest, UnitsAndOneDecimal) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0 B"},           {1023, "1023 B"},          {1024, "1.0 KB"},
      {1536, "1.5 KB"},     {1048576, "1.0 MB"},       {1099511627776, "1.0 TB"},
      {1125899906842624, "1024.0 TB"},
  };
  for (const auto& [size, text] : cases) EXPECT_EQ(formatBytes(size), text) << size;
}

}  // namespace
}  // namespace kestrova
