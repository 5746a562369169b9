#pragma once
// The one object through which the command line and the desktop interface act. It owns the
// two log files; every operation loads the configuration afresh.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"
#include "logging/log_files.h"
#include "logging/logger.h"

namespace kestrova {

class Service {
 public:
  // Opens today's log files; fails when they cannot be set up.
  static Result<std::unique_ptr<Service>> NewService();
  // A service without log files (nothing is written, Close has nothing to do).
  Service() = default;
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Closes both log files; a second call does nothing.
  Status Close();

  Logger* GetLogger() const { return logger.get(); }
  Logger* GetUserLogger() const { return userLogger.get(); }

  // Log paths and operations the front ends use.
  Result<std::string> ProjectLogPath() const;
  Result<std::string> UserLogPath() const;
  Result<std::string> LogsDir() const;
  // One user-log line with the trimmed text; blank text writes nothing.
  void AppendUserLog(std::string_view text);
  Status ClearUserLog();
  Status ClearBackendLog();

 private:
  std::shared_ptr<Logger> logger;
  std::shared_ptr<Logger> userLogger;
  std::function<Status()> closer;
};

}  // namespace kestrova
