// The folder walk itself; the system calls it makes are those of walk_folders.h.

#include "platform/dir_walk.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/walk_folders.h"

namespace kestrova::platform {
namespace {

using walk::FolderListing;
using walk::ListedEntry;

// At most this many folders are open at once, the root among them: a walk needs one handle per
// level only to come back to a folder, and a deep tree must not exhaust the process's handles.
// Above this depth nothing is reopened; deeper, the shallowest open folders below the root are
// closed, and opened again from their parents, checked to be the same folders, when the walk
// comes back to them.
constexpr size_t kOpenFolders = 16;

// A folder on the walk's way down: its listing, the next entry to visit, and its handle.
struct Frame {
  FolderListing* listing;
  size_t next = 0;
  NativeHandle handle = kNoHandle;  // none while closed to stay within kOpenFolders
  // The lengths of the walk's paths for this folder (the absolute one ending with "/").
  size_t absLength = 0;
  size_t relLength = 0;
  // Which folder it was, noted when it is closed and checked when it is opened again.
  walk::FolderIdentity identity;
};

// Whether opening a listed folder failed because it changed since the listing: it is gone,
// or a file or a link (which is not followed) is in its place.
bool ChangedSinceListed(const Error& error) {
  const std::error_code code = error.Code();
  return code == std::errc::no_such_file_or_directory || code == std::errc::not_a_directory ||
         code == std::errc::too_many_symbolic_link_levels;
}

}  // namespace

class TreeWalker {
 public:
  TreeWalker(WalkVisitor& visitor, const std::string& root) : visitor_(visitor) {
    if (root != ".") {
      absPath_ = root;
      if (absPath_.back() != '/') absPath_ += '/';
    }
  }
  TreeWalker(const TreeWalker&) = delete;
  TreeWalker& operator=(const TreeWalker&) = delete;
  // The root's handle belongs to the caller; the others are the walk's.
  ~TreeWalker() {
    for (size_t depth = 1; depth < frames_.size(); ++depth) closeFrame(frames_[depth]);
  }

  Status Run(NativeHandle root) {
    TRY(enter(root));
    while (!frames_.empty()) {
      Frame& frame = frames_.back();
      if (frame.next == frame.listing->entries.size()) {
        leave();
        continue;
      }
      const ListedEntry& listed = frame.listing->entries[frame.next++];
      absPath_.resize(frame.absLength);
      relPath_.resize(frame.relLength);
      if (frame.handle == kNoHandle) {
        TRY_ASSIGN(const bool reopened, reopen());
        if (!reopened) continue;
      }
      const std::string_view name = frame.listing->NameOf(listed);
      absPath_.append(name);
      if (!relPath_.empty()) relPath_ += '/';
      relPath_.append(name);
      // May enter a folder, which invalidates `frame`.
      TRY(visitEntry(frame.handle, listed, name));
    }
    return Ok();
  }

 private:
  // The current folder's path for messages (the root itself when nothing is appended).
  std::string folderPath() const {
    if (absPath_.empty()) return ".";
    if (absPath_.size() > 1 && absPath_.back() == '/') return absPath_.substr(0, absPath_.size() - 1);
    return absPath_;
  }

  // Makes the folder open as `handle`, whose path absPath_ and relPath_ hold, the deepest one
  // of the walk and lists it, in ascending byte order of the names.
  Status enter(NativeHandle handle) {
    const size_t depth = frames_.size();
    if (listings_.size() <= depth) listings_.push_back(std::make_unique<FolderListing>());
    frames_.push_back(Frame{.listing = listings_[depth].get(),
                            .handle = handle,
                            .absLength = absPath_.size(),
                            .relLength = relPath_.size()});
    ++openFolders_;
    TRY(keepWithinBudget());
    FolderListing& listing = *frames_.back().listing;
    listing.names.clear();
    listing.entries.clear();
    TRY(walk::ListFolder(handle, listing, folderPath()));
    std::sort(listing.entries.begin(), listing.entries.end(),
              [&listing](const ListedEntry& a, const ListedEntry& b) {
                return listing.NameOf(a) < listing.NameOf(b);
              });
    return Ok();
  }

  void leave() {
    if (frames_.size() > 1) closeFrame(frames_.back());
    frames_.pop_back();
  }

  void closeFrame(Frame& frame) {
    if (frame.handle == kNoHandle) return;
    walk::CloseFolder(frame.handle);
    frame.handle = kNoHandle;
    --openFolders_;
  }

  // Closes the shallowest open folders below the root, which the walk comes back to last,
  // while more than kOpenFolders are open; never the deepest, which the walk is in.
  Status keepWithinBudget() {
    for (size_t depth = 1; openFolders_ > kOpenFolders && depth + 1 < frames_.size(); ++depth) {
      Frame& frame = frames_[depth];
      if (frame.handle == kNoHandle) continue;
      const std::string_view folder = std::string_view(absPath_).substr(0, frame.absLength - 1);
      TRY_ASSIGN(frame.identity, walk::IdentityOf(frame.handle, folder));
      closeFrame(frame);
    }
    return Ok();
  }

  // Opens the deepest folder again, with those between it and the nearest open one, each from
  // its parent. False when one of them is gone or another folder now: that one is reported
  // and left with the folders below it.
  Result<bool> reopen() {
    size_t open = frames_.size() - 1;
    while (frames_[open].handle == kNoHandle) --open;  // the root stays open
    for (size_t depth = open + 1; depth < frames_.size(); ++depth) {
      Frame& frame = frames_[depth];
      const Frame& parent = frames_[depth - 1];
      const ListedEntry& listed = parent.listing->entries[parent.next - 1];
      const std::string_view name = parent.listing->NameOf(listed);
      const std::string_view folder = std::string_view(absPath_).substr(0, frame.absLength - 1);
      auto opened = walk::OpenFolderBelow(parent.handle, name, folder);
      if (!opened) {
        if (!ChangedSinceListed(opened.error())) return Fail(opened.error());
        TRY(leaveChanged(depth, name, opened.error()));
        return false;
      }
      const auto identity = walk::IdentityOf(*opened, folder);
      if (!identity || *identity != frame.identity) {
        walk::CloseFolder(*opened);
        TRY(leaveChanged(depth, name,
                         Error(fmt::format("folder {} was replaced while walked", folder))));
        return false;
      }
      frame.handle = *opened;
      ++openFolders_;
      TRY(keepWithinBudget());
    }
    return true;
  }

  // Reports the folder at `depth` as vanished and leaves it with every folder below it.
  Status leaveChanged(size_t depth, std::string_view name, const Error& why) {
    WalkEntry entry;
    entry.name_ = name;
    entry.relPath_ = std::string_view(relPath_).substr(0, frames_[depth].relLength);
    entry.absPath_ = std::string_view(absPath_).substr(0, frames_[depth].absLength - 1);
    entry.kind_ = FileKind::kDirectory;
    entry.folderHandle_ = frames_[depth - 1].handle;
    TRY(visitor_.Vanished(entry, why));
    while (frames_.size() > depth) leave();
    return Ok();
  }

  Status visitEntry(NativeHandle folder, const ListedEntry& listed, std::string_view name) {
    WalkEntry entry;
    entry.name_ = name;
    entry.relPath_ = relPath_;
    entry.absPath_ = absPath_;
    entry.folderHandle_ = folder;
    entry.kind_ = listed.kind;
    if (!listed.kindKnown) {
      auto kind = walk::KindBelow(folder, name, absPath_);
      if (!kind) {
        const bool gone = kind.error().Code() == std::errc::no_such_file_or_directory;
        return gone ? visitor_.Vanished(entry, kind.error()) : Fail(kind.error());
      }
      entry.kind_ = *kind;
    }

    if (entry.kind_ != FileKind::kDirectory) return visitor_.VisitFile(entry);
    if (!visitor_.EnterDir(entry)) return Ok();
    auto child = walk::OpenFolderBelow(folder, name, absPath_);
    if (!child) {
      return ChangedSinceListed(child.error()) ? visitor_.Vanished(entry, child.error())
                                               : Fail(child.error());
    }
    absPath_ += '/';
    Status entered = enter(*child);
    if (entered || !entered.error().IsNotExist()) return entered;
    // Removed while it was listed.
    leave();
    absPath_.pop_back();
    entry.absPath_ = absPath_;
    return visitor_.Vanished(entry, entered.error());
  }

  WalkVisitor& visitor_;
  std::string absPath_;  // ends with "/" while a folder's entries are visited
  std::string relPath_;
  std::vector<Frame> frames_;
  size_t openFolders_ = 0;
  std::vector<std::unique_ptr<FolderListing>> listings_;
};

Status WalkTree(const std::string& root, WalkVisitor& visitor) {
  TRY_ASSIGN(const std::optional<NativeHandle> folder, walk::OpenRoot(root));
  if (!folder) return Ok();
  TreeWalker walker(visitor, root);
  const Status walked = walker.Run(*folder);
  walk::CloseFolder(*folder);
  return walked;
}

}  // namespace kestrova::platform
