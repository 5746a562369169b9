#include "gui/watch/watch_controller.h"

#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <optional>

#include "service/service.h"

namespace kestrova::gui {

// What holds and runs share with the controller, which may go first.
struct WatchHold::Shared {
  std::mutex mutex;
  WatchController* owner = nullptr;  // null once the controller has gone

  // Runs `fn` on the controller's thread: at once when called there, else queued.
  void post(std::function<void(WatchController&)> fn) {
    std::unique_lock lock(mutex);
    if (owner == nullptr) return;
    WatchController* target = owner;
    if (QThread::currentThread() == target->thread()) {
      lock.unlock();
      fn(*target);
      return;
    }
    // A call queued to an object that is destroyed before it runs is discarded.
    QMetaObject::invokeMethod(target, [target, fn = std::move(fn)] { fn(*target); },
                              Qt::QueuedConnection);
  }
};

// Raised on the run's thread once `Service::Run` has returned.
struct WatchHold::RunEnd {
  std::mutex mutex;
  std::condition_variable_any changed;
  bool ended = false;

  void Raise() {
    {
      const std::lock_guard lock(mutex);
      ended = true;
    }
    changed.notify_all();
  }
};

WatchHold& WatchHold::operator=(WatchHold&& other) noexcept {
  if (this != &other) {
    Release();
    controller_ = std::move(other.controller_);
    run_ = std::move(other.run_);
  }
  return *this;
}

Status WatchHold::WaitUntilStopped(const OperationControl& control) const {
  if (!run_) return Ok();
  std::unique_lock lock(run_->mutex);
  if (!run_->changed.wait(lock, control.stop, [this] { return run_->ended; })) {
    return Fail(Error::Of(ErrStopped, "stopped while waiting for the watch to stop"));
  }
  return Ok();
}

void WatchHold::Release() {
  run_.reset();
  if (auto controller = std::exchange(controller_, nullptr)) {
    controller->post([](WatchController& owner) { owner.releaseHold(); });
  }
}

struct WatchController::RunOutcome {
  std::optional<WatchRefusal> refusal;
  Status result = Ok();
  bool stopped = false;
};

WatchController::WatchController(Service& service, Jobs& jobs, QObject* parent)
    : QObject(parent), service_(service), jobs_(jobs),
      shared_(std::make_shared<WatchHold::Shared>()) {
  shared_->owner = this;
}

WatchController::~WatchController() {
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->owner = nullptr;
  }
  runJob_.Cancel();  // the jobs' owner waits for the run
}

bool WatchController::Watching() const { return run_ && !runJob_.Cancelled(); }

void WatchController::Start() {
  wanted_ = true;
  if (!run_ && holds_ == 0) launch();
}

void WatchController::Stop() {
  wanted_ = false;
  stopRun();
}

void WatchController::Restart() {
  stopRun();  // still wanted: the end starts the next run
}

WatchHold WatchController::Hold() {
  ++holds_;
  stopRun();
  return WatchHold(shared_, run_);
}

void WatchController::stopRun() {
  const bool wasWatching = Watching();
  runJob_.Cancel();
  if (wasWatching) emit Stopping(wanted_);
}

void WatchController::releaseHold() {
  holds_ = std::max(holds_ - 1, 0);
  if (holds_ == 0 && wanted_ && !run_) launch();
}

void WatchController::launch() {
  auto run = std::make_shared<WatchHold::RunEnd>();
  run_ = run;
  Service& service = service_;
  std::shared_ptr<WatchHold::Shared> shared = shared_;
  runJob_ = jobs_.Run<RunOutcome>(
      this,
      [&service, run, shared](const OperationControl& control) {
        RunOutcome outcome;
        auto items = service.ListProjectItems();
        if (!items) {
          outcome.result = Fail(items.error());
        } else if (items->empty()) {
          outcome.refusal = WatchRefusal::kNoProjects;
        } else if (std::none_of(items->begin(), items->end(),
                                [](const ProjectListItem& item) { return !item.Paused; })) {
          outcome.refusal = WatchRefusal::kNoActiveProjects;
        } else {
          shared->post([run](WatchController& owner) {
            // A run stopped before this arrived has not started as far as anyone knows.
            if (owner.run_ == run && owner.Watching()) emit owner.Started();
          });
          outcome.result = service.Run(control.stop);
        }
        outcome.stopped = control.stop.stop_requested();
        run->Raise();
        return outcome;
      },
      [this](RunOutcome outcome) { onRunEnded(outcome); });
}

void WatchController::onRunEnded(const RunOutcome& outcome) {
  run_.reset();
  runJob_ = {};
  if (outcome.refusal) {
    wanted_ = false;
    emit Refused(*outcome.refusal);
    return;
  }
  if (!outcome.result && !outcome.stopped) wanted_ = false;  // failed on its own
  emit Ended(WatchEnd{outcome.result, outcome.stopped, wanted_});
  if (wanted_ && holds_ == 0 && !run_) launch();
}

}  // namespace kestrova::gui
