#pragma once
// The folder a restore writes into. Every file below it is reached one folder at a time
// without following a link, so a folder that is (or became) a symbolic link can never lead a
// write or a deletion out of the target: such a path fails with platform::ErrLinkOnPath.

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/dir_handle.h"

namespace kestrova::restore {

class TargetTree {
 public:
  explicit TargetTree(std::string root) : root_(std::move(root)) {}
  // The cursor points at the root's handle held here.
  TargetTree(const TargetTree&) = delete;
  TargetTree& operator=(const TargetTree&) = delete;

  // The folder that holds `relPath` (cleaned, relative, "/"-separated) and the file's name
  // in it. With `create`, missing folders, the root included, are made. Restores go through
  // the files of one folder after another, so the last folder stays open.
  using Place = platform::FolderCursor::Place;
  Result<Place> Locate(std::string_view relPath, bool create);

  // Removes the file at `relPath`; a missing file fails with a does-not-exist error.
  Status Remove(std::string_view relPath);

  const std::string& Root() const { return root_; }

 private:
  std::string root_;
  std::optional<platform::DirHandle> rootDir_;
  std::optional<platform::FolderCursor> folders_;
};

}  // namespace kestrova::restore
