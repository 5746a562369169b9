// The log panes in the window: following while shown, not while hidden, the interface's own
// lines, clearing one page's file.
#include "logging/log_files.h"
#include "window_fixture.h"

namespace kestrova::testing {
namespace {

using LogPanesTest = WindowTest;

TEST_F(LogPanesTest, LinesWrittenElsewhereAppearWhileShownOnly) {
  StartWindow();
  service->AppendUserLog("另一个任务写入的一行");  // the file only, as a watch manager writes
  // The pane shows the file's own line, which opens with its date, hence the "20" of the year.
  EXPECT_TRUE(WaitFor([&] { return UserPane().startsWith(QStringLiteral("20")) &&
                                   UserPane().contains(QStringLiteral("另一个任务写入的一行")); }));

  window->hideToTray(false);
  auto* follower = window->findChild<gui::LogFollower*>();
  ASSERT_NE(follower, nullptr);
  EXPECT_FALSE(follower->Following());
  service->AppendUserLog("隐藏时写入的一行");
  EXPECT_FALSE(UserPane().contains(QStringLiteral("隐藏时写入的一行")));

  window->showMainWindow();
  EXPECT_TRUE(WaitFor([&] { return UserPane().contains(QStringLiteral("隐藏时写入的一行")); }));
  // The newest line is on top, so the later one has the smaller index.
  EXPECT_LT(UserPane().indexOf(QStringLiteral("隐藏时写入的一行")),
            UserPane().indexOf(QStringLiteral("另一个任务写入的一行")));
}

TEST_F(LogPanesTest, AppendLogShowsAtOnceAndIgnoresBlankText) {
  StartWindow();
  window->AppendLog("  界面消息  ");
  EXPECT_TRUE(UserMessages().startsWith(QStringLiteral("界面消息")));
  // Read without waiting: AppendLog has written the trimmed text to the file by the time it
  // returns.
  const std::string before = ReadFileOrFail(*LatestUserLogPath());
  EXPECT_NE(before.find("界面消息"), std::string::npos);
  window->AppendLog(" \t ");
  // Blank text must not even add a timestamp, so the whole file is compared.
  EXPECT_EQ(ReadFileOrFail(*LatestUserLogPath()), before);
  EXPECT_TRUE(UserMessages().startsWith(QStringLiteral("界面消息")));
  // Shown as the file holds it, and once: the follower reading it there adds nothing.
  EXPECT_TRUE(UserPane().startsWith(QString::fromStdString(before.substr(0, before.find('\n')))));
  service->AppendUserLog("之后另一个任务写入的一行");
  // Once this later line shows, the follower has read past the interface's own line, so a second
  // copy of that would be visible by now.
  ASSERT_TRUE(WaitFor([&] { return UserPane().contains(QStringLiteral("之后另一个任务写入的一行")); }));
  EXPECT_EQ(UserPane().count(QStringLiteral("界面消息")), 1) << UserPane().toStdString();
}

TEST_F(LogPanesTest, ClearEmptiesOnlyTheShownPagesFile) {
  // Both files get a line before the window starts, so each clearing can be told from a page that
  // was empty anyway.
  service->AppendUserLog("用户行");
  service->AppendBackendLog("backend line");
  StartWindow();
  ASSERT_TRUE(WaitFor([&] { return BackendPane().contains(QStringLiteral("backend line")); }));

  // The button acts on the current page: index 1 is the backend log, index 0 the user log.
  window->findChild<QTabWidget*>()->setCurrentIndex(1);
  Click(QStringLiteral("🧹 清空日志"));
  EXPECT_TRUE(WaitFor([&] { return BackendPane() == QStringLiteral("暂无后端日志。"); }));
  // The file is emptied but stays in place, since reading it still succeeds.
  EXPECT_EQ(ReadFileOrFail(*LatestBackendLogPath()), "");
  EXPECT_NE(ReadFileOrFail(*LatestUserLogPath()).find("用户行"), std::string::npos);

  window->findChild<QTabWidget*>()->setCurrentIndex(0);
  Click(QStringLiteral("🧹 清空日志"));
  EXPECT_TRUE(WaitFor([&] { return UserPane() == QStringLiteral("暂无用户日志。"); }));
  EXPECT_EQ(ReadFileOrFail(*LatestUserLogPath()), "");
  // Clearing shows no message box.
  EXPECT_TRUE(prompts.empty());
}

}  // namespace
}  // namespace kestrova::testing
