// The words of the file history view and the comparisons: git context, line counts, notes;
// and the limit on the lines a comparison lays out.
#include <gtest/gtest.h>

#include <QTextDocument>

#include "gui/models/file_history_text.h"
#include "gui/widgets/diff_html.h"

namespace kestrova::gui {
namespace {

// Checks the functions that put history data into words and HTML, without a window, a project or a
// repository. Most cases fill a small struct by hand and compare the returned text exactly. The
// last test renders hunks with `diffHtml` and turns the result back into plain text through
// `shownText`, so it depends on the words a reader sees and not on the markup.
TEST(FileHistoryTextTest, GitContextNamesBranchCommitAndUncommittedWork) {
  const std::string head = "a1b2c3d4e5f60718293a4b5c6d7e8f9012345678";
  // The commit is cut to its first seven characters, and a count of 0 drops its part. An empty
  // branch reads as a detached HEAD, an empty commit as a repository with no commits yet, and no
  // context at all gives an empty text.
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
  // Counts run across hunks: the first has one removed and two added lines, the second one more
  // removed, which makes +2 / -2. The context line, marked with a blank, counts on neither side.
  text.Hunks = {DiffHunk{.Lines = {{.Origin = ' '}, {.Origin = '-'}, {.Origin = '+'}, {.Origin = '+'}}},
                DiffHunk{.Lines = {{.Origin = '-'}}}};
  EXPECT_EQ(lineCountText(text), QStringLiteral("+2 / -2"));
  EXPECT_TRUE(contentKindNote(text).isEmpty());

  // Without a line comparison there are no hunks to count, so the note takes the place of the
  // numbers.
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

// Rich text turned back into text: one line per cell.
QString shownText(const QString& html) {
  QTextDocument document;
  document.setHtml(html);
  return document.toPlainText();
}

TEST(DiffHtmlTest, LongDifferencesStopAtTheLimitAndSayHowManyLinesAreLeft) {
  // One hunk only removes and the other only adds, so no two lines can share a row side by side.
  // Both layouts therefore have the same five lines to lay out.
  DiffHunk first{.OldStart = 1, .OldLines = 3, .NewStart = 1, .NewLines = 0};
  for (int64_t line = 1; line <= 3; ++line) {
    first.Lines.push_back({.Origin = '-', .OldNumber = line, .Text = "gone " + std::to_string(line)});
  }
  DiffHunk second{.OldStart = 10, .OldLines = 0, .NewStart = 7, .NewLines = 2};
  second.Lines = {{.Origin = '+', .NewNumber = 7, .Text = "new 7"}, {.Origin = '+', .NewNumber = 8, .Text = "new 8"}};
  const std::vector<DiffHunk> hunks = {first, second};

  const QString all = shownText(diffHtml(hunks, DiffLayout::kInline));
  EXPECT_TRUE(all.contains(QStringLiteral("new 8")));
  EXPECT_FALSE(all.contains(QStringLiteral("未显示")));

  // Three removed lines and "new 7" use up the limit of 4, which leaves one of the five. The limit
  // runs on across hunks and does not start again with each.
  const QString cut = shownText(diffHtml(hunks, DiffLayout::kInline, 4));
  EXPECT_TRUE(cut.contains(QStringLiteral("new 7")));
  EXPECT_FALSE(cut.contains(QStringLiteral("new 8")));
  EXPECT_TRUE(cut.contains(QStringLiteral("……其余 1 行差异未显示")));

  // With a limit of 2 the cut falls inside the first hunk. "gone 3" and both lines of the second
  // hunk are left, so the notice says 3.
  const QString sides = shownText(diffHtml(hunks, DiffLayout::kSideBySide, 2));
  EXPECT_TRUE(sides.contains(QStringLiteral("gone 2")));
  EXPECT_FALSE(sides.contains(QStringLiteral("gone 3")));
  EXPECT_TRUE(sides.contains(QStringLiteral("……其余 3 行差异未显示")));
}

}  // namespace
}  // namespace kestrova::gui
