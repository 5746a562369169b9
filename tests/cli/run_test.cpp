// "kestrova run" in the foreground: it watches until an interrupt or termination signal and
// then exits with status 0; a second one is refused while it runs.

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <thread>

#include "logging/log_files.h"
#include "platform/file.h"
#include "store/project_lock.h"
#include "support/backend_log.h"
#include "support/isolated_home.h"
#include "support/run_binary.h"

namespace kestrova {
namespace {

using testing::RunKestrova;

// The executable runs as a child process while the test follows its progress through the backend
// log and sends signals only once a given line has appeared there. The log keeps growing across
// the runs within a test, so repeated events are recognised by comparing counts taken before and
// after, not by mere presence.
class RunCommandTest : public testing::IsolatedHomeTest {
 protected:

  // The log is written by another process: look at it every few milliseconds.
  bool WaitUntil(const std::function<bool()>& done) const {
    // 400 rounds of 25 ms give about ten seconds before the wait fails.
    for (int i = 0; i < 400; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  // Finds the text anywhere in the log, including lines of earlier runs, so it suits only texts
  // that haven't been logged yet.
  bool WaitForBackendLog(std::string_view text) const {
    return WaitUntil([&] { return testing::BackendLogText().find(text) != std::string::npos; });
  }
};

TEST_F(RunCommandTest, WatchesUntilASignalThenExitsWithSuccess) {
  WriteFile("web/main.go", "package main");
  const auto added = RunKestrova({"add", "--name", "web", "--root", PathIn("web")});
  ASSERT_EQ(added.exitCode, 0) << added.err;

  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const size_t shutdownsBefore = testing::BackendLogOccurrences("shutdown requested");
    testing::StartedProgram run(KESTROVA_BIN, {"run"});
    // The first round backs up the new project. The second finds nothing changed and logs
    // "skipped", which also keeps the wait from matching the first round's line.
    ASSERT_TRUE(WaitForBackendLog(signal == SIGINT ? "initial snapshot done project=web"
                                                   : "initial snapshot skipped project=web"));

    const auto second = RunKestrova({"run"});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.err, "error: kestrova is already running\n");

    run.Signal(signal);
    const auto ended = run.Wait();
    EXPECT_EQ(ended.exitCode, 0);
    EXPECT_EQ(ended.out, "");
    EXPECT_EQ(ended.err, "");
    EXPECT_EQ(testing::BackendLogOccurrences("shutdown requested"), shutdownsBefore + 1);
  }
}

TEST_F(RunCommandTest, WithoutProjectsItFailsAtOnce) {
  // The extra arguments draw no complaint: the missing project is what gets reported.
  const auto result = RunKestrova({"run", "ignored", "--flags"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "error: 当前还没有项目，请先添加项目\n");
}

TEST_F(RunCommandTest, ASignalStopsASnapshotThatWaitsWithOneLineAndTheSignalsStatus) {
  WriteFile("web/main.go", "package main");
  const auto added = RunKestrova({"add", "--name", "web", "--root", PathIn("web")});
  ASSERT_EQ(added.exitCode, 0) << added.err;
  const std::string backupDir = PathIn("CodeBackups/web");
  // Another process's snapshot or cleanup of the project: this one has to wait for it.
  auto held = ProjectLock::Acquire(backupDir);
  // The lock is held until the test ends, so neither round's snapshot can proceed and only the
  // signal ends it.
  ASSERT_TRUE(held.has_value()) << held.error().Message();
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const size_t waitsBefore = testing::BackendLogOccurrences("command waiting for web");
    testing::StartedProgram snapshot(KESTROVA_BIN, {"snapshot", "--project", "web"});
    // The signal must not be sent before the command is waiting, or the waiting line expected
    // below might be missing.
    ASSERT_TRUE(WaitUntil([&] { return testing::BackendLogOccurrences("command waiting for web") > waitsBefore; }));
    snapshot.Signal(signal);
    const auto ended = snapshot.Wait();
    // SIGINT is 2 and SIGTERM 15, so the statuses are 130 and 143.
    EXPECT_EQ(ended.exitCode, 128 + signal);
    EXPECT_EQ(ended.err, "waiting for web ...\ninterrupted: project \"web\" is busy\n");
    EXPECT_EQ(ended.out, "");
    auto manifests = platform::ReadDir(backupDir + "/snapshots");
    // The snapshots folder must already exist although no snapshot was ever completed; it has to
    // be readable and empty.
    ASSERT_TRUE(manifests.has_value());
    EXPECT_TRUE(manifests->empty());
  }
}

}  // namespace
}  // namespace kestrova
