// Folder handles as a walk goes through them: the part of DirHandle that needs no system call
// of its own.

#include "platform/dir_handle.h"

namespace kestrova::platform {

const Error ErrLinkOnPath = Error::Sentinel("symbolic link on the path");

// Splits off the last element: "a/b/c.txt" gives folder "a/b" and name "c.txt", and a path without
// "/" lies in the root. Consecutive paths in one folder reuse its handle.
Result<FolderCursor::Place> FolderCursor::Locate(std::string_view relPath, bool create) {
  const size_t slash = relPath.rfind('/');
  const std::string_view relDir =
      slash == std::string_view::npos ? std::string_view{} : relPath.substr(0, slash);
  std::string name(slash == std::string_view::npos ? relPath : relPath.substr(slash + 1));
  if (!folderRel_ || *folderRel_ != relDir) {
    // Cleared first, because a failed enter may already have closed the folder that folder_ points
    // to.
    folderRel_.reset();
    TRY_ASSIGN(folder_, enter(relDir, create));
    folderRel_ = std::string(relDir);
  }
  return Place{folder_, std::move(name)};
}

Result<const DirHandle*> FolderCursor::enter(std::string_view relDir, bool create) {
  deeper_.reset();
  size_t level = 0;
  while (!relDir.empty()) {
    const size_t slash = relDir.find('/');
    const std::string_view element = relDir.substr(0, slash);
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : relDir.substr(slash + 1);
    // Past the held levels, the whole remainder is opened in one Descend and kept in deeper_
    // alone.
    if (level == kHeldLevels) {
      TRY_ASSIGN(DirHandle below, levels_.back().folder.Descend(relDir, create));
      return &deeper_.emplace(std::move(below));
    }
    if (level < levels_.size() && levels_[level].name == element) {
      ++level;
      relDir = rest;
      continue;
    }
    // Keeps the shared ancestors: going from "a/b/c" to "a/x" closes b and c, then opens x below
    // a.
    levels_.erase(levels_.begin() + static_cast<std::ptrdiff_t>(level), levels_.end());
    const DirHandle& parent = level == 0 ? *root_ : levels_.back().folder;
    TRY_ASSIGN(DirHandle next, parent.Descend(element, create));
    levels_.push_back(Level{std::string(element), std::move(next)});
    ++level;
    relDir = rest;
  }
  // Moving up to an ancestor leaves deeper levels to close.
  levels_.erase(levels_.begin() + static_cast<std::ptrdiff_t>(level), levels_.end());
  return level == 0 ? root_ : &levels_.back().folder;
}

}  // namespace kestrova::platform
