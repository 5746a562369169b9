#include "service/backup_move.h"

#include <gtest/gtest.h>

#include <latch>
#include <optional>
#include <thread>

#include "platform/path.h"
#include "platform/file.h"
#include "store/project_lock.h"
#include "support/isolated_home.h"
#include "support/scoped_env.h"

namespace kestrova {
namespace {

using Journal = std::vector<BackupMove>;

class BackupMoveTest : public testing::IsolatedHomeTest {
 protected:
  std::string Read(std::string_view relative) const {
    return testing::ReadFileOrFail(PathIn(relative));
  }
  bool Has(std::string_view relative) const { return platform::Exists(PathIn(relative)); }

  Journal SavedJournal() const {
    auto journal = LoadBackupMoveJournal();
    EXPECT_TRUE(journal.has_value()) << journal.error().Message();
    return journal ? *journal : Journal{};
  }

  // A folder on another file system than the home (/dev/shm on most machines); empty when
  // there is none.
  std::string OtherFileSystemDir() {
    // Linux's memory file system; a Windows path "/dev/shm" would be a folder of the current drive.
    if (!path::IsAbs("/dev/shm") || !platform::Exists("/dev/shm")) return {};
    const testing::ScopedEnv tmp("TMPDIR", "/dev/shm");
    auto dir = platform::MakeTempDir("kestrova-move-");
    if (!dir) return {};
    foreign_ = *dir;
    return *dir;
  }

  void TearDown() override {
    if (!foreign_.empty()) (void)platform::RemoveAll(foreign_);
    testing::IsolatedHomeTest::TearDown();
  }

  // A backup folder of a few files below `relative`.
  void BackupFolder(std::string_view relative) const {
    WriteFile(path::Join(relative, "snapshots/1.json"), "manifest");
    WriteFile(path::Join(relative, "blobs/ab/abcdef"), std::string(100000, 'b'));
    EXPECT_TRUE(platform::MakeDirs(PathIn(path::Join(relative, "empty"))).has_value());
  }

  void ExpectWholeBackupFolder(const std::string& dir) const {
    EXPECT_EQ(testing::ReadFileOrFail(path::Join(dir, "snapshots/1.json")), "manifest");
    EXPECT_EQ(testing::ReadFileOrFail(path::Join(dir, "blobs/ab/abcdef")), std::string(100000, 'b'));
    EXPECT_TRUE(platform::Exists(path::Join(dir, "empty")));
  }

 private:
  std::string foreign_;
};

TEST_F(BackupMoveTest, JournalRoundTripsAndRefusesHalfEntries) {
  const Journal moves{{"/a/web", "/b/web"}, {"/a/说明 x", "/b/说明 x"}};
  auto decoded = DecodeBackupMoveJournal(EncodeBackupMoveJournal(moves));
  ASSERT_TRUE(decoded.has_value()) << decoded.error().Message();
  EXPECT_EQ(*decoded, moves);
  for (const char* bad : {R"({"moves":[{"from":"/a"}]})", R"({"moves":{})", "{", R"([1])"}) {
    EXPECT_FALSE(DecodeBackupMoveJournal(bad).has_value()) << bad;
  }
  ASSERT_TRUE(SaveBackupMoveJournal(moves).has_value());
  EXPECT_EQ(SavedJournal(), moves);
  ASSERT_TRUE(SaveBackupMoveJournal({}).has_value());
  EXPECT_FALSE(Has(".config/Kestrova/backup-moves.json"));
  EXPECT_TRUE(SavedJournal().empty());
}

// On one file system a move is one rename; the journal names it while the configuration is
// saved, and a target that is an empty folder may be replaced.
TEST_F(BackupMoveTest, OnOneFileSystemTheFolderIsRenamedAndRecordedWhileJournalled) {
  BackupFolder("old/demo");
  ASSERT_TRUE(platform::MakeDirs(PathIn("new/web")).has_value());
  Journal journal;
  int recorded = 0;
  auto moved = MoveBackupFolder({PathIn("old/demo"), PathIn("new/web")}, "demo", journal, [&] {
    ++recorded;
    EXPECT_EQ(SavedJournal(), (Journal{{PathIn("old/demo"), PathIn("new/web")}}));
    EXPECT_FALSE(Has("old/demo"));
    ExpectWholeBackupFolder(PathIn("new/web"));
    return Status();
  });
  ASSERT_TRUE(moved.has_value()) << moved.error().Message();
  EXPECT_EQ(*moved, "");
  EXPECT_EQ(recorded, 1);
  EXPECT_FALSE(Has("old/demo"));
  ExpectWholeBackupFolder(PathIn("new/web"));
}

// Across file systems the copy is whole and on disk before the configuration names it, and the
// old folder is still there until then; afterwards nothing is left at the old place.
TEST_F(BackupMoveTest, AcrossFileSystemsTheCopyIsWholeBeforeItIsRecorded) {
  const std::string foreign = OtherFileSystemDir();
  if (foreign.empty()) GTEST_SKIP() << "no second file system";
  BackupFolder("src");
  const std::string target = path::Join(foreign, "moved");
  Journal journal;
  auto moved = MoveBackupFolder({PathIn("src"), target}, "demo", journal, [&] {
    ExpectWholeBackupFolder(target);
    ExpectWholeBackupFolder(PathIn("src"));
    EXPECT_FALSE(platform::Exists(BackupMoveStagingDir(target)));
    return Status();
  });
  ASSERT_TRUE(moved.has_value()) << moved.error().Message();
  EXPECT_EQ(*moved, "");
  EXPECT_FALSE(Has("src"));
  EXPECT_FALSE(platform::Exists(BackupMoveAsideDir(PathIn("src"))));
  ExpectWholeBackupFolder(target);
}

// A configuration that cannot be saved leaves the backups where it still names them.
TEST_F(BackupMoveTest, AFailedRecordUndoesTheMove) {
  const std::string foreign = OtherFileSystemDir();
  const struct {
    std::string name, target;
  } cases[] = {{"rename", PathIn("new/demo")},
               {"copy", foreign.empty() ? "" : path::Join(foreign, "demo")}};
  for (const auto& c : cases) {
    if (c.target.empty()) continue;
    BackupFolder("old/demo");
    Journal journal;
    auto moved = MoveBackupFolder({PathIn("old/demo"), c.target}, "demo", journal,
                                  [] { return Status(Fail("disk full")); });
    ASSERT_FALSE(moved.has_value()) << c.name;
    EXPECT_EQ(moved.error().Message(), "disk full") << c.name;
    ExpectWholeBackupFolder(PathIn("old/demo"));
    EXPECT_FALSE(platform::Exists(c.target)) << c.name;
  }
}

TEST_F(BackupMoveTest, RefusalsLeaveTheSourceWholeAndJournalNothing) {
  WriteFile("src/a.txt", "a");
  WriteFile("busy/x", "x");
  WriteFile("plain", "file");
  const struct {
    std::string source, target, error;
  } cases[] = {
      {"src", "busy", "target backup directory already exists and is not empty: " + PathIn("busy")},
      {"src", "plain", "target backup directory already exists and is not empty: " + PathIn("plain")},
      {"plain", "elsewhere", "source is not a directory: " + PathIn("plain")},
      {"src", "src/inner", "target backup directory is inside the source directory: " +
                               PathIn("src/inner")},
  };
  const auto never = [] {
    ADD_FAILURE() << "recorded a refused move";
    return Status();
  };
  for (const auto& c : cases) {
    Journal journal;
    auto moved = MoveBackupFolder({PathIn(c.source), PathIn(c.target)}, "demo", journal, never);
    ASSERT_FALSE(moved.has_value()) << c.target;
    EXPECT_EQ(moved.error().Message(), c.error);
    EXPECT_EQ(Read("src/a.txt"), "a");
    EXPECT_TRUE(SavedJournal().empty()) << c.target;
  }
  EXPECT_EQ(Read("busy/x"), "x");
  EXPECT_FALSE(Has("src/inner"));
  for (const auto& blank : {std::pair{"", "/x"}, std::pair{"/x", "  "}}) {
    Journal journal;
    auto moved = MoveBackupFolder({blank.first, blank.second}, "demo", journal, never);
    ASSERT_FALSE(moved.has_value());
    EXPECT_EQ(moved.error().Message(), "invalid backup path");
  }
}

// A backup folder whose drive is gone: an empty folder at the new place and nothing created
// at the old one, whether its parents are missing or cannot hold folders at all.
TEST_F(BackupMoveTest, AMissingSourceMakesAnEmptyTargetAndNothingAtTheOldPlace) {
  WriteFile("unplugged", "a file where the drive's folder was");
  const struct {
    std::string source, target, gone;
  } cases[] = {
      {"drive/CodeBackups/demo", "new/demo", "drive"},
      {"unplugged/CodeBackups/demo", "new/other", "unplugged/CodeBackups"},
  };
  for (const auto& c : cases) {
    Journal journal;
    int recorded = 0;
    auto moved = MoveBackupFolder({PathIn(c.source), PathIn(c.target)}, "demo", journal, [&] {
      ++recorded;
      return Status();
    });
    ASSERT_TRUE(moved.has_value()) << c.source << ": " << moved.error().Message();
    EXPECT_EQ(recorded, 1);
    EXPECT_FALSE(Has(c.gone)) << c.source;
    auto entries = platform::ReadDir(PathIn(c.target));
    ASSERT_TRUE(entries.has_value()) << c.target;
    EXPECT_TRUE(entries->empty()) << c.target;
  }
}

TEST_F(BackupMoveTest, WaitsForTheProjectLock) {
  WriteFile("old/state.json", "{}");
  auto held = ProjectLock::Acquire(PathIn("old"));
  ASSERT_TRUE(held.has_value());
  std::latch waiting(1);
  const OperationControl control{{}, [&waiting](const Progress& p) {
                                   if (p.phase == ProgressPhase::kWaiting && p.subject == "demo") waiting.count_down();
                                 }};
  std::optional<Result<std::string>> moved;
  Journal journal;
  std::thread mover([&] {
    moved.emplace(MoveBackupFolder({PathIn("old"), PathIn("new")}, "demo", journal,
                                   [] { return Status(); }, control));
  });
  waiting.wait();
  EXPECT_FALSE(Has("new"));  // still waiting
  held = ProjectLock::Acquire(PathIn("unrelated"));  // releases the lock of "old"
  mover.join();
  ASSERT_TRUE(moved && moved->has_value());
  EXPECT_EQ(Read("new/state.json"), "{}");
  EXPECT_FALSE(Has("old"));
}

// Whoever waits for the lock of a folder that moves away must not lock or write the old place,
// also while the old folder of a copied move is being removed.
TEST_F(BackupMoveTest, AWaiterOnAMovedFolderNeverRecreatesIt) {
  const std::string foreign = OtherFileSystemDir();
  const struct {
    std::string name, target;
  } cases[] = {{"rename", PathIn("new")},
               {"copy", foreign.empty() ? "" : path::Join(foreign, "new")}};
  for (const auto& c : cases) {
    if (c.target.empty()) continue;
    // Many files make the removal of the old folder last long enough to be seen.
    for (int i = 0; i < 2000; ++i) WriteFile("old/blobs/" + std::to_string(i), "x");
    std::optional<ProjectLock> held;
    {
      auto lock = ProjectLock::Acquire(PathIn("old"));
      ASSERT_TRUE(lock.has_value());
      held.emplace(std::move(*lock));
    }
    std::latch waiting(1);
    const OperationControl control{{}, [&waiting](const Progress& p) {
                                     if (p.phase == ProgressPhase::kWaiting && p.subject == "old") waiting.count_down();
                                   }};
    std::optional<Result<ProjectLock>> waited;
    std::thread waiter([&] {
      waited.emplace(ProjectLock::Acquire(PathIn("old"), control, "old"));
    });
    waiting.wait();
    Journal journal;
    auto moved = MoveBackupFolder({PathIn("old"), c.target}, "old", journal, [&] {
      held.reset();  // the waiter tries again while the old folder goes
      return Status();
    });
    ASSERT_TRUE(moved.has_value()) << c.name << ": " << moved.error().Message();
    waiter.join();
    ASSERT_TRUE(waited.has_value());
    EXPECT_FALSE(waited->has_value()) << c.name;
    EXPECT_FALSE(Has("old")) << c.name;
    EXPECT_EQ(testing::ReadFileOrFail(path::Join(c.target, "blobs/1999")), "x") << c.name;
  }
}

}  // namespace
}  // namespace kestrova
