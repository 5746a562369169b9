// The settings dialog: what a save changes, logs and restarts, a migration while watching,
// the autostart entry, and a failing save that keeps the dialog open.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include "dialog_fixture.h"
#include "gui/dialogs/settings_dialog.h"

namespace kestrova::testing {
namespace {

// Keeps one settings dialog at a time over a running window, so a test can save, open the dialog
// again and see what it shows then. Widgets are found by their label or by their position among
// the children.
class SettingsDialogTest : public DialogTest {
 protected:
  // Context and settings are taken from the window at the moment of the call, so a second Open
  // shows what the last save left there. Opening again also destroys the previous dialog. show()
  // returns at once, which leaves the test free to drive the widgets.
  void Open() {
    dialog = std::make_unique<gui::SettingsDialog>(window.get(), window->Context(), window->Settings());
    dialog->show();
  }
  // The window is passed to the dialog as its parent, and a Qt parent deletes its children. The
  // dialog is released before the base class tears down, so that it cannot be deleted by both its
  // parent and the unique_ptr.
  void TearDown() override {
    dialog.reset();
    DialogTest::TearDown();
  }

  // Labels are matched whole, so a changed wording fails here with the text that was looked for,
  // before a caller uses the null pointer.
  QCheckBox* Check(const char* text) const {
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
      if (box->text() == QString::fromUtf8(text)) return box;
    }
    ADD_FAILURE() << "no check box " << text;
    return nullptr;
  }
  // Each spin box contains a line edit of its own, so this depends on the backup root's edit being
  // the one findChild meets first.
  QLineEdit* RootEdit() const { return dialog->findChild<QLineEdit*>(); }
  // 0 is the scan interval and 1 the debounce time, both in seconds, in the order findChildren
  // returns them.
  QSpinBox* Spin(int which) const { return dialog->findChildren<QSpinBox*>().at(which); }
  void Save() const { ClickIn(*dialog, QStringLiteral("💾 保存设置")); }

  // The user-log lines the window added, oldest first, without their times.
  QStringList NewLogLines() const {
    QStringList lines;
    for (const QString& line : UserPane().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
      // The pane has its newest line on top; prepending turns that order round.
      lines.prepend(line);
    }
    return lines;
  }

  std::string Autostart() const { return PathIn(".config/autostart/ZerrinAutoBackup.desktop"); }

  std::unique_ptr<gui::SettingsDialog> dialog;
};

TEST_F(SettingsDialogTest, ShowsTheCurrentSettingsWithMigrationTicked) {
  StartWindow();
  Open();
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("设置"));
  EXPECT_EQ(RootEdit()->text(), QString::fromStdString(BackupRoot()));
  EXPECT_TRUE(Check("自动迁移现有备份数据到新的备份根目录")->isChecked());
  EXPECT_EQ(Spin(0)->value(), 300);
  EXPECT_EQ(Spin(1)->value(), 30);
  EXPECT_EQ(Spin(0)->minimum(), 30);
  EXPECT_EQ(Spin(1)->maximum(), 600);
  // The folder picker is answered from this list, and the title it was opened with is recorded in
  // folderTitles.
  folders = {QStringLiteral("/chosen/root")};
  ClickIn(*dialog, QStringLiteral("📁 选择目录"));
  EXPECT_EQ(folderTitles.value(0), QStringLiteral("选择新的备份根目录"));
  EXPECT_EQ(RootEdit()->text(), QStringLiteral("/chosen/root"));
}

TEST_F(SettingsDialogTest, TheFormatOfNewProjectsIsChosenAndSavedAndRefusalsAreChinese) {
  StartWindow();
  Open();
  auto* format = dialog->findChild<QComboBox*>();
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->currentText(), QStringLiteral("格式 1（兼容）"));
  // The index is one less than the format number: entry 0 is format 1, entry 1 is format 2.
  format->setCurrentIndex(1);
  Save();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(Loaded().NewProjectFormat, 2);
  // A save has to reach both the configuration on disk and the window's own copy, since later
  // dialogs are opened from that copy.
  EXPECT_EQ(window->Settings().NewProjectFormat, 2);

  // A relative backup root would follow the working folder: refused, in Chinese.
  const std::string before = ConfigText();
  Open();
  RootEdit()->setText(QStringLiteral("5"));
  Save();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_TRUE(prompts[0].text.startsWith(
      QStringLiteral("请填写完整的绝对路径（例如 /home/me/code），不能用相对路径。")))
      << prompts[0].text.toStdString();
  EXPECT_TRUE(dialog->isVisible());
  // Comparing the whole text shows that the refused save wrote nothing, not just that the root
  // stayed the same.
  EXPECT_EQ(ConfigText(), before);
}

TEST_F(SettingsDialogTest, SavingWithoutChangesOnlySaysSo) {
  Add("alpha", Tree("alpha", {{"main.go", "x"}}));
  StartWindow();
  ASSERT_TRUE(StartWatching());
  Open();
  // The trailing slash makes the text differ while the path means the same, so a plain text
  // comparison would wrongly report a new root.
  RootEdit()->setText(QString::fromStdString(BackupRoot() + "/"));  // the same folder
  Save();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_TRUE(UserPane().contains(QStringLiteral("设置已更新")));
  EXPECT_FALSE(UserPane().contains(QStringLiteral("新的备份根目录")));
  EXPECT_FALSE(UserPane().contains(QStringLiteral("监控参数已更新")));
  EXPECT_TRUE(window->isWatching());  // not restarted
  EXPECT_TRUE(prompts.empty());
  Click(QStringLiteral("⏹ 停止监控"));
}

TEST_F(SettingsDialogTest, ChangedTimingsAreLoggedAndRestartTheWatch) {
  Add("alpha", Tree("alpha", {{"main.go", "x"}}));
  StartWindow();
  ASSERT_TRUE(StartWatching());
  Open();
  Spin(1)->setValue(45);
  Save();
  // Both values are logged although only the debounce time changed; 300 is the untouched scan
  // interval.
  EXPECT_TRUE(UserPane().contains(QStringLiteral("监控参数已更新：扫描间隔 300 秒，防抖 45 秒")));
  EXPECT_EQ(window->Settings().DebounceSeconds, 45);
  EXPECT_EQ(Loaded().DebounceSeconds, 45);
  // The project had no debounce time of its own set here, so its stored value moves from 30 to 45
  // with the global one.
  EXPECT_EQ(Loaded().Projects[0].DebounceSeconds, 45);  // followed the global value
  // The restart goes on after Save returns, hence the waiting. The log line is awaited before the
  // button, because a stop button alone could still belong to the old watch.
  EXPECT_TRUE(WaitFor([&] { return UserPane().contains(QStringLiteral("监控配置已更新，正在重启监控")); }));
  EXPECT_TRUE(WaitFor([&] { return HasButton(QStringLiteral("⏹ 停止监控")); }));
  Click(QStringLiteral("⏹ 停止监控"));
}

TEST_F(SettingsDialogTest, MigrationWhileWatchingMovesTheBackupsAndWatchesOn) {
  Add("alpha", Tree("alpha", {{"main.go", "x"}}));
  // One second of debounce keeps the wait for the second snapshot short. It is set before the
  // window starts, so the watch begins with it.
  EditConfig([](Config& cfg) { cfg.Projects[0].DebounceSeconds = 1; });
  const std::string oldDir = Loaded().Projects[0].BackupDir;
  StartWindow();
  ASSERT_TRUE(StartWatching());
  // The first snapshot has to exist before the file changes; otherwise the change could be part of
  // it and a second one would never come.
  ASSERT_TRUE(WaitFor([&] { return service->ListSnapshots("alpha")->size() == 1; }));
  // A change is pending in the running watch when the save starts.
  WriteFile("alpha/main.go", "changed");
  Open();
  const std::string newRoot = PathIn("NewBackups");
  RootEdit()->setText(QString::fromStdString(newRoot));
  Save();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  const std::string newDir = Loaded().Projects[0].BackupDir;
  // Only the parent folder changes: the project's backup folder keeps its own name under the new
  // root.
  EXPECT_EQ(newDir, newRoot + "/" + path::Base(oldDir));
  EXPECT_FALSE(platform::Exists(oldDir));
  const QStringList lines = NewLogLines();
  const QString rootLine = QStringLiteral("新的备份根目录：") + QString::fromStdString(newRoot);
  // Filtering and counting, rather than a search for the text, also catches a line that is logged
  // twice.
  EXPECT_EQ(lines.filter(rootLine).size(), 1);
  EXPECT_EQ(lines.filter(QStringLiteral("现有备份已迁移到新的备份目录")).size(), 1);
  // Watching resumes on the new folders and records the change there; nothing appears in the
  // old place.
  EXPECT_TRUE(WaitFor([&] { return HasButton(QStringLiteral("⏹ 停止监控")); }));
  // Two snapshots mean that the migrated one is still listed and the pending change was added to
  // it at the new place.
  EXPECT_TRUE(WaitFor([&] { return service->ListSnapshots("alpha")->size() == 2; }));
  Click(QStringLiteral("⏹ 停止监控"));
  // The old folder is checked again only after the watch has ended, since a watch still running
  // could create it later.
  EXPECT_TRUE(WatchEnded());
  EXPECT_FALSE(platform::Exists(oldDir));
  EXPECT_TRUE(prompts.empty());
}

TEST_F(SettingsDialogTest, NewRootWithoutMigrationLeavesTheBackups) {
  Add("alpha", Tree("alpha", {{"main.go", "x"}}));
  const std::string oldDir = Loaded().Projects[0].BackupDir;
  StartWindow();
  Open();
  Check("自动迁移现有备份数据到新的备份根目录")->setChecked(false);
  RootEdit()->setText(QString::fromStdString(PathIn("Elsewhere")));
  Save();
  EXPECT_TRUE(UserPane().contains(QString::fromStdString("新的备份根目录：" + PathIn("Elsewhere"))));
  EXPECT_FALSE(UserPane().contains(QStringLiteral("现有备份已迁移")));
  // Without migration the root and the project's folder part ways: the global root is the new one,
  // while the existing project keeps writing to its old folder.
  EXPECT_EQ(Loaded().Projects[0].BackupDir, oldDir);
  EXPECT_EQ(Loaded().BackupRoot, PathIn("Elsewhere"));

  // The migration box is ticked again next time.
  Open();
  // The box was unticked in the dialog before, so the tick shows that the choice is not remembered
  // between dialogs.
  EXPECT_TRUE(Check("自动迁移现有备份数据到新的备份根目录")->isChecked());
}

TEST_F(SettingsDialogTest, StartOnBootWritesAndRemovesTheAutostartEntry) {
  StartWindow();
  Open();
  Check("开机自动启动")->setChecked(true);
  Save();
  // The entry on disk and the setting are checked separately, as one could change without the
  // other.
  EXPECT_TRUE(platform::Exists(Autostart()));
  EXPECT_TRUE(window->Settings().StartOnBoot);
  Open();
  EXPECT_TRUE(Check("开机自动启动")->isChecked());
  Check("开机自动启动")->setChecked(false);
  Check("关闭窗口时最小化到托盘")->setChecked(true);
  Save();
  EXPECT_FALSE(platform::Exists(Autostart()));
  EXPECT_TRUE(Loaded().MinimizeToTrayOnClose);
}

TEST_F(SettingsDialogTest, AFailedMigrationKeepsTheDialogAndSaysWhatMoved) {
  Add("alpha", Tree("alpha", {{"main.go", "x"}}));
  Add("beta", Tree("beta", {{"main.go", "y"}}));
  // Both projects need a real backup folder on disk, or there would be nothing for the migration
  // to move.
  ASSERT_TRUE(service->Snapshot("", "manual").has_value());
  const Config before = Loaded();
  const std::string newRoot = PathIn("NewBackups");
  // beta's folder name is taken at the new root: the move stops there.
  WriteFile("NewBackups/" + path::Base(before.Projects[1].BackupDir) + "/occupied", "x");
  StartWindow();
  Open();
  RootEdit()->setText(QString::fromStdString(newRoot));
  Save();
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].title, QStringLiteral("设置"));
  EXPECT_EQ(prompts[0].icon, QMessageBox::Critical);
  // The prompt's text carries the Chinese explanation, while its detail keeps the English error
  // chain with the name of the project that failed.
  EXPECT_TRUE(prompts[0].text.startsWith(QStringLiteral("目标文件夹不是空的。")))
      << prompts[0].text.toStdString();
  EXPECT_TRUE(prompts[0].detail.startsWith(QStringLiteral("migrate project beta: ")));
  // alpha stands before beta in the configuration, so it has already moved when beta stops the
  // migration, and the message must say so.
  EXPECT_TRUE(prompts[0].text.contains(QStringLiteral("已迁移到新备份根目录的项目：alpha；")));
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(RootEdit()->text(), QString::fromStdString(newRoot));
  // The window keeps the old root although alpha has moved: a failed save does not replace its
  // settings.
  EXPECT_EQ(window->Settings().BackupRoot, before.BackupRoot);
  // Configuration and disk agree: alpha is named where it now is, beta where it stayed.
  const Config after = Loaded();
  // state.json marks a real backup folder, so a configured path that points to an empty or missing
  // place would fail here.
  EXPECT_TRUE(platform::Exists(after.Projects[0].BackupDir + "/state.json"));
  EXPECT_TRUE(platform::Exists(after.Projects[1].BackupDir + "/state.json"));
  EXPECT_EQ(after.Projects[1].BackupDir, before.Projects[1].BackupDir);
  EXPECT_FALSE(UserPane().contains(QStringLiteral("设置已更新")));
}

}  // namespace
}  // namespace kestrova::testing
