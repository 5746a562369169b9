#include "gui/jobs/log_follower.h"

#include <QMetaObject>

#include "service/service.h"

namespace kestrova::gui {
namespace {

constexpr const char* kPlaceholders[] = {"暂无用户日志。", "暂无后端日志。"};
constexpr const char* kReadFailures[] = {"读取用户日志失败：", "读取后端日志失败："};

size_t indexOf(LogPane pane) { return static_cast<size_t>(pane); }

}  // namespace

LogFollower::LogFollower(const Service& service) {
  sources_[indexOf(LogPane::kUser)] = std::make_unique<LogPaneSource>(
      [&service] { return service.UserLogPath(); },
      LogPaneTexts{kPlaceholders[0], kReadFailures[0]});
  sources_[indexOf(LogPane::kBackend)] = std::make_unique<LogPaneSource>(
      [&service] { return service.ProjectLogPath(); },
      LogPaneTexts{kPlaceholders[1], kReadFailures[1]});
  thread_.setObjectName("log-follow");
  // The timer is made before the move, so that it moves with its parent to the thread.
  worker_ = new QObject;
  timer_ = new QTimer(worker_);
  timer_->setInterval(kPollIntervalMs);
  connect(timer_, &QTimer::timeout, worker_, [this] { pollAll(); });
  worker_->moveToThread(&thread_);
  connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
  thread_.start();
}

LogFollower::~LogFollower() {
  thread_.quit();
  thread_.wait();
}

QString LogFollower::Placeholder(LogPane pane) {
  return QString::fromUtf8(kPlaceholders[indexOf(pane)]);
}

template <typename Fn>
void LogFollower::onThread(Fn fn) {
  QMetaObject::invokeMethod(worker_, std::move(fn), Qt::QueuedConnection);
}

void LogFollower::RequestLoad() {
  onThread([this] {
    for (LogPane pane : {LogPane::kUser, LogPane::kBackend}) {
      deliver(pane, sources_[indexOf(pane)]->Load());
    }
  });
}

void LogFollower::RequestPoll() {
  onThread([this] { pollAll(); });
}

void LogFollower::RequestClear(LogPane pane) {
  onThread([this, pane] {
    const Status cleared = sources_[indexOf(pane)]->Clear();
    if (cleared) {
      emit Cleared(pane);
    } else {
      emit ClearFailed(pane, QString::fromStdString(cleared.error().Message()));
    }
  });
}

void LogFollower::StartFollowing() {
  onThread([this] { timer_->start(); });
}

void LogFollower::StopFollowing() {
  onThread([this] { timer_->stop(); });
}

void LogFollower::pollAll() {
  for (LogPane pane : {LogPane::kUser, LogPane::kBackend}) {
    deliver(pane, sources_[indexOf(pane)]->Poll());
  }
}

void LogFollower::deliver(LogPane pane, LogPaneUpdate update) {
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
