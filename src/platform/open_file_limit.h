#pragma once
// A cap on how many files this process may hold open, as a small `ulimit -n` sets it.
#include <cstdint>

#include "base/error.h"

namespace kestrova::platform {

// Whether this system lets a process cap its open files (Windows has no such limit).
bool CanLimitOpenFiles();
// Caps the open files of this process at `count`; an error where the system cannot.
Status LimitOpenFiles(uint64_t count);

}  // namespace kestrova::platform
