// Telling a terminal from a file, on every system.
#include "platform/console.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace kestrova {
namespace {

TEST(ConsoleTest, AFileIsNoTerminal) {
  std::FILE* onFile = std::tmpfile();
  ASSERT_NE(onFile, nullptr);
  EXPECT_FALSE(platform::IsTerminal(onFile));
  std::fclose(onFile);
}

}  // namespace
}  // namespace kestrova
