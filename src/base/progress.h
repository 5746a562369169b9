#pragma once
// What a long operation tells its caller while it runs, and how the caller stops it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>

#include "base/error.h"

namespace kestrova {

// The steps an operation reports; each front end words them for its readers.
enum class ProgressPhase {
  kNone,           // nothing reported yet
  kScan,           // listing the project's files
  kStore,          // storing new contents
  kCompare,        // comparing files with a snapshot
  kPreview,        // finding what a restore would write and delete
  kRestore,        // writing restored files
  kMove,           // moving a backup folder
  kReadSnapshots,  // reading every snapshot's file list
  kRemoveOrphans,  // removing contents no snapshot names
  kVerifySnapshots,  // rebuilding every snapshot's list and checking it
  kVerifyBlobs,      // checking stored contents against their digests
  kMigrateSnapshots,  // rewriting snapshot files in another repository format
  kMigrateBlobs,      // rewriting stored contents in another repository format
  kWaiting,        // waiting for another holder of the project lock (see `subject`)
};

// One report of a running operation. A total of 0 means not known (yet).
struct Progress {
  ProgressPhase phase = ProgressPhase::kNone;
  std::string subject;  // kWaiting: the project waited for
  uint64_t filesDone = 0;
  uint64_t filesTotal = 0;
  uint64_t bytesDone = 0;
  uint64_t bytesTotal = 0;
};

using ProgressSink = std::function<void(const Progress&)>;

// Passed to every operation that can take more than a moment. The sink may be empty; it is
// called at most about ten times a second, on the operation's threads, never two calls at
// once. A stop request ends the operation at the next safe point, leaving everything
// consistent; the operation then fails with an error that Is ErrStopped and says what was done.
struct OperationControl {
  std::stop_token stop;
  ProgressSink progress;
};

// The kind of every error of an operation that was stopped on request.
extern const Error ErrStopped;

// Counts the work of one operation, from any number of its threads, and reports it through
// the control's sink: a new phase and its first count at once, later counts at most every
// 100 ms, and the count that reaches a known total at once.
class ProgressMeter {
 public:
  explicit ProgressMeter(const OperationControl& control) : control_(control) {}
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;

  // Starts a phase with its totals (0 when not known); the counts start again at zero.
  void Phase(ProgressPhase phase, uint64_t filesTotal = 0, uint64_t bytesTotal = 0);
  // Starts the phase of waiting for `subject` (a project).
  void Waiting(std::string subject);
  void AddFiles(uint64_t files = 1) { add(files, 0); }
  void AddBytes(uint64_t bytes) { add(0, bytes); }

  // Reports the counts as they are now, however soon after the last report: the last word of
  // an operation that stops, so its caller can say how far it came.
  void Report();

  bool StopRequested() const { return control_.stop.stop_requested(); }
  // ErrStopped when a stop was requested.
  Status CheckStop() const;
  const OperationControl& Control() const { return control_; }

 private:
  void start(Progress first);
  void add(uint64_t files, uint64_t bytes);
  // Calls the sink with `report` (numbered `seq`) unless another thread is calling it right
  // now or a newer report went out already; `always` waits for the other thread instead.
  void deliver(const Progress& report, uint64_t seq, bool always);

  const OperationControl& control_;
  std::mutex countsMutex_;  // guards the next three
  Progress current_;
  std::chrono::steady_clock::time_point lastReport_{};
  uint64_t reportSeq_ = 0;
  std::mutex sinkMutex_;  // one sink call at a time; guards the next one
  uint64_t deliveredSeq_ = 0;
};

}  // namespace kestrova
