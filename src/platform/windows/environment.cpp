#include "platform/environment.h"

#include <cstdlib>

#include "platform/windows/wide_text.h"

namespace kestrova::platform {

// The wide-character environment: the narrow one holds the ANSI code page's rendering, which
// loses what it cannot show. Changes go to the C runtime's copy and to the process's own, so
// that both this process and the programs it starts see them.
std::optional<std::string> GetEnv(const std::string& name) {
  const wchar_t* value = _wgetenv(windows::Widen(name).c_str());
  if (value == nullptr) return std::nullopt;
  return windows::Narrow(value);
}

void SetEnv(const std::string& name, const std::string& value) {
  // An empty value would remove the variable: Windows has no empty variables.
  _wputenv_s(windows::Widen(name).c_str(), windows::Widen(value).c_str());
}

void UnsetEnv(const std::string& name) { _wputenv_s(windows::Widen(name).c_str(), L""); }

}  // namespace kestrova::platform
