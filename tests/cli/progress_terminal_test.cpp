// The progress line of snapshot, restore and cleanup: drawn on the error stream when that is
// a terminal and the work has lasted half a second, erased at the end; never on a pipe, and
// never changing the standard output.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <regex>
#include <thread>

#include "cli/progress_line.h"
#include "logging/log_files.h"
#include "platform/file.h"
#include "store/project_lock.h"
#include "support/backend_log.h"
#include "support/isolated_home.h"
#include "support/pseudo_terminal.h"
#include "support/run_binary.h"

namespace kestrova {
namespace {

using testing::ProcessOutput;
using Args = std::vector<std::string>;

// What a command's error stream shows: the waiting line, then redraws of one line of at
// most 79 columns, each behind a carriage return and followed by an erase to its end, and
// last the erase that leaves the line empty.
const std::regex kWaitThenProgress(
    "waiting for web \\.\\.\\.\n(\r[^\r\n\x1b]{1,79}\x1b\\[K)+\r\x1b\\[K");

class ProgressTerminalTest : public testing::IsolatedHomeTest {
 protected:
  void SetUp() override {
    IsolatedHomeTest::SetUp();
    for (int i = 0; i < 20; ++i) WriteFile("src/f" + std::to_string(i) + ".go", "package f");
    ASSERT_EQ(testing::RunKestrova({"add", "--name", "web", "--root", PathIn("src")}).exitCode, 0);
    TakeSnapshot();
  }

  void TakeSnapshot() const {
    const ProcessOutput taken = testing::RunKestrova({"snapshot"});
    ASSERT_EQ(taken.exitCode, 0) << taken.err;
  }

  size_t Waits() const { return testing::BackendLogOccurrences("command waiting for web"); }

  // Runs a command while another process holds the project, for more than the half second
  // after which the line is drawn, so the work that follows reports past it. Standard error
  // goes to `terminal` when given; its text is then in `err`.
  ProcessOutput RunWhileBusy(const Args& args, testing::PseudoTerminal* terminal) const {
    std::optional<ProjectLock> held;
    if (auto acquired = ProjectLock::Acquire(PathIn("CodeBackups/web"))) {
      held.emplace(std::move(*acquired));
    } else {
      ADD_FAILURE() << acquired.error().Message();
    }
    const size_t before = Waits();
    testing::StartedProgram program(KESTROVA_BIN, args, {},
                                    terminal != nullptr ? terminal->Follower() : -1);
    if (terminal != nullptr) terminal->CloseFollower();
    // The command reports its wait once it has started: from then on its clock runs.
    for (int i = 0; i < 2000 && Waits() == before; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GT(Waits(), before) << "the command never waited for the project";
    // The command's clock runs from before its wait: once its own silence and one redraw
    // interval have passed, the work that follows is drawn.
    const ProgressTiming timing;
    std::this_thread::sleep_for(timing.delay + timing.interval);
    held.reset();
    ProcessOutput output = program.Wait();
    if (terminal != nullptr) output.err = terminal->ReadToEnd();
    return output;
  }
};

TEST_F(ProgressTerminalTest, OnATerminalOnlyAndNeverOnTheStandardOutput) {
  if (!testing::PseudoTerminal::Available()) GTEST_SKIP() << "no pseudo-terminals on this system";
  const std::string id = [&] {
    auto manifests = platform::ReadDir(PathIn("CodeBackups/web/snapshots"));
    return manifests && !manifests->empty() ? manifests->front().name.substr(0, 19) : "";
  }();
  const std::regex snapshotID("id=[0-9.-]+");
  const struct {
    Args args;
    std::function<void()> prepare;  // the same backups and folders before both runs
  } cases[] = {
      {{"snapshot", "--project", "web"}, [] {}},
      {{"restore", "--project", "web", "--snapshot", id, "--dest", PathIn("copy")},
       [&] { ASSERT_TRUE(platform::RemoveAll(PathIn("copy")).has_value()); }},
      // Two snapshots, one of them to remove.
      {{"cleanup", "--project", "web", "--keep", "1"},
       [&] {
         ASSERT_EQ(testing::RunKestrova({"cleanup", "--keep", "1"}).exitCode, 0);
         TakeSnapshot();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    c.prepare();
    const ProcessOutput piped = RunWhileBusy(c.args, nullptr);
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.err, "waiting for web ...\n");

    c.prepare();
    testing::PseudoTerminal terminal;
    const ProcessOutput shown = RunWhileBusy(c.args, &terminal);
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_TRUE(std::regex_match(shown.err, kWaitThenProgress)) << shown.err;
    EXPECT_NE(piped.out, "");
    // A new snapshot has a new ID; every other byte is the same.
    EXPECT_EQ(std::regex_replace(shown.out, snapshotID, "id=ID"),
              std::regex_replace(piped.out, snapshotID, "id=ID"));
  }
}

}  // namespace
}  // namespace kestrova
