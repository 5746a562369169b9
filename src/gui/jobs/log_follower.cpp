/*
 * Both panes are read in one lane job that works on a shared copy of the sources pointer, and the
 * result comes back to the UI thread, where it is split per pane and turned into signals. Clearing
 * takes the same lane, so it cannot change a read position while a poll is using it. The timer
 * only adds polls; an explicit request is queued even when the lane is busy.
 */
#include "gui/jobs/log_follower.h"

#include "service/service.h"

namespace kestrova::gui {
namespace {

// Indexed by the value of LogPane, as are the sources and the updates: 0 is the user log, 1 the
// backend log.
constexpr const char* kPlaceholders[] = {"暂无用户日志。", "暂无后端日志。"};
constexpr const char* kReadFailures[] = {"读取用户日志失败：", "读取后端日志失败："};

size_t indexOf(LogPane pane) { return static_cast<size_t>(pane); }

}  // namespace

LogFollower::LogFollower(const Service& service, Jobs& jobs,
                         std::chrono::milliseconds pollInterval, QObject* parent)
    : QObject(parent), sources_(std::make_shared<Sources>()), lane_(jobs) {
  (*sources_)[indexOf(LogPane::kUser)] = std::make_unique<LogPaneSource>(
      [&service] { return service.UserLogPath(); },
      LogPaneTexts{kPlaceholders[0], kReadFailures[0]});
  (*sources_)[indexOf(LogPane::kBackend)] = std::make_unique<LogPaneSource>(
      [&service] { return service.ProjectLogPath(); },
      LogPaneTexts{kPlaceholders[1], kReadFailures[1]});
  timer_.setInterval(pollInterval);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // Idle also counts waiting jobs, so a queued load or clear skips the tick too. If a read takes
    // 5 s at a 2000 ms interval, the ticks at 2 s and 4 s do nothing and the one at 6 s polls.
    if (lane_.Idle()) RequestPoll();  // a slow disk gets no pile of reads
  });
}

QString LogFollower::Placeholder(LogPane pane) {
  return QString::fromUtf8(kPlaceholders[indexOf(pane)]);
}

// `reader` is a plain function pointer, so it can capture nothing and reaches the sources only
// through its argument; the job's own shared_ptr keeps them alive if the follower is destroyed
// meanwhile.
void LogFollower::read(Updates (*reader)(Sources&)) {
  lane_.Run<Updates>(
      this, [sources = sources_, reader](const OperationControl&) { return reader(*sources); },
      [this](Updates updates) {
        for (LogPane pane : {LogPane::kUser, LogPane::kBackend}) {
          deliver(pane, updates[indexOf(pane)]);
        }
      });
}

void LogFollower::RequestLoad() {
  read([](Sources& sources) { return Updates{sources[0]->Load(), sources[1]->Load()}; });
}

void LogFollower::RequestPoll() {
  read([](Sources& sources) { return Updates{sources[0]->Poll(), sources[1]->Poll()}; });
}

void LogFollower::RequestClear(LogPane pane) {
  lane_.Run<Status>(
      this,
      [sources = sources_, pane](const OperationControl&) {
        return (*sources)[indexOf(pane)]->Clear();
      },
      [this, pane](Status cleared) {
        if (cleared) {
          emit Cleared(pane);
        } else {
          emit ClearFailed(pane, QString::fromStdString(cleared.error().Message()));
        }
      });
}

// The first poll comes a whole interval later; a pane that needs its text at once needs
// RequestLoad.
void LogFollower::StartFollowing() { timer_.start(); }

// Reads already in the lane still finish and deliver their updates.
void LogFollower::StopFollowing() { timer_.stop(); }

// A replacement stands alone, but prepended text holds only the new lines, so the receiver must
// join it to what it already shows.
void LogFollower::deliver(LogPane pane, const LogPaneUpdate& update) {
  switch (update.kind) {
    case LogPaneUpdate::Kind::kNone:
      return;
    case LogPaneUpdate::Kind::kReplace:
      emit Replaced(pane, QString::fromStdString(update.text));
      return;
    case LogPaneUpdate::Kind::kPrepend:
      emit Prepended(pane, QString::fromStdString(update.text));
      return;
  }
}

}  // namespace kestrova::gui
