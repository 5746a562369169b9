// The window's words for why a file is or is not backed up: every reason a scan gives, the
// explanation of one path (also one that could not be decided), and the possible-secrets line.
#include "gui/widgets/selection_text.h"

#include <gtest/gtest.h>

#include <set>

namespace kestrova::gui {
namespace {

// The table does two jobs: it fixes the exact wording and feeds the coverage check after it. A new
// reason therefore needs a row here.
TEST(SelectionText, EveryReasonIsWordedWithWhatItNames) {
  struct Case {
    SelectionReason reason;
    // What the detail holds depends on the reason: a file name, an extension, a folder, a pattern
    // or an ignore rule. For an unselected extension and for git-ignored files, an empty detail
    // picks a different sentence.
    const char* detail;
    const char* sentence;
  };
  const Case cases[] = {
      {SelectionReason::kName, "Makefile", "已选择：文件名 Makefile"},
      {SelectionReason::kExtension, ".go", "已选择：扩展名 .go"},
      {SelectionReason::kDatabase, "", "已选择：数据库文件"},
      {SelectionReason::kGitTracked, "", "已选择：git 已跟踪"},
      {SelectionReason::kGitNotIgnored, "", "已选择：git 未忽略"},
      {SelectionReason::kFolder, "", "已进入：文件夹（其中的文件逐个判断）"},
      {SelectionReason::kExcludedFolder, "node_modules", "已排除：文件夹 node_modules"},
      {SelectionReason::kBackupFolder, "CodeBackups", "已排除：备份或程序自身的文件夹 CodeBackups"},
      {SelectionReason::kPattern, "*.log", "已排除：文件模式 *.log"},
      {SelectionReason::kExtensionNotSelected, ".mod", "已排除：扩展名 “.mod” 未选择"},
      {SelectionReason::kExtensionNotSelected, "", "已排除：没有扩展名，文件名也未选择"},
      {SelectionReason::kGitIgnored, "sub/.gitignore:3 build/", "已排除：sub/.gitignore:3 build/"},
      {SelectionReason::kGitIgnored, "", "已排除：git 已忽略"},
      {SelectionReason::kTooLarge, "", "已排除：大于 7 MB"},
      {SelectionReason::kLinkNotFollowed, "", "已排除：符号链接（未开启跟随符号链接）"},
      {SelectionReason::kLinkLeadsNowhere, "", "已排除：符号链接没有指向普通文件"},
      {SelectionReason::kSpecialFile, "", "已排除：不是普通文件"},
      {SelectionReason::kInvalidName, "", "已排除：文件名不是有效的 UTF-8"},
      // A control character in a name cannot break the line it is shown in.
      {SelectionReason::kName, "a\nb", "已选择：文件名 a\\nb"},
  };
  std::set<SelectionReason> covered;
  for (const Case& c : cases) {
    // The 7 is the size limit in MB. It shows only in the sentence for kTooLarge; the other rows
    // must ignore it.
    EXPECT_EQ(selectionSentence({c.reason, c.detail}, 7), QString::fromUtf8(c.sentence))
        << c.sentence;
    covered.insert(c.reason);
  }
  // Every reason up to the last one has its sentence above.
  for (int value = 0; value <= static_cast<int>(SelectionReason::kInvalidName); ++value) {
    // The cast relies on the reasons being numbered from 0 without gaps, with kInvalidName last,
    // so the bound has to move when a reason is added after it. Reasons listed twice, such as
    // kName, count once in the set.
    EXPECT_TRUE(covered.contains(static_cast<SelectionReason>(value))) << "reason " << value;
  }
}

TEST(SelectionText, AnExplanationNamesThePathAndAnUndecidedOneSaysWhyInChinese) {
  // The English Description is filled in but must not reach the window: the sentence is built from
  // the Decision.
  const PathExplanation taken{.Path = "src/main.go",
                              .Decision = SelectionDecision{SelectionReason::kExtension, ".go"},
                              .Description = "selected: extension .go"};
  EXPECT_EQ(explanationText(taken, 50), QStringLiteral("src/main.go — 已选择：扩展名 .go"));
  const PathExplanation large{.Path = "video.mp4",
                              .Decision = SelectionDecision{SelectionReason::kTooLarge, ""}};
  EXPECT_EQ(explanationText(large, 50), QStringLiteral("video.mp4 — 已排除：大于 50 MB"));
  // Without a Decision the text comes from ErrorKind: "not-found" selects the Chinese sentence,
  // and the raw stat message stays out of it.
  const PathExplanation gone{.Path = "gone.go",
                             .Description = "stat gone.go: no such file",
                             .ErrorKind = "not-found"};
  EXPECT_EQ(explanationText(gone, 50),
            QStringLiteral("gone.go — 找不到要操作的项目、版本或文件，可能已被删除。"));
}

TEST(SelectionText, PossibleSecretsAreNamedAndALongListShortened) {
  struct Case {
    std::vector<std::string> paths;
    const char* text;
  };
  // Three paths are still listed in full. Five become the first three plus the total, so the
  // number shown is 5 and not the 2 left out. No paths give an empty text.
  const Case cases[] = {
      {{}, ""},
      {{".env"}, "可能包含密钥：.env（备份不加密）"},
      {{".env", "deploy/id_rsa"}, "可能包含密钥：.env、deploy/id_rsa（备份不加密）"},
      {{"a.pem", "b.key", "c.p12"}, "可能包含密钥：a.pem、b.key、c.p12（备份不加密）"},
      {{"a.pem", "b.key", "c.p12", ".env", ".netrc"},
       "可能包含密钥：a.pem、b.key、c.p12 等 5 个文件（备份不加密）"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(possibleSecretsText(c.paths), QString::fromUtf8(c.text)) << c.text;
  }
}

}  // namespace
}  // namespace kestrova::gui
