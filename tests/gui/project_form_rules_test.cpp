// The rules of the project form beyond extensions: file names and git's ignore rules kept
// through an add and an edit, the preview of what the typed rules take from the folder, and
// why one path is or is not backed up.
#include <QCheckBox>
#include <QTableView>

#include "base/byte_size.h"
#include "base/text.h"
#include "gui/dialogs/rules_preview_dialog.h"
#include "project_form_fixture.h"
#include "service/service.h"

namespace kestrova::testing {
namespace {

// Adds to the form fixture a folder whose file sizes are known, a finder for check boxes and a
// reader for the preview dialog. The tests below compute their expected totals from that folder.
class ProjectFormRulesTest : public ProjectFormTest {
 protected:
  // A folder with files taken by extension and by name, one left out by its extension, a
  // folder not entered and a file that looks like a secret.
  std::string Folder() {
    // The preview test depends on these sizes: main.go has 13 bytes, go.mod 11, notes.bin 1000,
    // x.js 1 and credentials.json 2. Changing a content here means changing the sums there.
    return Tree("app", {{"main.go", "package main\n"},
                        {"go.mod", "module app\n"},
                        {"notes.bin", std::string(1000, 'x')},
                        {"node_modules/x.js", "x"},
                        {"config/credentials.json", "{}"}});
  }
  // A check box carries its own text, so it is matched directly and not through a label's buddy as
  // Field does. A miss records a failure but does not stop the test; the caller gets nullptr.
  static QCheckBox* Box(const QDialog& dialog, const QString& text) {
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
      if (box->text() == text) return box;
    }
    ADD_FAILURE() << "no check box " << text.toStdString();
    return nullptr;
  }
  static QCheckBox* FollowGitignore(const QDialog& dialog) {
    return Box(dialog, QStringLiteral("遵循 .gitignore"));
  }
  // The cells of a table's rows, tab-separated.
  static QStringList Rows(const QTableView& table) {
    // Reads the display text of the cells in row order, so a comparison covers wording, column
    // order and sorting at once.
    QStringList rows;
    const QAbstractItemModel& model = *table.model();
    for (int row = 0; row < model.rowCount(); ++row) {
      QStringList cells;
      for (int column = 0; column < model.columnCount(); ++column) {
        cells << model.index(row, column).data().toString();
      }
      rows << cells.join(QStringLiteral("\t"));
    }
    return rows;
  }
  // Expected sizes pass through formatBytes, so the tests can state them as sums of file sizes and
  // not as formatted text.
  static QString Bytes(int64_t size) { return QString::fromStdString(formatBytes(size)); }

  // Presses "预览规则" in the form and reads the preview that opens (closing it).
  struct Shown {
    // Copies of the texts, so they can still be checked after the preview is closed.
    QStringList labels;
    QStringList groups;
    QStringList largest;
  };
  // Returns an empty Shown if no preview appears, so the caller's checks fail with a message and
  // the form can still be closed.
  Shown Preview(QDialog& form) {
    std::optional<Shown> shown;
    // Registered before the button is pressed, because the press is what opens the preview.
    WhenShown<gui::RulesPreviewDialog>([&](gui::RulesPreviewDialog& preview) {
      Shown read;
      for (const QLabel* label : preview.findChildren<QLabel*>()) read.labels << label->text();
      const QList<QTableView*> tables = preview.findChildren<QTableView*>();
      // With any other number of tables both lists stay empty, and the comparisons fail instead of
      // indexing past the end.
      if (tables.size() == 2) {
        read.groups = Rows(*tables[0]);
        read.largest = Rows(*tables[1]);
      }
      // The optional is filled only here, which lets the wait below tell a preview that opened
      // from one that never came.
      shown = std::move(read);
      ButtonIn(preview, QStringLiteral("关闭"))->click();
    });
    ButtonIn(form, QStringLiteral("预览规则"))->click();
    // The preview may open after the click has returned. EXPECT is needed because gtest's ASSERT
    // macros cannot be used in a function that returns a value.
    EXPECT_TRUE(WaitFor([&] { return shown.has_value(); }));
    return shown.value_or(Shown{});
  }
};

// Three passes through the form: an add saves names and the git switch, an edit shows them and
// clears both, and a second edit proves that the cleared state was kept.
TEST_F(ProjectFormRulesTest, NamesAndGitsRulesRoundTripThroughAddAndEdit) {
  const std::string root = Tree("work", {{"main.go", "x"}});
  StartWindow();
  bool added = false;
  // The handler has to be in place before Click opens the form. It runs while Click is in
  // progress, so `added` can be tested straight afterwards.
  OnNextDialog([&](QDialog& dialog) {
    EXPECT_EQ(Edit(dialog, "按文件名选择")->text().toStdString(),
              Join(*Service::NewProjectDefaults().IncludeNames, ","));
    QCheckBox* git = FollowGitignore(dialog);
    if (git == nullptr) {  // failed already; the form must still close
      ButtonIn(dialog, QStringLiteral("取消"))->click();
      return;
    }
    EXPECT_FALSE(git->isChecked());
    EXPECT_TRUE(git->toolTip().contains(QStringLiteral("git 不忽略的所有文件，不论扩展名")));
    EXPECT_TRUE(git->toolTip().contains(QStringLiteral("排除目录、排除文件模式和最大文件大小仍然有效")));
    Edit(dialog, "项目名称")->setText(QStringLiteral("work"));
    Edit(dialog, "项目目录")->setText(QString::fromStdString(root));
    // Spaces and the empty piece between the two commas must vanish, leaving three names.
    Edit(dialog, "按文件名选择")->setText(QStringLiteral(" Justfile , go.mod,, Makefile "));
    git->setChecked(true);
    added = true;
    ButtonIn(dialog, QStringLiteral("✅ 确定"))->click();
  });
  Click(QStringLiteral("➕ 添加项目"));
  ASSERT_TRUE(added);
  ASSERT_TRUE(WaitFor([&] { return CurrentName() == "work"; }));
  {
    // Kept in a local variable that outlives the `work` pointer obtained from it.
    const Config cfg = Loaded();
    const ProjectConfig* work = cfg.ProjectByName("work");
    ASSERT_NE(work, nullptr);
    ASSERT_TRUE(work->IncludeNames.has_value());
    std::vector<std::string> names = *work->IncludeNames;
    // Sorted before comparing, so the test does not fix the order in which the names are stored.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Justfile", "Makefile", "go.mod"}));
    EXPECT_TRUE(work->FollowGitignore);
  }

  // The edit shows what was saved; a blank name list then selects no name at all.
  bool edited = false;
  OnNextDialog([&](QDialog& dialog) {
    QStringList shown = Edit(dialog, "按文件名选择")->text().split(QStringLiteral(","));
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"Justfile", "Makefile", "go.mod"}));
    EXPECT_TRUE(FollowGitignore(dialog)->isChecked());
    // Blank text must be saved as a present but empty list. The checks on `saved` tell that apart
    // from an absent one.
    Edit(dialog, "按文件名选择")->setText(QStringLiteral("  "));
    FollowGitignore(dialog)->setChecked(false);
    edited = true;
    ButtonIn(dialog, QStringLiteral("💾 保存修改"))->click();
  });
  EditSelected();
  ASSERT_TRUE(WaitFor([&] { return edited; }));
  // `edited` is set before the save button is pressed, so it does not prove that the save is done.
  // This waits for the stored config itself.
  ASSERT_TRUE(WaitFor([&] { return !Loaded().ProjectByName("work")->FollowGitignore; }));
  const ProjectConfig saved = *Loaded().ProjectByName("work");
  ASSERT_TRUE(saved.IncludeNames.has_value());
  EXPECT_TRUE(saved.IncludeNames->empty());

  bool reopened = false;
  // Opening the form again shows that the empty name list is not replaced by the defaults.
  OnNextDialog([&](QDialog& dialog) {
    EXPECT_EQ(Edit(dialog, "按文件名选择")->text(), QString());
    EXPECT_FALSE(FollowGitignore(dialog)->isChecked());
    reopened = true;
    ButtonIn(dialog, QStringLiteral("取消"))->click();
  });
  EditSelected();
  EXPECT_TRUE(WaitFor([&] { return reopened; }));
  EXPECT_TRUE(prompts.empty());
}

// One form is previewed with its default rules, then with changed rules, then with a missing
// folder. At the end neither the config text nor the backup folder may show a trace of it.
TEST_F(ProjectFormRulesTest, PreviewShowsWhatTheTypedRulesTakeAndWritesNothing) {
  const std::string root = Folder();
  StartWindow();
  const std::string configBefore = ConfigText();
  bool checked = false;
  OnNextDialog([&](QDialog& dialog) {
    // No folder yet: nothing to preview.
    ButtonIn(dialog, QStringLiteral("预览规则"))->click();
    EXPECT_EQ(prompts.size(), 1u);  // an ASSERT here would leave the form open
    for (const gui::Prompt& prompt : prompts) {
      EXPECT_EQ(prompt.icon, QMessageBox::Warning);
      EXPECT_EQ(prompt.text, QStringLiteral("请先填写项目目录。"));
    }
    // Emptied so that the count after the form closes covers only the prompt for the missing
    // folder.
    prompts.clear();

    Edit(dialog, "项目名称")->setText(QStringLiteral("app"));
    Edit(dialog, "项目目录")->setText(QString::fromStdString(root));
    const Shown first = Preview(dialog);
    // main.go, go.mod and credentials.json: 13 + 11 + 2 = 26 bytes.
    EXPECT_TRUE(first.labels.contains(QStringLiteral("将备份 3 个文件，共 %1").arg(Bytes(13 + 11 + 2))))
        << first.labels.join(QStringLiteral(" | ")).toStdString();
    // Only notes.bin counts as a file left out. x.js is in neither total, since node_modules is
    // not entered and appears below as one folder with "-" for its size.
    EXPECT_TRUE(first.labels.contains(QStringLiteral("不备份 1 个文件，共 %1").arg(Bytes(1000))));
    EXPECT_TRUE(first.labels.contains(QStringLiteral("未进入的文件夹 1 个")));
    EXPECT_TRUE(first.labels.contains(
        QStringLiteral("可能包含密钥：config/credentials.json（备份不加密）")));
    EXPECT_EQ(first.groups,
              (QStringList{QStringLiteral("已排除：扩展名 “.bin” 未选择\t.bin\t1 个文件\t") + Bytes(1000),
                           QStringLiteral("已排除：文件夹 node_modules\tnode_modules\t1 个文件夹\t-")}));
    // Largest first: 13, 11, then 2 bytes.
    EXPECT_EQ(first.largest,
              (QStringList{QStringLiteral("main.go\t") + Bytes(13), QStringLiteral("go.mod\t") + Bytes(11),
                           QStringLiteral("config/credentials.json\t") + Bytes(2)}));

    // The values as typed count, not those the form began with: node_modules is entered now.
    Edit(dialog, "按文件名选择")->clear();
    // Replaces the whole list of excluded folders. x.js is now taken, giving 13 + 1 bytes, while
    // go.mod has lost its name rule and joins notes.bin at 1000 + 11. The one folder not entered
    // is now config.
    Edit(dialog, "排除目录")->setText(QStringLiteral("config"));
    // Without a git repository the switch cannot choose the files, so extensions and names go on
    // deciding and a label has to say so.
    FollowGitignore(dialog)->setChecked(true);  // no git work tree here
    const Shown second = Preview(dialog);
    EXPECT_TRUE(second.labels.contains(QStringLiteral("将备份 2 个文件，共 %1").arg(Bytes(13 + 1))))
        << second.labels.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(second.labels.contains(QStringLiteral("不备份 2 个文件，共 %1").arg(Bytes(1000 + 11))));
    EXPECT_TRUE(second.labels.contains(QStringLiteral("未进入的文件夹 1 个")));
    EXPECT_TRUE(second.labels.contains(
        QStringLiteral("项目目录不在 git 仓库中，仍按扩展名和文件名选择文件。")));
    // The file that raised the warning lies in config, which is no longer entered.
    EXPECT_FALSE(second.labels.join(QString()).contains(QStringLiteral("可能包含密钥")));
    EXPECT_TRUE(second.groups.contains(QStringLiteral("已排除：扩展名 “.mod” 未选择\t.mod\t1 个文件\t") +
                                       Bytes(11)))
        << second.groups.join(QStringLiteral(" | ")).toStdString();

    // A folder that cannot be previewed is said in Chinese, and the form stays.
    Edit(dialog, "项目目录")->setText(QString::fromStdString(PathIn("missing")));
    ButtonIn(dialog, QStringLiteral("预览规则"))->click();
    // Waits because the refusal may arrive after the click. An EXPECT lets the handler go on to
    // close the form.
    EXPECT_TRUE(WaitFor([&] { return !prompts.empty(); }));
    checked = true;
    ButtonIn(dialog, QStringLiteral("取消"))->click();
  });
  Click(QStringLiteral("➕ 添加项目"));
  ASSERT_TRUE(checked);
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].title, QStringLiteral("预览规则"));
  EXPECT_EQ(prompts[0].icon, QMessageBox::Critical);
  EXPECT_EQ(prompts[0].text, QStringLiteral("项目目录不存在或不是文件夹。"));
  EXPECT_FALSE(prompts[0].detail.isEmpty());
  // Compares the whole config text, so any write by a preview or by the cancelled form would show.
  EXPECT_EQ(ConfigText(), configBefore);
  EXPECT_FALSE(platform::Exists(PathIn("CodeBackups/app")));
}

// Asks about single paths while the form is still unsaved, so the answers have to come from the
// typed folder and limit.
TEST_F(ProjectFormRulesTest, WhyAPathIsOrIsNotBackedUpByTheTypedRules) {
  const std::string root = Folder();
  // 1,048,577 bytes, one more than 1 MB, so the limit of 1 typed below is just exceeded.
  WriteFile("app/big.go", std::string((1 << 20) + 1, 'x'));
  StartWindow();
  struct Case {
    std::string path;
    const char* answer;
  };
  // The answer names the path relative to the project folder: spaces are trimmed and an absolute
  // path inside the folder is shortened. A file under an excluded folder is explained by that
  // folder, and the last two rows are refusals shown in the same place.
  const Case cases[] = {
      {"main.go", "main.go — 已选择：扩展名 .go"},
      {" go.mod ", "go.mod — 已选择：文件名 go.mod"},
      {PathIn("app/notes.bin"), "notes.bin — 已排除：扩展名 “.bin” 未选择"},
      {"node_modules/x.js", "node_modules/x.js — 已排除：文件夹 node_modules"},
      {"big.go", "big.go — 已排除：大于 1 MB"},  // the limit as typed
      {"missing.go", "missing.go — 找不到要操作的项目、版本或文件，可能已被删除。"},
      {"../elsewhere.go", "../elsewhere.go — 文件路径不在项目目录内。"},
  };
  bool checked = false;
  OnNextDialog([&](QDialog& dialog) {
    Edit(dialog, "项目目录")->setText(QString::fromStdString(root));
    Number(dialog, "最大文件大小(MB)")->setValue(1);
    // Pressed first with the path still empty, which must give a hint in the form and no prompt.
    ButtonIn(dialog, QStringLiteral("为什么？"))->click();
    EXPECT_TRUE(HasLabel(dialog, QStringLiteral("请先填写要检查的路径。")));
    for (const Case& c : cases) {
      Edit(dialog, "检查路径")->setText(QString::fromStdString(c.path));
      ButtonIn(dialog, QStringLiteral("为什么？"))->click();
      // The answer may come after the click. Each expected text begins with its own path, so the
      // answer to the previous case cannot satisfy the wait.
      EXPECT_TRUE(WaitFor([&] { return HasLabel(dialog, QString::fromUtf8(c.answer)); }))
          << c.answer;
    }
    // Enter in the path field asks; it does not save the form.
    Edit(dialog, "检查路径")->setText(QStringLiteral("go.mod"));
    Edit(dialog, "检查路径")->setFocus();
    // The loop ended on another path, so the answer for go.mod has to come from this key press.
    QTest::keyClick(Edit(dialog, "检查路径"), Qt::Key_Return);
    EXPECT_TRUE(WaitFor([&] { return HasLabel(dialog, QStringLiteral("go.mod — 已选择：文件名 go.mod")); }));
    EXPECT_TRUE(dialog.isVisible());
    checked = true;
    ButtonIn(dialog, QStringLiteral("取消"))->click();
  });
  Click(QStringLiteral("➕ 添加项目"));
  ASSERT_TRUE(checked);
  EXPECT_TRUE(prompts.empty());
  // Neither Enter nor the cancel may have added a project.
  EXPECT_TRUE(Loaded().Projects.empty());
}

}  // namespace
}  // namespace kestrova::testing
