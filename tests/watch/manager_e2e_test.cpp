// The watch manager on real folders with the system's notifications and timers and the real
// store, with a one-second debounce delay.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/path.h"
#include "manager_fixture.h"
#include "platform/file.h"
#include "platform/file_system_traits.h"
#include "store/catalogue.h"
#include "support/store_fixture.h"
#include "watch/manager.h"

namespace kestrova {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::StartsWith;

class WatchEndToEndTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    project_.DebounceSeconds = 1;
    project_.ScanIntervalSecs = 3600;  // only notifications trigger attempts here
    backend_ = testing::OpenLog(PathIn("backend.log"), Logger::Style::kBackend);
    user_ = testing::OpenLog(PathIn("user.log"), Logger::Style::kUser);
  }
  void TearDown() override {
    if (runner_.joinable()) (void)Stop();
    manager_.reset();
    StoreTest::TearDown();
  }

  void StartAndWaitUntilWatching() {
    manager_ = Manager::New(
        project_, backend_.get(), user_.get(),
        [this](const SnapshotHead& snapshot) { snapshots_.Add(snapshot); },
        [this] { ready_.Add(true); }, ManagerEnv{.lookup = testing::FixedLookup(project_)});
    runner_ = std::jthread([this](std::stop_token token) { results_.Add(manager_->Run(token)); });
    ASSERT_TRUE(ready_.WaitForCount(1));
  }

  Status Stop() {
    runner_.request_stop();
    runner_.join();
    return results_.Items().back();
  }

  // The snapshots reported after the first `count`, once there are `count` + 1.
  SnapshotHead WaitForSnapshot(size_t number) {
    EXPECT_TRUE(snapshots_.WaitForCount(number)) << "no snapshot number " << number;
    const auto all = snapshots_.Items();
    return all.size() >= number ? all[number - 1] : SnapshotHead{};
  }

  // Waits until the backend log has a line starting with `prefix`; the log is a file, so
  // this looks at it every few milliseconds.
  bool WaitForBackendLine(std::string_view prefix) {
    for (int i = 0; i < 400; ++i) {
      for (const auto& line : testing::LogMessages(PathIn("backend.log"), Logger::Style::kBackend)) {
        if (line.starts_with(prefix)) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }

  // The files of the reported snapshot, as its manifest on disk lists them.
  std::vector<std::string> RelPaths(const SnapshotHead& snapshot) {
    std::vector<std::string> paths;
    auto manifest = LoadSnapshotByID(project_.BackupDir, snapshot.ID);
    EXPECT_TRUE(manifest.has_value()) << manifest.error().Message();
    if (!manifest) return paths;
    for (const auto& file : manifest->Files) paths.push_back(file.RelPath);
    return paths;
  }

  testing::Recorder<SnapshotHead> snapshots_;
  testing::Recorder<bool> ready_;
  testing::Recorder<Status> results_;
  std::unique_ptr<Logger> backend_;
  std::unique_ptr<Logger> user_;
  std::unique_ptr<Manager> manager_;
  std::jthread runner_;
};

TEST_F(WatchEndToEndTest, AChangeGivesAnFsnotifySnapshotOnDisk) {
  Put("main.go", "package main");
  StartAndWaitUntilWatching();
  EXPECT_EQ(WaitForSnapshot(1).Reason, "startup-scan");

  Put("util.go", "package main // util");
  const SnapshotHead changed = WaitForSnapshot(2);
  EXPECT_EQ(changed.Reason, "fsnotify");
  EXPECT_THAT(RelPaths(changed), ElementsAre("main.go", "util.go"));
  EXPECT_EQ(changed.Summary.AddedCount, 1);
  EXPECT_TRUE(platform::Exists(BackupPath("snapshots/" + changed.ID + ".json")));
  EXPECT_TRUE(Stop().has_value());
}

TEST_F(WatchEndToEndTest, AFolderTreeCreatedWhileRunningIsWatchedDownToItsDeepestFolder) {
  StartAndWaitUntilWatching();
  ASSERT_TRUE(platform::MakeDirs(ProjectPath("pkg/a/b/c")).has_value());
  ASSERT_TRUE(platform::MakeDirs(ProjectPath("pkg/a/node_modules/dep")).has_value());
  // The attempt for the new folders finds no files; only then is the deep file written, so
  // nothing but a watch on the deepest folder can notice it.
  ASSERT_TRUE(WaitForBackendLine("snapshot skipped project=demo reason=fsnotify no changes"));
  Put("pkg/a/b/c/deep.go", "package c");
  const SnapshotHead deep = WaitForSnapshot(2);
  EXPECT_EQ(deep.Reason, "fsnotify");
  EXPECT_THAT(RelPaths(deep), ElementsAre("pkg/a/b/c/deep.go"));
  EXPECT_TRUE(Stop().has_value());
}

TEST_F(WatchEndToEndTest, ARootThatDisappearsIsLoggedAndWatchingGoesOn) {
  if (!platform::FreesNamesOfOpenFiles()) {
    GTEST_SKIP() << "a removed folder that a watch holds stays, empty, until the watch lets go";
  }
  Put("main.go", "package main");
  StartAndWaitUntilWatching();
  WaitForSnapshot(1);
  ASSERT_TRUE(platform::RemoveAll(project_.Root).has_value());
  EXPECT_TRUE(WaitForBackendLine("snapshot failed project=demo: "));
  EXPECT_THAT(testing::LogMessages(PathIn("user.log"), Logger::Style::kUser),
              Contains(StartsWith("项目 demo 自动备份失败：")));
  EXPECT_TRUE(results_.Items().empty());  // still running
  EXPECT_TRUE(Stop().has_value());
  EXPECT_EQ(snapshots_.Items().size(), 1u);
}

TEST_F(WatchEndToEndTest, AnUnreadableFileFailsTheAttemptAndTheNextTriggerRetries) {
  Put("main.go", "package main");
  const std::string locked = Put("locked.go", "package main // secret");
  ASSERT_TRUE(platform::Chmod(locked, 0).has_value());
  if (platform::ReadFile(locked)) GTEST_SKIP() << "this user reads files without permission";
  StartAndWaitUntilWatching();
  EXPECT_TRUE(WaitForBackendLine("initial snapshot failed for demo: "));
  ASSERT_TRUE(platform::Chmod(locked, 0644).has_value());
  Put("main.go", "package main // changed");
  const SnapshotHead retried = WaitForSnapshot(1);
  EXPECT_EQ(retried.Reason, "fsnotify");
  EXPECT_THAT(RelPaths(retried), ElementsAre("locked.go", "main.go"));
  EXPECT_TRUE(Stop().has_value());
}

}  // namespace
}  // namespace kestrova
