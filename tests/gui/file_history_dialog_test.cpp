// The file history view over a real project: finding a deleted file across versions, its
// versions, comparisons with the version before and with the folder now, restoring a version
// in place and saving one elsewhere; and where the view opens from.
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>

#include "dialog_fixture.h"
#include "gui/dialogs/file_history_dialog.h"
#include "gui/dialogs/snapshots_dialog.h"
#include "gui/shell/save_file_picker.h"
#include "gui/widgets/diff_view.h"

namespace kestrova::testing {
namespace {

// Drives the file history view over snapshots made from real files. `Project` builds the versions,
// `Open` starts the window and puts the dialog on it, and the helpers below then work its tables,
// buttons and radio buttons as a person would. Answers are laid down beforehand, in `answers` for
// questions and `saveTo` for the save chooser, while the boxes shown are collected in `prompts`.
// Comparisons may arrive later than the click that asks for them, so tests wait with `PaneShows`
// before they read `Pane()` directly.
class FileHistoryDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    gui::SetSaveFileAnswerer([this](const QString& title, const QString& suggested) {
      saveTitles.push_back(title);
      saveSuggestions.push_back(suggested);
      return saveTo;
    });
  }
  void TearDown() override {
    // The dialog was built on the window and its context, so it has to go before the base class
    // takes the window down.
    dialog.reset();
    gui::SetSaveFileAnswerer(nullptr);
    DialogTest::TearDown();
  }

  // A project "alpha" with one snapshot per state of its files, oldest first; a null content
  // deletes the file.
  void Project(const std::vector<std::vector<std::pair<std::string, const char*>>>& states) {
    // The project is added with an empty folder, so the history starts with the first entry of
    // `states`.
    Add("alpha", Tree("alpha", {}));
    for (const auto& files : states) {
      // A state lists changes, not the whole folder: a file it leaves out keeps its content, as
      // keep.md does through three snapshots in the first test.
      for (const auto& [rel, content] : files) {
        if (content == nullptr) {
          ASSERT_TRUE(platform::Remove(PathIn("alpha/" + rel)).has_value());
        } else {
          WriteFile("alpha/" + rel, content);
        }
      }
      auto made = service->Snapshot("alpha", "manual");
      ASSERT_TRUE(made.has_value()) << made.error().Message();
    }
  }

  // Needs a project in place, since the dialog is built for the first one listed. With an empty
  // `path` a test searches for its file; with a path the versions of that file are listed at once.
  // The ASSERT macros return without a value, which is why this and `Project` are void.
  void Open(const std::string& path = {}) {
    StartWindow();
    auto items = service->ListProjectItems();
    ASSERT_TRUE(items.has_value() && !items->empty());
    dialog = std::make_unique<gui::FileHistoryDialog>(
        window.get(), window->Context(), gui::projectRow::FromItem(items->front()), path);
    dialog->show();
  }

  // Both tables are told apart by their place among the dialog's children, found files first and
  // versions second. A table added ahead of them shifts these indexes.
  QTableView* Found() const { return dialog->findChildren<QTableView*>().at(0); }
  QTableView* Versions() const { return dialog->findChildren<QTableView*>().at(1); }
  static QString Cell(const QTableView* table, int row, int column) {
    return table->model()->index(row, column).data().toString();
  }
  void Search(const QString& text) const {
    dialog->findChild<QLineEdit*>()->setText(text);
    ClickIn(*dialog, QStringLiteral("🔍 查找"));
  }
  // Opens the history of the found file in `row`.
  void OpenFound(int row) const {
    // The key press acts on the current row, so the row has to be set first.
    Found()->setCurrentIndex(Found()->model()->index(row, 0));
    QTest::keyClick(Found(), Qt::Key_Return);
  }
  // Row 0 is the newest version, and higher rows go back in time.
  void ChooseVersion(int row) const { Versions()->setCurrentIndex(Versions()->model()->index(row, 0)); }
  void Against(const char* text) const {
    for (QRadioButton* button : dialog->findChildren<QRadioButton*>()) {
      if (button->text() == QString::fromUtf8(text)) button->setChecked(true);
    }
  }
  QString Pane() const { return dialog->findChild<gui::DiffView*>()->ShownText(); }
  // Waits until the comparison pane shows `text`.
  ::testing::AssertionResult PaneShows(const QString& text) const {
    // Looks for a part of the pane's text, and on failure puts the text really shown into the
    // message.
    if (WaitFor([&] { return Pane().contains(text); })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the pane shows: " << Pane().toStdString();
  }
  std::string Read(const std::string& relative) const { return ReadFileOrFail(PathIn(relative)); }

  std::unique_ptr<gui::FileHistoryDialog> dialog;
  QString saveTo;  // what the save chooser answers (empty: cancelled)
  // Title and suggested name are recorded before the answer is given, so a cancelled chooser
  // leaves its entry here too.
  QStringList saveTitles;
  QStringList saveSuggestions;
};

TEST_F(FileHistoryDialogTest, FindsADeletedFileComparesItWithTheFolderAndRestoresIt) {
  Project({{{"src/gone.md", "alpha\nbeta\n"}, {"keep.md", "k"}},
           {{"src/gone.md", "alpha\nBETA\n"}},
           {{"src/gone.md", nullptr}}});
  Open();
  // The capitals check that the search ignores case, as the file is named gone.md.
  Search(QStringLiteral("GONE"));
  ASSERT_EQ(Found()->model()->rowCount(), 1);
  EXPECT_EQ(Cell(Found(), 0, 0), QStringLiteral("src/gone.md"));
  EXPECT_EQ(Cell(Found(), 0, 1), QStringLiteral("已删除"));
  // Two of the three snapshots hold the file. Its version list below still has three rows, because
  // the deletion is a version of its own.
  EXPECT_EQ(Cell(Found(), 0, 2), QStringLiteral("2"));
  EXPECT_TRUE(HasLabel(*dialog, QStringLiteral("找到 1 个文件，双击查看其版本。")));

  OpenFound(0);
  ASSERT_EQ(Versions()->model()->rowCount(), 3);
  const QStringList changes = {Cell(Versions(), 0, 2), Cell(Versions(), 1, 2), Cell(Versions(), 2, 2)};
  EXPECT_EQ(changes, (QStringList{"删除", "修改", "新增"}));
  EXPECT_EQ(Cell(Versions(), 0, 3), QStringLiteral("-"));
  EXPECT_EQ(Cell(Versions(), 0, 4), QStringLiteral("手动备份"));
  EXPECT_TRUE(HasLabel(*dialog, QStringLiteral("文件版本：src/gone.md（当前已删除）")));
  // The newest version is the deletion: against the one before, every line went.
  EXPECT_TRUE(PaneShows(QStringLiteral("删除 · 11 B → 0 B · +0 / -2")));

  // The deleting version holds nothing to restore.
  prompts.clear();
  ClickIn(*dialog, QStringLiteral("♻ 恢复此版本"));
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].text, QStringLiteral("此版本中文件已被删除，请选择一个包含该文件的版本。"));

  ChooseVersion(1);
  Against("与当前文件");
  const QString id = Cell(Versions(), 1, 0);
  ASSERT_TRUE(PaneShows(QStringLiteral("版本 %1 → 当前（文件已删除）").arg(id)));
  EXPECT_TRUE(Pane().contains(QStringLiteral("BETA")));

  prompts.clear();
  // One answer is enough for two boxes: the confirmation takes it, and the closing notice asks
  // nothing. A further question would find the queue empty and fail the test.
  answers = {true};
  ClickIn(*dialog, QStringLiteral("♻ 恢复此版本"));
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_EQ(prompts[0].title, QStringLiteral("恢复此版本"));
  EXPECT_EQ(prompts[0].text, QStringLiteral("确定将以下文件恢复为版本 %1的内容吗？\n%2")
                                 .arg(id, QString::fromStdString(PathIn("alpha/src/gone.md"))));
  EXPECT_EQ(prompts[1].text, QStringLiteral("文件已恢复。"));
  EXPECT_EQ(Read("alpha/src/gone.md"), "alpha\nBETA\n");
  // The view reads the history again: the file exists once more and equals that version.
  EXPECT_TRUE(HasLabel(*dialog, QStringLiteral("文件版本：src/gone.md")));
  EXPECT_EQ(Cell(Found(), 0, 1), QStringLiteral("存在"));
  // Row 1 is still the restored version. The folder had no such file before, so no unsaved work
  // was kept and no row was added on top.
  ChooseVersion(1);
  EXPECT_TRUE(PaneShows(QStringLiteral("两边内容相同。")));
  EXPECT_TRUE(UserPane().contains(QStringLiteral("已恢复文件：alpha")));
}

TEST_F(FileHistoryDialogTest, RestoringOverUnsavedWorkKeepsItAsAVersionFirst) {
  Project({{{"a.md", "one\n"}}, {{"a.md", "two\n"}}});
  // Written after the last snapshot, so no version holds this text and restoring over it would
  // lose it.
  WriteFile("alpha/a.md", "unsaved\n");
  Open("a.md");
  ASSERT_EQ(Versions()->model()->rowCount(), 2);
  ChooseVersion(1);
  answers = {true};
  ClickIn(*dialog, QStringLiteral("♻ 恢复此版本"));
  ASSERT_GE(prompts.size(), 1u);
  EXPECT_TRUE(prompts[0].text.contains(QStringLiteral("“恢复前自动保存”")));
  EXPECT_EQ(Read("alpha/a.md"), "one\n");
  // The kept work heads the history now.
  ASSERT_EQ(Versions()->model()->rowCount(), 3);
  EXPECT_EQ(Cell(Versions(), 0, 4), QStringLiteral("恢复前自动保存"));
  // Row 0 is the kept work while the folder holds "one" again, so "unsaved" can come from the
  // version side alone.
  ChooseVersion(0);
  Against("与当前文件");
  EXPECT_TRUE(PaneShows(QStringLiteral("unsaved")));
}

TEST_F(FileHistoryDialogTest, ComparesWithThePreviousVersionSideBySideOrInline) {
  Project({{{"a.md", "same\nold line\n\tend\n"}}, {{"a.md", "same\nnew line\n\tend\n"}}});
  Open("a.md");
  ASSERT_EQ(Versions()->model()->rowCount(), 2);
  // Each version has 5 + 9 + 5 = 19 bytes, counting the line ends and the tab. One line differs,
  // hence one added and one removed.
  ASSERT_TRUE(PaneShows(QStringLiteral("修改 · 19 B → 19 B · +1 / -1")));
  // Side by side: the removed and the added line share a row, each with its number.
  EXPECT_TRUE(Pane().contains(QStringLiteral("2\nold line\n2\nnew line"))) << Pane().toStdString();
  Against("与上一版本");
  // The pane is read right after this loop without waiting, so a change of layout has to redraw
  // the comparison at once.
  for (QRadioButton* button : dialog->findChildren<QRadioButton*>()) {
    if (button->text() == QStringLiteral("内联")) button->setChecked(true);
  }
  // Inline: old and new numbers, then the sign; a tab shows as four spaces.
  EXPECT_TRUE(Pane().contains(QStringLiteral("2\n\n- old line\n\n2\n+ new line\n3\n3\n      end")))
      << Pane().toStdString();
  // The oldest version has nothing before it.
  ChooseVersion(1);
  EXPECT_TRUE(PaneShows(QStringLiteral("这是此文件最早的版本")));
}

TEST_F(FileHistoryDialogTest, AVersionRemovedMeanwhileIsAnErrorThatChangesNothing) {
  Project({{{"a.md", "one\n"}}, {{"a.md", "two\n"}}, {{"a.md", "three\n"}}});
  Open("a.md");
  ASSERT_EQ(Versions()->model()->rowCount(), 3);
  // Deleted through the service while the dialog is open, so its table still offers the row and
  // the id behind it leads nowhere.
  ASSERT_TRUE(service->DeleteSnapshot("alpha", Cell(Versions(), 1, 0).toStdString()).has_value());
  ChooseVersion(1);
  EXPECT_TRUE(PaneShows(QStringLiteral("无法比较：找不到要操作的项目、版本或文件，可能已被删除。")));
  prompts.clear();
  ClickIn(*dialog, QStringLiteral("♻ 恢复此版本"));
  // A single box, and no answer is queued: the error has to come in place of the confirmation, not
  // after it.
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].icon, QMessageBox::Critical);
  EXPECT_EQ(prompts[0].text, QStringLiteral("找不到要操作的项目、版本或文件，可能已被删除。"));
  EXPECT_EQ(Read("alpha/a.md"), "three\n");
}

TEST_F(FileHistoryDialogTest, BinaryAndGb18030FilesAreShownForWhatTheyAre) {
  // Both names end in .md, so whether a file is shown as binary or as text has to follow from its
  // bytes. The bytes of notes.md are not valid UTF-8 in either version.
  Project({{{"logo.md", "\xff\xfe\xfd\x01"}, {"notes.md", "\xbe\xc9\xb5\xc4\n"}},
           {{"logo.md", "\xff\xfe\xfd\x02"}, {"notes.md", "\xd6\xd0\xce\xc4\xd7\xa2\xca\xcd\n"}}});
  Open("logo.md");
  EXPECT_TRUE(PaneShows(QStringLiteral("二进制文件，无法逐行比较")));
  dialog.reset();
  // Built by hand because `Open` would start a second window. It is never shown, and its pane is
  // filled all the same.
  dialog = std::make_unique<gui::FileHistoryDialog>(
      window.get(), window->Context(), gui::projectRow::FromItem(service->ListProjectItems()->front()),
      "notes.md");
  EXPECT_TRUE(PaneShows(QStringLiteral("编码 GB18030 → GB18030")));
  EXPECT_TRUE(Pane().contains(QStringLiteral("旧的")));
  EXPECT_TRUE(Pane().contains(QStringLiteral("中文注释")));
}

TEST_F(FileHistoryDialogTest, SaveAsWritesTheChosenVersionWhereThePersonSays) {
  Project({{{"docs/a.md", "first\n"}}, {{"docs/a.md", "second\n"}}});
  // A folder outside the project, so the copy cannot turn up as a project file.
  const std::string other = Tree("other", {});
  Open("docs/a.md");
  ChooseVersion(1);
  saveTo = QString::fromStdString(other + "/copy.md");
  ClickIn(*dialog, QStringLiteral("💾 另存为…"));
  EXPECT_EQ(saveTitles.value(0), QStringLiteral("将此版本另存为"));
  // The suggestion is the bare file name, without the docs folder in front.
  EXPECT_EQ(saveSuggestions.value(0), QStringLiteral("a.md"));
  EXPECT_EQ(Read("other/copy.md"), "first\n");
  EXPECT_EQ(Read("alpha/docs/a.md"), "second\n");  // the project's file is left alone
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].text, QStringLiteral("已保存到：\n") + saveTo);

  // Cancelled, nothing is written or asked.
  saveTo.clear();
  prompts.clear();
  ClickIn(*dialog, QStringLiteral("💾 另存为…"));
  EXPECT_TRUE(prompts.empty());
}

TEST_F(FileHistoryDialogTest, SearchNeedsTextAndSaysWhenNothingMatches) {
  Project({{{"a.md", "x"}}});
  Open();
  // Blanks count as no text: the view asks for a name instead of searching.
  Search(QStringLiteral("  "));
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].text, QStringLiteral("请输入要查找的文件名或路径。"));
  Search(QStringLiteral("nothing-like-it"));
  EXPECT_EQ(Found()->model()->rowCount(), 0);
  EXPECT_TRUE(HasLabel(*dialog, QStringLiteral("没有版本包含匹配的文件。")));
  // A wildcard matches the whole path.
  Search(QStringLiteral("*.md"));
  ASSERT_EQ(Found()->model()->rowCount(), 1);
  EXPECT_EQ(Cell(Found(), 0, 1), QStringLiteral("存在"));
  prompts.clear();
  // A file has been found but none of its versions opened, so there is nothing to save yet.
  ClickIn(*dialog, QStringLiteral("💾 另存为…"));
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].text, QStringLiteral("请先选择文件的一个版本。"));
}

TEST_F(FileHistoryDialogTest, OpensFromTheProjectMenuAndFromTheFilePageWithTheChosenFile) {
  Project({{{"a.md", "one"}, {"b.md", "b"}}});
  StartWindow();
  bool seen = false;
  // Registered before the action is triggered, because the dialog has to be inspected and rejected
  // while it is open.
  WhenShown<gui::FileHistoryDialog>([&](gui::FileHistoryDialog& shown) {
    seen = true;
    EXPECT_EQ(shown.windowTitle(), QStringLiteral("文件历史 — alpha"));
    shown.reject();
  });
  for (QMenu* menu : window->findChildren<QMenu*>()) {
    for (QAction* action : menu->actions()) {
      if (action->text() == QStringLiteral("📜 文件历史")) action->trigger();
    }
  }
  EXPECT_TRUE(WaitFor([&] { return seen; }));

  auto versions = service->ListSnapshots("alpha");
  auto items = service->ListProjectItems();
  ASSERT_TRUE(versions && items);
  gui::SnapshotsDialog snapshots(window.get(), window->Context(),
                                 gui::projectRow::FromItem(items->front()), std::move(*versions));
  snapshots.show();
  QTableView* versionTable = snapshots.findChildren<QTableView*>().at(0);
  versionTable->setCurrentIndex(versionTable->model()->index(0, 0));
  ClickIn(snapshots, QStringLiteral("📂 查看文件"));
  QTableView* files = snapshots.findChildren<QTableView*>().at(1);
  // The snapshot holds a.md and b.md, and row 1 is b.md. Choosing the second file shows that the
  // selection is passed on, not simply the first row.
  files->selectRow(1);
  seen = false;
  WhenShown<gui::FileHistoryDialog>([&](gui::FileHistoryDialog& shown) {
    seen = true;
    EXPECT_TRUE(HasLabel(shown, QStringLiteral("文件版本：b.md")));
    shown.reject();
  });
  ClickIn(snapshots, QStringLiteral("📜 文件历史"));
  // Checked without waiting: the click is expected to return after the history dialog has been
  // shown and rejected.
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace kestrova::testing
