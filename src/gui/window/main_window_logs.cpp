// The two log panes: loading and following the newest log files (read as jobs), the interface's own user-log lines, and clearing.
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextCursor>

#include "base/text.h"
#include "gui/window/main_window.h"
#include "service/log_pane_source.h"
#include "service/service.h"

namespace kestrova::gui {

// Keeps two text panes in step with what a LogFollower reports. Its Replaced, Prepended and
// Cleared handlers work out a pane's whole new text and hand it to showLogText, which stores it
// and redraws the view. Lines that AppendLog shows at once are remembered in ownUserLines, so that
// a later Prepended report can take them out before adding what was read. The load, follow, poll
// and clear requests do nothing until this method has created logFollower.
void uiMainWindow::connectLogFollower() {
  logFollower = new LogFollower(service, jobs, environment.logPollInterval, this);
  connect(logFollower, &LogFollower::Replaced, this, [this](LogPane pane, const QString& text) {
    // The file holds every line the window showed itself.
    if (pane == LogPane::kUser) ownUserLines.clear();
    showLogText(pane, text.toStdString());
  });
  connect(logFollower, &LogFollower::Prepended, this,
          [this](LogPane pane, const QString& lines) {
            const std::string added = lines.toStdString();
            std::string current = pane == LogPane::kUser ? userLogText : backendLogText;
            if (pane == LogPane::kUser) {
              // Without this step a line that AppendLog already showed would appear twice. With
              // "B" shown above "A" and the follower now reporting "B", the current text shrinks
              // to "A" and the prepend gives "B", "A" again.
              current = LogPaneSource::WithoutShown(current, added, ownUserLines);
            }
            showLogText(pane, LogPaneSource::Prepend(current, added,
                                                    LogFollower::Placeholder(pane).toStdString()));
          });
  connect(logFollower, &LogFollower::Cleared, this, [this](LogPane pane) {
    if (pane == LogPane::kUser) ownUserLines.clear();
    showLogText(pane, LogFollower::Placeholder(pane).toStdString());
  });
  connect(logFollower, &LogFollower::ClearFailed, this,
          [this](LogPane pane, const QString& message) {
            appendBackendLog("clear log failed: " + message.toStdString());
            showProblem(pane == LogPane::kUser ? QStringLiteral("清空用户日志失败。")
                                               : QStringLiteral("清空后端日志失败。"),
                        message);
          });
}

void uiMainWindow::loadLogs() {
  if (logFollower != nullptr) logFollower->RequestLoad();
}

void uiMainWindow::startLogTail() {
  if (logFollower != nullptr) logFollower->StartFollowing();
}

void uiMainWindow::stopLogTail() {
  if (logFollower != nullptr) logFollower->StopFollowing();
}

void uiMainWindow::reloadLogsIfChanged() {
  if (logFollower != nullptr) logFollower->RequestPoll();
}

void uiMainWindow::clearCurrentLog() {
  if (logTabs == nullptr || logFollower == nullptr) return;
  // Tab index 1 is the backend pane; every other index, including the -1 of a tab widget without
  // pages, clears the user log.
  logFollower->RequestClear(logTabs->currentIndex() == 1 ? LogPane::kBackend : LogPane::kUser);
}

void uiMainWindow::showLogText(LogPane pane, std::string text) {
  QPlainTextEdit* view = pane == LogPane::kUser ? userLogView : backendLogView;
  if (view == nullptr) return;
  QString shown = QString::fromStdString(text);
  // Only the displayed copy gets plain line feeds. The stored text keeps its line ends, so later
  // prepends work on the text as it was received.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  (pane == LogPane::kUser ? userLogText : backendLogText) = std::move(text);
  view->setPlainText(shown);
  view->moveCursor(QTextCursor::Start);  // the newest lines are at the top
}

void uiMainWindow::AppendLog(std::string_view text) {
  const std::string_view trimmed = TrimSpace(text);
  if (trimmed.empty()) return;
  // Shown at once as the file has it, and left out when the follower reads it there.
  std::string line = service.AppendUserLog(trimmed);
  // An empty answer from the service still leaves something to show: the trimmed message itself.
  if (line.empty()) line = trimmed;
  if (userLogView != nullptr) {
    showLogText(LogPane::kUser, LogPaneSource::Prepend(userLogText, line,
                                                      LogFollower::Placeholder(LogPane::kUser)
                                                          .toStdString()));
    ownUserLines.push_back(std::move(line));
  }
}

void uiMainWindow::appendBackendLog(std::string_view text) {
  service.AppendBackendLog(text);
}

}  // namespace kestrova::gui
