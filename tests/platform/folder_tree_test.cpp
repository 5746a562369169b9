// Folders and files handled whole: emptiness, copies, sizes.
#include "platform/folder_tree.h"

#include <gtest/gtest.h>

#include <stop_token>

#include "platform/file.h"
#include "support/isolated_home.h"

namespace kestrova {
namespace {

class FolderTreeTest : public testing::IsolatedHomeTest {
 protected:
  // Paths in these helpers are relative to the test's home folder, as they are for WriteFile.
  std::string Read(std::string_view relative) const {
    return testing::ReadFileOrFail(PathIn(relative));
  }
  bool Has(std::string_view relative) const { return platform::Exists(PathIn(relative)); }
};

TEST_F(FolderTreeTest, DirHasEntries) {
  WriteFile("full/x", "1");
  ASSERT_TRUE(platform::MakeDirs(PathIn("empty")).has_value());
  WriteFile("file", "1");
  // A missing path has no entries and is not an error. A plain file gives true, so true alone does
  // not tell a caller that the path is a folder.
  const struct {
    std::string path;
    bool has;
  } cases[] = {{"full", true}, {"empty", false}, {"missing", false}, {"file", true}};
  for (const auto& c : cases) {
    auto has = platform::HasEntries(PathIn(c.path));
    ASSERT_TRUE(has.has_value()) << c.path;
    EXPECT_EQ(*has, c.has) << c.path;
  }
}

TEST_F(FolderTreeTest, CopyFileCopiesBytesAndTruncatesTheTarget) {
  // The source has 300003 bytes and the old target 400000. Without truncation, 99997 bytes of 'z'
  // would remain after "end".
  const std::string content = std::string(300000, 'a') + "end";
  WriteFile("src", content);
  WriteFile("dst", std::string(400000, 'z'));
  ASSERT_TRUE(platform::CopyFile(PathIn("src"), PathIn("dst")).has_value());
  EXPECT_EQ(Read("dst"), content);
  EXPECT_FALSE(platform::CopyFile(PathIn("missing"), PathIn("dst2")).has_value());
  // A copy that fails for lack of a source must not leave an empty target behind.
  EXPECT_FALSE(Has("dst2"));
}

// A tree with an empty folder and nested files arrives whole; a stop ends the copy.
TEST_F(FolderTreeTest, CopyTreeCopiesEveryFolderAndFile) {
  WriteFile("src/snapshots/1.json", "manifest");
  WriteFile("src/blobs/ab/abcdef", std::string(100000, 'b'));
  ASSERT_TRUE(platform::MakeDirs(PathIn("src/empty")).has_value());
  // Neither "copy" nor "deep" exists yet, so the copy has to make the parents of its target too.
  ASSERT_TRUE(platform::CopyTree(PathIn("src"), PathIn("copy/deep")).has_value());
  EXPECT_EQ(Read("copy/deep/snapshots/1.json"), "manifest");
  EXPECT_EQ(Read("copy/deep/blobs/ab/abcdef"), std::string(100000, 'b'));
  EXPECT_TRUE(Has("copy/deep/empty"));
  // The source must still be there: this is a copy, not a move.
  EXPECT_EQ(Read("src/snapshots/1.json"), "manifest");

  std::stop_source stop;
  // The stop is requested before the copy begins, so the result does not depend on timing. The
  // meter carries the request into CopyTree, and the earlier call shows that a copy also runs
  // without one.
  stop.request_stop();
  const OperationControl control{stop.get_token(), {}};
  ProgressMeter meter(control);
  auto stopped = platform::CopyTree(PathIn("src"), PathIn("stopped"), &meter);
  ASSERT_FALSE(stopped.has_value());
  EXPECT_TRUE(stopped.error().Is(ErrStopped)) << stopped.error().Message();
}

TEST_F(FolderTreeTest, TreeBytesAddsTheFilesOfEveryLevel) {
  WriteFile("b/one.txt", "12345");
  // This file lies two levels down, so the sum of 5 + 3 = 8 needs the walk to reach every level.
  // Folders add nothing of their own, whether empty or not.
  WriteFile("b/deep/er/two.txt", "123");
  ASSERT_TRUE(platform::MakeDirs(PathIn("b/empty")).has_value());
  auto bytes = platform::TreeBytes(PathIn("b"));
  ASSERT_TRUE(bytes.has_value()) << bytes.error().Message();
  EXPECT_EQ(*bytes, 8u);
  // A tree that does not exist counts as 0 bytes and not as a failure, so callers need not check
  // for it first.
  auto missing = platform::TreeBytes(PathIn("nothing-here"));
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(*missing, 0u);
}

}  // namespace
}  // namespace kestrova
