#pragma once
// A folder held open, below which names are resolved without following links. A restore
// walks its target this way, so a folder that became a symbolic link can never lead a write
// or a deletion out of the target.

#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/file.h"

namespace kestrova::platform {

// A folder on the way below the opened one is a symbolic link (tested by identity).
extern const Error ErrLinkOnPath;

class DirHandle {
 public:
  // Opens the folder `path`; with `create`, makes it and its missing parents first. Links in
  // `path` itself are followed: whoever named it chose it.
  static Result<DirHandle> Open(const std::string& path, bool create);

  // The folder `relDir` ("/"-separated, no ".." element) below this one, opened one element
  // at a time without following a link: ErrLinkOnPath when one is a link. With `create`,
  // missing folders are made (0755 before the umask).
  Result<DirHandle> Descend(std::string_view relDir, bool create) const;

  // The entry `name` of this folder itself (a link is described, not followed).
  Result<FileInfo> Entry(std::string_view name) const;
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
  DirHandle(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  std::string pathOf(std::string_view name) const;
  int fd_ = -1;
  std::string path_;
};

}  // namespace kestrova::platform
