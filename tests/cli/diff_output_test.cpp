// A comparison printed as git prints a diff.

#include <gtest/gtest.h>

#include "cli/diff_output.h"

namespace kestrova {
namespace {

// One hunk that brings several rules together: two context lines and one removed line give 3 old
// lines and 2 new ones. The removed line has -1 as its new line number because it has no place in
// the new file, and its last field marks a missing final newline.
FileDifference Changed() {
  return FileDifference{
      .Path = "src/a.c",
      .Change = FileChange::kChanged,
      .OldSize = 10,
      .NewSize = 12,
      .Hunks = {DiffHunk{.OldStart = 1, .OldLines = 3, .NewStart = 1, .NewLines = 2,
                         .Lines = {{' ', 1, 1, "int\ta;", false},
                                   {' ', 2, 2, "int c;\r", false},
                                   {'-', 3, -1, "int b;\x1b[2J", true}}}}};
}

TEST(DiffOutputTest, UnifiedLikeGitWithTabsKeptAndControlsEscaped) {
  // The tab passes through raw, the trailing carriage return is dropped, and the escape byte
  // becomes the four visible characters \x1b, so file content cannot drive the terminal.
  EXPECT_EQ(FormatFileDiff(Changed(), false),
            "diff --git a/src/a.c b/src/a.c\n"
            "size 10 -> 12 bytes\n"
            "--- a/src/a.c\n"
            "+++ b/src/a.c\n"
            "@@ -1,3 +1,2 @@\n"
            " int\ta;\n"
            " int c;\n"
            "-int b;\\x1b[2J\n"
            "\\ No newline at end of file\n");
}

TEST(DiffOutputTest, ColoursOnlyWhenAsked) {
  const std::string coloured = FormatFileDiff(Changed(), true);
  EXPECT_NE(coloured.find("\x1b[31m-int b;"), std::string::npos) << coloured;
  EXPECT_NE(coloured.find("\x1b[36m@@ -1,3 +1,2 @@\x1b[m"), std::string::npos) << coloured;
  // A newline directly before the leading space and directly after the text shows that context
  // lines carry no colour codes.
  EXPECT_NE(coloured.find("\n int\ta;\n"), std::string::npos) << coloured;
  EXPECT_EQ(FormatFileDiff(Changed(), false).find('\x1b'), std::string::npos);
}

TEST(DiffOutputTest, AddedDeletedBinaryAndLargeFiles) {
  struct Case {
    FileDifference difference;
    std::string want;
  };
  // The absent side is printed as /dev/null. In the last case the hunk 0,0,1,1 becomes "-0,0 +1",
  // since a count of 1 is left out while 0 is written.
  const std::vector<Case> cases = {
      {{.Path = "n.c", .Change = FileChange::kAdded, .NewSize = 4, .Content = ContentKind::kBinary},
       "diff --git a/n.c b/n.c\nnew file, 4 bytes\nBinary files /dev/null and b/n.c differ\n"},
      {{.Path = "d.c", .Change = FileChange::kDeleted, .OldSize = 9, .Content = ContentKind::kTooLarge},
       "diff --git a/d.c b/d.c\ndeleted file, 9 bytes\n"
       "Files a/d.c and /dev/null differ (too large to compare by line)\n"},
      {{.Path = "g.c", .Change = FileChange::kAdded, .NewSize = 5,
        .NewEncoding = TextEncoding::kGb18030,
        .Hunks = {DiffHunk{0, 0, 1, 1, {{'+', -1, 1, "你好", false}}}}},
       "diff --git a/g.c b/g.c\nnew file, 5 bytes\ntext encoding none -> GB18030, shown as UTF-8\n"
       "--- /dev/null\n+++ b/g.c\n@@ -0,0 +1 @@\n+你好\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFileDiff(c.difference, false), c.want);
  // The deleted case never sets NewSize, so the short form shows it as 0.
  EXPECT_EQ(FormatNameStatus(cases[1].difference), "D  9 -> 0  d.c\n");
}

}  // namespace
}  // namespace kestrova
