/*
 * Builds the paths of the app's own files by joining fixed names onto per-user base folders from
 * the platform layer. The configuration has its own base, while state and logs share the one from
 * localAppDir. A failed lookup of a base goes back to the caller as an error.
 */
#include "config/config.h"

#include "platform/backup_root.h"
#include "platform/path.h"
#include "platform/user_dirs.h"

namespace kestrova {
namespace {

constexpr std::string_view kAppFolder = "Kestrova";

Result<std::string> localAppDir() {
  TRY_ASSIGN_WRAP(const std::string base, "resolve user cache dir", platform::UserStateDir());
  return path::Join(base, kAppFolder);
}

}  // namespace

Result<std::string> ConfigFilePath() {
  TRY_ASSIGN_WRAP(const std::string base, "resolve user config dir", platform::UserConfigDir());
  return path::Join(base, kAppFolder, "config.json");
}

Result<std::string> StateDir() {
  TRY_ASSIGN(const std::string dir, localAppDir());
  return path::Join(dir, "state");
}

Result<std::string> LogsDir() {
  TRY_ASSIGN(const std::string dir, localAppDir());
  return path::Join(dir, "logs");
}

// Built on StateDir, so the file moves with that folder: base "/b" gives
// "/b/Kestrova/state/app-state.json".
Result<std::string> AppStateFilePath() {
  TRY_ASSIGN(const std::string dir, StateDir());
  return path::Join(dir, "app-state.json");
}

std::string DefaultBackupRoot() { return platform::DefaultBackupRoot(); }

}  // namespace kestrova
