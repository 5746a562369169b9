/*
 * Rejects a configuration with missing, duplicate or oversized values, stopping at the first
 * problem. Config::Validate checks the global values, then hands each project to
 * ProjectConfig::Validate and puts the project's name in front of its error. Sizes and delays are
 * tested only against upper limits; replacing zero and negative ones is the work of Normalize.
 */
#include <fmt/format.h>

#include <unordered_set>

#include "base/text.h"
#include "config/config.h"
#include "config/defaults.h"

namespace kestrova {

const Error ErrOutOfRange = Error::Sentinel("out of range");

namespace {

// Larger values would wrap around where they become bytes or nanoseconds.
Status atMost(std::string_view key, int64_t value, int64_t limit) {
  // The limit itself still passes: a delay may be exactly 3153600000 seconds.
  if (value <= limit) return Ok();
  return Fail(Error::Of(ErrOutOfRange, fmt::format("{} must be at most {}, not {}", key, limit, value)));
}

Status delaysInRange(int64_t scanIntervalSeconds, int64_t debounceSeconds) {
  TRY(atMost("scan_interval_seconds", scanIntervalSeconds, kMaxDelaySeconds));
  return atMost("debounce_seconds", debounceSeconds, kMaxDelaySeconds);
}

}  // namespace

Status ProjectConfig::Validate() const {
  if (Name.empty()) return Fail("name is required");
  if (Root.empty()) return Fail("root is required");
  if (IncludeExt.empty()) return Fail("include_ext is required");
  if (BackupDir.empty()) return Fail("backup_dir is required");
  TRY(atMost("max_file_mb", MaxFileMB, kMaxFileMBLimit));
  return delaysInRange(ScanIntervalSecs, DebounceSeconds);
}

Status Config::Validate() const {
  if (BackupRoot.empty()) return Fail("backup_root is required");
  TRY(delaysInRange(ScanIntervalSeconds, DebounceSeconds));
  if (NewProjectFormat != 1 && NewProjectFormat != 2) {
    return Fail(fmt::format("new_project_format must be 1 or 2, not {}", NewProjectFormat));
  }
  std::unordered_set<std::string> seen;
  for (const auto& project : Projects) {
    TRY_WRAP(fmt::format("project {}", Quote(project.Name)), project.Validate());
    // "Docs" and "docs" clash because sanitizeName lowers names too, so both would get the same
    // default backup folder.
    if (!seen.insert(ToLower(project.Name)).second) {
      return Fail(fmt::format("duplicate project name: {}", project.Name));
    }
  }
  return Ok();
}

}  // namespace kestrova
