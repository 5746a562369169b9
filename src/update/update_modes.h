#pragma once
// The two self-update modes that a running program starts to replace itself.
//
// update URL OLD NEW [PID [SHA256]]: run by the updater copy NEW of the program at OLD. It
// waits for the process PID to end, then, holding the updaters' lock, makes sure OLD is still
// the program NEW was copied from, downloads the release from URL, checks it, puts it in
// place of OLD and starts OLD in updated mode.
// updated NEW: run by the replaced program; removes the updater copy NEW (never its own
// file) and the kept previous program, then the program starts as usual.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/http_client.h"
#include "update/release_install.h"
#include "service/updater_lock.h"

namespace kestrova {

// How the update mode reaches the user when the release cannot be had: a notice, then the
// maker's download page for a manual download.
struct UpdateModeUi {
  std::function<void(std::string_view caption, std::string_view text)> showFailure;
  std::function<Status(const std::string& url)> openURL;
  std::string downloadPage;  // blank: none to open
};

// The notice on the standard error stream and the desktop's opener.
UpdateModeUi DefaultUpdateModeUi();

// How long the update mode waits for each of its steps; tests make them short.
struct UpdateModeLimits {
  http::Limits download = kReleaseDownloadLimits;
  std::chrono::milliseconds versionAnswerTime = kVersionAnswerTime;
  std::chrono::milliseconds lockWait = kUpdaterLockWait;
};

Status RunUpdateMode(const std::vector<std::string>& args);
Status RunUpdateMode(const std::vector<std::string>& args, const UpdateModeUi& ui,
                     const UpdateModeLimits& limits = {});
Status RunUpdatedMode(const std::vector<std::string>& args);

}  // namespace kestrova
