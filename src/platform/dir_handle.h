#pragma once
// A folder held open, below which names are resolved without following links. A restore
// walks its target this way, so a folder that became a symbolic link can never lead a write
// or a deletion out of the target; a snapshot reads its project's files this way, so it never
// stores content from outside the project. Paths are opened one element at a time, so their
// length is not limited.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/native_handle.h"
#include "platform/file.h"

namespace kestrova::platform {

// A folder on the way below the opened one is a symbolic link (tested by identity).
extern const Error ErrLinkOnPath;

class DirHandle {
 public:
  // Opens the folder `path`; with `create`, makes it and its missing parents first. Links in
  // `path` itself are followed: whoever named it chose it.
  static Result<DirHandle> Open(const std::string& path, bool create);
  // Opens the folder `path` itself: ErrLinkOnPath when its last element is a symbolic link
  // (links earlier in `path` are followed).
  static Result<DirHandle> OpenExact(const std::string& path);

  // The folder `relDir` ("/"-separated, no ".." element) below this one, opened one element
  // at a time without following a link: ErrLinkOnPath when one is a link. With `create`,
  // missing folders are made (0755 before the umask).
  Result<DirHandle> Descend(std::string_view relDir, bool create) const;

  // The entry `name` of this folder itself (a link is described, not followed).
  Result<FileInfo> Entry(std::string_view name) const;
  // Opens the file `name` of this folder for reading without waiting on a pipe or device:
  // anything but a regular file fails with ErrNotRegularFile. A symbolic link is followed
  // only with `followLink`; otherwise opening one fails with a "too many levels of symbolic
  // links" error (std::errc::too_many_symbolic_link_levels).
  Result<File> OpenRead(std::string_view name, bool followLink) const;
  // Creates the new file `name` (never through a link) with `mode` before the umask.
  Result<File> CreateNew(std::string_view name, unsigned mode) const;
  // Renames `from` over `to`, both in this folder.
  Status Rename(std::string_view from, std::string_view to) const;
  // Removes the file `name` of this folder (a link is removed itself, not its target).
  Status RemoveFile(std::string_view name) const;
  Status Sync() const;

  const std::string& Path() const { return path_; }

  DirHandle(DirHandle&& other) noexcept;
  DirHandle& operator=(DirHandle&& other) noexcept;
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;
  ~DirHandle();

 private:
  DirHandle(NativeHandle handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  std::string pathOf(std::string_view name) const;
  NativeHandle handle_ = kNoHandle;
  std::string path_;
};

// The folders below one root, reached as DirHandle::Descend does. The folders on the way to
// the last one located stay open (the first kHeldLevels of them), so that work going through
// the files of one folder after another, in the order of a walk, opens only the folders it
// has not been in: moving to a subfolder or a sibling costs one open, not one per level.
class FolderCursor {
 public:
  // `root` must outlive the cursor.
  explicit FolderCursor(const DirHandle& root) : root_(&root) {}

  // The folder that holds `relPath` (cleaned, relative, "/"-separated) and the file's name
  // in it; with `create`, missing folders are made. Errors as Descend. The folder stays valid
  // until the next call.
  struct Place {
    const DirHandle* folder;
    std::string name;
  };
  Result<Place> Locate(std::string_view relPath, bool create);

 private:
  // Few enough that a cursor per thread leaves descriptors for the files it copies.
  static constexpr size_t kHeldLevels = 6;
  struct Level {
    std::string name;
    DirHandle folder;
  };
  // Opens the folder `relDir`, keeping the held levels it shares with the last one.
  Result<const DirHandle*> enter(std::string_view relDir, bool create);

  const DirHandle* root_;
  std::vector<Level> levels_;  // the folders from the root down, at most kHeldLevels
  std::optional<DirHandle> deeper_;  // the folder located last when below the held levels
  std::optional<std::string> folderRel_;  // which one that is; none after a failure
  const DirHandle* folder_ = nullptr;
};

}  // namespace kestrova::platform
