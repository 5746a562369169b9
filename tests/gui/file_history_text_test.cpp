// The words of the file history view and the comparisons: git context, line counts, notes.
#include <gtest/gtest.h>

#include "gui/models/file_history_text.h"

namespace kestrova::gui {
namespace {

TEST(FileHistoryTextTest, GitContextNamesBranchCommitAndUncommittedWork) {
  const std::string head = "a1b2c3d4e5f60718293a4b5c6d7e8f9012345678";
  const struct {
    std::optional<GitContext> git;
    const char* text;
  } cases[] = {
      {std::nullopt, ""},
      {GitContext{.Branch = "main", .Head = head, .Uncommitted = 0}, "main · a1b2c3d"},
      {GitContext{.Branch = "main", .Head = head, .Uncommitted = 3}, "main · a1b2c3d · 3 个未提交"},
      {GitContext{.Branch = "", .Head = head, .Uncommitted = 1}, "分离 HEAD · a1b2c3d · 1 个未提交"},
      {GitContext{.Branch = "功能/搜索", .Head = "", .Uncommitted = 2}, "功能/搜索 · 尚无提交 · 2 个未提交"},
  };
  for (const auto& c : cases) EXPECT_EQ(gitContextText(c.git), QString::fromUtf8(c.text)) << c.text;
}

TEST(FileHistoryTextTest, LineCountsForTextAndNotesForTheRest) {
  FileDifference text{.Path = "a.md"};
  text.Hunks = {DiffHunk{.Lines = {{.Origin = ' '}, {.Origin = '-'}, {.Origin = '+'}, {.Origin = '+'}}},
                DiffHunk{.Lines = {{.Origin = '-'}}}};
  EXPECT_EQ(lineCountText(text), QStringLiteral("+2 / -2"));
  EXPECT_TRUE(contentKindNote(text).isEmpty());

  FileDifference binary{.Path = "logo.png", .Content = ContentKind::kBinary};
  EXPECT_EQ(lineCountText(binary), QStringLiteral("二进制文件，无法逐行比较"));
  FileDifference large{.Path = "dump.sql", .Content = ContentKind::kTooLarge};
  EXPECT_EQ(lineCountText(large), QStringLiteral("文件超过 4 MB，只比较了内容摘要"));
}

TEST(FileHistoryTextTest, FoundFilesAreMarkedDeletedWhenTheFolderLacksThem) {
  EXPECT_EQ(foundFileState(FoundFile{.Path = "a", .InNewest = false, .ExistsNow = false}),
            QStringLiteral("已删除"));
  // Present now though the newest version lacks it (not yet backed up): not deleted.
  EXPECT_EQ(foundFileState(FoundFile{.Path = "a", .InNewest = false, .ExistsNow = true}),
            QStringLiteral("存在"));
}

}  // namespace
}  // namespace kestrova::gui
