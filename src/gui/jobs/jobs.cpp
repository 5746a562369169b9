#include "gui/jobs/jobs.h"

#include <QMetaObject>

namespace kestrova::gui {
namespace {

// The newest progress report of a job, handed to the UI thread one queued call at a time.
struct ProgressMailbox {
  std::mutex mutex;
  Progress newest;
  bool queued = false;
};

}  // namespace

Jobs::~Jobs() {
  CancelAll();
  WaitAll();
}

JobHandle Jobs::start(QObject* context, std::function<void(const OperationControl&)> work,
                      std::function<void()> deliver, ProgressCallback progress) {
  reapFinished();
  auto running = std::make_unique<Running>();
  Running& job = *running;
  // Made here, read only in calls queued to this object, so on the UI thread.
  const QPointer<QObject> target(context);
  OperationControl control{.stop = job.stop.get_token()};
  if (progress) {
    auto mailbox = std::make_shared<ProgressMailbox>();
    auto shown = std::make_shared<ProgressCallback>(std::move(progress));
    control.progress = [this, target, mailbox, shown](const Progress& report) {
      const std::lock_guard lock(mailbox->mutex);
      mailbox->newest = report;
      if (std::exchange(mailbox->queued, true)) return;
      QMetaObject::invokeMethod(this, [target, mailbox, shown] {
        Progress newest;
        {
          const std::lock_guard lock(mailbox->mutex);
          newest = mailbox->newest;
          mailbox->queued = false;
        }
        if (target) (*shown)(newest);
      }, Qt::QueuedConnection);
    };
  }
  job.thread = std::jthread([this, &job, target, control = std::move(control),
                             work = std::move(work), deliver = std::move(deliver)] {
    work(control);
    // `this` outlives the thread (its destructor joins), and a call queued to it after it
    // has gone is discarded by Qt.
    QMetaObject::invokeMethod(this, [target, deliver] {
      if (target) deliver();
    }, Qt::QueuedConnection);
    job.finished = true;
  });
  JobHandle handle(job.stop);
  const std::lock_guard lock(mutex_);
  running_.push_back(std::move(running));
  return handle;
}

void Jobs::reapFinished() {
  std::list<std::unique_ptr<Running>> done;
  {
    const std::lock_guard lock(mutex_);
    for (auto it = running_.begin(); it != running_.end();) {
      auto next = std::next(it);
      if ((*it)->finished) done.splice(done.end(), running_, it);
      it = next;
    }
  }
  // Joined here, outside the lock: each has at most the last statement left.
}

void Jobs::CancelAll() {
  const std::lock_guard lock(mutex_);
  for (const auto& job : running_) job->stop.request_stop();
}

void Jobs::WaitAll() {
  std::list<std::unique_ptr<Running>> all;
  {
    const std::lock_guard lock(mutex_);
    all.swap(running_);
  }
  for (const auto& job : all) {
    if (job->thread.joinable()) job->thread.join();
  }
}

void JobLane::next() {
  busy_ = !queue_.empty();
  if (!busy_) return;
  std::function<void()> start = std::move(queue_.front());
  queue_.pop_front();
  start();
}

}  // namespace kestrova::gui
