#include "platform/display.h"

#include <windows.h>

#include <cstdlib>
#include <string_view>

namespace kestrova::platform {

// A window can be opened in an interactive window station (the desktop of a logged-on user),
// not in that of a service; a toolkit platform other than the desktop's own, chosen
// explicitly, needs none.
bool GraphicalDisplayAvailable() {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  if (chosen != nullptr && *chosen != '\0' && !std::string_view(chosen).starts_with("windows")) {
    return true;
  }
  USEROBJECTFLAGS flags{};
  const HWINSTA station = GetProcessWindowStation();
  if (station == nullptr ||
      !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr)) {
    return false;
  }
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace kestrova::platform
