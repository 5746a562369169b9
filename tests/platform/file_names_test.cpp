// Names as the rest of the program speaks them (UTF-8, "/"-separated): any script, any length
// of path, and one order of entries on every system.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/dir_handle.h"
#include "platform/dir_walk.h"
#include "platform/file.h"
#include "support/isolated_home.h"

namespace kestrova::platform {
namespace {

class FileNamesTest : public testing::IsolatedHomeTest {};

// The paths below the root that a walk visits, in its order.
class WalkOrder : public WalkVisitor {
 public:
  // Folders are recorded as well as files, and before their contents. Returning true lets the walk
  // go inside.
  bool EnterDir(const WalkEntry& dir) override {
    visited.emplace_back(dir.RelPath());
    return true;
  }
  Status VisitFile(const WalkEntry& file) override {
    visited.emplace_back(file.RelPath());
    return Ok();
  }
  std::vector<std::string> visited;
};

TEST_F(FileNamesTest, AChineseNameIsWrittenListedAndReadBack) {
  const std::string name = "说明.txt";
  // Folder and file both have names outside ASCII, so every part of the path has to be handled as
  // UTF-8.
  const std::string file = PathIn(path::Join("文档", name));
  ASSERT_TRUE(MakeDirs(path::Dir(file)).has_value());
  ASSERT_TRUE(WriteFileAtomic(file, "内容").has_value());
  EXPECT_EQ(testing::ReadFileOrFail(file), "内容");

  auto entries = ReadDir(PathIn("文档"));
  ASSERT_TRUE(entries.has_value()) << entries.error().Message();
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ(entries->front().name, name);
  EXPECT_EQ(entries->front().kind, FileKind::kRegular);

  auto info = Stat(file);
  ASSERT_TRUE(info.has_value()) << info.error().Message();
  // The size counts bytes, not characters: two characters of three bytes each make 6.
  EXPECT_EQ(info->size, static_cast<int64_t>(std::string("内容").size()));

  // Reaches the same file a second way, through folder handles and one name at a time, instead of
  // by its full path.
  auto root = DirHandle::OpenExact(Home());
  ASSERT_TRUE(root.has_value()) << root.error().Message();
  auto folder = root->Descend("文档", false);
  ASSERT_TRUE(folder.has_value()) << folder.error().Message();
  auto opened = folder->OpenRead(name, false);
  ASSERT_TRUE(opened.has_value()) << opened.error().Message();
  // 16 bytes leave room for the 6 expected. The string is cut to what was read before it is
  // compared.
  std::string content(16, '\0');
  auto read = opened->Read(content.data(), content.size());
  ASSERT_TRUE(read.has_value());
  content.resize(*read);
  EXPECT_EQ(content, "内容");

  ASSERT_TRUE(Rename(file, PathIn("文档/说明-旧.txt")).has_value());
  EXPECT_FALSE(Exists(file));
  EXPECT_TRUE(Exists(PathIn("文档/说明-旧.txt")));
}

TEST_F(FileNamesTest, APathLongerThanTheOldWindowsLimitWorksThroughout) {
  // Each round adds a name of 40 characters and a separator: 40, 81, 122 and so on. The loop stops
  // at 327, after eight levels, while each single name stays well within the usual limit of 255.
  std::string relative;
  while (relative.size() <= 300) relative = path::Join(relative, std::string(40, 'd'));
  const std::string folder = PathIn(relative);
  const std::string file = path::Join(folder, "deep.txt");
  // Guards the test itself: with a shorter path, everything below would pass without proving
  // anything.
  ASSERT_GT(file.size(), 260u);
  ASSERT_TRUE(MakeDirs(folder).has_value());
  ASSERT_TRUE(WriteFileDurable(file, "far down").has_value());
  EXPECT_EQ(testing::ReadFileOrFail(file), "far down");
  auto info = Stat(file);
  ASSERT_TRUE(info.has_value()) << info.error().Message();
  EXPECT_EQ(info->size, 8);
  auto entries = ReadDir(folder);
  ASSERT_TRUE(entries.has_value()) << entries.error().Message();
  ASSERT_EQ(entries->size(), 1u);

  WalkOrder walk;
  ASSERT_TRUE(WalkTree(Home(), walk).has_value());
  // The walk starts at the home folder, so the path it reports is the relative one, without the
  // home prefix.
  EXPECT_NE(std::find(walk.visited.begin(), walk.visited.end(), path::Join(relative, "deep.txt")),
            walk.visited.end());

  // All levels hang below the first folder of 40 letters, so removing that one must take the whole
  // chain with it.
  ASSERT_TRUE(RemoveAll(PathIn(std::string(40, 'd'))).has_value());
  EXPECT_FALSE(Exists(file));
}

TEST_F(FileNamesTest, EntriesComeInTheByteOrderOfTheirNames) {
  // Neither the order a file system keeps nor one that ignores letter case or punctuation.
  for (const char* name : {"b", "说明.txt", "A", "_x", "9", "10", "a-b", "a.b"}) {
    WriteFile(path::Join("tree", name), "");
  }
  // A folder among the files shows that folders are sorted in with them, not listed first or last.
  ASSERT_TRUE(MakeDirs(PathIn("tree/C")).has_value());
  // Bytes compare one by one: "10" comes before "9" because '1' is below '9', capitals come before
  // '_' and '_' before small letters, and '-' (0x2D) comes before '.' (0x2E). The Chinese name
  // starts with byte 0xE8, above all of ASCII.
  const std::vector<std::string> sorted = {"10", "9", "A", "C", "_x", "a-b", "a.b", "b", "说明.txt"};

  auto entries = ReadDir(PathIn("tree"));
  ASSERT_TRUE(entries.has_value()) << entries.error().Message();
  std::vector<std::string> listed;
  for (const DirEntry& entry : *entries) listed.push_back(entry.name);
  EXPECT_EQ(listed, sorted);

  WalkOrder walk;
  ASSERT_TRUE(WalkTree(PathIn("tree"), walk).has_value());
  // The exact match also shows that the root of the walk is not reported as an entry.
  EXPECT_EQ(walk.visited, sorted);
}

}  // namespace
}  // namespace kestrova::platform
