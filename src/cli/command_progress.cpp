/*
 * Turns the progress reports of a running operation into one redrawn terminal line, and waits into
 * permanent lines on the error stream and in the backend log. Reports arrive through the control's
 * callback while a second thread redraws between them; one mutex keeps the two from writing the
 * line at once.
 */
#include "cli/command_progress.h"

#include <fmt/format.h>

#include <condition_variable>
#include <cstdio>

#include "platform/console.h"

namespace kestrova {
namespace {

void writeToErrorStream(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

CommandProgress::CommandProgress(Service& service, std::stop_token token)
    : service_(service),
      control_{std::move(token), [this](const Progress& progress) { report(progress); }} {
  // A pipe or a file would keep every redraw: the line is for a person watching.
  if (!platform::IsTerminal(stderr)) return;
  // The line must exist before the thread starts, because refreshUntil uses line_ without checking
  // it.
  line_.emplace(writeToErrorStream);
  refresher_ = std::jthread([this](std::stop_token stop) { refreshUntil(stop); });
}

CommandProgress::~CommandProgress() {
  // Joined before the mutex is taken: the refresher locks the same mutex to redraw, so joining
  // under the lock could wait forever.
  if (refresher_.joinable()) {
    refresher_.request_stop();
    refresher_.join();
  }
  const std::lock_guard lock(mutex_);
  if (line_) line_->Clear();
}

void CommandProgress::refreshUntil(std::stop_token stop) {
  std::mutex idle;
  std::condition_variable_any wake;
  std::unique_lock idleLock(idle);
  // A stop request wakes the wait at once.
  while (!wake.wait_for(idleLock, stop, ProgressTiming{}.interval, [] { return false; }) &&
         !stop.stop_requested()) {
    const std::lock_guard lock(mutex_);
    line_->Refresh();
  }
}

void CommandProgress::report(const Progress& progress) {
  const std::lock_guard lock(mutex_);
  if (progress.phase == ProgressPhase::kWaiting) {
    if (line_) line_->Clear();
    const std::string waiting = PhaseText(progress);
    fmt::print(stderr, "{} ...\n", waiting);
    service_.AppendBackendLog("command " + waiting);
    return;
  }
  if (line_) line_->Show(progress);
}

}  // namespace kestrova
