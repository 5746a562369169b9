#pragma once
// Reads the two log panes' files off the UI thread, so the window never waits for the disk: a
// full load on request, and every poll interval while following, only what changed. Reads run
// as jobs of one lane, so the panes' read positions are only ever used by one at a time; the
// poll timer lives on the UI thread and skips a tick while a read is still under way.

#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <chrono>
#include <memory>

#include "gui/jobs/jobs.h"
#include "service/log_pane_source.h"

namespace kestrova {
class Service;
}

namespace kestrova::gui {

enum class LogPane { kUser = 0, kBackend = 1 };

class LogFollower : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kPollInterval{2000};

  LogFollower(const Service& service, Jobs& jobs,
              std::chrono::milliseconds pollInterval = kPollInterval, QObject* parent = nullptr);

  // Each request is a job of the lane, handled in order.
  void RequestLoad();               // both panes, in full
  void RequestPoll();               // both panes, what changed
  void RequestClear(LogPane pane);  // empty the newest file of that kind
  void StartFollowing();            // poll every interval (restarts the period)
  void StopFollowing();
  bool Following() const { return timer_.isActive(); }

  static QString Placeholder(LogPane pane);

 signals:
  void Replaced(kestrova::gui::LogPane pane, const QString& text);
  void Prepended(kestrova::gui::LogPane pane, const QString& lines);
  void Cleared(kestrova::gui::LogPane pane);
  void ClearFailed(kestrova::gui::LogPane pane, const QString& message);

 private:
  using Sources = std::array<std::unique_ptr<LogPaneSource>, 2>;
  using Updates = std::array<LogPaneUpdate, 2>;
  void read(Updates (*reader)(Sources&));
  void deliver(LogPane pane, const LogPaneUpdate& update);

  // Shared with the lane's jobs, which may still run when the follower goes.
  std::shared_ptr<Sources> sources_;
  JobLane lane_;
  QTimer timer_;
};

}  // namespace kestrova::gui
