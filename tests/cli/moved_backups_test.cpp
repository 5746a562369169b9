// Backups moved by one process while another works on the project with the configuration it
// read before: "kestrova run" watching it, or "kestrova snapshot"/"cleanup" waiting for its
// lock. Neither may write into the old folder, nor create it again.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <ostream>
#include <thread>

#include "platform/path.h"
#include "config/config.h"
#include "logging/log_files.h"
#include "platform/file.h"
#include "service/backup_move_lock.h"
#include "service/service.h"
#include "store/catalogue.h"
#include "store/project_lock.h"
#include "support/backend_log.h"
#include "support/isolated_home.h"
#include "support/run_binary.h"
#include "support/scoped_env.h"

namespace kestrova {
namespace {

using testing::RunKestrova;

class MovedBackupsTest : public testing::IsolatedHomeTest {
 protected:
  void SetUp() override {
    IsolatedHomeTest::SetUp();
    WriteFile("web/main.go", "package main");
    auto added = service_.AddProject({.Name = "web", .Root = PathIn("web"), .Settings = {.DebounceSeconds = 1}});
    ASSERT_TRUE(added.has_value()) << added.error().Message();
  }

  // The other process writes the log at its own pace: look every few milliseconds, for as
  // long as a slow, shared machine may need.
  static bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return true;
  }
  size_t Manifests(const std::string& backupDir) const {
    auto manifests = ListSnapshots(backupDir);
    return manifests ? manifests->size() : 0;
  }

  Service service_;  // writes no log of its own: every backend line is the child's
};

struct Move {
  const char* what;
  // Moves the backups of "web" through the service, with the test's home folder; returns the
  // folder they are in now.
  std::function<std::string(Service&, const std::string& home)> move;
  // Whether the watch of "web" still has a project to back up afterwards.
  bool followed;

  friend void PrintTo(const Move& move, std::ostream* out) { *out << move.what; }
};

class WatchWhileMovedTest : public MovedBackupsTest, public ::testing::WithParamInterface<Move> {};

TEST_P(WatchWhileMovedTest, TheRunningWatchNeverWritesIntoTheOldFolderAgain) {
  const std::string oldDir = PathIn("CodeBackups/web");
  testing::StartedProgram run(KESTROVA_BIN, {"run"});
  ASSERT_TRUE(WaitUntil([&] { return testing::BackendLogOccurrences("initial snapshot done project=web") == 1; }))
      << testing::BackendLogText();

  const std::string newDir = GetParam().move(service_, Home());
  ASSERT_FALSE(platform::Exists(oldDir));
  ASSERT_EQ(Manifests(newDir), 1u);

  WriteFile("web/main.go", "package main // changed after the move");
  if (GetParam().followed) {
    // "initial snapshot done" counts once.
    ASSERT_TRUE(WaitUntil([&] { return testing::BackendLogOccurrences("snapshot done project=web") == 2; }))
        << testing::BackendLogText();
    EXPECT_EQ(Manifests(newDir), 2u);
    EXPECT_EQ(testing::BackendLogOccurrences("backup dir moved project=web from=" + oldDir + " to=" + newDir), 1u);
  } else {
    ASSERT_TRUE(WaitUntil([&] {
      return testing::BackendLogOccurrences("snapshot skipped project=web reason=fsnotify project renamed") == 1;
    })) << testing::BackendLogText();
    EXPECT_EQ(Manifests(newDir), 1u);
  }
  EXPECT_FALSE(platform::Exists(oldDir));

  run.Signal(SIGINT);
  const auto ended = run.Wait();
  EXPECT_EQ(ended.exitCode, 0) << ended.err;
  EXPECT_EQ(testing::BackendLogOccurrences("snapshot failed"), 0u) << testing::BackendLogText();
  EXPECT_FALSE(platform::Exists(oldDir));
}

INSTANTIATE_TEST_SUITE_P(
    Moves, WatchWhileMovedTest,
    ::testing::Values(
        Move{"migration",
             [](Service& service, const std::string& home) {
               auto moved = service.UpdateSettings(
                   {.BackupRoot = path::Join(home, "NewBackups"), .MigrateBackupRoot = true});
               EXPECT_TRUE(moved.has_value()) << moved.error().Message();
               return path::Join(home, "NewBackups/web");
             },
             true},
        Move{"edit after a root change without migration",
             [](Service& service, const std::string& home) {
               auto root = service.UpdateSettings({.BackupRoot = path::Join(home, "NewBackups")});
               EXPECT_TRUE(root.has_value()) << root.error().Message();
               auto edited = service.UpdateProject({.Name = "web", .Root = path::Join(home, "web")});
               EXPECT_TRUE(edited.has_value()) << edited.error().Message();
               return path::Join(home, "NewBackups/web");
             },
             true},
        Move{"rename",
             [](Service& service, const std::string& home) {
               auto renamed = service.UpdateProject(
                   {.Name = "web", .NewName = "site", .Root = path::Join(home, "web")});
               EXPECT_TRUE(renamed.has_value()) << renamed.error().Message();
               return path::Join(home, "CodeBackups/site");
             },
             false}),
    [](const ::testing::TestParamInfo<Move>& info) {
      std::string name;
      for (const char c : std::string_view(info.param.what)) name += std::isalnum(c) ? c : '_';
      return name;
    });

// A command that loaded the configuration and waits for the project's lock while another
// process moves the folder: it works on the new folder once the lock is free.
TEST_F(MovedBackupsTest, ACommandWaitingForTheLockFollowsTheFolderMovedMeanwhile) {
  const struct {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"snapshot", {"snapshot", "--project", "web"}},
      {"cleanup", {"cleanup", "--project", "web", "--keep", "1"}},
  };
  std::string dir = PathIn("CodeBackups/web");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto first = RunKestrova({"snapshot", "--project", "web"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const size_t before = Manifests(dir);
    const size_t waitsBefore = testing::BackendLogOccurrences("command waiting for web");

    std::optional<ProjectLock> held;
    {
      auto lock = ProjectLock::Acquire(dir);
      ASSERT_TRUE(lock.has_value()) << lock.error().Message();
      held.emplace(std::move(*lock));
    }
    testing::StartedProgram command(KESTROVA_BIN, c.args);
    ASSERT_TRUE(WaitUntil([&] { return testing::BackendLogOccurrences("command waiting for web") > waitsBefore; }));
    // What a mover does, holding the project lock and the move lock: the folder goes, then
    // the configuration names its new place. The command sees the folder vanish at once,
    // and looks for it again when the move lock is free.
    {
      auto moveLock = BackupMoveLock::Acquire();
      ASSERT_TRUE(moveLock.has_value()) << moveLock.error().Message();
      const std::string moved = dir + "-moved";
      ASSERT_TRUE(platform::Rename(dir, moved).has_value());
      held.reset();
      auto loaded = Load();
      ASSERT_TRUE(loaded.has_value());
      loaded->config.ProjectByName("web")->BackupDir = moved;
      ASSERT_TRUE(Save(loaded->config).has_value());
    }

    const std::string moved = dir + "-moved";
    const auto ended = command.Wait();
    EXPECT_EQ(ended.exitCode, 0) << ended.err;
    EXPECT_FALSE(platform::Exists(dir)) << ended.err << ended.out << testing::BackendLogText();
    EXPECT_EQ(Manifests(moved), c.what == std::string_view("snapshot") ? before + 1 : 1u);
    dir = moved;
  }
}

// The same while a migration copies the folder to another file system and removes the old
// one: the waiting command must find the old place gone at once, not lock or write it while it
// is being removed, and then back up into the new folder that the configuration names.
TEST_F(MovedBackupsTest, ACommandWaitingDuringACopiedMigrationWritesIntoTheNewFolder) {
  if (!platform::Exists("/dev/shm")) GTEST_SKIP() << "no second file system";
  const std::string dir = PathIn("CodeBackups/web");
  const auto first = RunKestrova({"snapshot", "--project", "web"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // Many files make the old folder's removal last long enough for the command to look again.
  for (int i = 0; i < 3000; ++i) WriteFile("CodeBackups/web/padding/" + std::to_string(i), "x");
  auto foreign = [] {
    const testing::ScopedEnv tmp("TMPDIR", "/dev/shm");
    return platform::MakeTempDir("kestrova-migrate-");
  }();
  ASSERT_TRUE(foreign.has_value()) << foreign.error().Message();
  const std::string newDir = path::Join(*foreign, "web");

  std::optional<ProjectLock> held;
  {
    auto lock = ProjectLock::Acquire(dir);
    ASSERT_TRUE(lock.has_value()) << lock.error().Message();
    held.emplace(std::move(*lock));
  }
  testing::StartedProgram command(KESTROVA_BIN, {"snapshot", "--project", "web"});
  ASSERT_TRUE(WaitUntil([&] { return testing::BackendLogOccurrences("command waiting for web") == 1; }));
  // This thread holds the project lock already, so the migration takes it at once and the
  // command keeps waiting until the old folder is gone.
  auto migrated = service_.UpdateSettings({.BackupRoot = *foreign, .MigrateBackupRoot = true});
  ASSERT_TRUE(migrated.has_value()) << migrated.error().Message();
  held.reset();

  const auto ended = command.Wait();
  EXPECT_EQ(ended.exitCode, 0) << ended.err;
  EXPECT_FALSE(platform::Exists(dir)) << ended.err << testing::BackendLogText();
  EXPECT_EQ(Manifests(newDir), 2u) << ended.out;
  EXPECT_EQ(Load()->config.ProjectByName("web")->BackupDir, newDir);
  const auto later = RunKestrova({"snapshots", "--project", "web"});
  EXPECT_EQ(later.exitCode, 0) << later.err;
  (void)platform::RemoveAll(*foreign);
}

}  // namespace
}  // namespace kestrova
