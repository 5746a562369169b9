/*
 * Opens the day's two log files as one LogSet and later finds or empties log files by name alone.
 * Writers use the loggers in the set, and its closer shuts both. The lookups do not depend on an
 * open set: they list the logs folder anew on each call and choose by file name, not by file time.
 */
#include "logging/log_files.h"

#include <fmt/format.h>

#include "platform/path.h"
#include "base/text.h"
#include "config/config.h"
#include "platform/file.h"
#include "platform/local_time.h"

namespace kestrova {
namespace {

// The extension from the last "." after the last separator, compared exactly.
std::string_view LogExt(std::string_view name) {
  const size_t sep = name.find_last_of("/\\");
  if (sep != std::string_view::npos) name.remove_prefix(sep + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// The extension must match exactly, so a name ending in ".LOG" is refused.
bool HasLogPrefix(std::string_view name, std::string_view prefix) {
  return StartsWithFold(name, prefix) && LogExt(name) == ".log";
}

}  // namespace

Status multiCloser::Close() {
  std::vector<std::string> failures;
  for (const auto& close : closers) {
    if (auto status = close(); !status) failures.push_back(status.error().Message());
  }
  if (failures.empty()) return Ok();
  return Fail(Join(failures, "; "));
}

Result<LogSet> New() {
  TRY_ASSIGN(const std::string dir, LogsDir());
  TRY_WRAP("create log dir", platform::MakeDirs(dir, 0755));
  // Read once, so both files carry the same date. The names are fixed here: a set kept open past
  // midnight goes on writing to the files of the day it was opened.
  const CivilTime today = platform::ToLocalCivil(Timestamp::Now());
  const std::string date = fmt::format("{:04d}{:02d}{:02d}", today.year, today.month, today.day);
  TRY_ASSIGN_WRAP(platform::File backendFile, "open backend log file",
                  platform::File::OpenAppend(path::Join(dir, "backend-" + date + ".log"), 0644));
  // On failure here the backend file closes as it goes out of scope.
  TRY_ASSIGN_WRAP(platform::File userFile, "open user log file",
                  platform::File::OpenAppend(path::Join(dir, "user-" + date + ".log"), 0644));
  LogSet set;
  set.backend = std::make_shared<Logger>(std::move(backendFile), Logger::Style::kBackend);
  set.user = std::make_shared<Logger>(std::move(userFile), Logger::Style::kUser);
  // Each function holds its own shared pointer, so the loggers live at least as long as the
  // closer, even if the set's other pointers are dropped. The backend log closes first.
  set.closer = std::make_shared<multiCloser>(std::vector<std::function<Status()>>{
      [backend = set.backend] { return backend->Close(); },
      [user = set.user] { return user->Close(); }});
  return set;
}

bool isLegacyBackendLogName(std::string_view name) {
  if (LogExt(name) != ".log") return false;
  // The check above guarantees the four characters of ".log", so the subtraction cannot wrap.
  const std::string_view stem = name.substr(0, name.size() - 4);
  // Eight digits are enough, with no check that they form a date: "12345678.log" passes,
  // "1234567.log" does not.
  if (stem.size() != 8) return false;
  for (const char c : stem) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Returns the greatest name that `accepts` takes. The zero-padded year, month and day make text
// order equal date order for names with the same prefix. Legacy names are collected separately and
// count only when no accepted name was found, however late their digits.
Result<std::string> latestLogPath(const std::function<bool(std::string_view)>& accepts,
                                  bool legacyAllowed) {
  TRY_ASSIGN(const std::string dir, LogsDir());
  TRY_ASSIGN(const auto entries, platform::ReadDir(dir));
  std::string best;
  std::string bestLegacy;
  for (const auto& entry : entries) {
    if (entry.kind == platform::FileKind::kDirectory) continue;
    if (accepts(entry.name)) {
      if (entry.name > best) best = entry.name;
    } else if (legacyAllowed && isLegacyBackendLogName(entry.name)) {
      if (entry.name > bestLegacy) bestLegacy = entry.name;
    }
  }
  if (!best.empty()) return path::Join(dir, best);
  if (!bestLegacy.empty()) return path::Join(dir, bestLegacy);
  return Fail("no log files found");
}

Result<std::string> LatestBackendLogPath() {
  return latestLogPath([](std::string_view name) { return HasLogPrefix(name, "backend-"); }, true);
}

Result<std::string> LatestUserLogPath() {
  return latestLogPath([](std::string_view name) { return HasLogPrefix(name, "user-"); }, false);
}

Status clearLogFile(const std::function<Result<std::string>()>& pathOf) {
  auto target = pathOf();
  // Any failure to find a path ends here as success; failures to open or close a found file are
  // returned.
  if (!target) return Ok();
  TRY_ASSIGN(platform::File file, platform::File::OpenTruncateExisting(*target));
  return file.Close();
}

}  // namespace kestrova
