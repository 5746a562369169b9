#pragma once
// The watch as the interface drives it: one run of `Service::Run` at a time, as a job, with
// the wish to watch kept apart from the run itself. A restart ends the run and starts a new
// one; a `WatchHold` ends the run and keeps it ended until the last hold goes, then starts it
// again if it was running or a start was asked for meanwhile. Nothing here blocks the UI
// thread: whoever must know that the run has returned (before moving backup folders) waits
// for it on a worker, through the hold. Call on the UI thread only, except where said.

#include <QObject>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "base/error.h"
#include "base/progress.h"
#include "gui/jobs/jobs.h"

namespace kestrova {
class Service;
}

namespace kestrova::gui {

class WatchController;

// Why a run did not start.
enum class WatchRefusal { kNoProjects, kNoActiveProjects };

// How a run ended.
struct WatchEnd {
  Status result;          // the run's own status
  bool stopped = false;   // it was asked to stop
  bool resuming = false;  // a new run follows, now or once the holds are gone
};

// Keeps the watch stopped while it lives; move-only.
class WatchHold {
 public:
  struct Shared;
  struct RunEnd;

  WatchHold() = default;
  WatchHold(std::shared_ptr<Shared> controller, std::shared_ptr<RunEnd> run)
      : controller_(std::move(controller)), run_(std::move(run)) {}
  WatchHold(WatchHold&& other) noexcept = default;
  WatchHold& operator=(WatchHold&& other) noexcept;
  WatchHold(const WatchHold&) = delete;
  WatchHold& operator=(const WatchHold&) = delete;
  ~WatchHold() { Release(); }

  // Returns once the run under way when the hold was taken has returned (at once when there
  // was none); ErrStopped when `control` asks to stop first. Call on a worker.
  Status WaitUntilStopped(const OperationControl& control) const;
  // Gives the hold back now (also from a worker: the controller hears of it on its thread).
  void Release();

 private:
  std::shared_ptr<Shared> controller_;
  std::shared_ptr<RunEnd> run_;
};

class WatchController : public QObject {
  Q_OBJECT

 public:
  WatchController(Service& service, Jobs& jobs, QObject* parent = nullptr);
  ~WatchController() override;

  // Whether a run is under way and not asked to stop.
  bool Watching() const;
  // Whether a run's thread has not returned yet (possibly stopping).
  bool RunUnderWay() const { return static_cast<bool>(run_); }

  // Starts a run: now, or once the run still ending has returned and every hold is gone.
  void Start();
  // Stops the run; a start asked for meanwhile is forgotten.
  void Stop();
  // Ends a running run and starts a new one once it has returned; nothing when not watching.
  void Restart();
  // Stops the run until the hold is released.
  WatchHold Hold();

 signals:
  // The run found projects to watch and is watching them.
  void Started();
  // A run that was watching is asked to stop; `resuming`: a new run follows.
  void Stopping(bool resuming);
  // The run did not start: nothing to watch. The wish to watch is dropped.
  void Refused(kestrova::gui::WatchRefusal why);
  // The run returned. A run that failed on its own is not resumed.
  void Ended(const kestrova::gui::WatchEnd& end);

 private:
  friend class WatchHold;
  struct RunOutcome;
  void launch();
  // Asks the run to stop, telling whoever shows the watch when it was watching.
  void stopRun();
  void releaseHold();
  void onRunEnded(const RunOutcome& outcome);

  Service& service_;
  Jobs& jobs_;
  std::shared_ptr<WatchHold::Shared> shared_;
  std::shared_ptr<WatchHold::RunEnd> run_;  // the run under way, if any
  JobHandle runJob_;
  bool wanted_ = false;  // a run is wished for
  int holds_ = 0;
};

}  // namespace kestrova::gui
