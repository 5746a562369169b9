// The restore target walker: a folder swapped for a link while a restore goes through the
// target never leads a write or a deletion out of it.

#include "restore/target_tree.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/path.h"
#include "platform/file.h"
#include "support/isolated_home.h"
#include "support/file_system_skips.h"
#include "support/fixture_files.h"
#include "support/store_fixture.h"

namespace kestrova {
namespace {

class TargetTreeTest : public testing::IsolatedHomeTest {
 protected:
  // Writes `content` at `relPath` through the tree, as a restore writes a file.
  Status Write(restore::TargetTree& tree, std::string_view relPath, std::string_view content) {
    TRY_ASSIGN(const restore::TargetTree::Place place, tree.Locate(relPath, true));
    TRY_ASSIGN(platform::File file, place.folder->CreateNew(place.name, 0644));
    TRY(file.Write(content));
    return file.Close();
  }

  // Puts a link to the folder "outside" where the folder `relDir` of the target was.
  void SwapForLink(std::string_view relDir) {
    ASSERT_TRUE(platform::Rename(PathIn(path::Join("target", relDir)),
                                 PathIn(path::Join("target", std::string(relDir) + ".was")))
                    .has_value());
    testing::MakeLink(PathIn("outside"), PathIn(path::Join("target", relDir)));
  }

  void SetUp() override {
    IsolatedHomeTest::SetUp();
    WriteFile("outside/keep.txt", "not the target's");
  }
};

TEST_F(TargetTreeTest, AFolderSwappedForALinkMidwayIsNeverWrittenThrough) {
  KESTROVA_SKIP_WITHOUT_SYMLINKS();
  restore::TargetTree tree(PathIn("target"));
  ASSERT_TRUE(Write(tree, "src/lib/a.go", "a").has_value());  // the root and folders are made

  // The folder the walk is in becomes a link, and so does one it has not entered yet.
  WriteFile("target/docs/readme.md", "doc");
  SwapForLink("src");
  SwapForLink("docs");

  // A folder held open from before the swap is the folder itself, never the link's target;
  // one not entered before the swap is refused, naming the link on the path.
  const struct {
    const char* relPath;
    const char* ifWritten;  // where a write may land; none: it must fail
  } cases[] = {
      {"src/lib/b.go", "target/src.was/lib/b.go"},
      {"src/c.go", "target/src.was/c.go"},
      {"docs/new.md", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.relPath);
    auto written = Write(tree, c.relPath, "must not leave the target");
    if (written && c.ifWritten != nullptr) {
      EXPECT_TRUE(platform::Exists(PathIn(c.ifWritten)));
    } else {
      ASSERT_FALSE(written.has_value());
      EXPECT_TRUE(written.error().Is(platform::ErrLinkOnPath)) << written.error().Message();
    }
  }
  auto removed = tree.Remove("docs/keep.txt");
  ASSERT_FALSE(removed.has_value());
  EXPECT_TRUE(removed.error().Is(platform::ErrLinkOnPath)) << removed.error().Message();

  // Nothing reached the folder the links point to.
  EXPECT_EQ(testing::FilesBelow(PathIn("outside")), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(testing::ReadFileOrFail(PathIn("outside/keep.txt")), "not the target's");
}

TEST_F(TargetTreeTest, ARootThatIsALinkIsTheFolderANamedDestinationMeans) {
  KESTROVA_SKIP_WITHOUT_SYMLINKS();
  // Whoever named the destination chose it: a link as the root itself is followed.
  testing::MakeLink(PathIn("outside"), PathIn("target"));
  restore::TargetTree tree(PathIn("target"));
  ASSERT_TRUE(Write(tree, "new.txt", "chosen").has_value());
  EXPECT_EQ(testing::ReadFileOrFail(PathIn("outside/new.txt")), "chosen");
}

}  // namespace
}  // namespace kestrova
