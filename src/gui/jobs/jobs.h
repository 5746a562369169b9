#pragma once
// The one way the interface runs work off the UI thread. A job runs `work` on a thread of its
// own with an `OperationControl`; its progress reports and its result reach a context object
// on the UI thread as queued calls, and are dropped when that object is gone by then. The
// owner of `Jobs` (the main window) outlives everything the jobs use: going away, it asks
// every job to stop and waits for each.

#include <QObject>
#include <QPointer>
#include <atomic>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "base/progress.h"

namespace kestrova::gui {

using ProgressCallback = std::function<void(const Progress&)>;

// Cancels one job; empty (and harmless) when default-made.
class JobHandle {
 public:
  JobHandle() = default;
  explicit JobHandle(std::stop_source stop) : stop_(std::move(stop)) {}
  void Cancel() const {
    if (stop_.stop_possible()) stop_.request_stop();
  }
  bool Cancelled() const { return stop_.stop_requested(); }

 private:
  std::stop_source stop_{std::nostopstate};
};

class Jobs : public QObject {
  Q_OBJECT

 public:
  explicit Jobs(QObject* parent = nullptr) : QObject(parent) {}
  ~Jobs() override;
  Jobs(const Jobs&) = delete;
  Jobs& operator=(const Jobs&) = delete;

  // Runs `work` off the UI thread; `done` gets its result on the UI thread unless `context`
  // was destroyed first; `progress` (optional) gets the newest report likewise, never two
  // queued at once. Call on the UI thread.
  template <typename T>
  JobHandle Run(QObject* context, std::function<T(const OperationControl&)> work,
                std::function<void(T)> done, ProgressCallback progress = {}) {
    auto result = std::make_shared<std::optional<T>>();
    return start(
        context,
        [work = std::move(work), result](const OperationControl& control) {
          result->emplace(work(control));
        },
        [done = std::move(done), result] {
          if (done) done(std::move(**result));
        },
        std::move(progress));
  }

  // Asks every running job to stop.
  void CancelAll();
  // Returns once every job started so far has returned from its work (not its delivery).
  void WaitAll();

 private:
  struct Running {
    std::stop_source stop;
    std::atomic<bool> finished{false};
    std::jthread thread;
  };
  JobHandle start(QObject* context, std::function<void(const OperationControl&)> work,
                  std::function<void()> deliver, ProgressCallback progress);
  void reapFinished();

  std::mutex mutex_;
  std::list<std::unique_ptr<Running>> running_;
};

// Jobs that run one after another in the order asked for, for work on shared state (a log
// file's read position, the saved watching state). A result is delivered, or dropped, before
// the next job starts.
class JobLane : public QObject {
  Q_OBJECT

 public:
  explicit JobLane(Jobs& jobs, QObject* parent = nullptr) : QObject(parent), jobs_(jobs) {}

  template <typename T>
  void Run(QObject* context, std::function<T(const OperationControl&)> work,
           std::function<void(T)> done) {
    queue_.push_back([this, target = QPointer<QObject>(context), work = std::move(work),
                      done = std::move(done)] {
      jobs_.Run<T>(this, work, [this, target, done](T value) {
        if (target && done) done(std::move(value));
        next();
      });
    });
    if (!busy_) next();
  }
  // No job running or waiting.
  bool Idle() const { return !busy_; }

 private:
  void next();

  Jobs& jobs_;
  std::deque<std::function<void()>> queue_;
  bool busy_ = false;
};

}  // namespace kestrova::gui
