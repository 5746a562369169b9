/*
 * Looks up the latest backend log and reads it whole on every call, so each answer reflects what
 * had been written by then.
 */
#include "support/backend_log.h"

#include "logging/log_files.h"
#include "platform/file.h"

namespace kestrova::testing {

std::string BackendLogText() {
  const auto path = LatestBackendLogPath();
  if (!path) return {};
  const auto text = platform::ReadFile(*path);
  return text ? *text : std::string();
}

size_t BackendLogOccurrences(std::string_view part) {
  const std::string log = BackendLogText();
  size_t count = 0;
  // Moves on by one character, so overlapping hits count: "aa" occurs twice in "aaa".
  for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++count;
  return count;
}

}  // namespace kestrova::testing
