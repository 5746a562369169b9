#include "platform/open_url.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/os_error.h"

extern char** environ;

namespace kestrova::platform {

namespace {
constexpr const char* kOpener = "xdg-open";
}  // namespace

// The opener is started by a short-lived intermediate child, which exits at once; the opener
// is then adopted by the system, so it never lingers as an unreaped child of ours however
// long it runs. The intermediate child's exit status carries posix_spawnp's result.
Status OpenURL(const std::string& url) {
  std::string program(kOpener);
  std::string argument(url);
  char* argv[] = {program.data(), argument.data(), nullptr};
  const pid_t child = ::fork();
  if (child < 0) return Fail(OsError(errno, "start", kOpener));
  if (child == 0) {
    pid_t opener = -1;
    const int rc = ::posix_spawnp(&opener, kOpener, nullptr, nullptr, argv, environ);
    ::_exit(rc);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return Fail(OsError(errno, "start", kOpener));
  }
  if (!WIFEXITED(status)) return Fail(std::string("start ") + kOpener + ": interrupted");
  if (const int rc = WEXITSTATUS(status); rc != 0) return Fail(OsError(rc, "start", kOpener));
  return Ok();
}

}  // namespace kestrova::platform
