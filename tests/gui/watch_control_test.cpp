// Watch control from the window: start, snapshots seen in the table and the log pane, stop,
// restart after a change, refused starts, resumption at launch.
#include <QTableView>

#include "config/app_state.h"
#include "logging/log_files.h"
#include "gui/models/project_table_model.h"
#include "window_fixture.h"

namespace kestrova::testing {
namespace {

class WatchControlTest : public WindowTest {
 protected:
  std::string Cell(int row, int column) const {
    auto* table = window->findChild<QTableView*>();
    return qobject_cast<gui::projectTableModel*>(table->model())->Value(row, column);
  }
  bool SavedWatching() const {
    auto loaded = LoadAppState();
    return loaded && loaded->state.Watching;
  }
};

TEST_F(WatchControlTest, StartSnapshotOnChangeThenStop) {
  const std::string root = Tree("alpha", {{"main.go", "package main"}});
  Add("alpha", root);
  EditConfig([](Config& cfg) { cfg.Projects[0].DebounceSeconds = 1; });
  StartWindow();
  ASSERT_EQ(Cell(0, 2), "0");

  ASSERT_TRUE(StartWatching());
  EXPECT_TRUE(window->isWatching());
  EXPECT_TRUE(UserMessages().startsWith(QStringLiteral("自动监控已启动")));
  EXPECT_TRUE(WaitFor([&] { return SavedWatching(); }));
  // The start-up snapshot reaches the table through the service's listeners.
  EXPECT_TRUE(WaitFor([&] { return Cell(0, 2) == "1"; }));

  WriteFile("alpha/main.go", "package main // changed");
  EXPECT_TRUE(WaitFor([&] { return Cell(0, 2) == "2"; }, 20000));
  EXPECT_TRUE(WaitFor([&] { return UserPane().contains(QStringLiteral("已自动备份")); }));
  // "备份中 100%" gives way once the attempt's outcome reaches the window.
  EXPECT_TRUE(WaitFor([&] { return Cell(0, 1) == "▶ 监控中"; }));

  Click(QStringLiteral("⏹ 停止监控"));
  EXPECT_FALSE(window->isWatching());
  EXPECT_NE(Button(QStringLiteral("▶ 启动监控")), nullptr);
  EXPECT_TRUE(UserMessages().startsWith(QStringLiteral("自动监控已停止")));
  EXPECT_TRUE(WaitFor([&] { return !SavedWatching(); }));
  EXPECT_TRUE(WaitFor([&] { return UserMessages().startsWith(QStringLiteral("监控线程已退出")); }));
  EXPECT_TRUE(WatchEnded());
  EXPECT_TRUE(prompts.empty());
}

TEST_F(WatchControlTest, RestartAfterAChangeKeepsWatching) {
  Add("alpha", Tree("alpha", {{"main.go", "x"}}));
  StartWindow();
  ASSERT_TRUE(StartWatching());

  window->requestWatchRestart();
  EXPECT_FALSE(window->isWatching());
  EXPECT_NE(Button(QStringLiteral("▶ 启动监控")), nullptr);
  EXPECT_TRUE(WaitFor([&] { return HasButton(QStringLiteral("⏹ 停止监控")); }));
  // Newest first: the new start is above the reload line (the end of the first run reloads
  // the panes from the files, which may show the start line a poll later).
  EXPECT_TRUE(WaitFor([&] {
    const QString pane = UserPane();
    const qsizetype restarted = pane.indexOf(QStringLiteral("自动监控已启动"));
    const qsizetype reloaded = pane.indexOf(QStringLiteral("监控配置已更新，正在重启监控"));
    return restarted >= 0 && reloaded >= 0 && restarted < reloaded;
  }));
  EXPECT_TRUE(SavedWatching());    // a restart does not touch the saved state
  EXPECT_NE(Button(QStringLiteral("⏹ 停止监控")), nullptr);
}

TEST_F(WatchControlTest, StartIsRefusedWithoutActiveProjects) {
  struct Case {
    bool withPausedProject;
    const char* message;
  };
  for (const Case c : {Case{false, "当前还没有项目，请先添加项目。"},
                       Case{true, "当前没有可监控的项目，请先恢复至少一个项目。"}}) {
    if (c.withPausedProject) {
      Add("alpha", Tree("alpha", {{"main.go", "x"}}));
      ASSERT_TRUE(service->SetProjectPaused("alpha", true).has_value());
    }
    ASSERT_TRUE(service->SaveWatchingState(true).has_value());
    prompts.clear();
    StartWindow();
    Click(QStringLiteral("▶ 启动监控"));
    ASSERT_TRUE(WaitFor([&] { return !prompts.empty(); }));
    const QString message = QString::fromUtf8(c.message);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].text, message);
    EXPECT_EQ(prompts[0].icon, QMessageBox::Information);
    EXPECT_TRUE(UserMessages().startsWith(message));
    EXPECT_FALSE(window->isWatching());
    EXPECT_NE(Button(QStringLiteral("▶ 启动监控")), nullptr);
    EXPECT_TRUE(WaitFor([&] { return !SavedWatching(); }));
    window.reset();
  }
}

TEST_F(WatchControlTest, WatchingResumesAtLaunchQuietly) {
  Add("alpha", Tree("alpha", {{"main.go", "x"}}));
  EditConfig([](Config& cfg) { cfg.ResumeWatchingOnLaunch = true; });
  ASSERT_TRUE(service->SaveWatchingState(true).has_value());
  StartWindow(/*startHidden=*/true);
  EXPECT_TRUE(WaitFor([&] { return HasButton(QStringLiteral("⏹ 停止监控")); }));
  EXPECT_TRUE(window->isWatching());
  // The hidden window's pane may show it only once shown; the user log has it.
  EXPECT_NE(ReadFileOrFail(*LatestUserLogPath()).find("自动监控已启动"), std::string::npos);
  EXPECT_TRUE(prompts.empty());

  // Exit keeps the saved state, so the next start resumes again.
  window->requestExit();
  EXPECT_TRUE(WaitFor([&] { return ended->size() == 1; }));
  window->Shutdown();
  EXPECT_TRUE(SavedWatching());
}

TEST_F(WatchControlTest, EveryProjectFailingToStartIsReported) {
  const std::string root = Tree("alpha", {{"main.go", "x"}});
  Add("alpha", root);
  ASSERT_TRUE(platform::RemoveAll(root).has_value());  // the folder is gone: nothing to watch
  StartWindow();
  Click(QStringLiteral("▶ 启动监控"));
  EXPECT_TRUE(WaitFor([&] { return !prompts.empty(); }));
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0].text, QStringLiteral("监控失败：没有项目能够开始监控。需要的文件或文件夹不存在（可能已被移动或删除）。"));
  EXPECT_TRUE(prompts[0].detail.startsWith(QStringLiteral("all project watchers failed to start")))
      << prompts[0].detail.toStdString();
  EXPECT_TRUE(UserMessages().startsWith(QStringLiteral("错误：监控失败：没有项目能够开始监控。")));
  EXPECT_FALSE(window->isWatching());
  EXPECT_TRUE(WaitFor([&] { return !SavedWatching(); }));
}

}  // namespace
}  // namespace kestrova::testing
