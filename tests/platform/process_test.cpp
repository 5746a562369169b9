// Programs started to outlive us, and waiting for a process that is not our child, on every
// system.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/child_process.h"
#include "platform/file.h"
#include "support/helper_program.h"
#include "support/isolated_home.h"

namespace kestrova::platform {
namespace {

using std::chrono::milliseconds;

const std::string kHelper = testing::HelperProgram("platform_arguments_child");

class DetachedStartTest : public testing::IsolatedHomeTest {
 protected:
  std::string WaitForFile(const std::string& path) const {
    // Allows 1000 polls of 10 ms, about ten seconds, because a detached start returns without
    // waiting for the program's work.
    for (int i = 0; i < 1000 && !Exists(path); ++i) std::this_thread::sleep_for(milliseconds(10));
    return testing::ReadFileOrFail(path);
  }
};

TEST_F(DetachedStartTest, TheProgramGetsItsArgumentsAsGiven) {
  const std::string record = PathIn("record");
  // The arguments are ones that quoting tends to damage: a blank, an empty string, quotes before a
  // final backslash, a variable name and text outside ASCII.
  const Status started =
      StartDetached({kHelper, "record", record, "one two", "", "say \"hi\"\\", "$HOME", "中文"});
  ASSERT_TRUE(started.has_value()) << started.error().Message();
  // Each argument is recorded as a dot and its bytes in hex, so the empty one is a lone dot and
  // the two Chinese characters are six UTF-8 bytes.
  EXPECT_EQ(WaitForFile(record), ".6f6e652074776f . .73617920226869225c .24484f4d45 .e4b8ade69687");
}

TEST_F(DetachedStartTest, AMissingProgramIsAnError) {
  const Status started = StartDetached({PathIn("missing")});
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().Message(), "start " + PathIn("missing") + ": No such file or directory");
}

TEST_F(DetachedStartTest, WaitForProcessExitWaitsForTheEndOrTheLimit) {
  const std::string ready = PathIn("ready");
  auto child = ChildProcess::Start({kHelper, "wait", ready});
  ASSERT_TRUE(child.has_value()) << child.error().Message();
  // The helper writes its process id to the ready file, so having the number also shows that it is
  // running.
  const int pid = std::stoi(WaitForFile(ready));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(WaitForProcessExit(pid, milliseconds(150)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(150));

  std::jthread ender([&child] { (void)child->Kill(); });
  // Ended, whether or not its parent has waited for it yet.
  EXPECT_TRUE(WaitForProcessExit(pid, std::chrono::seconds(30)));
  // Joining first keeps Kill and Wait from using the same child object in two threads at once.
  ender.join();
  ASSERT_TRUE(child->Wait().has_value());
  EXPECT_TRUE(WaitForProcessExit(pid, std::chrono::seconds(30)));  // gone altogether
  EXPECT_TRUE(WaitForProcessExit(0, std::chrono::seconds(30)));
  EXPECT_GT(CurrentProcessId(), 0);
}

}  // namespace
}  // namespace kestrova::platform
