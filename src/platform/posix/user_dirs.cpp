#include "platform/user_dirs.h"

#include <cstdlib>
#include <string_view>

#include "platform/path.h"

namespace kestrova::platform {
namespace {

std::string_view Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

// An XDG base folder: the variable when it holds an absolute path (relative values are
// invalid by the XDG rules and ignored), else `fallback` below $HOME.
Result<std::string> XdgDir(const char* variable, std::string_view fallback) {
  const std::string_view value = Env(variable);
  if (path::IsAbs(value)) return path::Clean(value);
  const std::string_view home = Env("HOME");
  if (home.empty()) {
    return Fail(std::string("neither $") + variable + " nor $HOME is defined");
  }
  return path::Join(home, fallback);
}

}  // namespace

Result<std::string> HomeDir() {
  const std::string_view home = Env("HOME");
  if (home.empty()) return Fail("$HOME is not defined");
  return std::string(home);
}

Result<std::string> UserConfigDir() { return XdgDir("XDG_CONFIG_HOME", ".config"); }

Result<std::string> UserStateDir() { return XdgDir("XDG_STATE_HOME", ".local/state"); }

}  // namespace kestrova::platform
