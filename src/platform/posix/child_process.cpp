#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <thread>

#include "platform/posix/os_error.h"

extern char** environ;

namespace kestrova::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Starts argv with `actions` (none: the descriptors as they are) and returns its identifier.
Result<pid_t> Spawn(const std::vector<std::string>& argv,
                    const posix_spawn_file_actions_t* actions) {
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
  const int rc = ::posix_spawn(&pid, argv[0].c_str(), actions, &attr, args.data(), environ);
  ::posix_spawnattr_destroy(&attr);
  if (rc != 0) return Fail(OsError(rc, "start", argv[0]));
  return pid;
}

int ExitStatusOf(int status) {
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

// The read end of the pipe that carries a child's standard output, closed on every way out.
class OutputPipe {
 public:
  OutputPipe() = default;
  ~OutputPipe() {
    for (const int fd : fds_) {
      if (fd >= 0) ::close(fd);
    }
  }
  OutputPipe(const OutputPipe&) = delete;
  OutputPipe& operator=(const OutputPipe&) = delete;

  Status Open() {
    if (::pipe2(fds_, O_CLOEXEC) != 0) return Fail(OsError(errno, "create pipe"));
    return Ok();
  }
  int ReadEnd() const { return fds_[0]; }
  int WriteEnd() const { return fds_[1]; }
  // The child holds its own copy of the write end: ours must go for the end to be seen.
  void CloseWriteEnd() {
    ::close(fds_[1]);
    fds_[1] = -1;
  }

  // Reads until the writers have all closed it; false when `deadline` came first.
  Result<bool> Collect(std::string& output, Clock::time_point deadline) const {
    char buffer[4096];
    for (;;) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd entry{.fd = fds_[0], .events = POLLIN, .revents = 0};
      const int ready = ::poll(&entry, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return Fail(OsError(errno, "wait for program output"));
      if (ready == 0) continue;  // the deadline is looked at above
      const ssize_t n = ::read(fds_[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Fail(OsError(errno, "read program output"));
      if (n == 0) return true;
      if (output.size() < ChildProcess::kMaxCollectedOutput) {
        output.append(buffer, std::min(static_cast<size_t>(n),
                                       ChildProcess::kMaxCollectedOutput - output.size()));
      }
    }
  }

 private:
  int fds_[2] = {-1, -1};
};

}  // namespace

Result<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv) {
  TRY_ASSIGN(const pid_t pid, Spawn(argv, nullptr));
  return ChildProcess(pid);
}

Result<FinishedProgram> ChildProcess::RunToEnd(const std::vector<std::string>& argv,
                                               std::chrono::milliseconds timeLimit) {
  const auto deadline = Clock::now() + timeLimit;
  OutputPipe pipe;
  TRY(pipe.Open());
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, pipe.WriteEnd(), STDOUT_FILENO);
  ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  auto pid = Spawn(argv, &actions);
  ::posix_spawn_file_actions_destroy(&actions);
  TRY(pid);
  ChildProcess child(*pid);  // killed and reaped on every way out
  pipe.CloseWriteEnd();
  FinishedProgram finished;
  TRY_ASSIGN(const bool closed, pipe.Collect(finished.output, deadline));
  // The output ends when the program closes it, which is usually when it exits.
  while (closed) {
    TRY_ASSIGN(const std::optional<int> status, child.TryWait());
    if (status) {
      finished.status = *status;
      return finished;
    }
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return Fail(fmt::format("{} did not end within {} ms", argv[0], timeLimit.count()));
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : process_(other.process_) { other.process_ = -1; }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (process_ > 0) {
      (void)Kill();
      (void)Wait();
    }
    process_ = other.process_;
    other.process_ = -1;
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  if (process_ > 0) {
    (void)Kill();
    (void)Wait();
  }
}

Status ChildProcess::Terminate() {
  if (process_ <= 0) return Ok();
  if (::kill(process_, SIGTERM) != 0 && errno != ESRCH) return Fail(OsError(errno, "terminate process"));
  return Ok();
}

Status ChildProcess::Kill() {
  if (process_ <= 0) return Ok();
  if (::kill(process_, SIGKILL) != 0 && errno != ESRCH) return Fail(OsError(errno, "kill process"));
  return Ok();
}

Result<int> ChildProcess::Wait() {
  if (process_ <= 0) return Fail("wait process: not running");
  int status = 0;
  while (::waitpid(process_, &status, 0) < 0) {
    if (errno != EINTR) return Fail(OsError(errno, "wait process"));
  }
  process_ = -1;
  return ExitStatusOf(status);
}

Result<std::optional<int>> ChildProcess::TryWait() {
  if (process_ <= 0) return Fail("wait process: not running");
  int status = 0;
  pid_t rc;
  while ((rc = ::waitpid(process_, &status, WNOHANG)) < 0) {
    if (errno != EINTR) return Fail(OsError(errno, "wait process"));
  }
  if (rc == 0) return std::optional<int>();
  process_ = -1;
  return std::optional<int>(ExitStatusOf(status));
}

}  // namespace kestrova::platform
