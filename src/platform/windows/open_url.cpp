#include "platform/open_url.h"

#include <windows.h>
#include <shellapi.h>

#include "base/text.h"
#include "platform/windows/os_error.h"
#include "platform/windows/wide_text.h"

namespace kestrova::platform {

// The shell opens anything it is given, a program's path included: only web addresses are
// handed to it, and they go to the browser registered for them.
Status OpenURL(const std::string& url) {
  const std::string lower = ToLower(url.substr(0, 8));
  if (!lower.starts_with("http://") && !lower.starts_with("https://")) {
    return Fail("open " + url + ": only http and https addresses are opened");
  }
  const auto rc = reinterpret_cast<intptr_t>(ShellExecuteW(
      nullptr, L"open", windows::Widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // Values up to 32 are errors, most of them Win32 codes.
  if (rc <= 32) return Fail(windows::OsError(static_cast<unsigned long>(rc), "open", url));
  return Ok();
}

}  // namespace kestrova::platform
