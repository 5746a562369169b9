#include "service/folder_ops.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "base/path.h"
#include "platform/file.h"
#include "store/project_lock.h"
#include "support/isolated_home.h"
#include "support/scoped_env.h"

namespace kestrova {
namespace {

using Strings = std::vector<std::string>;

TEST(FolderTextTest, CleanStringsTrimsAndDropsBlanksKeepingOrderAndRepeats) {
  EXPECT_EQ(cleanStrings({" b ", "", "\t", "a", "b", " 中文 "}), (Strings{"b", "a", "b", "中文"}));
  EXPECT_EQ(cleanStrings({}), Strings{});
}

TEST(FolderTextTest, UniqueNonEmptyPathsCleansAndKeepsLetterCase) {
  EXPECT_EQ(uniqueNonEmptyPaths({" /b/demo/ ", "/b//demo", "", "/b/./demo", "/B/demo", "/b/x/../demo"}),
            (Strings{"/b/demo", "/B/demo"}));
}

TEST(FolderTextTest, SamePath) {
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {"/a/b", "/a/b/", true},
      {" /a/b ", "/a//b", true},
      {"/a/c/../b", "/a/b", true},
      {"/a/b", "/A/b", false},  // another letter case is another folder here
      {"", "", false},
      {" ", "/a", false},
      {"/a/b", "/a/bc", false},
  };
  for (const auto& c : cases) EXPECT_EQ(samePath(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

class FolderOpsTest : public testing::IsolatedHomeTest {
 protected:
  std::string Read(std::string_view relative) const {
    return testing::ReadFileOrFail(PathIn(relative));
  }
  bool Has(std::string_view relative) const { return platform::Exists(PathIn(relative)); }
};

TEST_F(FolderOpsTest, DirHasEntries) {
  WriteFile("full/x", "1");
  ASSERT_TRUE(platform::MakeDirs(PathIn("empty")).has_value());
  WriteFile("file", "1");
  const struct {
    std::string path;
    bool has;
  } cases[] = {{"full", true}, {"empty", false}, {"missing", false}, {"file", true}};
  for (const auto& c : cases) {
    auto has = dirHasEntries(PathIn(c.path));
    ASSERT_TRUE(has.has_value()) << c.path;
    EXPECT_EQ(*has, c.has) << c.path;
  }
}

TEST_F(FolderOpsTest, CopyFileCopiesBytesAndTruncatesTheTarget) {
  const std::string content = std::string(300000, 'a') + "end";
  WriteFile("src", content);
  WriteFile("dst", std::string(400000, 'z'));
  ASSERT_TRUE(copyFile(PathIn("src"), PathIn("dst")).has_value());
  EXPECT_EQ(Read("dst"), content);
  EXPECT_FALSE(copyFile(PathIn("missing"), PathIn("dst2")).has_value());
  EXPECT_FALSE(Has("dst2"));
}

TEST_F(FolderOpsTest, MoveDirRenamesTheWholeTree) {
  WriteFile("old/demo/snapshots/1.json", "{}");
  WriteFile("old/demo/blobs/ab/cd", "blob");
  ASSERT_TRUE(platform::MakeDirs(PathIn("new/web")).has_value());  // empty: may be replaced
  ASSERT_TRUE(moveDir(PathIn("old/demo"), PathIn("new/web")).has_value());
  EXPECT_FALSE(Has("old/demo"));
  EXPECT_EQ(Read("new/web/snapshots/1.json"), "{}");
  EXPECT_EQ(Read("new/web/blobs/ab/cd"), "blob");
}

TEST_F(FolderOpsTest, MoveDirOfAMissingSourceCreatesAnEmptyTarget) {
  ASSERT_TRUE(moveDir(PathIn("missing"), PathIn("deep/new/target")).has_value());
  auto has = dirHasEntries(PathIn("deep/new/target"));
  ASSERT_TRUE(has.has_value() && Has("deep/new/target"));
  EXPECT_FALSE(*has);
}

TEST_F(FolderOpsTest, MoveDirRefusesAndLeavesTheSourceWhole) {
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
  for (const auto& c : cases) {
    auto moved = moveDir(PathIn(c.source), PathIn(c.target));
    ASSERT_FALSE(moved.has_value()) << c.target;
    EXPECT_EQ(moved.error().Message(), c.error);
    EXPECT_EQ(Read("src/a.txt"), "a");
  }
  EXPECT_EQ(Read("busy/x"), "x");
  EXPECT_FALSE(Has("src/inner"));
  for (const auto& blank : {std::pair{"", "/x"}, std::pair{"/x", "  "}}) {
    auto moved = moveDir(blank.first, blank.second);
    ASSERT_FALSE(moved.has_value());
    EXPECT_EQ(moved.error().Message(), "invalid backup path");
  }
  EXPECT_TRUE(moveDir(PathIn("src"), PathIn("src/")).has_value());  // the same folder
  EXPECT_EQ(Read("src/a.txt"), "a");
}

// /dev/shm is another file system than the temporary folder on most machines: the move must
// then copy the tree and remove the source.
TEST_F(FolderOpsTest, MoveDirAcrossFileSystemsCopiesThenRemovesTheSource) {
  if (!platform::Exists("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  WriteFile("src/snapshots/1.json", "manifest");
  WriteFile("src/blobs/ab/abcdef", std::string(100000, 'b'));
  ASSERT_TRUE(platform::MakeDirs(PathIn("src/empty")).has_value());
  auto shm = [] {
    const testing::ScopedEnv tmp("TMPDIR", "/dev/shm");
    return platform::MakeTempDir("kestrova-move-");
  }();
  ASSERT_TRUE(shm.has_value()) << shm.error().Message();
  const std::string target = path::Join(*shm, "moved");
  ASSERT_TRUE(moveDir(PathIn("src"), target).has_value());
  EXPECT_FALSE(Has("src"));
  EXPECT_EQ(testing::ReadFileOrFail(path::Join(target, "snapshots/1.json")), "manifest");
  EXPECT_EQ(testing::ReadFileOrFail(path::Join(target, "blobs/ab/abcdef")), std::string(100000, 'b'));
  EXPECT_TRUE(platform::Exists(path::Join(target, "empty")));
  (void)platform::RemoveAll(*shm);
}

TEST_F(FolderOpsTest, MoveBackupDirWaitsForTheProjectLock) {
  WriteFile("old/state.json", "{}");
  auto held = ProjectLock::Acquire(PathIn("old"));
  ASSERT_TRUE(held.has_value());
  std::latch waiting(1);
  const OperationControl control{{}, [&waiting](const Progress& p) {
                                   if (p.phase == "waiting for demo") waiting.count_down();
                                 }};
  std::optional<Status> moved;
  std::thread mover([&] { moved = moveBackupDir(PathIn("old"), PathIn("new"), control, "demo"); });
  waiting.wait();
  EXPECT_FALSE(Has("new"));  // still waiting
  held = ProjectLock::Acquire(PathIn("unrelated"));  // releases the lock of "old"
  mover.join();
  ASSERT_TRUE(moved && moved->has_value());
  EXPECT_EQ(Read("new/state.json"), "{}");
  EXPECT_FALSE(Has("old"));
}

// Whoever waited for the lock of a folder that moved away must not write at the old place.
TEST_F(FolderOpsTest, AWaiterOnAMovedFolderFailsInsteadOfRecreatingIt) {
  WriteFile("old/state.json", "{}");
  std::optional<ProjectLock> held;
  {
    auto lock = ProjectLock::Acquire(PathIn("old"));
    ASSERT_TRUE(lock.has_value());
    held.emplace(std::move(*lock));
  }
  std::latch waiting(1);
  const OperationControl control{{}, [&waiting](const Progress& p) {
                                   if (p.phase == "waiting for old") waiting.count_down();
                                 }};
  std::optional<Result<ProjectLock>> waited;
  std::thread waiter([&] { waited.emplace(ProjectLock::Acquire(PathIn("old"), control, "old")); });
  waiting.wait();
  ASSERT_TRUE(moveBackupDir(PathIn("old"), PathIn("new")).has_value());
  held.reset();
  waiter.join();
  ASSERT_TRUE(waited.has_value());
  EXPECT_FALSE(waited->has_value());
  EXPECT_FALSE(Has("old"));
  EXPECT_EQ(Read("new/state.json"), "{}");
}

// A backup folder whose drive is gone: an empty folder at the new place and nothing created
// at the old one, whether its parents are missing or cannot hold folders at all.
TEST_F(FolderOpsTest, MoveBackupDirOfAMissingSourceCreatesNothingAtTheOldPlace) {
  WriteFile("unplugged", "a file where the drive's folder was");
  const struct {
    std::string source, target, gone;
  } cases[] = {
      {"drive/CodeBackups/demo", "new/demo", "drive"},
      {"unplugged/CodeBackups/demo", "new/other", "unplugged/CodeBackups"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(moveBackupDir(PathIn(c.source), PathIn(c.target)).has_value()) << c.source;
    EXPECT_FALSE(Has(c.gone)) << c.source;
    auto entries = platform::ReadDir(PathIn(c.target));
    ASSERT_TRUE(entries.has_value()) << c.target;
    EXPECT_TRUE(entries->empty()) << c.target;
  }
}

TEST_F(FolderOpsTest, StageBackupDirForDeletion) {
  WriteFile("root/demo/x", "1");
  WriteFile("root/file", "1");
  const std::string trash = PathIn("root/.deleted-projects");
  ASSERT_TRUE(platform::MakeDirs(trash).has_value());

  auto staged = stageBackupDirForDeletion(trash, "My Demo", PathIn("root/demo"), 1);
  ASSERT_TRUE(staged.has_value()) << staged.error().Message();
  EXPECT_EQ(path::Dir(*staged), trash);
  const std::string base = path::Base(*staged);
  EXPECT_TRUE(base.starts_with("my-demo-") && base.ends_with("-1")) << base;
  EXPECT_EQ(testing::ReadFileOrFail(path::Join(*staged, "x")), "1");
  EXPECT_FALSE(Has("root/demo"));

  for (const std::string& gone : {PathIn("root/missing"), std::string("  ")}) {
    auto none = stageBackupDirForDeletion(trash, "demo", gone, 0);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(*none, "");
  }
  auto file = stageBackupDirForDeletion(trash, "demo", PathIn("root/file"), 0);
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error().Message(), "source is not a directory: " + PathIn("root/file"));
}

}  // namespace
}  // namespace kestrova
