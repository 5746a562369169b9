#pragma once
// Reads the two log panes' files on a thread of its own, so the window never waits for the
// disk: a full load on request, and every two seconds while following, only what changed.

#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <array>
#include <memory>

#include "gui/window/log_pane_source.h"

namespace kestrova {
class Service;
}

namespace kestrova::gui {

enum class LogPane { kUser = 0, kBackend = 1 };

class LogFollower : public QObject {
  Q_OBJECT

 public:
  static constexpr int kPollIntervalMs = 2000;

  explicit LogFollower(const Service& service);
  ~LogFollower() override;

  // Each request is queued to the follow thread and handled there in order.
  void RequestLoad();                 // both panes, in full
  void RequestPoll();                 // both panes, what changed
  void RequestClear(LogPane pane);    // empty the newest file of that kind
  void StartFollowing();              // poll every kPollIntervalMs (restarts the period)
  void StopFollowing();

  static QString Placeholder(LogPane pane);

 signals:
  void Replaced(kestrova::gui::LogPane pane, const QString& text);
  void Prepended(kestrova::gui::LogPane pane, const QString& lines);
  void Cleared(kestrova::gui::LogPane pane);
  void ClearFailed(kestrova::gui::LogPane pane, const QString& message);

 private:
  void deliver(LogPane pane, LogPaneUpdate update);
  void pollAll();
  template <typename Fn>
  void onThread(Fn fn);

  std::array<std::unique_ptr<LogPaneSource>, 2> sources_;
  QThread thread_;
  QObject* worker_ = nullptr;  // lives on thread_, owns the timer
  QTimer* timer_ = nullptr;
};

}  // namespace kestrova::gui
