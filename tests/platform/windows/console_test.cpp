// A console is a terminal; a pipe is none.
#include "platform/console.h"

#include <fcntl.h>
#include <io.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace kestrova {
namespace {

TEST(ConsoleTest, AConsoleIsATerminalAPipeIsNot) {
  int ends[2];
  ASSERT_EQ(_pipe(ends, 256, _O_BINARY), 0);
  std::FILE* onPipe = _fdopen(ends[1], "w");
  ASSERT_NE(onPipe, nullptr);
  EXPECT_FALSE(platform::IsTerminal(onPipe));
  std::fclose(onPipe);
  _close(ends[0]);

  // Opened for reading too: a console answers what it is only on such a handle, as the
  // standard streams of a console program are.
  std::FILE* onConsole = _wfopen(L"CONOUT$", L"r+");
  if (onConsole == nullptr) GTEST_SKIP() << "this process has no console";
  EXPECT_TRUE(platform::IsTerminal(onConsole));
  std::fclose(onConsole);
}

}  // namespace
}  // namespace kestrova
