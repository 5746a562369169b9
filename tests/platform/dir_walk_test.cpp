// The folder walk below the scanner: how many folders it holds open in a deep tree, and what
// a visitor that does not handle a vanished folder gets.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/path.h"
#include "platform/dir_walk.h"
#include "platform/file.h"
#include "support/isolated_home.h"
#include "support/open_handles.h"

namespace kestrova::platform {
namespace {

// Records the files met and the handles open at the deepest one; runs `onFirstFile` once.
class Recorder : public WalkVisitor {
 public:
  bool EnterDir(const WalkEntry&) override { return true; }
  Status VisitFile(const WalkEntry& file) override {
    files.emplace_back(file.RelPath());
    if (file.Name() == "bottom.txt") openAtBottom = testing::OpenHandles();
    if (onFirstFile) std::exchange(onFirstFile, nullptr)();
    return Ok();
  }

  std::vector<std::string> files;
  size_t openAtBottom = 0;
  std::function<void()> onFirstFile;
};

class DirWalkTest : public testing::IsolatedHomeTest {};

TEST_F(DirWalkTest, ADeepTreeIsWalkedWithAFewFoldersOpen) {
  std::string folder = "tree";
  for (int level = 0; level < 200; ++level) folder = path::Join(folder, "d");
  WriteFile(path::Join(folder, "bottom.txt"), "");
  WriteFile("tree/top.txt", "");
  Recorder recorder;
  const size_t before = testing::OpenHandles();
  ASSERT_TRUE(WalkTree(PathIn("tree"), recorder).has_value());
  EXPECT_EQ(recorder.files.size(), 2u);
  // The root and at most 15 folders below it.
  EXPECT_LE(recorder.openAtBottom, before + 16);
  EXPECT_EQ(testing::OpenHandles(), before);
}

TEST_F(DirWalkTest, AVisitorThatDoesNotHandleAVanishedFolderGetsTheError) {
  WriteFile("tree/a.txt", "");
  WriteFile("tree/sub/b.txt", "");
  Recorder recorder;
  recorder.onFirstFile = [&] { ASSERT_TRUE(RemoveAll(PathIn("tree/sub")).has_value()); };
  const Status walked = WalkTree(PathIn("tree"), recorder);
  ASSERT_FALSE(walked.has_value());
  EXPECT_EQ(walked.error().Message(), "open " + PathIn("tree/sub") + ": No such file or directory");
  EXPECT_TRUE(walked.error().IsNotExist());
}

}  // namespace
}  // namespace kestrova::platform
