/*
 * Reads and changes this process's environment variables, telling an unset one from an empty one.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace kestrova::platform {

std::optional<std::string> GetEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  // Copied because a later setenv or unsetenv may invalidate the pointer.
  return std::string(value);
}

void SetEnv(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

void UnsetEnv(const std::string& name) { ::unsetenv(name.c_str()); }

}  // namespace kestrova::platform
