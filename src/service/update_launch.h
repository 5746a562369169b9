#pragma once
// Handing the program over to its updater: a copy of the running executable that replaces
// the original once this process has ended.

#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "service/update_check.h"

namespace kestrova {

// The updater copy's path: `executable` without its extension (from the last dot after the
// last separator), followed by "_update".
std::string updaterPath(std::string_view executable);

// What the hand-over works with: the running program's file and process identifier, and the
// opener of the download page for a manual download when the hand-over fails.
struct UpdateLaunch {
  std::string executable;
  int processId = 0;
  std::function<Status(const std::string& url)> openURL;
  std::string downloadPage;
};

// Checks the download address, copies the executable to its updater path (an older copy is
// removed first; the copy gets the executable's permission bits) and starts the copy,
// without waiting, in update mode with the address, both paths, the process identifier and
// the release's SHA-256 when known. The caller exits afterwards. On failure the download page
// is opened and the error returned; nothing is started.
Status startUpdateProcess(const UpdateCheckInfo& info, const UpdateLaunch& launch);

}  // namespace kestrova
