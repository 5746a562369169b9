/*
 * Builds the errors for failed inotify calls and, where a kernel limit is the cause, adds its
 * current value and a command to raise it. The two public functions recognise the errno that
 * stands for a limit; raiseAdvice then reads the value and has suggestedLimit pick a higher one.
 * Other errno values become a plain OsError.
 */
#include "platform/posix/inotify_limits.h"

#include <cerrno>
#include <charconv>
#include <fmt/format.h>

#include "base/text.h"
#include "platform/file.h"
#include "platform/posix/os_error.h"

namespace kestrova::platform {
namespace {

// A limit's current value as the file shows it, or "unknown".
std::string currentLimit(const char* file) {
  const auto text = ReadFile(file);
  // An unreadable limit must not hide the error being reported, so it only changes the wording.
  if (!text) return "unknown";
  return std::string(TrimSpace(*text));
}

// A value worth suggesting: twice the current one, at least `floor`.
long long suggestedLimit(const std::string& current, long long floor) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(current.data(), current.data() + current.size(), value);
  // The whole text must be a number, so "unknown" gives the floor. With a floor of 1024, a current
  // 128 suggests 1024 and 800 suggests 1600.
  if (ec != std::errc() || end != current.data() + current.size()) return floor;
  return std::max(floor, value * 2);
}

std::string raiseAdvice(const char* file, std::string_view key, long long floor) {
  const std::string current = currentLimit(file);
  const long long suggested = suggestedLimit(current, floor);
  return fmt::format(
      "{} is {}; raise it as root with \"sysctl {}={}\" (and add that setting to "
      "/etc/sysctl.conf to keep it)",
      file, current, key, suggested);
}

}  // namespace

Error AddWatchError(int errnum, const std::string& folder) {
  // For inotify_add_watch, ENOSPC means used-up watches, not a full disk.
  if (errnum == ENOSPC) {
    return Error(fmt::format("watch {}: too many folders watched, the inotify watch limit {}",
                             folder,
                             raiseAdvice(kMaxUserWatchesFile, "fs.inotify.max_user_watches",
                                         524288)));
  }
  return OsError(errnum, "watch", folder);
}

Error CreateNotifierError(int errnum) {
  if (errnum == EMFILE) {
    return Error(fmt::format(
        "create change notifier: too many inotify instances, the limit {}",
        raiseAdvice(kMaxUserInstancesFile, "fs.inotify.max_user_instances", 1024)));
  }
  return OsError(errnum, "create change notifier");
}

}  // namespace kestrova::platform
