#pragma once
// Errors of the change notifier that name the kernel limit behind them and how to raise it.

#include <string>

#include "base/error.h"

namespace kestrova::platform {

inline constexpr const char* kMaxUserWatchesFile = "/proc/sys/fs/inotify/max_user_watches";
inline constexpr const char* kMaxUserInstancesFile = "/proc/sys/fs/inotify/max_user_instances";

// The error for a failed inotify_add_watch of `folder` with `errnum`.
Error AddWatchError(int errnum, const std::string& folder);
// The error for a failed inotify_init1 with `errnum`.
Error CreateNotifierError(int errnum);

}  // namespace kestrova::platform
