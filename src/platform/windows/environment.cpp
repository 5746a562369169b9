#include "platform/environment.h"

#include <stdlib.h>

#include "platform/windows/wide_text.h"

namespace kestrova::platform {

std::optional<std::string> GetEnv(const std::string& name) {
  const wchar_t* value = _wgetenv(windows::Widen(name).c_str());
  if (value == nullptr) return std::nullopt;
  return windows::Narrow(value);
}

// The C runtime's copy and the process's own (what child processes inherit) change together.
void SetEnv(const std::string& name, const std::string& value) {
  _wputenv_s(windows::Widen(name).c_str(), windows::Widen(value).c_str());
}

void UnsetEnv(const std::string& name) { _wputenv_s(windows::Widen(name).c_str(), L""); }

}  // namespace kestrova::platform
