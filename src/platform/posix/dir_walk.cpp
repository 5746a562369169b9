#include "platform/dir_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/posix/file_info.h"
#include "platform/posix/os_error.h"

namespace kestrova::platform {
namespace {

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

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

int OpenFolderAt(int parent, const char* name) {
  int fd;
  do {
    fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

Result<FileInfo> WalkEntry::Info() const {
  struct stat st;
  // name_ points into a NUL-terminated listing entry.
  if (::fstatat(folderHandle_, name_.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return Fail(OsError(errno, "lstat", absPath_));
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

  Status Run(int rootFd) { return walkFolder(rootFd, 0); }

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

  Status walkFolder(int fd, size_t depth) {
    if (listings_.size() <= depth) listings_.push_back(std::make_unique<FolderListing>());
    FolderListing& listing = *listings_[depth];
    TRY(listFolder(fd, listing));

    const size_t absLength = absPath_.size();
    const size_t relLength = relPath_.size();
    for (const ListedEntry& listed : listing.entries) {
      const std::string_view name = listing.NameOf(listed);
      absPath_.append(name);
      if (!relPath_.empty()) relPath_ += '/';
      relPath_.append(name);

      Status visited = visitEntry(fd, depth, listed.type, name);
      absPath_.resize(absLength);
      relPath_.resize(relLength);
      TRY(visited);
    }
    return Ok();
  }

  Status visitEntry(int fd, size_t depth, unsigned char type, std::string_view name) {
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
          if (errno == ENOENT) return Ok();  // gone since the listing
          return Fail(OsError(errno, "lstat", absPath_));
        }
        entry.kind_ = KindOf(st.st_mode);
        break;
      }
      default: entry.kind_ = FileKind::kOther; break;
    }

    if (entry.kind_ != FileKind::kDirectory) return visitor_.VisitFile(entry);
    if (!visitor_.EnterDir(entry)) return Ok();
    const Descriptor child(OpenFolderAt(fd, name.data()));
    if (child.get() < 0) return Fail(OsError(errno, "open", absPath_));
    absPath_ += '/';
    return walkFolder(child.get(), depth + 1);
  }

  WalkVisitor& visitor_;
  std::string absPath_;  // ends with "/" while a folder's entries are visited
  std::string relPath_;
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
