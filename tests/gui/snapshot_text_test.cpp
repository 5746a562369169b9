// Texts of the snapshots dialog: file rows (with their sizes), change-restore plans.
#include <gtest/gtest.h>

#include "gui/models/snapshot_text.h"

namespace kestrova::testing {
namespace {

// 2048 bytes read as "2.0 KB". The digest loses its surrounding spaces first and is then cut from
// 16 to 12 characters; trimming later would count the spaces.
TEST(SnapshotFileRowTest, DigestIsTrimmedAndShortened) {
  SnapshotFile file{.RelPath = "src/a.go", .Size = 2048, .Hash = "  0123456789abcdef  "};
  gui::snapshotFileRow row = gui::snapshotFileRow::FromFile(file);
  EXPECT_EQ(row.RelPath, "src/a.go");
  EXPECT_EQ(row.Size, "2.0 KB");
  EXPECT_EQ(row.Hash, "0123456789ab");
  // The file has no time set, so only the shape is checked: 19 characters.
  EXPECT_EQ(row.ModTime.size(), std::string("2025-03-09 08:15:30").size());
  file.Hash = "abc";
  EXPECT_EQ(gui::snapshotFileRow::FromFile(file).Hash, "abc");  // short digests stay whole
}

std::vector<std::string> Paths(int count) {
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) paths.push_back("f" + std::to_string(i));
  return paths;
}

TEST(ChangePlanTextTest, ListsAtMostFortyPathsPerList) {
  std::string forty;
  // Forty paths, f0 to f39, just fit and get no remainder line. With 41, the last path is replaced
  // by a line saying that 1 more is not shown.
  gui::appendPreviewList(forty, "恢复", Paths(40));
  EXPECT_TRUE(forty.starts_with("\r\n恢复 f0\r\n恢复 f1"));
  EXPECT_TRUE(forty.ends_with("\r\n恢复 f39"));
  EXPECT_EQ(forty.find("其余"), std::string::npos);

  const std::string text =
      gui::formatSnapshotChangePlan({.Restore = Paths(41), .Delete = {"new.txt"}});
  EXPECT_TRUE(text.starts_with("恢复 41 个文件，删除 1 个后续新增文件。\r\n恢复 f0"));
  EXPECT_NE(text.find("\r\n恢复 f39\r\n恢复 其余 1 个文件未展开\r\n删除 new.txt"), std::string::npos);
  EXPECT_EQ(text.find("f40"), std::string::npos);

  // An empty list adds nothing, not even a line break.
  std::string empty;
  gui::appendPreviewList(empty, "删除", {});
  EXPECT_EQ(empty, "");
}

}  // namespace
}  // namespace kestrova::testing
