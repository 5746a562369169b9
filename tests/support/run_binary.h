#pragma once
// Runs the built kestrova executable and captures what it printed.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrova::testing {

struct ProcessOutput {
  int exitCode = -1;  // -1 when killed by a signal
  std::string out;
  std::string err;
};

// A program started with the current environment plus `extraEnv` ("NAME=value") and no
// standard input, its output collected when it is waited for. Given an `errorStream`
// descriptor (a terminal, say), its standard error goes there instead and `err` stays empty.
// One still running when this is destroyed is killed.
class StartedProgram {
 public:
  StartedProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& extraEnv = {}, int errorStream = -1);
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  // Sends a signal (SIGINT, SIGTERM from <csignal>).
  void Signal(int signal);
  // Reads the output to its end and waits for the program.
  ProcessOutput Wait();

 private:
  // Descriptors and a process id on POSIX, handles on Windows; -1 for none.
  std::intptr_t pid_ = -1;
  std::intptr_t outFd_ = -1;
  std::intptr_t errFd_ = -1;
  std::string spawnError_;
};

// Runs `program` with `args` and waits for it.
ProcessOutput RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& extraEnv = {});

inline ProcessOutput RunKestrova(const std::vector<std::string>& args,
                                 const std::vector<std::string>& extraEnv = {}) {
  return RunProgram(KESTROVA_BIN, args, extraEnv);
}

}  // namespace kestrova::testing
