/*
 * Wraps the POSIX file calls so that an errno value turns into an Error through OsError at the
 * place where the call failed. Path functions hand names straight to the kernel; the open
 * functions go through OpenWith or OpenRegularAt, which return a File that owns the descriptor
 * until it is closed, moved from or destroyed. WriteFileAtomicFrom joins both halves: it creates a
 * temporary sibling, fills, syncs and closes it, then renames it over the target, and that order
 * must stay.
 */
#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/path.h"
#include "platform/posix/file_info.h"
#include "platform/posix/open_regular.h"
#include "platform/posix/os_error.h"

namespace kestrova::platform {
namespace {

// Retries an open that a signal interrupted, and sets close-on-exec in the same call so that a
// child started by another thread cannot inherit the descriptor. `mode` counts only with O_CREAT,
// and the umask then takes bits away: 0666 under umask 022 gives 0644.
Result<File> OpenWith(const std::string& path, int flags, unsigned mode, std::string_view op) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Fail(OsError(errno, op, path));
  return File::FromNative(fd, path);
}

}  // namespace

Result<FileInfo> Stat(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Fail(OsError(errno, "stat", path));
  return InfoOf(st);
}

// Describes a symlink itself where Stat follows it, so a dangling link succeeds here and fails
// there.
Result<FileInfo> Lstat(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return Fail(OsError(errno, "lstat", path));
  return InfoOf(st);
}

Result<bool> SameFile(const std::string& a, const std::string& b) {
  // True when the path names a file, false when nothing is there.
  const auto statOf = [](const std::string& path, struct stat& st) -> Result<bool> {
    if (::stat(path.c_str(), &st) == 0) return true;
    // ENOTDIR means that a parent in the path is not a folder, so nothing can exist below it.
    // Other failures, such as a denied search permission, leave the question open and are passed
    // on.
    if (errno == ENOENT || errno == ENOTDIR) return false;
    return Fail(OsError(errno, "stat", path));
  };
  struct stat first;
  struct stat second;
  TRY_ASSIGN(const bool firstFound, statOf(a, first));
  TRY_ASSIGN(const bool secondFound, statOf(b, second));
  // Device and inode together identify a file, so hard links and symlinks to one file compare
  // equal. The found flags come first because a stat buffer stays unfilled when its path is
  // missing; two missing paths give false.
  return firstFound && secondFound && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// Counts a dangling symlink as present, since lstat does not follow it.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

Result<std::vector<DirEntry>> ReadDir(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return Fail(OsError(errno, "open", path));
  std::vector<DirEntry> entries;
  // readdir returns null both at the end and on failure; only errno tells the two apart, so it
  // must be zero beforehand.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    FileKind kind = FileKind::kOther;
    switch (entry->d_type) {
      case DT_REG: kind = FileKind::kRegular; break;
      case DT_DIR: kind = FileKind::kDirectory; break;
      case DT_LNK: kind = FileKind::kSymlink; break;
      // Some file systems leave the type out of the entry. The extra query does not follow links,
      // to match DT_LNK, and an entry that vanished meanwhile stays kOther instead of failing the
      // listing.
      case DT_UNKNOWN: {
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
          kind = KindOf(st.st_mode);
        }
        break;
      }
      default: break;
    }
    entries.push_back(DirEntry{std::string(name), kind});
    // A failed fstatat above leaves errno set, which would make the normal end of the folder look
    // like a read error.
    errno = 0;
  }
  const int readErr = errno;
  ::closedir(dir);
  if (readErr != 0) return Fail(OsError(readErr, "readdir", path));
  // The system returns entries in no particular order; sorting by name makes the result
  // repeatable.
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

// Readers of `path` see either the old content or the complete new one. `produce` may deliver its
// content in as many pieces as it likes; an error from it skips the rename, so the target stays as
// it was.
Status WriteFileAtomicFrom(const std::string& path,
                           const std::function<Status(const PieceWriter&)>& produce,
                           unsigned mode) {
  struct stat st;
  // Only a regular file passes on its mode. A symlink at `path` does not count, because the rename
  // replaces the link and not its target.
  const bool replacing = ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  const std::string temp = TempSibling(path);
  // Inside a lambda, a failing TRY leaves just this block, so the cleanup below still runs. `file`
  // is destroyed with the block and closes its descriptor on an early exit.
  auto written = [&]() -> Status {
    TRY_ASSIGN(File file, File::CreateNew(temp, mode));
    // A rewrite must not widen or narrow who may read the file.
    if (replacing) TRY(file.SetMode(st.st_mode & 0777));
    TRY(produce([&file](std::string_view piece) { return file.Write(piece); }));
    // The data has to reach the disk before the name points at it, or a crash could leave the
    // target empty or cut short.
    TRY(file.Sync());
    // Some file systems report a write error only at close, and the destructor would drop it.
    TRY(file.Close());
    return Rename(temp, path);
  }();
  if (!written) ::unlink(temp.c_str());
  return written;
}

// Climbs by recursion to the nearest existing folder and creates the missing ones on the way back:
// for a/b/c with only a present, it makes a/b, then a/b/c. A folder that already exists is a
// success and keeps its mode.
Status MakeDirs(const std::string& path, unsigned mode) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Ok();
    return Fail(OsError(ENOTDIR, "mkdir", path));
  }
  const std::string parent = path::Dir(path);
  // The comparison with `path` ends the recursion at a path that is its own parent.
  if (parent != path && parent != "." && parent != "/") TRY(MakeDirs(parent, mode));
  if (::mkdir(path.c_str(), mode) == 0) return Ok();
  if (errno != EEXIST) return Fail(OsError(errno, "mkdir", path));
  // Someone else made it meanwhile; it must be a folder.
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Fail(OsError(ENOTDIR, "mkdir", path));
  }
  return Ok();
}

Status SetModTime(const std::string& path, Timestamp modTime) {
  // utimensat takes the access time first and the modification time second, so the access time is
  // set to the same moment.
  const struct timespec times[2] = {{modTime.unixSeconds, modTime.nanos},
                                    {modTime.unixSeconds, modTime.nanos}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    return Fail(OsError(errno, "set time", path));
  }
  return Ok();
}

// Replaces an existing file at `to` in one step. Both names must lie on the same file system, or
// the call fails with EXDEV.
Status Rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    return Fail(OsError(errno, "rename " + from, to));
  }
  return Ok();
}

// False means that `to` is taken and nothing moved, so a caller can tell a name clash from a real
// error.
Result<bool> RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno == EEXIST) return false;
  // EINVAL can come from a file system that lacks the flag, ENOSYS from a kernel without
  // renameat2; both go on to the fallback.
  if (errno != EINVAL && errno != ENOSYS) return Fail(OsError(errno, "rename " + from, to));
  // A file system without the flag: check, then rename (callers hold their own exclusion).
  if (Exists(to)) return false;
  TRY(Rename(from, to));
  return true;
}

Status Remove(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return Ok();
  const int err = errno;
  // unlink refuses folders, with EISDIR on Linux and EPERM in the POSIX standard. rmdir then takes
  // the folder only if it is empty.
  if (err == EISDIR || err == EPERM) {
    if (::rmdir(path.c_str()) == 0) return Ok();
    return Fail(OsError(errno, "remove", path));
  }
  return Fail(OsError(err, "remove", path));
}

Status Chmod(const std::string& path, unsigned mode) {
  if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) {
    return Fail(OsError(errno, "chmod", path));
  }
  return Ok();
}

Result<unsigned> PermissionBits(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Fail(OsError(errno, "stat", path));
  // Keeps the setuid, setgid and sticky bits, which InfoOf drops: a folder with st_mode 042755
  // gives 02755 here and 0755 there.
  return static_cast<unsigned>(st.st_mode & 07777);
}

Status HardLink(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) != 0) return Fail(OsError(errno, "link " + from, to));
  return Ok();
}

// `target` is stored as plain text without a check that it exists. A relative one is resolved from
// the folder that holds `link`, not from the working folder.
Status CreateSymlink(const std::string& target, const std::string& link) {
  if (::symlink(target.c_str(), link.c_str()) != 0) {
    return Fail(OsError(errno, "symlink " + target, link));
  }
  return Ok();
}

// Empties folders depth first, since rmdir takes only empty ones. Because lstat does not follow
// links, a symlink to a folder is removed while its target stays. A path that is already missing
// is a success; the first error ends the walk with earlier entries already gone.
Status RemoveAll(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return Ok();
    return Fail(OsError(errno, "lstat", path));
  }
  if (S_ISDIR(st.st_mode)) {
    TRY_ASSIGN(const auto entries, ReadDir(path));
    for (const auto& entry : entries) TRY(RemoveAll(path::Join(path, entry.name)));
    if (::rmdir(path.c_str()) != 0 && errno != ENOENT) return Fail(OsError(errno, "remove", path));
    return Ok();
  }
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Fail(OsError(errno, "remove", path));
  return Ok();
}

namespace {

// Opens `path` read-only with `flags`, applies `sync` to the descriptor and closes it.
Status syncOpened(const std::string& path, int flags, int (*sync)(int)) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) return Fail(OsError(errno, "open", path));
  const int rc = sync(fd);
  // Kept now because close may overwrite errno.
  const int err = errno;
  ::close(fd);
  if (rc != 0) return Fail(OsError(err, "sync", path));
  return Ok();
}

}  // namespace

// Makes created, renamed and removed names in the folder durable, which syncing the files
// themselves does not promise.
Status SyncDir(const std::string& path) { return syncOpened(path, O_DIRECTORY, ::fsync); }

void SyncAll() { ::sync(); }

// Flushes the whole file system that holds `path`, which may be a file or a folder on it.
Status SyncFileSystem(const std::string& path) { return syncOpened(path, 0, ::syncfs); }

Result<std::string> CurrentDir() {
  std::string buffer(4096, '\0');
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return Fail(OsError(errno, "getwd"));
  // getcwd ends the path with a NUL; cutting there drops the unused rest of the buffer.
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

Result<std::string> MakeTempDir(std::string_view prefix) {
  const char* tmp = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  std::string pattern = path::Join(tmp && *tmp ? tmp : "/tmp", std::string(prefix) + "XXXXXX");
  // mkdtemp overwrites the six X in place with a unique ending and creates the folder for its
  // owner alone, so `pattern` holds the real name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) return Fail(OsError(errno, "mkdtemp", pattern));
  return pattern;
}

// ---- File ----

File File::FromNative(NativeHandle handle, std::string path) { return File(handle, std::move(path)); }

Result<File> File::OpenRead(const std::string& path) {
  return OpenWith(path, O_RDONLY, 0, "open");
}
Result<File> File::OpenReadRegular(const std::string& path) {
  return OpenRegularAt(AT_FDCWD, path.c_str(), 0, path);
}

Result<File> OpenRegularAt(int dirFd, const char* name, int extraFlags, const std::string& path) {
  // Without O_NONBLOCK, opening a pipe waits for a writer that may never come; on a regular
  // file the flag changes nothing.
  int fd;
  do {
    // O_NOCTTY keeps a terminal found under this name from becoming the controlling terminal of
    // the process.
    fd = ::openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extraFlags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Fail(OsError(errno, "open", path));
  File file = File::FromNative(fd, path);
  // Asks the open descriptor and not the path, so the file checked is the file returned even if
  // the name changes hands. On a failure `file` closes the descriptor.
  TRY_ASSIGN(const FileInfo info, file.Info());
  if (info.kind != FileKind::kRegular) return FailWrap("open " + path, ErrNotRegularFile);
  return file;
}
Result<File> File::CreateNew(const std::string& path, unsigned mode) {
  // O_EXCL makes an existing name fail with EEXIST, even a dangling symlink.
  return OpenWith(path, O_WRONLY | O_CREAT | O_EXCL, mode, "open");
}
Result<File> File::OpenTruncate(const std::string& path, unsigned mode) {
  return OpenWith(path, O_WRONLY | O_CREAT | O_TRUNC, mode, "open");
}
Result<File> File::OpenTruncateExisting(const std::string& path) {
  return OpenWith(path, O_WRONLY | O_TRUNC, 0, "open");
}
Result<File> File::OpenAppend(const std::string& path, unsigned mode) {
  // O_APPEND sends each write to the current end of the file, wherever Seek has moved the
  // position.
  return OpenWith(path, O_WRONLY | O_CREAT | O_APPEND, mode, "open");
}

File::File(File&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
  // -1 marks a File that owns nothing; without it both objects would close the same descriptor.
  other.handle_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far would leak if it were not closed here. The self check keeps an
    // object moved onto itself from closing the one it should keep.
    if (handle_ >= 0) ::close(handle_);
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    other.handle_ = -1;
  }
  return *this;
}

File::~File() {
  if (handle_ >= 0) ::close(handle_);
}

// May deliver fewer bytes than asked for; 0 for a nonzero `size` means the end of the file.
Result<size_t> File::Read(char* buffer, size_t size) {
  for (;;) {
    const ssize_t n = ::read(handle_, buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return Fail(OsError(errno, "read", path_));
  }
}

Status File::Seek(int64_t offset) {
  if (::lseek(handle_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    return Fail(OsError(errno, "seek", path_));
  }
  return Ok();
}

// Leaves the file position alone, so it does not disturb a sequence of Read calls.
Result<size_t> File::ReadAt(char* buffer, size_t size, int64_t offset) {
  for (;;) {
    const ssize_t n = ::pread(handle_, buffer, size, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return Fail(OsError(errno, "read", path_));
  }
}

// write may accept only a part: if it takes 4 of 10 bytes, the loop goes on with the other 6.
// After an error the earlier bytes stay written.
Status File::Write(std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(handle_, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(OsError(errno, "write", path_));
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return Ok();
}

Status File::Sync() {
  // fdatasync covers the content and what is needed to read it back, such as the size, but may
  // leave out the time stamps.
  if (::fdatasync(handle_) != 0) return Fail(OsError(errno, "sync", path_));
  return Ok();
}

Status File::SetMode(unsigned mode) {
  if (::fchmod(handle_, static_cast<mode_t>(mode)) != 0) return Fail(OsError(errno, "chmod", path_));
  return Ok();
}

Result<FileInfo> File::Info() {
  struct stat st;
  if (::fstat(handle_, &st) != 0) return Fail(OsError(errno, "stat", path_));
  return InfoOf(st);
}

Status File::Close() {
  if (handle_ < 0) return Ok();
  const int fd = handle_;
  // Given up before the call because Linux frees the number even when close reports an error.
  // Closing it again could hit a descriptor another thread has just received, which is also why
  // EINTR counts as closed.
  handle_ = -1;
  if (::close(fd) != 0 && errno != EINTR) return Fail(OsError(errno, "close", path_));
  return Ok();
}

}  // namespace kestrova::platform
