// A failing backup is never silent: the row, the header, the tray icon and its balloons over a
// real project whose backups fail and recover; a cancelled operation said in neutral words.
#include <QLabel>
#include <QProgressDialog>
#include <QTableView>

#include "gui/dialogs/operation_dialog.h"
#include "gui/models/project_table_model.h"
#include "gui/widgets/palette.h"
#include "gui/widgets/qt_text.h"
#include "gui/window/tray_icon.h"
#include "window_fixture.h"

namespace kestrova::testing {
namespace {

// Reads the project table and header the way a user sees them, through the live widgets, so the
// tests check what is displayed and not just the service's state.
class BackupHealthTest : public WindowTest {
 protected:
  // The cast works only while the table uses the project model directly; with a proxy model in
  // between it would give null.
  gui::projectTableModel* Model() const {
    return qobject_cast<gui::projectTableModel*>(window->findChild<QTableView*>()->model());
  }
  // Looks the row up by name at each call, so no row number is kept across a refresh. The result
  // is -1 when no row has the name.
  int RowOf(const std::string& name) const {
    for (int row = 0; row < Model()->RowCount(); ++row) {
      if (Model()->Row(row)->Name == name) return row;
    }
    return -1;
  }
  std::string StatusOf(const std::string& name) const { return Model()->Value(RowOf(name), 1); }
  void Select(const std::string& name) const {
    auto* table = window->findChild<QTableView*>();
    table->setCurrentIndex(Model()->index(RowOf(name), 0));
  }
  // The header is recognised by its text, and an empty string comes back when no label carries it.
  QString Header() const {
    for (const QLabel* label : window->findChildren<QLabel*>()) {
      if (label->text().contains(QStringLiteral("项目数"))) return label->text();
    }
    return {};
  }
};

// Follows one project through failure and recovery while a second stays idle, which shows that the
// warning belongs to the failing project alone.
TEST_F(BackupHealthTest, AFailingProjectShowsInRowHeaderAndTrayUntilItRecovers) {
  Add("api", Tree("api", {{"main.go", "package main"}}));
  Add("web", Tree("web", {{"main.go", "package main"}}));
  ASSERT_TRUE(service->Snapshot("web", "manual").has_value());
  StartWindow();
  ASSERT_NE(window->Tray(), nullptr);
  // A spy records from its creation on, so it has to exist before the failing backup starts.
  QSignalSpy balloons(window->Tray(), &gui::TrayIcon::BalloonShown);
  EXPECT_FALSE(window->Tray()->Warning());

  BlockBlobs("web");
  // The file changes after the first snapshot so that the next backup has new content to store.
  WriteFile("web/main.go", "package main // changed");
  Select("web");
  Click(QStringLiteral("📸 立即备份"));
  // The outcome reaches the window some time after the click, so the test waits for the row before
  // it looks at the colour, the tip and the tray.
  ASSERT_TRUE(WaitFor([&] { return StatusOf("web") == "⚠ 备份失败"; }));
  EXPECT_EQ(StatusOf("api"), "○ 空闲");
  const QModelIndex cell = Model()->index(RowOf("web"), 1);
  EXPECT_EQ(Model()->data(cell, Qt::ForegroundRole).value<QColor>(), gui::colorDanger);
  const QString tip = Model()->data(cell, Qt::ToolTipRole).toString();
  EXPECT_TRUE(tip.contains(QStringLiteral("备份目录中有文件占据了文件夹的位置"))) << tip.toStdString();
  EXPECT_TRUE(tip.contains(QStringLiteral("手动备份"))) << tip.toStdString();
  EXPECT_TRUE(WaitFor([&] { return Header().contains(QStringLiteral("1 个项目备份失败")); }))
      << Header().toStdString();
  EXPECT_TRUE(window->Tray()->Warning());
  EXPECT_TRUE(window->Tray()->Menu().actions().at(0)->text().contains(
      QStringLiteral("1 个项目备份失败")));
  ASSERT_TRUE(WaitFor([&] { return balloons.size() == 1; }));
  // The first signal argument is the icon and the third the message text.
  EXPECT_EQ(balloons.at(0).at(0).value<QSystemTrayIcon::MessageIcon>(), QSystemTrayIcon::Critical);
  EXPECT_TRUE(balloons.at(0).at(2).toString().startsWith(QStringLiteral("项目 web 备份失败：")));
  // The failure was also shown in its own box, in Chinese.
  ASSERT_FALSE(prompts.empty());
  EXPECT_EQ(prompts.back().text, QStringLiteral("备份目录中有文件占据了文件夹的位置（或相反），无法写入。"));

  // A click on the balloon brings the failing project forward.
  Select("api");
  // The other project was selected just before; otherwise web would still be current and the check
  // would pass without any jump.
  emit window->Tray()->BalloonClicked();
  EXPECT_EQ(window->findChild<QTableView*>()->currentIndex().row(), RowOf("web"));

  // Another refresh says nothing new.
  ASSERT_TRUE(AndProjectsShown([&] { Click(QStringLiteral("🔄 刷新")); }));
  // A balloon marks a change of state. If each refresh raised one, a lasting failure would repeat
  // it.
  EXPECT_EQ(balloons.size(), 1);

  UnblockBlobs("web");
  // The balloon click left web selected, so this button backs up the project that had failed.
  Click(QStringLiteral("📸 立即备份"));
  ASSERT_TRUE(WaitFor([&] { return StatusOf("web") == "○ 空闲"; }));
  EXPECT_TRUE(WaitFor([&] { return !Header().contains(QStringLiteral("备份失败")); }));
  EXPECT_FALSE(window->Tray()->Warning());
  ASSERT_TRUE(WaitFor([&] { return balloons.size() == 2; }));
  EXPECT_EQ(balloons.at(1).at(2).toString(), QStringLiteral("项目 web 已恢复正常备份。"));
}

// Cancels a running operation from inside its dialog and follows the result to the message box.
// The work's ErrStopped comes back as ErrCancelled with a neutral Chinese text that still gives
// the count, 9975 of 20000.
TEST_F(BackupHealthTest, CancellingSaysWhatWasDoneAndLeavesTheHeader) {
  StartWindow();
  // Created after the window has started, so earlier status messages are not counted.
  QSignalSpy status(window.get(), &gui::uiMainWindow::StatusChanged);
  bool enterIgnored = false;
  // The handler has to be in place before Run, because Run returns only with the result of the
  // work.
  OnNextDialog([&](QDialog& dialog) {
    auto* progress = qobject_cast<QProgressDialog*>(&dialog);
    ASSERT_NE(progress, nullptr);
    // Enter must not stop the work.
    QTest::keyClick(&dialog, Qt::Key_Return);
    // Read before the cancel button is clicked, as the flag could not tell the two apart
    // afterwards.
    enterIgnored = !progress->wasCanceled();
    ButtonIn(dialog, QStringLiteral("取消"))->click();
  });
  const Status result = gui::OperationDialog::Run(
      window.get(), window->Context().jobs, QStringLiteral("正在恢复…"),
      [](const OperationControl& control) -> Status {
        // Progress is reported once, and then the work polls its stop token every 5 ms. Nothing
        // else ends the loop, so the test relies on the cancel click.
        control.progress(Progress{.phase = ProgressPhase::kRestore, .filesDone = 9975,
                                  .filesTotal = 20000});
        while (!control.stop.stop_requested()) QThread::msleep(5);
        return Fail(Error::Of(ErrStopped, "restore stopped after 9975 of 20000 file(s)"));
      });
  EXPECT_TRUE(enterIgnored);
  ASSERT_FALSE(result.has_value());
  ASSERT_TRUE(result.error().Is(gui::ErrCancelled)) << result.error().Message();
  EXPECT_EQ(gui::toQString(result.error().Message()),
            QStringLiteral("已取消：已恢复 9975/20000 个文件，其余未改动。"));

  // A cancellation is shown as information, not as an error, and must send no status message.
  window->ShowError(result.error());
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].icon, QMessageBox::Information);
  EXPECT_EQ(prompts[0].text, QStringLiteral("已取消：已恢复 9975/20000 个文件，其余未改动。"));
  EXPECT_EQ(status.size(), 0);
}

// Emits the tray's signals directly in place of menu clicks. The first menu entry is the state
// line and the fourth the watch switch.
TEST_F(BackupHealthTest, TheTrayMenuSaysTheStateBacksUpEverythingAndTogglesTheWatch) {
  Add("api", Tree("api", {{"main.go", "package main"}}));
  Add("web", Tree("web", {{"main.go", "package main"}}));
  StartWindow();
  gui::TrayIcon* tray = window->Tray();
  ASSERT_NE(tray, nullptr);
  // Reads the entry anew at each call, so the waits below see the text as it changes.
  const auto line = [&] { return tray->Menu().actions().at(0)->text(); };
  EXPECT_EQ(line(), QStringLiteral("未监控 · 还没有备份"));

  emit tray->BackupAllRequested();
  ASSERT_TRUE(WaitFor([&] { return line() == QStringLiteral("未监控 · 最近备份 刚刚"); }))
      << line().toStdString();
  for (const char* name : {"api", "web"}) EXPECT_EQ(service->ListSnapshots(name)->size(), 1u);
  // The pane follows the log file, so the line may arrive after the menu changed.
  EXPECT_TRUE(WaitFor([&] { return UserPane().contains(QStringLiteral("已备份全部 2 个项目。")); }))
      << UserPane().toStdString();

  emit tray->WatchToggleRequested();
  ASSERT_TRUE(WaitFor([&] { return HasButton(QStringLiteral("⏹ 停止监控")); }));
  EXPECT_TRUE(WaitFor([&] { return line().startsWith(QStringLiteral("监控中")); }))
      << line().toStdString();
  EXPECT_EQ(tray->Menu().actions().at(3)->text(), QStringLiteral("停止监控"));
  // The same signal starts and stops the watch, depending on the current state. The end is awaited
  // before the line is read again.
  emit tray->WatchToggleRequested();
  EXPECT_TRUE(WatchEnded());
  EXPECT_TRUE(line().startsWith(QStringLiteral("未监控"))) << line().toStdString();
}

}  // namespace
}  // namespace kestrova::testing
