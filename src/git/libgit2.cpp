#include "git/libgit2.h"

#include <fmt/format.h>

#include <mutex>

namespace kestrova::git {

void EnsureLibraryReady() {
  // Never shut down: handles may live until the process ends.
  static std::once_flag once;
  std::call_once(once, [] { git_libgit2_init(); });
}

Error LibraryError(std::string_view context, int code) {
  const git_error* last = git_error_last();
  if (last != nullptr && last->message != nullptr) {
    return Error(fmt::format("{}: {}", context, last->message));
  }
  return Error(fmt::format("{}: git library error {}", context, code));
}

}  // namespace kestrova::git
