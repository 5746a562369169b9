#pragma once
// Runs the built kestrova executable and captures what it printed.

#include <string>
#include <vector>

namespace kestrova::testing {

struct ProcessOutput {
  int exitCode = -1;  // -1 when killed by a signal
  std::string out;
  std::string err;
};

// Runs `program` with `args`, the current environment plus `extraEnv` ("NAME=value"), and no
// standard input; waits for it.
ProcessOutput RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& extraEnv = {});

inline ProcessOutput RunKestrova(const std::vector<std::string>& args,
                                 const std::vector<std::string>& extraEnv = {}) {
  return RunProgram(KESTROVA_BIN, args, extraEnv);
}

}  // namespace kestrova::testing
