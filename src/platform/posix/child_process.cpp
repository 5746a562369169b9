#include "platform/child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/posix/os_error.h"

extern char** environ;

namespace kestrova::platform {

Result<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv) {
  if (argv.empty()) return Fail("start process: no program given");
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // The child starts with no signal blocked and interrupt and termination at their defaults,
  // whatever this process blocks to turn them into a stop request.
  posix_spawnattr_t attr;
  ::posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  ::posix_spawnattr_setsigmask(&attr, &none);
  ::posix_spawnattr_setsigdefault(&attr, &defaults);
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, argv[0].c_str(), nullptr, &attr, args.data(), environ);
  ::posix_spawnattr_destroy(&attr);
  if (rc != 0) return Fail(OsError(rc, "start", argv[0]));
  return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (pid_ > 0) {
      (void)Kill();
      (void)Wait();
    }
    pid_ = other.pid_;
    other.pid_ = -1;
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    (void)Kill();
    (void)Wait();
  }
}

Status ChildProcess::Terminate() {
  if (pid_ <= 0) return Ok();
  if (::kill(pid_, SIGTERM) != 0 && errno != ESRCH) return Fail(OsError(errno, "terminate process"));
  return Ok();
}

Status ChildProcess::Kill() {
  if (pid_ <= 0) return Ok();
  if (::kill(pid_, SIGKILL) != 0 && errno != ESRCH) return Fail(OsError(errno, "kill process"));
  return Ok();
}

Result<int> ChildProcess::Wait() {
  if (pid_ <= 0) return Fail("wait process: not running");
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) return Fail(OsError(errno, "wait process"));
  }
  pid_ = -1;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace kestrova::platform
