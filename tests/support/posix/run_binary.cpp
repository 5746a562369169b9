/*
 * Starts a program with posix_spawn and gathers its output through pipes. The constructor builds
 * the argument and environment arrays, wires the child's standard streams and keeps the read ends;
 * Wait drains them, then collects the exit status. A failed start leaves pid_ at -1, and Wait then
 * returns the saved error text in err.
 */
#include "support/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace kestrova::testing {

StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::vector<std::string>& extraEnv, int errorStream) {
  // With an errorStream no error pipe is made: the read end stays -1 and the write end is the
  // caller's descriptor.
  int outPipe[2], errPipe[2] = {-1, errorStream};
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || (errorStream < 0 && ::pipe2(errPipe, O_CLOEXEC) != 0)) {
    spawnError_ = std::strerror(errno);
    return;
  }

  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> envStrings;
  // An inherited variable that extraEnv also names is left out, so the old value cannot compete
  // with the new one: with the extra "HOME=/tmp/x", an inherited "HOME=/home/a" is dropped.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& extra : extraEnv) replaced |= extra.substr(0, extra.find('=')) == name;
    if (!replaced) envStrings.push_back(entry);
  }
  envStrings.insert(envStrings.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  pid_t pid;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(),
                                    envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  // Were a write end of a pipe still open in this process, Wait would never see the end of the
  // output. An errorStream belongs to the caller and stays open.
  if (errorStream < 0) ::close(errPipe[1]);
  outFd_ = outPipe[0];
  errFd_ = errPipe[0];
  if (spawned != 0) {
    spawnError_ = std::strerror(spawned);
    return;
  }
  pid_ = pid;
}

StartedProgram::~StartedProgram() {
  // The test on pid_ matters: kill with -1 would signal every process this one is allowed to
  // signal.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (outFd_ >= 0) ::close(outFd_);
  if (errFd_ >= 0) ::close(errFd_);
}

void StartedProgram::Signal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

ProcessOutput StartedProgram::Wait() {
  ProcessOutput output;
  if (pid_ <= 0) {
    output.err = spawnError_;
    return output;
  }
  // A negative descriptor (standard error sent elsewhere) is one poll passes over.
  pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  std::string* sinks[2] = {&output.out, &output.err};
  int open = errFd_ >= 0 ? 2 : 1;
  char buffer[8192];
  // Both pipes are served in one loop, so the program cannot stall on a full pipe while the other
  // one is being read.
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  ::waitpid(pid_, &status, 0);
  // The process is reaped and its id may be reused, so Signal and the destructor must not act on
  // it again.
  pid_ = -1;
  output.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

ProcessOutput RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& extraEnv) {
  return StartedProgram(program, args, extraEnv).Wait();
}

}  // namespace kestrova::testing
