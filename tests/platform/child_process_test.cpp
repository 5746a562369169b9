#include "platform/child_process.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kestrova
