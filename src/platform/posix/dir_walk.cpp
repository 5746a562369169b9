#include "platform/dir_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/posix/file_info.h"
#include "platform/posix/os_error.h"

namespace kestrova::platform {
namespace {

// At most this many folders are open at once, the root among them: a walk needs one
// descriptor per level only to come back to a folder, and a deep tree must not exhaust the
// process's descriptors. Above this depth nothing is reopened; deeper, the shallowest open
// folders below the root are closed, and opened again from their parents, checked to be the
// same folders, when the walk comes back to them.
constexpr size_t kOpenFolders = 16;

// Names of one folder's entries, each followed by a NUL so it can be passed to *at() calls.
// One listing per depth is kept and reused, so a walk allocates only while it meets deeper or
// bigger folders than before.
struct ListedEntry {
  size_t nameOffset;
  uint32_t nameLength;
  unsigned char type;  // d_type
};

struct FolderListing {
  std::string names;
  std::vector<ListedEntry> entries;

  std::string_view NameOf(const ListedEntry& entry) const {
    return std::string_view(names.data() + entry.nameOffset, entry.nameLength);
  }
};

// A folder on the walk's way down: its listing, the next entry to visit, and its handle.
struct Frame {
  FolderListing* listing;
  size_t next = 0;
  int fd = -1;  // below 0 while closed to stay within kOpenFolders
  // The lengths of the walk's paths for this folder (the absolute one ending with "/").
  size_t absLength = 0;
  size_t relLength = 0;
  // Which folder it was, noted when it is closed and checked when it is opened again.
  dev_t device = 0;
  ino_t inode = 0;
};

class Descriptor {
 public:
  explicit Descriptor(int fd) : handle_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (handle_ >= 0) ::close(handle_);
  }
  int get() const { return handle_; }

 private:
  int handle_;
};

int OpenFolderAt(int parent, const char* name) {
  int fd;
  do {
    fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Whether opening a listed folder failed because it changed since the listing: it is gone,
// or a file (ENOTDIR) or a link (ELOOP, as links are not followed) is in its place.
bool ChangedSinceListed(int err) { return err == ENOENT || err == ENOTDIR || err == ELOOP; }

}  // namespace

Result<FileInfo> WalkEntry::Info() const {
  struct stat st;
  // name_ points into a NUL-terminated listing entry.
  if (::fstatat(folderHandle_, name_.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return Fail(OsError(errno, "lstat", absPath_));
  }
  return InfoOf(st);
}

Result<FileInfo> WalkEntry::TargetInfo() const {
  struct stat st;
  if (::fstatat(folderHandle_, name_.data(), &st, 0) != 0) {
    return Fail(OsError(errno, "stat", absPath_));
  }
  return InfoOf(st);
}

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

  Status Run(int rootFd) {
    TRY(enter(rootFd));
    while (!frames_.empty()) {
      Frame& frame = frames_.back();
      if (frame.next == frame.listing->entries.size()) {
        leave();
        continue;
      }
      const ListedEntry& listed = frame.listing->entries[frame.next++];
      absPath_.resize(frame.absLength);
      relPath_.resize(frame.relLength);
      if (frame.fd < 0) {
        TRY_ASSIGN(const bool reopened, reopen());
        if (!reopened) continue;
      }
      const std::string_view name = frame.listing->NameOf(listed);
      absPath_.append(name);
      if (!relPath_.empty()) relPath_ += '/';
      relPath_.append(name);
      // May enter a folder, which invalidates `frame`.
      TRY(visitEntry(frame.fd, listed.type, name));
    }
    return Ok();
  }

 private:
  static constexpr size_t kDirentBufferBytes = 64 * 1024;

  Status listFolder(int fd, FolderListing& listing) {
    listing.names.clear();
    listing.entries.clear();
    if (!direntBuffer_) direntBuffer_ = std::make_unique<uint64_t[]>(kDirentBufferBytes / 8);
    char* const buffer = reinterpret_cast<char*>(direntBuffer_.get());
    for (;;) {
      const ssize_t filled = ::getdents64(fd, buffer, kDirentBufferBytes);
      if (filled == 0) break;
      if (filled < 0) {
        if (errno == EINTR) continue;
        return Fail(OsError(errno, "readdir", folderPath()));
      }
      for (ssize_t offset = 0; offset < filled;) {
        const auto* record = reinterpret_cast<const struct dirent64*>(buffer + offset);
        offset += record->d_reclen;
        const std::string_view name = record->d_name;
        if (name == "." || name == "..") continue;
        listing.entries.push_back(
            ListedEntry{listing.names.size(), static_cast<uint32_t>(name.size()), record->d_type});
        listing.names.append(name);
        listing.names.push_back('\0');
      }
    }
    std::sort(listing.entries.begin(), listing.entries.end(),
              [&listing](const ListedEntry& a, const ListedEntry& b) {
                return listing.NameOf(a) < listing.NameOf(b);
              });
    return Ok();
  }

  // The current folder's path for messages (the root itself when nothing is appended).
  std::string folderPath() const {
    if (absPath_.empty()) return ".";
    if (absPath_.size() > 1 && absPath_.back() == '/') return absPath_.substr(0, absPath_.size() - 1);
    return absPath_;
  }

  // Makes the folder open as `fd`, whose path absPath_ and relPath_ hold, the deepest one of
  // the walk and lists it.
  Status enter(int fd) {
    const size_t depth = frames_.size();
    if (listings_.size() <= depth) listings_.push_back(std::make_unique<FolderListing>());
    frames_.push_back(Frame{.listing = listings_[depth].get(),
                            .fd = fd,
                            .absLength = absPath_.size(),
                            .relLength = relPath_.size()});
    ++openFolders_;
    TRY(keepWithinBudget());
    return listFolder(fd, *frames_.back().listing);
  }

  void leave() {
    if (frames_.size() > 1) closeFrame(frames_.back());
    frames_.pop_back();
  }

  void closeFrame(Frame& frame) {
    if (frame.fd < 0) return;
    ::close(frame.fd);
    frame.fd = -1;
    --openFolders_;
  }

  // Closes the shallowest open folders below the root, which the walk comes back to last,
  // while more than kOpenFolders are open; never the deepest, which the walk is in.
  Status keepWithinBudget() {
    for (size_t depth = 1; openFolders_ > kOpenFolders && depth + 1 < frames_.size(); ++depth) {
      Frame& frame = frames_[depth];
      if (frame.fd < 0) continue;
      struct stat st;
      if (::fstat(frame.fd, &st) != 0) {
        const std::string_view folder = std::string_view(absPath_).substr(0, frame.absLength - 1);
        return Fail(OsError(errno, "stat", folder));
      }
      frame.device = st.st_dev;
      frame.inode = st.st_ino;
      closeFrame(frame);
    }
    return Ok();
  }

  // Opens the deepest folder again, with those between it and the nearest open one, each from
  // its parent. False when one of them is gone or another folder now: that one is reported
  // and left with the folders below it.
  Result<bool> reopen() {
    size_t open = frames_.size() - 1;
    while (frames_[open].fd < 0) --open;  // the root stays open
    for (size_t depth = open + 1; depth < frames_.size(); ++depth) {
      Frame& frame = frames_[depth];
      const Frame& parent = frames_[depth - 1];
      const ListedEntry& listed = parent.listing->entries[parent.next - 1];
      const std::string_view name = parent.listing->NameOf(listed);
      const std::string_view folder = std::string_view(absPath_).substr(0, frame.absLength - 1);
      const int fd = OpenFolderAt(parent.fd, name.data());
      if (fd < 0) {
        const int err = errno;
        const Error why = OsError(err, "open", folder);
        if (!ChangedSinceListed(err)) return Fail(why);
        TRY(leaveChanged(depth, name, why));
        return false;
      }
      struct stat st;
      const bool same =
          ::fstat(fd, &st) == 0 && st.st_dev == frame.device && st.st_ino == frame.inode;
      if (!same) {
        ::close(fd);
        TRY(leaveChanged(depth, name,
                         Error(fmt::format("folder {} was replaced while walked", folder))));
        return false;
      }
      frame.fd = fd;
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
    entry.folderHandle_ = frames_[depth - 1].fd;
    TRY(visitor_.Vanished(entry, why));
    while (frames_.size() > depth) leave();
    return Ok();
  }

  Status visitEntry(int fd, unsigned char type, std::string_view name) {
    WalkEntry entry;
    entry.name_ = name;
    entry.relPath_ = relPath_;
    entry.absPath_ = absPath_;
    entry.folderHandle_ = fd;
    switch (type) {
      case DT_DIR: entry.kind_ = FileKind::kDirectory; break;
      case DT_REG: entry.kind_ = FileKind::kRegular; break;
      case DT_LNK: entry.kind_ = FileKind::kSymlink; break;
      case DT_UNKNOWN: {
        // Some file systems do not report kinds in listings.
        struct stat st;
        if (::fstatat(fd, name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
          const int err = errno;
          const Error why = OsError(err, "lstat", absPath_);
          return err == ENOENT ? visitor_.Vanished(entry, why) : Fail(why);
        }
        entry.kind_ = KindOf(st.st_mode);
        break;
      }
      default: entry.kind_ = FileKind::kOther; break;
    }

    if (entry.kind_ != FileKind::kDirectory) return visitor_.VisitFile(entry);
    if (!visitor_.EnterDir(entry)) return Ok();
    const int child = OpenFolderAt(fd, name.data());
    if (child < 0) {
      const int err = errno;
      const Error why = OsError(err, "open", absPath_);
      return ChangedSinceListed(err) ? visitor_.Vanished(entry, why) : Fail(why);
    }
    absPath_ += '/';
    Status entered = enter(child);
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
  std::unique_ptr<uint64_t[]> direntBuffer_;
};

Status WalkTree(const std::string& root, WalkVisitor& visitor) {
  struct stat st;
  if (::lstat(root.c_str(), &st) != 0) return Fail(OsError(errno, "lstat", root));
  if (!S_ISDIR(st.st_mode)) return Ok();
  const Descriptor rootFd(OpenFolderAt(AT_FDCWD, root.c_str()));
  if (rootFd.get() < 0) return Fail(OsError(errno, "open", root));
  TreeWalker walker(visitor, root);
  return walker.Run(rootFd.get());
}

}  // namespace kestrova::platform
