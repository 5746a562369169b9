#pragma once
// The two self-update modes that a running program starts to replace itself.
//
// update URL OLD NEW [PID [SHA256]]: run by the updater copy NEW of the program at OLD. It
// waits for the process PID to end, downloads the release from URL, checks it, puts it in
// place of OLD and starts OLD in updated mode.
// updated NEW: run by the replaced program; removes the updater copy NEW and the kept
// previous program, then the program starts as usual.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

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

Status RunUpdateMode(const std::vector<std::string>& args);
Status RunUpdateMode(const std::vector<std::string>& args, const UpdateModeUi& ui);
Status RunUpdatedMode(const std::vector<std::string>& args);

}  // namespace kestrova
