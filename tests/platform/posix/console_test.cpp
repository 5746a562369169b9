// Telling a terminal from a pipe or a file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "platform/console.h"
#include "support/pseudo_terminal.h"

namespace kestrova {
namespace {

TEST(ConsoleTest, IsTerminalForATerminalNotForAPipe) {
  testing::PseudoTerminal terminal;
  // The stream gets a duplicate, so fclose below leaves the descriptor that the PseudoTerminal
  // handed out open.
  std::FILE* onTerminal = ::fdopen(::dup(terminal.Follower()), "w");
  ASSERT_NE(onTerminal, nullptr);
  EXPECT_TRUE(platform::IsTerminal(onTerminal));
  std::fclose(onTerminal);

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::FILE* onPipe = ::fdopen(ends[1], "w");
  ASSERT_NE(onPipe, nullptr);
  EXPECT_FALSE(platform::IsTerminal(onPipe));
  // Closes ends[1] as well, because fdopen took it over; just the read end is left for close.
  std::fclose(onPipe);
  ::close(ends[0]);
}

}  // namespace
}  // namespace kestrova
