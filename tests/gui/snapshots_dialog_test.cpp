// The snapshots dialog over real projects with several snapshots: the version list, the three
// kinds of restore with their confirmations, the file page and why a file is backed up, cleanup
// and deletion.
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <filesystem>
#include <QTableView>

#include "dialog_fixture.h"
#include "gui/dialogs/snapshot_cleanup_dialog.h"
#include "gui/models/snapshot_file_list_model.h"
#include "gui/models/snapshot_list_model.h"
#include "gui/dialogs/snapshots_dialog.h"

namespace kestrova::testing {
namespace {

// Sets up a project with real snapshots and opens the dialog on it. Tests call Project first,
// change files on disk, then Open, and drive the dialog by button text. Its prompts are collected
// in `prompts` and answered from `answers`.
class SnapshotsDialogTest : public DialogTest {
 protected:
  // A project "alpha" with one snapshot per state of its files, oldest first.
  std::string Project(const std::vector<Files>& states) {
    const std::string root = Tree("alpha", {});
    Add("alpha", root);
    // States are written over one another and nothing is removed in between, so a file missing
    // from a later state is still in the folder and in that snapshot.
    for (const Files& files : states) {
      for (const auto& [rel, content] : files) WriteFile("alpha/" + rel, content);
      auto made = service->Snapshot("alpha", "manual");
      // The streamed message is evaluated only when the check fails, so error() is not touched on
      // a successful result.
      EXPECT_TRUE(made.has_value()) << made.error().Message();
    }
    return root;
  }

  void Open() {
    StartWindow();
    // The versions are read once, here, and handed to the dialog, so snapshots have to be made
    // before Open is called. A failed ASSERT leaves only this helper, with `dialog` still null.
    auto versions = service->ListSnapshots("alpha");
    ASSERT_TRUE(versions.has_value());
    auto items = service->ListProjectItems();
    ASSERT_TRUE(items.has_value() && !items->empty());
    dialog = std::make_unique<gui::SnapshotsDialog>(window.get(), window->Context(),
                                                    gui::projectRow::FromItem(items->front()),
                                                    std::move(*versions));
    dialog->show();
  }

  // Table 0 is the version list, table 1 the file page. Both exist from the start and only one is
  // visible at a time.
  QTableView* Table(int which) const { return dialog->findChildren<QTableView*>().at(which); }
  gui::snapshotListModel* Versions() const {
    return qobject_cast<gui::snapshotListModel*>(Table(0)->model());
  }
  // Makes the version `row` (0 = newest) current.
  void Choose(int row) const { Table(0)->setCurrentIndex(Versions()->index(row, 0)); }
  void Press(const char* text) const { ClickIn(*dialog, QString::fromUtf8(text)); }

  std::string Read(const std::string& relative) const { return ReadFileOrFail(PathIn(relative)); }

  // The dialog goes before the base class cleans up, because the window was passed as its parent
  // and would delete it as a child.
  void TearDown() override {
    dialog.reset();
    DialogTest::TearDown();
  }

  std::unique_ptr<gui::SnapshotsDialog> dialog;
};

TEST_F(SnapshotsDialogTest, OpensFromTheWindowWithTheVersionsNewestFirst) {
  // The second state changes a.md and adds b.md, hence 2 files, 1 new and 1 changed for the newer
  // version. In the first version its single file counts as new.
  Project({{{"a.md", "one"}}, {{"a.md", "two"}, {"b.md", "b"}}});
  auto versions = service->ListSnapshots("alpha");
  ASSERT_TRUE(versions.has_value() && versions->size() == 2);
  StartWindow();
  bool seen = false;
  // The callback is registered before the click so that it is in place when the dialog appears. It
  // must also close the dialog, or it would stay open for the steps that follow.
  WhenShown<gui::SnapshotsDialog>([&](gui::SnapshotsDialog& shown) {
    seen = true;
    EXPECT_EQ(shown.windowTitle(), QStringLiteral("版本与文件 — alpha"));
    auto* model = qobject_cast<gui::snapshotListModel*>(
        shown.findChildren<QTableView*>().at(0)->model());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->RowCount(), 2);
    EXPECT_EQ(model->Value(0, 0), (*versions)[0].ID);
    // IDs sort as text in the order they were made, so the newer one compares greater.
    EXPECT_GT(model->Value(0, 0), model->Value(1, 0));  // newest first
    EXPECT_EQ(model->Value(0, 1), (*versions)[0].CreatedAt);
    EXPECT_EQ(model->Value(0, 2), "手动备份");
    EXPECT_EQ(model->Value(0, 3), "文件 2 / 新增 1 / 变更 1 / 删除 0");
    EXPECT_EQ(model->Value(1, 3), "文件 1 / 新增 1 / 变更 0 / 删除 0");
    EXPECT_EQ(model->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("摘要"));
    shown.reject();
  });
  // `seen` guards against a silent pass: if the dialog never opened, none of the checks in the
  // callback would run.
  Click(QStringLiteral("🕘 版本列表"));
  EXPECT_TRUE(WaitFor([&] { return seen; }));

  // Activating the project's row (Enter or a double-click) opens it too.
  seen = false;
  WhenShown<gui::SnapshotsDialog>([&](gui::SnapshotsDialog& shown) {
    seen = true;
    shown.reject();
  });
  auto* projects = window->findChild<QTableView*>();
  // The key acts on the current row, so the project has to be current already, without a click.
  ASSERT_EQ(projects->currentIndex().row(), 0);
  QTest::keyClick(projects, Qt::Key_Return);
  EXPECT_TRUE(WaitFor([&] { return seen; }));
  EXPECT_TRUE(prompts.empty());
}

TEST_F(SnapshotsDialogTest, WithoutAProjectTheDialogDoesNotOpen) {
  StartWindow();
  // No project was added, so there is nothing to select. The refusal appears both as a prompt and
  // in the user log.
  Click(QStringLiteral("🕘 版本列表"));
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].text, QStringLiteral("请先选择一个项目。"));
  EXPECT_TRUE(UserPane().contains(QStringLiteral("错误：请先选择一个项目")));
}

TEST_F(SnapshotsDialogTest, WithoutVersionsEveryActionAsksForOne) {
  // No states means no snapshots: the project exists, but its version list is empty.
  Project({});
  Open();
  EXPECT_EQ(Versions()->RowCount(), 0);
  const std::pair<const char*, const char*> cases[] = {{"📂 查看文件", "版本列表"},
                                                       {"🧩 恢复变更文件", "恢复变更文件"},
                                                       {"🧩 整体恢复", "整体恢复"},
                                                       {"📁 变更恢复到...", "恢复变更文件到"},
                                                       {"📁 恢复到...", "恢复到"}};
  for (const auto& [button, title] : cases) {
    // Cleared for each button, so that the single prompt checked below belongs to the button just
    // pressed.
    prompts.clear();
    Press(button);
    ASSERT_EQ(prompts.size(), 1u) << button;
    EXPECT_EQ(prompts[0].icon, QMessageBox::Warning);
    EXPECT_EQ(prompts[0].title, QString::fromUtf8(title));
    EXPECT_EQ(prompts[0].text, QStringLiteral("请先选择一个版本。"));
  }
  EXPECT_TRUE(folderTitles.isEmpty());  // no folder is asked for without a version
  prompts.clear();
  Press("🗑 删除版本");
  // Deleting differs from the other actions: without a version it does nothing and shows no
  // prompt.
  EXPECT_TRUE(prompts.empty());
}

TEST_F(SnapshotsDialogTest, WholeRestoreInPlaceDeletesExtrasButNotExcludedFiles) {
  const std::string root = Project({{{"a.md", "one"}, {"keep.md", "k"}}});
  WriteFile("alpha/a.md", "two");
  // The mode is changed after the snapshot was made, so finding 0600 after the restore shows that
  // the current file's permissions were kept.
  ASSERT_TRUE(platform::Chmod(PathIn("alpha/a.md"), 0600).has_value());
  WriteFile("alpha/extra.md", "new");
  WriteFile("alpha/node_modules/lib.md", "dependency");
  Open();
  Choose(0);

  answers = {false};
  // The counts follow from the files: a.md differs (overwrite 1), extra.md is not in the version
  // (delete 1), keep.md is equal (1 unchanged). The file in node_modules is excluded and appears
  // in no count.
  Press("🧩 整体恢复");
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].title, QStringLiteral("整体恢复"));
  // Only the file that differs is overwritten; the one already equal is counted apart.
  EXPECT_TRUE(prompts[0].text.startsWith(QString::fromStdString(
      "确定将整个版本恢复到以下目录吗？\n" + root +
      "\n覆盖 1 个文件，新建 0 个，删除 1 个。\n1 个文件相同，不会改动。")))
      << prompts[0].text.toStdString();
  // The question also has to tell the user that files outside the backup rules stay as they are.
  EXPECT_TRUE(prompts[0].text.contains(QStringLiteral("不会被改动或删除")));
  EXPECT_EQ(Read("alpha/a.md"), "two");  // No: nothing written
  EXPECT_TRUE(platform::Exists(PathIn("alpha/extra.md")));

  answers = {true};
  Press("🧩 整体恢复");
  EXPECT_EQ(Read("alpha/a.md"), "one");
  EXPECT_EQ(*platform::PermissionBits(PathIn("alpha/a.md")), 0600u);
  // extra.md would be backed up by the rules but is not in the version, so a whole restore in
  // place removes it; lib.md is just as absent from the version but survives because its folder is
  // excluded.
  EXPECT_FALSE(platform::Exists(PathIn("alpha/extra.md")));
  EXPECT_EQ(Read("alpha/node_modules/lib.md"), "dependency");
  EXPECT_EQ(LastPrompt().text, QStringLiteral("恢复完成。"));
  EXPECT_EQ(LastPrompt().icon, QMessageBox::Information);
  EXPECT_TRUE(UserPane().contains(QString::fromStdString("已整体恢复版本：alpha -> " + root)));
}

TEST_F(SnapshotsDialogTest, InPlaceRestoreKeepsUnsavedWorkAsAVersionThatUndoesIt) {
  Project({{{"a.md", "one"}}});
  WriteFile("alpha/a.md", "two");
  WriteFile("alpha/extra.md", "new");
  Open();
  Choose(0);
  const std::string original = Versions()->Value(0, 0);
  answers = {true};
  Press("🧩 整体恢复");
  // The prompt announces the automatic version by the same name that the list shows as its reason
  // afterwards.
  EXPECT_TRUE(prompts[0].text.contains(QStringLiteral("“恢复前自动保存”")));
  EXPECT_EQ(Read("alpha/a.md"), "one");
  // The list is reloaded after the restore, so the new row is awaited. The kept version is the
  // newest and takes row 0, which pushes the original to row 1.
  ASSERT_TRUE(WaitFor([&] { return Versions()->RowCount() == 2; }));
  EXPECT_EQ(Versions()->Value(0, 2), "恢复前自动保存");
  EXPECT_EQ(Versions()->Value(1, 0), original);

  // The kept version undoes the restore.
  Choose(0);
  answers = {true};
  Press("🧩 整体恢复");
  // Row 0 held the folder as it was before the first restore, so both the edit and the added file
  // come back.
  EXPECT_EQ(Read("alpha/a.md"), "two");
  EXPECT_EQ(Read("alpha/extra.md"), "new");

  // The undo kept the folder as it was ("one"); equal to that newest version now, the folder
  // needs no further one.
  WriteFile("alpha/a.md", "one");
  ASSERT_TRUE(platform::Remove(PathIn("alpha/extra.md")).has_value());
  // The undo was itself a restore over a folder in no newest version, so it kept one more: the
  // original, the first kept one and now a third.
  ASSERT_TRUE(WaitFor([&] { return Versions()->RowCount() == 3; }));
  const int count = Versions()->RowCount();
  // The oldest version is last in the list, which makes the last row the original snapshot.
  Choose(count - 1);
  prompts.clear();
  answers = {true};
  Press("🧩 整体恢复");
  EXPECT_FALSE(prompts[0].text.contains(QStringLiteral("before-restore")));
  // The folder already equals the newest version, so restoring adds no row and the count stays at
  // 3.
  EXPECT_EQ(Versions()->RowCount(), count);
}

TEST_F(SnapshotsDialogTest, WholeRestoreElsewhereKeepsWhatIsThere) {
  Project({{{"a.md", "one"}, {"sub/b.md", "b"}}});
  // a.md is in both places and gets overwritten, sub/b.md is created, and stray.md is only in the
  // target. With deletion limited to restores in place, the prompt says 1, 1 and 0.
  const std::string other = Tree("other", {{"stray.md", "mine"}, {"a.md", "old"}});
  Open();
  Choose(0);
  folders = {QString::fromStdString(other)};
  answers = {true};
  Press("📁 恢复到...");
  EXPECT_EQ(folderTitles.value(0), QStringLiteral("选择恢复目标目录"));
  ASSERT_GE(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].title, QStringLiteral("恢复到"));
  EXPECT_EQ(prompts[0].text, QString::fromStdString("确定将整个版本恢复到以下目录吗？\n" + other +
                                                    "\n覆盖 1 个文件，新建 1 个，删除 0 个。"));
  EXPECT_EQ(Read("other/a.md"), "one");
  // The subfolder does not exist in the target beforehand, so the restore has to create it.
  EXPECT_EQ(Read("other/sub/b.md"), "b");
  EXPECT_EQ(Read("other/stray.md"), "mine");
}

TEST_F(SnapshotsDialogTest, ChangeRestoreShowsThePlanAndThenFindsNothingToDo) {
  Project({{{"a.md", "one"}, {"b.md", "b"}}});
  WriteFile("alpha/a.md", "two");
  WriteFile("alpha/c.md", "later");
  Open();
  Choose(0);
  answers = {true};
  Press("🧩 恢复变更文件");
  // One prompt asks and one reports the end. The plan names only a.md and c.md; b.md is equal and
  // left out.
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0].title, QStringLiteral("恢复变更文件"));
  EXPECT_TRUE(prompts[0].text.startsWith(QStringLiteral(
      "确定将当前目录按所选版本回退吗？\n原位置\n\n恢复 1 个文件，删除 1 个后续新增文件。\r\n恢复 a.md\r\n删除 c.md")))
      << prompts[0].text.toStdString();
  EXPECT_EQ(prompts[1].text, QStringLiteral("恢复完成。"));
  EXPECT_EQ(Read("alpha/a.md"), "one");
  EXPECT_FALSE(platform::Exists(PathIn("alpha/c.md")));
  EXPECT_TRUE(UserPane().contains(QStringLiteral("已恢复版本差异：alpha -> 恢复 1 个，删除 1 个 -> 原位置")));

  prompts.clear();
  // The plan is worked out again from the folder as it now is. With nothing to restore or delete,
  // the dialog says so at once and needs no answer.
  Press("🧩 恢复变更文件");  // no question this time
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].text, QStringLiteral("当前目录已经与所选版本一致。"));
}

TEST_F(SnapshotsDialogTest, ChangeRestoreElsewhereNeverDeletes) {
  Project({{{"a.md", "one"}}});
  const std::string other = Tree("other", {{"extra.md", "x"}});
  Open();
  Choose(0);
  folders = {QString::fromStdString(other)};
  // One answer for each press: the first is refused and must write nothing, the second goes
  // through.
  answers = {false, true};
  Press("📁 变更恢复到...");
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].title, QStringLiteral("恢复变更文件到"));
  // extra.md is not in the version, yet the plan counts 0 deletions, as the target is not the
  // project's own folder.
  EXPECT_EQ(prompts[0].text, QString::fromStdString("确定将当前目录按所选版本回退吗？\n" + other +
                                                    "\n\n恢复 1 个文件，删除 0 个后续新增文件。\r\n恢复 a.md"));
  EXPECT_FALSE(platform::Exists(PathIn("other/a.md")));  // answered No
  Press("📁 变更恢复到...");
  EXPECT_EQ(Read("other/a.md"), "one");
  EXPECT_EQ(Read("other/extra.md"), "x");
}

TEST_F(SnapshotsDialogTest, FilePageFiltersAndRestoresChosenFiles) {
  Project({{{"src/a.go", "a"}, {"src/b.go", "b"}, {"docs/readme.md", "doc"}}});
  const std::string other = Tree("other", {});
  Open();
  Choose(0);
  const std::string id = Versions()->Value(0, 0);
  Press("📂 查看文件");
  EXPECT_TRUE(HasLabel(*dialog, QStringLiteral("已选择 0 个文件")));
  EXPECT_TRUE(HasLabel(*dialog, QStringLiteral("当前版本：") +
                                    dialog->snapshotTitle(id)));
  EXPECT_EQ(dialog->snapshotTitle(id),
            QString::fromStdString(id + " · " + Versions()->Value(0, 1) + " · 手动备份"));
  // An ID that is not in the list comes back unchanged instead of with an empty time and reason.
  EXPECT_EQ(dialog->snapshotTitle("nope"), QStringLiteral("nope"));
  QTableView* files = Table(1);
  EXPECT_TRUE(files->isVisible());
  EXPECT_FALSE(Table(0)->isVisible());
  ASSERT_EQ(files->model()->rowCount(), 3);

  // Typing part of a path narrows the list; without a choice, what acts on one is disabled.
  dialog->findChild<QLineEdit*>()->setText(QStringLiteral("SRC/"));
  ASSERT_EQ(files->model()->rowCount(), 2);
  for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
    const QString text = button->text();
    // The version page has a button with the same "恢复到" text, so hidden buttons are skipped and
    // only those on the file page are checked.
    if (button->isVisible() && (text == QStringLiteral("📁 恢复到...") ||
                                text == QStringLiteral("♻ 恢复到原路径"))) {
      EXPECT_FALSE(button->isEnabled()) << text.toStdString();
    }
  }
  // Selecting all takes only the rows the filter leaves, so the hidden readme.md is neither
  // counted nor restored.
  files->selectAll();
  EXPECT_TRUE(HasLabel(*dialog, QStringLiteral("已选择 2 个文件")));
  folders = {QString::fromStdString(other)};
  answers = {true};
  Press("📁 恢复到...");
  EXPECT_EQ(prompts[0].title, QStringLiteral("恢复文件"));
  EXPECT_EQ(prompts[0].text, QString::fromStdString("确定恢复选中的 2 个文件到以下位置吗？\n" + other));
  EXPECT_EQ(prompts[1].text, QStringLiteral("文件恢复完成。"));
  EXPECT_EQ(Read("other/src/a.go"), "a");
  EXPECT_EQ(Read("other/src/b.go"), "b");
  EXPECT_FALSE(platform::Exists(PathIn("other/docs/readme.md")));

  // One chosen row goes back to its place in the project.
  dialog->findChild<QLineEdit*>()->clear();
  WriteFile("alpha/docs/readme.md", "changed");
  WriteFile("alpha/src/a.go", "changed too");
  // The row is looked up by path rather than assumed from the order of the table; -1 stops the
  // test before a wrong row is chosen.
  const int readme = [&] {
    for (int row = 0; row < files->model()->rowCount(); ++row) {
      const QString path = files->model()->index(row, 0).data().toString();
      if (path == QStringLiteral("docs/readme.md")) return row;
    }
    return -1;
  }();
  ASSERT_GE(readme, 0);
  files->selectRow(readme);
  EXPECT_TRUE(HasLabel(*dialog, QStringLiteral("已选择 1 个文件")));
  prompts.clear();
  answers = {true};
  Press("♻ 恢复到原路径");
  // The other edit is in no version: it is kept first, and the question says so.
  EXPECT_TRUE(prompts[0].text.startsWith(QStringLiteral("确定恢复选中的 1 个文件到以下位置吗？\n原位置")));
  // Restoring one file still saves the whole folder first, so the edit to a.go is covered by the
  // question too.
  EXPECT_TRUE(prompts[0].text.contains(QStringLiteral("恢复前会先把它们保存为一个新版本")));
  EXPECT_EQ(Read("alpha/docs/readme.md"), "doc");
  // Only the chosen file is written. The other edit stays in the folder, besides being kept in the
  // new version.
  EXPECT_EQ(Read("alpha/src/a.go"), "changed too");
  EXPECT_TRUE(UserPane().contains(QStringLiteral("已恢复文件：alpha -> 1 个 -> 原位置")));

  // Every file shown, by its own button and words.
  dialog->findChild<QLineEdit*>()->setText(QStringLiteral("SRC/"));
  // With no row chosen, the next button has to go by what the filter shows: the two files under
  // src/.
  files->clearSelection();
  prompts.clear();
  answers = {true};
  Press("恢复全部显示的文件");
  ASSERT_FALSE(prompts.empty());
  EXPECT_TRUE(prompts[0].text.startsWith(QStringLiteral("确定恢复全部显示的 2 个文件到以下位置吗？\n原位置")))
      << prompts[0].text.toStdString();
  // The edit that outlived the single restore is now replaced, because a.go is among the files
  // shown.
  EXPECT_EQ(Read("alpha/src/a.go"), "a");

  Press("↩ 返回版本列表");
  EXPECT_TRUE(Table(0)->isVisible());
  EXPECT_FALSE(files->isVisible());
}

TEST_F(SnapshotsDialogTest, AFileOfAVersionSaysWhyItIsBackedUpAsTheFolderIsNow) {
  Project({{{"src/a.go", "a"}, {"docs/readme.md", "doc"}, {"notes.md", "n"}}});
  Open();
  Choose(0);
  Press("📂 查看文件");
  QTableView* files = Table(1);
  // Rows are found by path, so the test does not depend on how the table is sorted. The failure is
  // reported by name, and row 0 is only a value to go on with.
  const auto rowOf = [&](const char* path) {
    for (int row = 0; row < files->model()->rowCount(); ++row) {
      if (files->model()->index(row, 0).data().toString() == QString::fromUtf8(path)) return row;
    }
    ADD_FAILURE() << "no row " << path;
    return 0;
  };
  // The action belongs to a context menu and is found by its text among all menus of the dialog.
  QAction* explain = nullptr;
  for (QMenu* menu : dialog->findChildren<QMenu*>()) {
    for (QAction* action : menu->actions()) {
      if (action->text() == QStringLiteral("为什么备份了这个文件？")) explain = action;
    }
  }
  ASSERT_NE(explain, nullptr);
  // Asks about the row right-clicked, whatever was chosen before.
  const auto ask = [&](const char* path) -> QString {
    // Another row is chosen first, so the right-click itself has to move the choice; otherwise the
    // answer would be about readme.md.
    files->selectRow(rowOf("docs/readme.md"));
    QTest::mouseClick(files->viewport(), Qt::RightButton, {},
                      files->visualRect(files->model()->index(rowOf(path), 0)).center());
    // The menu opened by the click is closed and the action triggered directly, which keeps the
    // test from depending on where the menu appears.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    prompts.clear();
    explain->trigger();
    // The answer arrives some time after the trigger. On a timeout an empty text is returned,
    // which then fails the caller's comparison.
    if (!WaitFor([&] { return !prompts.empty(); })) return {};
    EXPECT_EQ(prompts[0].title, QStringLiteral("为什么备份了这个文件？"));
    EXPECT_EQ(prompts[0].icon, QMessageBox::Information);
    return prompts[0].text;
  };
  // Added when the present rules or files no longer explain the backup: the excluded and the
  // missing file get it, the file that is still selected does not.
  const QString note =
      QStringLiteral("\n\n以上按项目现在的规则和目录中现在的文件得出；这个版本备份它时的规则或文件可能不同。");

  EXPECT_EQ(ask("src/a.go"), QStringLiteral("src/a.go — 已选择：扩展名 .go"));
  // Rules changed since the version: the answer is today's, and says so.
  EditConfig([](Config& cfg) { cfg.Projects[0].ExcludeFileGlobs = {"notes.md"}; });
  EXPECT_EQ(ask("notes.md"), QStringLiteral("notes.md — 已排除：文件模式 notes.md") + note);
  // A file gone from the folder.
  std::filesystem::remove(PathIn("alpha/docs/readme.md"));
  EXPECT_EQ(ask("docs/readme.md"),
            QStringLiteral("docs/readme.md — 找不到要操作的项目、版本或文件，可能已被删除。") + note);
  EXPECT_TRUE(answers.empty());
}

TEST_F(SnapshotsDialogTest, CleanupRemovesWhatTheChoiceSays) {
  Project({{{"a.md", "1"}}, {{"a.md", "2"}}, {{"a.md", "3"}}});
  Open();
  WhenShown<gui::SnapshotCleanupDialog>([&](gui::SnapshotCleanupDialog& shown) {
    EXPECT_TRUE(HasLabel(shown, QStringLiteral("当前共有 3 个版本，请选择清理方式。")));
    // 7 is the choice set at the start. It stands for keeping the last 7 versions, and rejecting
    // the dialog must not apply it.
    EXPECT_EQ(shown.Mode(), 7);
    shown.reject();
  });
  Press("🧹 清理");
  EXPECT_EQ(Versions()->RowCount(), 3);  // cancelled: nothing removed
  EXPECT_TRUE(prompts.empty());

  WhenShown<gui::SnapshotCleanupDialog>([&](gui::SnapshotCleanupDialog& shown) {
    for (QRadioButton* radio : shown.findChildren<QRadioButton*>()) {
      if (radio->text() == QStringLiteral("只保留最后 1 个版本")) radio->click();
    }
    EXPECT_EQ(shown.Mode(), 1);
    // The button in the cleanup dialog has the same text as the one that opened it, so the click
    // is aimed at `shown`.
    ClickIn(shown, QStringLiteral("🧹 清理"));
  });
  Press("🧹 清理");
  // The cleanup ends after Press returns, so the closing prompt is awaited before the rows are
  // counted. Of 3 versions 1 is kept and 2 are deleted.
  ASSERT_TRUE(WaitFor([&] { return prompts.size() == 1u; }));
  EXPECT_EQ(Versions()->RowCount(), 1);
  EXPECT_EQ(prompts[0].title, QStringLiteral("清理版本"));
  EXPECT_EQ(prompts[0].text, QStringLiteral("清理完成，已删除 2 个版本。"));
  EXPECT_TRUE(UserPane().contains(QStringLiteral("已清理项目 alpha 的版本：保留最后 1 个，删除 2 个")));

  WhenShown<gui::SnapshotCleanupDialog>([&](gui::SnapshotCleanupDialog& shown) {
    for (QRadioButton* radio : shown.findChildren<QRadioButton*>()) {
      if (radio->text() == QStringLiteral("全部清空")) radio->click();
    }
    ClickIn(shown, QStringLiteral("🧹 清理"));
  });
  Press("🧹 清理");
  EXPECT_TRUE(WaitFor([&] { return Versions()->RowCount() == 0; }));
  EXPECT_TRUE(UserPane().contains(QStringLiteral("已清理项目 alpha 的版本：全部清空，删除 1 个")));
  auto items = service->ListProjectItems();
  // The service is asked as well, so that an emptied table cannot hide snapshots that are still
  // stored.
  EXPECT_EQ(items->front().Snapshots, 0);
}

TEST_F(SnapshotsDialogTest, DeletionAsksFirstAndReloadsTheList) {
  Project({{{"a.md", "1"}}, {{"a.md", "2"}}});
  Open();
  Choose(1);
  // The ID is kept in advance, because row 1 no longer exists once the version is deleted.
  const std::string older = Versions()->Value(1, 0);
  answers = {false};
  Press("🗑 删除版本");
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].icon, QMessageBox::Warning);
  EXPECT_EQ(prompts[0].title, QStringLiteral("删除版本"));
  // The question repeats the ID, time and reason of the chosen row, so the user can see which
  // version is meant before it is gone for good.
  EXPECT_EQ(prompts[0].text, QString::fromStdString("确定删除版本「" + older + "」吗？\n生成时间：" +
                                                    Versions()->Value(1, 1) +
                                                    "\n触发原因：手动备份\n\n此操作不可恢复。"));
  EXPECT_EQ(Versions()->RowCount(), 2);
  answers = {true};
  Press("🗑 删除版本");
  ASSERT_TRUE(WaitFor([&] { return Versions()->RowCount() == 1; }));
  // One row is left in either case, so its ID has to show that the newer version is the one that
  // stayed.
  EXPECT_NE(Versions()->Value(0, 0), older);
  EXPECT_TRUE(UserPane().contains(QString::fromStdString("已删除版本：" + older)));
}

TEST_F(SnapshotsDialogTest, CleanupDialogStartsAtSevenEvenWithoutVersions) {
  StartWindow();
  // Registered first, because showSnapshotCleanupDialog returns its result only once the dialog
  // has been closed.
  WhenShown<gui::SnapshotCleanupDialog>([&](gui::SnapshotCleanupDialog& shown) {
    EXPECT_EQ(shown.windowTitle(), QStringLiteral("清理版本 — web"));
    EXPECT_TRUE(HasLabel(shown, QStringLiteral("当前共有 0 个版本，请选择清理方式。")));
    ClickIn(shown, QStringLiteral("🧹 清理"));
  });
  // Confirming without touching a choice gives 7, even though there are 0 versions to clean up;
  // the number is not limited to what exists.
  EXPECT_EQ(gui::showSnapshotCleanupDialog(window.get(), QStringLiteral("web"), 0), std::optional<int>(7));
}

TEST(SnapshotFileListModelTest, HoldsAHundredThousandRows) {
  std::vector<gui::snapshotFileRow> rows(100000);
  for (size_t i = 0; i < rows.size(); ++i) rows[i].RelPath = "src/file" + std::to_string(i) + ".go";
  rows.back().Size = "1.0 KB";
  gui::snapshotFileListModel model;
  model.Set(std::move(rows));
  EXPECT_EQ(model.rowCount(), 100000);
  // Indexes start at 0, so 99999 is the last row and 100000 the first one past the end, which
  // reads as empty text.
  EXPECT_EQ(model.Value(99999, 0), "src/file99999.go");
  EXPECT_EQ(model.data(model.index(99999, 1), Qt::DisplayRole).toString(),
            QStringLiteral("1.0 KB"));
  EXPECT_EQ(model.Value(100000, 0), "");
  EXPECT_EQ(model.Value(0, 4), "");
}

}  // namespace
}  // namespace kestrova::testing
