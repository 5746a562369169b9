// The two log panes: loading and following the newest log files (read on the log-follow
// thread), the interface's own user-log lines, and clearing.
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextCursor>

#include "base/text.h"
#include "logging/log_tail.h"
#include "gui/main_window.h"
#include "service/service.h"

namespace kestrova::gui {

// Must run before the other log functions are of use: until the follower exists, loading,
// following and clearing silently do nothing. The signals are connected before any request is
// made, so no result is missed.
void uiMainWindow::connectLogFollower() {
  logFollower = std::make_unique<LogFollower>(service);
  connect(logFollower.get(), &LogFollower::Replaced, this,
          [this](LogPane pane, const QString& text) { showLogText(pane, text.toStdString()); });
  connect(logFollower.get(), &LogFollower::Prepended, this,
          [this](LogPane pane, const QString& lines) {
            // A reference to the stored text is enough, because the merge builds a new string
            // before showLogText overwrites the member.
            const std::string& current = pane == LogPane::kUser ? userLogText : backendLogText;
            showLogText(pane, prependBoundedLogText(current, lines.toStdString(),
                                                    LogFollower::Placeholder(pane).toStdString()));
          });
  connect(logFollower.get(), &LogFollower::Cleared, this, [this](LogPane pane) {
    showLogText(pane, LogFollower::Placeholder(pane).toStdString());
  });
  connect(logFollower.get(), &LogFollower::ClearFailed, this,
          [this](LogPane pane, const QString& message) {
            // The pane keeps its text when clearing fails; only the error is shown.
            const char* prefix = pane == LogPane::kUser ? "清空用户日志失败：" : "清空后端日志失败：";
            showError(Error(prefix + message.toStdString()));
          });
}

// Returns at once; the text arrives later through the Replaced signal.
void uiMainWindow::loadLogs() {
  if (logFollower) logFollower->RequestLoad();
}

void uiMainWindow::startLogTail() {
  if (logFollower) logFollower->StartFollowing();
}

void uiMainWindow::stopLogTail() {
  if (logFollower) logFollower->StopFollowing();
}

// A single poll outside the timer's rhythm, which also works while following is stopped.
void uiMainWindow::reloadLogsIfChanged() {
  if (logFollower) logFollower->RequestPoll();
}

void uiMainWindow::clearCurrentLog() {
  if (logTabs == nullptr || !logFollower) return;
  // Tab 1 is the backend log; any other index, including the -1 of a tab widget without pages,
  // means the user log.
  logFollower->RequestClear(logTabs->currentIndex() == 1 ? LogPane::kBackend : LogPane::kUser);
}

// Sets the stored text and the view together, so the next merge starts from what is on screen.
// Without a view nothing is stored either.
void uiMainWindow::showLogText(LogPane pane, std::string text) {
  QPlainTextEdit* view = pane == LogPane::kUser ? userLogView : backendLogView;
  if (view == nullptr) return;
  // Must be made before `text` is moved into the member. The stored copy keeps CR LF, which
  // prependBoundedLogText looks for when it cuts; only the shown copy gets plain line feeds.
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  (pane == LogPane::kUser ? userLogText : backendLogText) = std::move(text);
  view->setPlainText(shown);
  view->moveCursor(QTextCursor::Start);  // the newest lines are at the top
}

void uiMainWindow::appendLog(std::string_view text) {
  const std::string_view trimmed = TrimSpace(text);
  if (trimmed.empty()) return;
  service.AppendUserLog(trimmed);
  // Before the view is built, the line goes to the service only.
  if (userLogView != nullptr) {
    showLogText(LogPane::kUser, prependBoundedLogText(userLogText, trimmed,
                                                      LogFollower::Placeholder(LogPane::kUser)
                                                          .toStdString()));
  }
}

// Unlike appendLog, passes the text on untrimmed and leaves the pane alone.
void uiMainWindow::appendBackendLog(std::string_view text) {
  service.AppendBackendLog(text);
}

}  // namespace kestrova::gui
