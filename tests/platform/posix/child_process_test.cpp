#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

#include "platform/signals.h"

namespace kestrova {
namespace {

// This process turns interrupts and terminations into a stop request by blocking them; a
// program it starts must still end when asked to.
TEST(ChildProcessTest, AChildStartsWithACleanSignalMask) {
  const platform::SignalCancellation signals;
  auto child = platform::ChildProcess::Start({"/bin/sleep", "30"});
  ASSERT_TRUE(child.has_value()) << child.error().Message();
  ASSERT_TRUE(child->Terminate().has_value());
  auto status = child->Wait();
  ASSERT_TRUE(status.has_value()) << status.error().Message();
  EXPECT_EQ(*status, 128 + SIGTERM);
  EXPECT_EQ(signals.Received(), 0);  // the signal went to the child only
}

TEST(ChildProcessTest, RunToEndCollectsTheOutputAndEndsAProgramThatOverstays) {
  auto echoed = platform::ChildProcess::RunToEnd(
      {"/bin/sh", "-c", "echo out; echo err >&2; exit 3"}, std::chrono::seconds(30));
  ASSERT_TRUE(echoed.has_value()) << echoed.error().Message();
  EXPECT_EQ(echoed->status, 3);
  EXPECT_EQ(echoed->output, "out\n");  // the error stream is not collected

  const auto started = std::chrono::steady_clock::now();
  auto overstayed = platform::ChildProcess::RunToEnd({"/bin/sleep", "30"},
                                                     std::chrono::milliseconds(200));
  ASSERT_FALSE(overstayed.has_value());
  EXPECT_EQ(overstayed.error().Message(), "/bin/sleep did not end within 200 ms");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));

  auto missing =
      platform::ChildProcess::RunToEnd({"/nonexistent/program"}, std::chrono::seconds(5));
  EXPECT_FALSE(missing.has_value());
}

}  // namespace
}  // namespace kestrova
