#pragma once
// What a long command shows on the error stream while it runs: "waiting for <project> ..."
// when another process or the watch is busy with the project, and, only when the error stream
// is a terminal, the progress line. The standard output is never touched: its lines are the
// command's result, which scripts read.

#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

#include "base/progress.h"
#include "cli/progress_line.h"
#include "service/service.h"

namespace kestrova {

class CommandProgress {
 public:
  CommandProgress(Service& service, std::stop_token token);
  // Erases the progress line, so that the result or the error starts on a clean line.
  ~CommandProgress();
  CommandProgress(const CommandProgress&) = delete;
  CommandProgress& operator=(const CommandProgress&) = delete;

  const OperationControl& Control() const { return control_; }

 private:
  void report(const Progress& progress);
  // Draws what came too early or too soon to be drawn, every redraw interval.
  void refreshUntil(std::stop_token stop);

  Service& service_;
  std::mutex mutex_;  // the operation's threads, the refresher and the destructor share the line
  std::optional<ProgressLine> line_;
  OperationControl control_;
  std::jthread refresher_;  // only with a line
};

// Runs `operation` with the control of a command and returns its result once the progress
// line is gone.
template <typename Operation>
auto WithCommandProgress(Service& service, std::stop_token token, Operation&& operation) {
  CommandProgress progress(service, std::move(token));
  return std::forward<Operation>(operation)(progress.Control());
}

}  // namespace kestrova
