#pragma once
// Where a project folder stood in git when a version was taken: the branch or the detached
// commit, the HEAD commit, and how many files differed from it.

#include <cstdint>
#include <optional>
#include <string>

#include "base/error.h"

namespace kestrova {

struct GitContext {
  std::string Branch;  // empty when HEAD is detached
  std::string Head;    // the HEAD commit, 40 hexadecimal digits; empty before the first commit
  // Tracked files (below the project folder) whose index or work-tree content differs from
  // HEAD; untracked files are not counted, as finding them walks the whole tree.
  int64_t Uncommitted = 0;

  friend bool operator==(const GitContext&, const GitContext&) = default;
};

namespace git {

// The context of the git work tree that holds `folder` (the folder itself or one above it);
// none when no work tree holds it. A repository that cannot be read is an error.
Result<std::optional<GitContext>> ReadWorkTreeContext(const std::string& folder);

}  // namespace git
}  // namespace kestrova
