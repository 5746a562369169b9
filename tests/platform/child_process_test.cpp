// Programs started and waited for, on every system: the arguments arrive as given (no shell,
// whatever quoting the system's command line needs), the exit status comes back, and a
// program is ended when asked or when it overstays.
#include "platform/child_process.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <thread>

#include "platform/file.h"
#include "platform/signals.h"
#include "support/helper_program.h"
#include "support/isolated_home.h"

namespace kestrova::platform {
namespace {

const std::string kHelper = testing::HelperProgram("platform_arguments_child");

// What the helper prints for `args`: each one's bytes in hexadecimal after a dot.
std::string Echoed(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& arg : args) {
    if (!out.empty()) out += ' ';
    out += '.';
    for (const unsigned char c : arg) out += fmt::format("{:02x}", c);
  }
  return out;
}

TEST(ChildProcessArguments, ReachTheProgramUnchanged) {
  const std::vector<std::string> args = {
      "plain",
      "two words",
      "",
      "a \"quoted\" word",
      "\"",
      "back\\slash",
      "ends in a backslash\\",
      "ends in two\\\\",
      "\\\"",
      "\\\\\"both\"\\\\",
      "tab\there",
      "line\nbreak",
      "$HOME %PATH% `id` 'single' ; & | < >",
      "中文参数 备份",
      "-flag=value with space",
  };
  std::vector<std::string> argv = {kHelper, "echo"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto run = ChildProcess::RunToEnd(argv, std::chrono::seconds(60));
  ASSERT_TRUE(run.has_value()) << run.error().Message();
  EXPECT_EQ(run->status, 0);
  EXPECT_EQ(run->output, Echoed(args));
}

TEST(ChildProcessStatus, TheExitStatusComesBack) {
  for (const int code : {0, 3, 42}) {
    auto run = ChildProcess::RunToEnd({kHelper, "exit", std::to_string(code)},
                                      std::chrono::seconds(60));
    ASSERT_TRUE(run.has_value()) << run.error().Message();
    EXPECT_EQ(run->status, code);
    EXPECT_EQ(run->output, "");
  }
  auto started = ChildProcess::Start({kHelper, "exit", "7"});
  ASSERT_TRUE(started.has_value()) << started.error().Message();
  auto status = started->Wait();
  ASSERT_TRUE(status.has_value()) << status.error().Message();
  EXPECT_EQ(*status, 7);
  EXPECT_FALSE(started->Wait().has_value());  // waited for already
}

TEST(ChildProcessStart, AMissingProgramIsAnError) {
  const std::string missing = "missing-program" KESTROVA_EXE_SUFFIX;
  for (const auto& argv : {std::vector<std::string>{}, std::vector<std::string>{missing}}) {
    EXPECT_FALSE(ChildProcess::Start(argv).has_value());
    EXPECT_FALSE(ChildProcess::RunToEnd(argv, std::chrono::seconds(5)).has_value());
  }
}

class WaitingChildTest : public testing::IsolatedHomeTest {
 protected:
  // Starts the helper waiting to be stopped; its process id once it listens.
  int StartWaiting(std::optional<ChildProcess>& child) {
    const std::string ready = PathIn("ready");
    auto started = ChildProcess::Start({kHelper, "wait", ready});
    EXPECT_TRUE(started.has_value()) << started.error().Message();
    if (!started) return 0;
    child.emplace(std::move(*started));
    for (int i = 0; i < 1000 && !Exists(ready); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::stoi(testing::ReadFileOrFail(ready));
  }
};

// This process turns interrupts and terminations into a stop request; a program it starts
// must still hear its own.
TEST_F(WaitingChildTest, TerminateAsksTheProgramToEnd) {
  const SignalCancellation signals;
  std::optional<ChildProcess> child;
  StartWaiting(child);
  ASSERT_TRUE(child);
  auto running = child->TryWait();
  ASSERT_TRUE(running.has_value()) << running.error().Message();
  EXPECT_FALSE(running->has_value());
  ASSERT_TRUE(child->Terminate().has_value());
  auto status = child->Wait();
  ASSERT_TRUE(status.has_value()) << status.error().Message();
  EXPECT_EQ(*status, 128 + SIGTERM);
  EXPECT_EQ(signals.Received(), 0);  // the request went to the child only
}

TEST_F(WaitingChildTest, KillEndsTheProgramAtOnce) {
  std::optional<ChildProcess> child;
  StartWaiting(child);
  ASSERT_TRUE(child);
  ASSERT_TRUE(child->Kill().has_value());
  auto status = child->Wait();
  ASSERT_TRUE(status.has_value()) << status.error().Message();
  EXPECT_EQ(*status, 128 + 9);  // as a shell reports SIGKILL
}

TEST_F(WaitingChildTest, RunToEndEndsAProgramThatOverstays) {
  const auto started = std::chrono::steady_clock::now();
  auto overstayed =
      ChildProcess::RunToEnd({kHelper, "wait", PathIn("ready")}, std::chrono::milliseconds(300));
  ASSERT_FALSE(overstayed.has_value());
  EXPECT_EQ(overstayed.error().Message(), kHelper + " did not end within 300 ms");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

}  // namespace
}  // namespace kestrova::platform
