#include "platform/process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/posix/os_error.h"

extern char** environ;

namespace kestrova::platform {
namespace {

// Spawn settings prepared before forking, so the intermediate child only spawns and exits.
class DetachedSpawn {
 public:
  DetachedSpawn() {
    ::posix_spawnattr_init(&attr_);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    // Our blocked or ignored signals (the interrupt handling blocks some) would otherwise
    // carry over into a program that knows nothing of them.
    ::posix_spawnattr_setsigmask(&attr_, &none);
    ::posix_spawnattr_setsigdefault(&attr_, &all);
    // A session of its own: an interrupt at our terminal does not reach it.
    ::posix_spawnattr_setflags(&attr_,
                               POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    ::posix_spawn_file_actions_init(&actions_);
    // Descriptors we forgot to mark close-on-exec (a lock, a socket) must not stay held by a
    // process that outlives us.
    ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
  }
  ~DetachedSpawn() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attr_);
  }
  DetachedSpawn(const DetachedSpawn&) = delete;
  DetachedSpawn& operator=(const DetachedSpawn&) = delete;

  int Spawn(char* const* argv) const {
    pid_t pid = -1;
    return ::posix_spawnp(&pid, argv[0], &actions_, &attr_, argv, environ);
  }

 private:
  posix_spawnattr_t attr_;
  posix_spawn_file_actions_t actions_;
};

bool ProcessExists(int pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

bool PollUntilGone(int pid, std::chrono::steady_clock::time_point deadline) {
  while (ProcessExists(pid)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace

// The program is started by a short-lived intermediate child, which exits at once; the
// program is then adopted by the system. The intermediate child's exit status carries
// posix_spawnp's result.
Status StartDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return Fail("start process: no program given");
  std::vector<std::string> owned(argv);
  std::vector<char*> args;
  args.reserve(owned.size() + 1);
  for (auto& arg : owned) args.push_back(arg.data());
  args.push_back(nullptr);
  const DetachedSpawn spawn;
  const pid_t child = ::fork();
  if (child < 0) return Fail(OsError(errno, "start", argv[0]));
  if (child == 0) ::_exit(spawn.Spawn(args.data()));
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return Fail(OsError(errno, "start", argv[0]));
  }
  if (!WIFEXITED(status)) return Fail("start " + argv[0] + ": interrupted");
  if (const int rc = WEXITSTATUS(status); rc != 0) return Fail(OsError(rc, "start", argv[0]));
  return Ok();
}

int CurrentProcessId() { return static_cast<int>(::getpid()); }

bool WaitForProcessExit(int pid, std::chrono::milliseconds limit) {
  if (pid <= 0) return true;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) {
    if (errno == ESRCH) return true;
    return PollUntilGone(pid, deadline);  // a kernel without process descriptors
  }
  bool ended = false;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd entry{.fd = fd, .events = POLLIN, .revents = 0};
    const int rc = ::poll(&entry, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
    if (rc > 0) {
      ended = true;
      break;
    }
    if (rc == 0 || errno != EINTR) break;
  }
  ::close(fd);
  return ended;
}

}  // namespace kestrova::platform
