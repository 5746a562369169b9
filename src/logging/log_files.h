#pragma once
// The daily backend and user log files: opening them, finding the newest, clearing one.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "logging/logger.h"

namespace kestrova {

// Closes several items together, going on after a failure.
class multiCloser {
 public:
  explicit multiCloser(std::vector<std::function<Status()>> closers)
      : closers(std::move(closers)) {}
  // One error joining the failures' messages with "; ", or none.
  Status Close();

 private:
  std::vector<std::function<Status()>> closers;
};

struct LogSet {
  std::shared_ptr<Logger> backend;
  std::shared_ptr<Logger> user;
  std::shared_ptr<multiCloser> closer;
};

// Opens today's backend and user files in the logs folder (created when missing).
Result<LogSet> New();

Result<std::string> LatestBackendLogPath();
Result<std::string> LatestUserLogPath();
Result<std::string> latestLogPath(const std::function<bool(std::string_view)>& accepts,
                                  bool legacyAllowed);
bool isLegacyBackendLogName(std::string_view name);

// Empties the file that `pathOf` names; nothing to clear (no folder, no file) is no error.
Status clearLogFile(const std::function<Result<std::string>()>& pathOf);

}  // namespace kestrova
