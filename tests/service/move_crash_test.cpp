// A migration of the backup root killed at random moments, on one file system and across two:
// after whoever comes next settles what it left, config.json names complete folders and every
// snapshot restores byte for byte. KESTROVA_MOVE_CRASH_ROUNDS sets the number of rounds.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>

#include "service/backup_move.h"
#include "service/backup_move_lock.h"
#include "platform/child_process.h"
#include "service_fixture.h"
#include "store/catalogue.h"
#include "support/helper_program.h"
#include "support/backup_check.h"
#include "support/scoped_env.h"

namespace kestrova::testing {
namespace {

const std::string kChild = testing::HelperProgram("service_migrate_child");
const std::vector<std::string> kProjects = {"alpha", "beta", "gamma"};
constexpr int kSnapshots = 3;

int roundsWanted() {
  const char* set = std::getenv("KESTROVA_MOVE_CRASH_ROUNDS");
  return set != nullptr && std::atoi(set) > 0 ? std::atoi(set) : 12;
}

class MoveCrashTest : public ServiceTest {
 protected:
  // Each project: a few hundred small files and one larger one, in several versions, so that a
  // copy takes long enough to be cut in every stage.
  void SetUp() override {
    ServiceTest::SetUp();
    for (const std::string& name : kProjects) {
      Files files;
      for (int i = 0; i < 300; ++i) {
        files.push_back({fmt::format("src/f{}.go", i), fmt::format("package {} // {}", name, i)});
      }
      files.push_back({"big.go", std::string(2 << 20, name[0])});
      Add(name, Tree(name, files));
      for (int version = 0; version < kSnapshots; ++version) {
        const std::string content = fmt::format("package {} // version {}", name, version);
        WriteFile(path::Join(name, "main.go"), content);
        auto taken = service->Snapshot(name, "manual");
        ASSERT_TRUE(taken.has_value()) << taken.error().Message();
        expected_[name].push_back(content);
      }
    }
    if (platform::Exists("/dev/shm")) {
      const ScopedEnv tmp("TMPDIR", "/dev/shm");
      auto dir = platform::MakeTempDir("kestrova-crash-");
      if (dir) foreign_ = *dir;
    }
  }
  void TearDown() override {
    if (!foreign_.empty()) (void)platform::RemoveAll(foreign_);
    ServiceTest::TearDown();
  }

  // Runs one migration to `root`, killed after `delay` unless it ends first; whether it ended.
  bool MigrateKilledAfter(const std::string& root, std::chrono::microseconds delay) {
    auto child = platform::ChildProcess::Start({kChild, root});
    EXPECT_TRUE(child.has_value()) << child.error().Message();
    const auto deadline = std::chrono::steady_clock::now() + delay;
    do {
      auto ended = child->TryWait();
      EXPECT_TRUE(ended.has_value()) << ended.error().Message();
      if (!ended || *ended) {
        EXPECT_EQ(ended.value_or(0).value_or(0), 0) << "the migration failed";
        return ended && *ended == 0;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    } while (std::chrono::steady_clock::now() < deadline);
    (void)child->Kill();
    auto status = child->Wait();
    EXPECT_TRUE(status.has_value());
    return status.has_value() && *status == 0;
  }

  // What the next writer or mover does first, with the lines it logs.
  std::vector<std::string> Settle() {
    std::vector<std::string> lines;
    auto lock = BackupMoveLock::Acquire();
    EXPECT_TRUE(lock.has_value()) << lock.error().Message();
    auto settled = SettleUnfinishedMoves([&](const std::string& line) { lines.push_back(line); });
    EXPECT_TRUE(settled.has_value()) << settled.error().Message();
    return lines;
  }

  // Every project's configured folder is whole and holds every snapshot; nothing else of ours
  // is left in either root.
  void ExpectCompleteFolders(const std::vector<std::string>& roots) {
    const Config cfg = Loaded();
    for (const std::string& name : kProjects) {
      const std::string dir = cfg.ProjectByName(name)->BackupDir;
      const auto problems = CheckBackupFolder(dir);
      EXPECT_TRUE(problems.empty()) << name << ": " << problems.front();
      auto manifests = ListSnapshots(dir);
      ASSERT_TRUE(manifests.has_value()) << manifests.error().Message();
      EXPECT_EQ(manifests->size(), static_cast<size_t>(kSnapshots)) << name << " in " << dir;
      for (const std::string& root : roots) {
        const std::string other = path::Join(root, name);
        if (other != dir) {
          EXPECT_FALSE(platform::Exists(other)) << other;
        }
        EXPECT_FALSE(platform::Exists(BackupMoveStagingDir(other))) << other;
        EXPECT_FALSE(platform::Exists(BackupMoveAsideDir(other))) << other;
      }
    }
    EXPECT_TRUE(LoadBackupMoveJournal()->empty());
  }

  // Every snapshot of every project restored into a fresh folder holds that version.
  void ExpectEverySnapshotRestores() {
    for (const std::string& name : kProjects) {
      auto snapshots = service->ListSnapshots(name);
      ASSERT_TRUE(snapshots.has_value()) << snapshots.error().Message();
      ASSERT_EQ(snapshots->size(), static_cast<size_t>(kSnapshots));
      for (int version = 0; version < kSnapshots; ++version) {
        const std::string& id = (*snapshots)[kSnapshots - 1 - version].ID;  // newest first
        const std::string dest = PathIn(fmt::format("restored/{}/{}", name, version));
        auto restored = testing::RestoreNow(*service, RestoreRequest{.Project = name, .SnapshotID = id, .Scope = RestoreScope::kWhole, .Destination = dest});
        ASSERT_TRUE(restored.has_value()) << restored.error().Message();
        EXPECT_EQ(ReadFileOrFail(path::Join(dest, "main.go")), expected_[name][version]);
        EXPECT_TRUE(ReadFileOrFail(path::Join(dest, "big.go")) == std::string(2 << 20, name[0]));
        EXPECT_EQ(ReadFileOrFail(path::Join(dest, "src/f299.go")),
                  fmt::format("package {} // 299", name));
      }
    }
  }

  // The stage a kill cut the move in, as told by what settling it did.
  static std::string Kind(const std::vector<std::string>& lines) {
    std::string kinds;
    for (const auto& [needle, kind] : {std::pair{"partial copy", "copy cut short"},
                                       std::pair{"recorded at", "renamed, not recorded"},
                                       std::pair{"removing copy", "copied, not recorded"},
                                       std::pair{"removing old folder", "recorded, old folder left"},
                                       std::pair{"rest of old folder", "old folder half removed"}}) {
      for (const std::string& line : lines) {
        if (line.find(needle) != std::string::npos) {
          kinds += kinds.empty() ? kind : std::string(" + ") + kind;
          break;
        }
      }
    }
    return kinds;
  }

  std::map<std::string, std::vector<std::string>> expected_;
  std::string foreign_;
};

TEST_F(MoveCrashTest, KilledAtAnyMomentTheConfigurationNamesCompleteFolders) {
  const std::vector<std::string> roots = {BackupRoot(), PathIn("SameDisk"),
                                          foreign_.empty() ? PathIn("Other") : foreign_};
  // One uninterrupted move each way gives the time to spread the kills over.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(MigrateKilledAfter(roots[2], std::chrono::seconds(60)));
  ASSERT_TRUE(MigrateKilledAfter(roots[0], std::chrono::seconds(60)));
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
      (std::chrono::steady_clock::now() - started) / 2);
  ExpectCompleteFolders(roots);

  std::mt19937 rng(20261216);
  std::uniform_int_distribution<int64_t> delay(0, whole.count() * 5 / 4);
  std::map<std::string, int> outcomes;
  const int rounds = roundsWanted();
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(fmt::format("round {}", round));
    // Another root than the one recorded, so that something moves.
    std::string next;
    do {
      next = roots[rng() % roots.size()];
    } while (next == Loaded().BackupRoot);
    const bool ended = MigrateKilledAfter(next, std::chrono::microseconds(delay(rng)));
    const std::vector<std::string> lines = Settle();
    ++outcomes[ended ? "finished" : lines.empty() ? "killed, nothing to settle" : Kind(lines)];
    ExpectCompleteFolders(roots);
    if (::testing::Test::HasFailure()) break;
  }
  ExpectEverySnapshotRestores();
  std::string summary;
  for (const auto& [what, count] : outcomes) summary += fmt::format("{}: {}; ", what, count);
  RecordProperty("outcomes", summary);
  std::printf("%d rounds: %s\n", rounds, summary.c_str());
}

}  // namespace
}  // namespace kestrova::testing
