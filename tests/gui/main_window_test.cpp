// The main window: start-up, layout texts, the project table, status texts, tray and closing.
#include <QCloseEvent>
#include <QLabel>
#include <QTableView>

#include "gui/models/project_table_model.h"
#include "gui/window/tray_icon.h"
#include "window_fixture.h"

namespace kestrova::testing {
namespace {

using MainWindowTest = WindowTest;

// findChildren searches the whole tree below the window, so buttons in nested panels count too.
QStringList ButtonTexts(const QWidget& window) {
  QStringList texts;
  for (const QPushButton* button : window.findChildren<QPushButton*>()) texts << button->text();
  return texts;
}

// Compares the whole text, so a label that merely contains the words does not match.
bool HasLabel(const QWidget& window, const QString& text) {
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    if (label->text() == text) return true;
  }
  return false;
}

TEST_F(MainWindowTest, StartsWithTheLayoutTheProjectsAndTheLogs) {
  Add("alpha", Tree("alpha", {{"main.go", "package main"}}));
  Add("beta", Tree("beta", {{"app.py", "print(1)"}}));
  // Only alpha gets a version, so the table has one row with a backup and one without.
  ASSERT_TRUE(service->Snapshot("alpha", "manual").has_value());
  service->AppendUserLog("第一行");
  service->AppendUserLog("第二行");
  service->AppendBackendLog("backend line");
  StartWindow();

  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Zerrin自动备份工具"));
  EXPECT_FALSE(window->windowIcon().isNull());
  const QStringList buttons = ButtonTexts(*window);
  for (const char* text : {"➕ 添加项目", "▶ 启动监控", "⚙ 设置", "× 退出", "🔄 刷新",
                           "📁 项目位置", "🗂 备份位置", "🕘 版本列表", "📝 日志目录",
                           "📸 立即备份", "⏸ 暂停项目", "🗑 删除项目", "🧹 清空日志"}) {
    EXPECT_TRUE(buttons.contains(QString::fromUtf8(text))) << text;
  }
  for (const char* text : {"项目列表", "2 个项目", "可直接拖入文件夹快速添加", "运行日志",
                           "版本号：v1.0.3"}) {
    EXPECT_TRUE(HasLabel(*window, QString::fromUtf8(text))) << text;
  }
  auto* tabs = window->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("用户日志"));
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("后端日志"));

  auto* table = window->findChild<QTableView*>();
  ASSERT_NE(table, nullptr);
  // The cast gives null if the table shows some other model, such as a proxy put in between.
  auto* model = qobject_cast<gui::projectTableModel*>(table->model());
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->RowCount(), 2);
  EXPECT_EQ(model->Value(0, 0), "alpha");
  // Column 2 counts the versions; column 3 holds "-" while there are none, as for beta below.
  EXPECT_EQ(model->Value(0, 2), "1");
  EXPECT_NE(model->Value(0, 3), "-");
  EXPECT_EQ(model->Value(1, 2), "0");
  EXPECT_EQ(model->Value(1, 3), "-");
  EXPECT_EQ(table->currentIndex().row(), 0);  // the first project is selected at start

  // The logs are read off the UI thread; newest line first, with the file's date and time.
  EXPECT_TRUE(WaitFor([&] { return BackendPane().contains(QStringLiteral("backend line")); }));
  EXPECT_TRUE(WaitFor([&] { return UserPane().contains(QStringLiteral("第一行")); }));
  EXPECT_LT(UserPane().indexOf(QStringLiteral("第二行")), UserPane().indexOf(QStringLiteral("第一行")));
  EXPECT_TRUE(prompts.empty());
}

TEST_F(MainWindowTest, StatusTextFollowsTheProjectCount) {
  StartWindow();
  // The spy starts after the window is up, so texts sent during start-up cannot satisfy the check.
  QSignalSpy status(window.get(), &gui::uiMainWindow::StatusChanged);
  Add("alpha", Tree("alpha", {{"main.go", "x"}}));
  ASSERT_TRUE(AndProjectsShown([&] { Click(QStringLiteral("🔄 刷新")); }));
  ASSERT_FALSE(status.isEmpty());
  // Only the last text has to be right; a refresh may send several.
  EXPECT_EQ(status.last().at(0).toString(), QStringLiteral("项目数：1"));
  EXPECT_TRUE(HasLabel(*window, QStringLiteral("1 个项目")));
}

TEST_F(MainWindowTest, EmptyLogsShowThePlaceholders) {
  // Today's files exist but are empty: nothing to show yet.
  StartWindow();
  // Both panes are filled later, so the wait covers the two together.
  EXPECT_TRUE(WaitFor([&] {
    return UserPane() == QStringLiteral("暂无用户日志。") &&
           BackendPane() == QStringLiteral("暂无后端日志。");
  }));
}

TEST_F(MainWindowTest, ClosingHidesToTheTrayWhenSetAndATrayExists) {
  EditConfig([](Config& cfg) { cfg.MinimizeToTrayOnClose = true; });
  StartWindow();
  ASSERT_NE(window->Tray(), nullptr);
  QStringList menu;
  for (const QAction* action : window->Tray()->Menu().actions()) menu << action->text();
  // The empty strings are the separators, whose actions have no text.
  EXPECT_EQ(menu, (QStringList{QStringLiteral("未监控 · 还没有备份"), QString(),
                               QStringLiteral("立即备份全部"), QStringLiteral("启动监控"),
                               QStringLiteral("打开主界面"), QString(), QStringLiteral("退出")}));
  // Has to exist before close(), which raises the balloon before it returns.
  QSignalSpy balloons(window->Tray(), &gui::TrayIcon::BalloonShown);

  EXPECT_FALSE(window->close());  // the close is refused: the window goes to the tray
  EXPECT_FALSE(window->isVisible());
  ASSERT_EQ(balloons.size(), 1);
  EXPECT_EQ(balloons.at(0).at(2).toString(),
            QStringLiteral("窗口已最小化到托盘，可右键托盘图标打开或退出。"));
  // Hiding must not be reported as the end of the program.
  EXPECT_EQ(ended->size(), 0);

  // The signal is sent by hand in place of a click on the icon.
  emit window->Tray()->ShowRequested();  // "打开主界面" or a left click
  EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, ClosingEndsTheProgramWithoutTheSettingOrWithoutATray) {
  struct Case {
    bool minimizeToTray;
    bool trayAvailable;
  };
  // Each case lacks one of the two conditions for hiding: first the setting is off, then the tray
  // is missing.
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    EditConfig([&](Config& cfg) { cfg.MinimizeToTrayOnClose = c.minimizeToTray; });
    StartWindow(false, c.trayAvailable);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(ended->size(), 1);
    EXPECT_EQ(window->Tray(), nullptr);  // the icon leaves with the program
    if (!c.trayAvailable) {
      // With the setting on and no tray, the user log says why the window cannot go there.
      EXPECT_TRUE(UserPane().contains(QStringLiteral("系统托盘不可用"))) << UserPane().toStdString();
    }
    // The old window goes before the next round changes the configuration and starts another.
    window.reset();
  }
}

TEST_F(MainWindowTest, ExitButtonEndsOnceWhateverTheSetting) {
  EditConfig([](Config& cfg) { cfg.MinimizeToTrayOnClose = true; });
  StartWindow();
  Click(QStringLiteral("× 退出"));
  // The second click comes straight after the first, before any waiting, and must not end the
  // program again.
  Click(QStringLiteral("× 退出"));
  EXPECT_TRUE(WaitFor([&] { return ended->size() == 1; }));
  // The wait above ends at the first signal; these 50 ms give a second one time to show up.
  QTest::qWait(50);
  EXPECT_EQ(ended->size(), 1);
  EXPECT_EQ(window->Tray(), nullptr);
}

TEST_F(MainWindowTest, TrayStartIsHiddenWithoutBalloonOrMinimisedWithoutATray) {
  StartWindow(/*startHidden=*/true, /*tray=*/true);
  EXPECT_FALSE(window->isVisible());
  ASSERT_NE(window->Tray(), nullptr);
  // The first window and its icon are gone before the start without a tray.
  window.reset();

  StartWindow(/*startHidden=*/true, /*tray=*/false);
  // With no icon to bring it back, the window may not be hidden. Qt counts a minimised window as
  // visible, so both checks hold together.
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isMinimized());
  EXPECT_EQ(window->Tray(), nullptr);
}

TEST_F(MainWindowTest, ErrorsGoInChineseToTheLogAndToABoxOrABalloonLeavingTheHeader) {
  StartWindow();
  QSignalSpy status(window.get(), &gui::uiMainWindow::StatusChanged);
  // The code decides the Chinese sentence, while the English context goes to the box's details and
  // the backend log.
  const Error full = Error::FromCode(std::make_error_code(std::errc::no_space_on_device),
                                     "write blob /b/ab/cd");
  window->ShowError(full);
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].text, QStringLiteral("磁盘空间不足。"));
  EXPECT_TRUE(prompts[0].detail.contains(QStringLiteral("write blob /b/ab/cd")));
  EXPECT_EQ(prompts[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(UserMessages().startsWith(QStringLiteral("错误：磁盘空间不足。")));
  // The user line above is there at once; the backend pane gets its line later, so this one is
  // waited for.
  EXPECT_TRUE(WaitFor([&] { return BackendPane().contains(QStringLiteral("write blob /b/ab/cd")); }));
  // The header is for backup and watch health only.
  EXPECT_EQ(status.size(), 0);

  window->hideToTray(false);
  // Created after hiding, so that only a balloon for the error is counted.
  QSignalSpy balloons(window->Tray(), &gui::TrayIcon::BalloonShown);
  window->ShowError(full);
  // Still the one box from before: while the window is hidden, the error shows as a balloon
  // instead.
  EXPECT_EQ(prompts.size(), 1u);
  ASSERT_EQ(balloons.size(), 1);
  EXPECT_EQ(balloons.at(0).at(2).toString(), QStringLiteral("磁盘空间不足。"));
}

}  // namespace
}  // namespace kestrova::testing
