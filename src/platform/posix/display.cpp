/*
 * Judges whether a window can be shown, from the environment and by connecting to the display
 * server's local socket. A variable alone is not enough for a local display, since it can outlive
 * its server; each probe connection is closed at once.
 */
#include "platform/display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace kestrova::platform {
namespace {

std::string_view Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

bool LocalSocketAccepts(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path as long as the array is refused too, because the copy below includes the terminating
  // NUL.
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool accepted =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return accepted;
}

bool WaylandAvailable() {
  const std::string_view display = Env("WAYLAND_DISPLAY");
  if (display.empty()) return false;
  // An absolute value is the socket's own path; otherwise "wayland-0" with the runtime folder
  // "/run/user/1000" gives "/run/user/1000/wayland-0".
  if (display.front() == '/') return LocalSocketAccepts(std::string(display));
  const std::string_view runtime = Env("XDG_RUNTIME_DIR");
  if (runtime.empty()) return false;
  return LocalSocketAccepts(std::string(runtime) + "/" + std::string(display));
}

bool X11Available() {
  const std::string_view display = Env("DISPLAY");
  if (display.empty()) return false;
  // The last colon separates host and number: ":0.1" has an empty host and leads to
  // "/tmp/.X11-unix/X0".
  const size_t colon = display.rfind(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view host = display.substr(0, colon);
  if (!host.empty() && host != "unix") return true;  // a remote display: the toolkit will tell
  std::string_view number = display.substr(colon + 1);
  number = number.substr(0, number.find('.'));  // ":0.1" names screen 1 of display 0
  if (number.empty()) return false;
  return LocalSocketAccepts("/tmp/.X11-unix/X" + std::string(number));
}

}  // namespace

bool GraphicalDisplayAvailable() {
  // A platform other than the two window systems (offscreen, vnc) needs no display.
  const std::string_view chosen = Env("QT_QPA_PLATFORM");
  // Prefixes are compared so that variants such as "wayland-egl" are probed as well.
  if (!chosen.empty() && !chosen.starts_with("xcb") && !chosen.starts_with("wayland")) {
    return true;
  }
  return WaylandAvailable() || X11Available();
}

}  // namespace kestrova::platform
