#pragma once
// Depth-first traversal of a folder tree that never follows links, reading each folder
// relative to its parent's open handle and asking for metadata only when the caller wants it.
// Paths may be longer than the system's path limit, and the walk keeps only a few folders
// open however deep the tree.

#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/native_handle.h"
#include "platform/file.h"

namespace kestrova::platform {

// One entry met by WalkTree. Its views stay valid only during the callback that receives it.
class WalkEntry {
 public:
  std::string_view Name() const { return name_; }
  // The path below the root, elements separated by "/".
  std::string_view RelPath() const { return relPath_; }
  // The root joined with RelPath.
  std::string_view AbsPath() const { return absPath_; }
  // The kind as listed; a link is reported as a link, not as what it points to.
  FileKind Kind() const { return kind_; }
  // The entry's own metadata (for a link, the link's size and time).
  Result<FileInfo> Info() const;
  // The metadata of what the entry leads to, a link followed (errors "stat <path>: ...").
  Result<FileInfo> TargetInfo() const;

 private:
  friend class TreeWalker;
  std::string_view name_;
  std::string_view relPath_;
  std::string_view absPath_;
  FileKind kind_ = FileKind::kOther;
  NativeHandle folderHandle_ = kNoHandle;
};

class WalkVisitor {
 public:
  virtual ~WalkVisitor() = default;
  // Whether to descend into this folder.
  virtual bool EnterDir(const WalkEntry& dir) = 0;
  // Every entry that is not a folder; an error ends the walk with it.
  virtual Status VisitFile(const WalkEntry& file) = 0;
  // An entry that was listed but, when the walk came to it, was gone or no longer a folder
  // (a link or a file now), or a folder that another one replaced while the walk was below it;
  // `why` says which. Ok leaves out what it holds, or what of it was not visited yet; an
  // error ends the walk with it, as by default.
  virtual Status Vanished(const WalkEntry& entry, const Error& why) {
    (void)entry;
    return Fail(why);
  }
};

// Walks the tree below `root`, the entries of each folder in ascending byte order of their
// names. A root that is not a folder (a link to one included) visits nothing; a root that
// cannot be examined, or any folder that cannot be listed, ends the walk with that error.
Status WalkTree(const std::string& root, WalkVisitor& visitor);

}  // namespace kestrova::platform
