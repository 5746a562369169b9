/*
 * Checks helpers that tidy path text and helpers that inspect, copy and set aside folders on disk.
 * The text helpers are given plain strings, with no files set up. The disk helpers run under an
 * isolated home, where each test first builds the files it needs. The copying and staging tests
 * then read the disk back, so that a success status alone does not pass them.
 */
#include "service/folder_ops.h"

#include <gtest/gtest.h>

#include <stop_token>

#include "base/path.h"
#include "platform/file.h"
#include "support/isolated_home.h"

namespace kestrova {
namespace {

using Strings = std::vector<std::string>;

TEST(FolderTextTest, CleanStringsTrimsAndDropsBlanksKeepingOrderAndRepeats) {
  EXPECT_EQ(cleanStrings({" b ", "", "\t", "a", "b", " 中文 "}), (Strings{"b", "a", "b", "中文"}));
  EXPECT_EQ(cleanStrings({}), Strings{});
}

TEST(FolderTextTest, UniqueNonEmptyPathsCleansAndKeepsLetterCase) {
  // Four of the six spellings normalise to "/b/demo" and only the first is kept. The empty one is
  // dropped, and "/B/demo" stays because letter case tells folders apart.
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
  // A blank path equals nothing, not even another blank one, so two unset paths are not taken for
  // the same folder.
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
    // A missing folder and a plain file give answers, not errors: the first has no entries, while
    // the file counts as having some.
    auto has = dirHasEntries(PathIn(c.path));
    ASSERT_TRUE(has.has_value()) << c.path;
    EXPECT_EQ(*has, c.has) << c.path;
  }
}

TEST_F(FolderOpsTest, CopyFileCopiesBytesAndTruncatesTheTarget) {
  const std::string content = std::string(300000, 'a') + "end";
  WriteFile("src", content);
  // The old target is longer than the source, 400000 bytes against 300003. Without truncation,
  // 99997 bytes of 'z' would remain after the copied content.
  WriteFile("dst", std::string(400000, 'z'));
  ASSERT_TRUE(copyFile(PathIn("src"), PathIn("dst")).has_value());
  EXPECT_EQ(Read("dst"), content);
  EXPECT_FALSE(copyFile(PathIn("missing"), PathIn("dst2")).has_value());
  // A copy whose source is missing must not leave an empty target behind.
  EXPECT_FALSE(Has("dst2"));
}

// A tree with an empty folder and nested files arrives whole; a stop ends the copy.
TEST_F(FolderOpsTest, CopyTreeCopiesEveryFolderAndFile) {
  WriteFile("src/snapshots/1.json", "manifest");
  WriteFile("src/blobs/ab/abcdef", std::string(100000, 'b'));
  ASSERT_TRUE(platform::MakeDirs(PathIn("src/empty")).has_value());
  // Neither "copy" nor "copy/deep" exists yet, so the copy has to create the parent folders too.
  ASSERT_TRUE(copyTree(PathIn("src"), PathIn("copy/deep")).has_value());
  EXPECT_EQ(Read("copy/deep/snapshots/1.json"), "manifest");
  EXPECT_EQ(Read("copy/deep/blobs/ab/abcdef"), std::string(100000, 'b'));
  EXPECT_TRUE(Has("copy/deep/empty"));
  EXPECT_EQ(Read("src/snapshots/1.json"), "manifest");

  std::stop_source stop;
  // The stop is requested before the copy starts, so the result does not depend on timing. The
  // token reaches copyTree only through the meter.
  stop.request_stop();
  const OperationControl control{stop.get_token(), {}};
  ProgressMeter meter(control);
  auto stopped = copyTree(PathIn("src"), PathIn("stopped"), &meter);
  ASSERT_FALSE(stopped.has_value());
  EXPECT_TRUE(stopped.error().Is(ErrStopped)) << stopped.error().Message();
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
  // Only the two ends of the name are fixed: the lowercased, dashed project name and the number
  // passed in.
  EXPECT_TRUE(base.starts_with("my-demo-") && base.ends_with("-1")) << base;
  EXPECT_EQ(testing::ReadFileOrFail(path::Join(*staged, "x")), "1");
  EXPECT_FALSE(Has("root/demo"));

  for (const std::string& gone : {PathIn("root/missing"), std::string("  ")}) {
    auto none = stageBackupDirForDeletion(trash, "demo", gone, 0);
    ASSERT_TRUE(none.has_value());
    // An empty path means that nothing was staged, which is a success and not a failure.
    EXPECT_EQ(*none, "");
  }
  auto file = stageBackupDirForDeletion(trash, "demo", PathIn("root/file"), 0);
  ASSERT_FALSE(file.has_value());
  // A plain file is refused by name, unlike a missing source, which passes quietly.
  EXPECT_EQ(file.error().Message(), "source is not a directory: " + PathIn("root/file"));
}

}  // namespace
}  // namespace kestrova
