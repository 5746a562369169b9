// The running program's own file, on every system.
#include "platform/executable.h"

#include <gtest/gtest.h>

#include "platform/file.h"
#include "support/isolated_home.h"

namespace kestrova::platform {
namespace {

class ExecutablePathTest : public testing::IsolatedHomeTest {};

TEST_F(ExecutablePathTest, NamesTheRunningTestProgram) {
  auto exe = ExecutablePath();
  ASSERT_TRUE(exe.has_value()) << exe.error().Message();
  // The suffix is a string literal joined to the name by the compiler, so one line serves every
  // system.
  const std::string name = "test_platform" KESTROVA_EXE_SUFFIX;
  // Must be strictly greater: the separator is read one place before the name, and with equal
  // sizes that index would wrap below zero.
  ASSERT_GT(exe->size(), name.size());
  EXPECT_TRUE(exe->ends_with(name)) << *exe;
  // Rules out a longer file name that merely ends the same way, such as "my_test_platform".
  const char separator = (*exe)[exe->size() - name.size() - 1];
  EXPECT_TRUE(separator == '/' || separator == '\\') << *exe;
  EXPECT_TRUE(Exists(*exe));
}

TEST_F(ExecutablePathTest, TheRunningProgramIsKnownByItsFile) {
  const std::string self = ExecutablePath().value();
  auto bytes = ReadFile(self);
  ASSERT_TRUE(bytes.has_value()) << bytes.error().Message();
  // The copy has the same bytes and still must give false, so content does not count. A missing
  // path is a plain false, not an error.
  const struct {
    std::string path;
    bool running;
  } cases[] = {
      {self, true},
      {WriteFile("copy", *bytes), false},
      {PathIn("missing"), false},
  };
  for (const auto& c : cases) {
    auto running = IsRunningExecutable(c.path);
    ASSERT_TRUE(running.has_value()) << c.path << ": " << running.error().Message();
    EXPECT_EQ(*running, c.running) << c.path;
  }
}

}  // namespace
}  // namespace kestrova::platform
