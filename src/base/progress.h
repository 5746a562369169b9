#pragma once
// What a long operation tells its caller while it runs, and how the caller stops it.

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

namespace kestrova {

// One report of a running operation. A total of 0 means not known (yet).
struct Progress {
  std::string phase;  // e.g. "scan", "store", "restore", "move", "waiting for <project>"
  uint64_t filesDone = 0;
  uint64_t filesTotal = 0;
  uint64_t bytesDone = 0;
  uint64_t bytesTotal = 0;
};

using ProgressSink = std::function<void(const Progress&)>;

// Passed to every operation that can take more than a moment. The sink may be empty; it is
// called at most about ten times a second, on the operation's thread. A stop request ends the
// operation at the next safe point, leaving everything consistent.
struct OperationControl {
  std::stop_token stop;
  ProgressSink progress;
};

}  // namespace kestrova
