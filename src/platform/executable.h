#pragma once
// The running program's own file, and telling whether a file is a program of the same kind.

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace kestrova::platform {

// The full path of the running executable.
Result<std::string> ExecutablePath();

// Whether `path` names the file this process runs (the same file, whatever the path's
// spelling or links); false when nothing is there.
Result<bool> IsRunningExecutable(const std::string& path);

// Succeeds when `candidate` is an executable of the same format and processor as `reference`
// (an ELF program or position-independent executable here, never a shared library), so that
// it can replace it.
Status CheckSameExecutableKind(const std::string& candidate, const std::string& reference);

}  // namespace kestrova::platform

namespace kestrova::platform {

// The program `name` as the shell would find it on PATH; none when no folder there holds an
// executable file of that name.
std::optional<std::string> FindProgramOnPath(std::string_view name);

}  // namespace kestrova::platform
