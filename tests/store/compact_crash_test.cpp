// Processes killed at random moments while they snapshot and prune in format 2, or migrate a
// folder between the formats, leave every listed snapshot readable and every blob sound.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <random>
#include <thread>

#include "platform/path.h"
#include "platform/child_process.h"
#include "platform/file.h"
#include "store/catalogue.h"
#include "store/snapshot_create.h"
#include "store/verify.h"
#include "support/helper_program.h"
#include "support/backup_check.h"
#include "support/store_fixture.h"

namespace kestrova {
namespace {

const std::string kSnapshotChild = testing::HelperProgram("store_snapshot_child");
const std::string kMigrateChild = testing::HelperProgram("store_migrate_child");
constexpr int kKills = 100;

class CompactCrashTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    project_.Name = "child";
    project_.IncludeExt = {".txt"};
    project_.MaxFileMB = 50;
    std::mt19937 rng(11);
    for (int n = 0; n < kFiles; ++n) {
      WriteFile(fmt::format("project/dir{}/file{}.txt", n / 100, n),
                fmt::format("file {}\n{}", n, std::string(500 + rng() % 2500, 'a' + n % 26)));
    }
  }

  // Starts `args`, kills it after a random moment and checks what it left.
  void KillAtRandomMoments(const std::vector<std::string>& args, int maxDelayMs) {
    std::mt19937 rng(20261216);
    std::uniform_int_distribution<int> delayMs(0, maxDelayMs);
    for (int round = 0; round < kKills; ++round) {
      SCOPED_TRACE(fmt::format("round {}", round));
      auto child = platform::ChildProcess::Start(args);
      ASSERT_TRUE(child.has_value()) << child.error().Message();
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
      ASSERT_TRUE(child->Kill().has_value());
      auto status = child->Wait();
      ASSERT_TRUE(status.has_value());
      ASSERT_EQ(*status, 128 + 9) << "the child ended on its own: it failed";
      ExpectSound();
    }
  }

  void ExpectSound() {
    const auto problems = testing::CheckBackupFolder(project_.BackupDir);
    ASSERT_TRUE(problems.empty()) << problems.front();
    // Killed before its first snapshot laid the folder out (a slow start): nothing to verify.
    if (!platform::Exists(path::Join(project_.BackupDir, "snapshots"))) return;
    auto lock = ProjectLock::Acquire(project_.BackupDir);
    ASSERT_TRUE(lock.has_value());
    auto report = VerifyBackups(*lock, project_.BackupDir);
    ASSERT_TRUE(report.has_value()) << report.error().Message();
    ASSERT_TRUE(report->Sound()) << (report->Lists.empty() ? report->Blobs.front().Problem
                                                           : report->Lists.front().Problem);
  }

  static constexpr int kFiles = 600;
};

TEST_F(CompactCrashTest, SnapshotsAndPruningKilledAtRandomMomentsLeaveEverySnapshotSound) {
  ASSERT_TRUE(platform::MakeDirs(project_.BackupDir).has_value());
  ASSERT_TRUE(WriteRepoFormat(project_.BackupDir, RepoFormat::kCompact).has_value());
  KillAtRandomMoments({kSnapshotChild, project_.Root, project_.BackupDir,
                       std::to_string(kFiles), "1000", "5"},
                      250);
  // What the kills left is taken up by the next snapshot.
  MustSnapshot();
  ExpectSound();
}

TEST_F(CompactCrashTest, MigrationsKilledAtRandomMomentsLeaveEverySnapshotSound) {
  std::vector<Snapshot> taken;
  for (int round = 0; round < 6; ++round) {
    WriteFile(fmt::format("project/dir{}/file{}.txt", round, round), fmt::format("round {}", round));
    taken.push_back(MustSnapshot());
  }
  KillAtRandomMoments({kMigrateChild, project_.BackupDir, "1000"}, 150);
  const auto manifests = Manifests();
  ASSERT_EQ(manifests.size(), taken.size());
  for (size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(LoadSnapshot(manifests[i]).value(), taken[i]);
}

}  // namespace
}  // namespace kestrova
