#pragma once
// The process entry shared by the benchmark drivers: `run(command, argc, argv)` with the first
// argument as the command; an error is printed as one "error:" line and ends with status 1.

#include <cstdio>
#include <string_view>

#include "base/error.h"

namespace kestrova::bench {

inline int RunTool(int argc, char** argv, Status (*run)(std::string_view, int, char**)) {
  const Status status = run(argc > 1 ? std::string_view(argv[1]) : std::string_view(), argc, argv);
  if (!status) {
    std::fprintf(stderr, "error: %s\n", status.error().Message().c_str());
    return 1;
  }
  return 0;
}

}  // namespace kestrova::bench
