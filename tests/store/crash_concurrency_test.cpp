/*
 * Runs real child processes and threads against one backup folder and checks that it stays
 * consistent when they are killed or compete. A project is generated first, then the workers
 * snapshot and prune, and afterwards the folder is checked as a whole, along with the saved state
 * and, in two tests, the set of blobs. The checks run when no worker is active, since they compare
 * several files that a running worker would still be changing.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "platform/path.h"
#include "platform/child_process.h"
#include "platform/file.h"
#include "retention/retention.h"
#include "support/helper_program.h"
#include "support/backup_check.h"
#include "store/catalogue.h"
#include "store/project_state.h"
#include "store/snapshot_create.h"
#include "support/store_fixture.h"

namespace kestrova {
namespace {

using testing::CheckBackupFolder;

const std::string kChild = testing::HelperProgram("store_snapshot_child");

// A project of small files, laid out as the child program expects.
class ProcessesTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    project_.Name = "child";
    project_.IncludeExt = {".txt"};
    project_.MaxFileMB = 50;
  }

  // Must come before Start, which passes files_ on to the child. A hundred files share a folder,
  // so file 250 lands in dir2, and each gets 500 to 2999 filler letters. The fixed seed makes the
  // project the same in every run.
  void CreateFiles(int count) {
    files_ = count;
    std::mt19937 rng(7);
    for (int n = 0; n < count; ++n) {
      WriteFile(fmt::format("project/dir{}/file{}.txt", n / 100, n),
                fmt::format("file {}\n{}", n, std::string(500 + rng() % 2500, 'a' + n % 26)));
    }
  }

  platform::ChildProcess Start(int rounds, int seed) {
    auto child = platform::ChildProcess::Start({kChild, project_.Root, project_.BackupDir,
                                                std::to_string(files_), std::to_string(rounds),
                                                std::to_string(seed)});
    // ASSERT_TRUE cannot be used here, as it returns without a value and this method has to return
    // a process.
    EXPECT_TRUE(child.has_value()) << child.error().Message();
    return std::move(*child);
  }

  int files_ = 0;

  // After the last operation the state describes the newest manifest.
  void ExpectStateMatchesNewest() {
    auto state = LoadState(paths_);
    ASSERT_TRUE(state.has_value()) << state.error().Message();
    const auto manifests = Manifests();
    ASSERT_FALSE(manifests.empty());
    // Relies on Manifests giving the names in ascending order, so that the last is the newest.
    auto newest = LoadSnapshot(manifests.back());
    ASSERT_TRUE(newest.has_value());
    EXPECT_EQ(state->LastSnapshotID, newest->ID);
    EXPECT_EQ(state->Files.size(), newest->Files.size());
  }

  // Every blob is named by some manifest.
  void ExpectNoOrphans() {
    std::set<std::string> named;
    for (const auto& manifest : Manifests()) {
      auto snapshot = LoadSnapshot(manifest);
      ASSERT_TRUE(snapshot.has_value());
      // Snapshots may share blobs; the set keeps each path once.
      for (const auto& f : snapshot->Files) named.insert(f.BlobPath);
    }
    const auto blobs = BlobFiles();
    // Comparing whole sets works both ways: an unnamed blob fails the test, and so does a named
    // one that is missing.
    EXPECT_EQ(std::set<std::string>(blobs.begin(), blobs.end()), named);
  }
};

TEST_F(ProcessesTest, KilledAtRandomMomentsTheBackupFolderStaysSound) {
  CreateFiles(2000);
  std::mt19937 rng(20250309);
  // The seed repeats the delays, but where in its work a child is hit still depends on the
  // machine.
  std::uniform_int_distribution<int> delayMs(0, 350);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(fmt::format("round {}", round));
    // A thousand rounds are meant to outlast the longest delay of 350 ms, because a child that
    // ends before the kill fails the status check.
    auto child = Start(1000, round);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
    ASSERT_TRUE(child.Kill().has_value());
    auto status = child.Wait();
    ASSERT_TRUE(status.has_value());
    // 137 stands for death by signal 9, SIGKILL; another value means the child ended by itself.
    ASSERT_EQ(*status, 128 + 9) << "the child ended on its own: it failed";
    const auto problems = CheckBackupFolder(project_.BackupDir);
    ASSERT_TRUE(problems.empty()) << problems.front();
  }
  // What the kills left behind is collected by the next snapshot and cleanup.
  MustSnapshot();
  auto pruned = retention::PruneSnapshots(project_, 2, false, testing::HeldLock(project_.BackupDir));
  ASSERT_TRUE(pruned.has_value()) << pruned.error().Message();
  EXPECT_TRUE(CheckBackupFolder(project_.BackupDir).empty());
  // A killed writer can leave temporary files behind, and these must be gone by now.
  EXPECT_EQ(TempFiles(project_.BackupDir), std::vector<std::string>{});
  ExpectNoOrphans();
  ExpectStateMatchesNewest();
}

TEST_F(ProcessesTest, TwoProcessesSnapshottingAndPruningNeverLoseABlob) {
  CreateFiles(300);
  auto first = Start(8, 1);
  // Started before the first is waited for, so that the two can overlap.
  auto second = Start(8, 2);
  auto firstStatus = first.Wait();
  auto secondStatus = second.Wait();
  ASSERT_TRUE(firstStatus.has_value() && secondStatus.has_value());
  EXPECT_EQ(*firstStatus, 0);
  EXPECT_EQ(*secondStatus, 0);
  const auto problems = CheckBackupFolder(project_.BackupDir);
  EXPECT_TRUE(problems.empty()) << problems.front();
  ExpectStateMatchesNewest();
}

TEST_F(ProcessesTest, ThreadsOfOneProcessTakeTurnsOnTheProject) {
  CreateFiles(300);
  std::set<std::string> ids;
  // Protects ids alone; access to the backup folder is ordered by the project lock.
  std::mutex idsMutex;
  const auto work = [&](int seed) {
    std::mt19937 rng(seed);
    for (int i = 0; i < 4; ++i) {
      // Both threads may pick the same file, and the write happens before the lock is asked for,
      // so a file can change while the other thread takes its snapshot.
      const int n = static_cast<int>(rng() % files_);
      WriteFile(fmt::format("project/dir{}/file{}.txt", n / 100, n), std::to_string(rng()));
      auto snapshot = SnapshotProject(project_, "manual", testing::HeldLock(project_.BackupDir));
      ASSERT_TRUE(snapshot.has_value()) << snapshot.error().Message();
      {
        const std::lock_guard guard(idsMutex);
        // insert reports false in second if the ID was already there, which would mean that two
        // snapshots got the same ID.
        EXPECT_TRUE(ids.insert(snapshot->ID).second) << "duplicate ID " << snapshot->ID;
      }
      // Takes its own lock call instead of sharing one with the snapshot above, so pruning must
      // cope with what the other thread did in between.
      auto pruned = retention::PruneSnapshots(project_, 4, false, testing::HeldLock(project_.BackupDir));
      ASSERT_TRUE(pruned.has_value()) << pruned.error().Message();
    }
  };
  std::thread a(work, 1), b(work, 2);
  // Both threads have to be finished before the folder is checked, and before ids and its mutex go
  // out of scope.
  a.join();
  b.join();
  EXPECT_TRUE(CheckBackupFolder(project_.BackupDir).empty());
  ExpectNoOrphans();
  ExpectStateMatchesNewest();
}

}  // namespace
}  // namespace kestrova
