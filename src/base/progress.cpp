#include "base/progress.h"

namespace kestrova {

const Error ErrStopped = Error::Sentinel("stopped");

namespace {
constexpr auto kReportInterval = std::chrono::milliseconds(100);
}  // namespace

void ProgressMeter::Phase(ProgressPhase phase, uint64_t filesTotal, uint64_t bytesTotal) {
  start(Progress{.phase = phase, .filesTotal = filesTotal, .bytesTotal = bytesTotal});
}

void ProgressMeter::Waiting(std::string subject) {
  start(Progress{.phase = ProgressPhase::kWaiting, .subject = std::move(subject)});
}

void ProgressMeter::start(Progress first) {
  if (!control_.progress) return;
  Progress report;
  uint64_t seq;
  {
    const std::lock_guard lock(countsMutex_);
    current_ = std::move(first);
    // The first count of a phase is reported at once: a caller sees work begin.
    lastReport_ = {};
    report = current_;
    seq = ++reportSeq_;
  }
  deliver(report, seq, true);
}

void ProgressMeter::add(uint64_t files, uint64_t bytes) {
  if (!control_.progress) return;
  Progress report;
  uint64_t seq;
  bool finished;
  {
    const std::lock_guard lock(countsMutex_);
    current_.filesDone += files;
    current_.bytesDone += bytes;
    // The count that completes a known total is always reported: a caller must not be left
    // showing a phase as unfinished.
    finished = (files > 0 && current_.filesTotal > 0 && current_.filesDone == current_.filesTotal) ||
               (bytes > 0 && current_.bytesTotal > 0 && current_.bytesDone == current_.bytesTotal);
    const auto now = std::chrono::steady_clock::now();
    if (!finished && now - lastReport_ < kReportInterval) return;
    lastReport_ = now;
    report = current_;
    seq = ++reportSeq_;
  }
  deliver(report, seq, finished);
}

void ProgressMeter::deliver(const Progress& report, uint64_t seq, bool always) {
  std::unique_lock lock(sinkMutex_, std::defer_lock);
  if (always) {
    lock.lock();
  } else if (!lock.try_lock()) {
    return;  // a report is being delivered; the next one carries these counts
  }
  // A thread that lost the race to a newer report must not show older counts after it.
  if (seq < deliveredSeq_) return;
  deliveredSeq_ = seq;
  control_.progress(report);
}

void ProgressMeter::Report() {
  if (!control_.progress) return;
  Progress report;
  uint64_t seq;
  {
    const std::lock_guard lock(countsMutex_);
    lastReport_ = std::chrono::steady_clock::now();
    report = current_;
    seq = ++reportSeq_;
  }
  deliver(report, seq, true);
}

Status ProgressMeter::CheckStop() const {
  if (StopRequested()) return Fail(ErrStopped);
  return Ok();
}

}  // namespace kestrova
