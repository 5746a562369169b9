#pragma once
// File-system services. Every OS error is converted once, in the platform implementation,
// into an Error that carries its std::error_code and names the path.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/native_handle.h"
#include "base/time.h"

namespace kestrova::platform {

enum class FileKind { kRegular, kDirectory, kSymlink, kOther };

struct FileInfo {
  FileKind kind = FileKind::kOther;
  int64_t size = 0;
  // Within the years that manifests and state files can hold (ClampToRFC3339): some file
  // systems record times far beyond them.
  Timestamp modTime;
  unsigned mode = 0;  // permission bits (rwx for user, group and others)
  bool IsDir() const { return kind == FileKind::kDirectory; }
};

struct DirEntry {
  std::string name;
  FileKind kind = FileKind::kOther;  // as listed, links not followed
};

// Marker in the names of temporary files; names holding it are never user data of ours.
inline constexpr std::string_view kTempMarker = ".kestrova-tmp-";
bool IsTempName(std::string_view name);

// What opening for content fails with when the path names a pipe, a device, a socket or a
// folder: reading those could block forever or mean nothing.
extern const Error ErrNotRegularFile;

Result<FileInfo> Stat(const std::string& path);   // follows links
Result<FileInfo> Lstat(const std::string& path);  // the entry itself
// Whether both paths lead to one file (same device and inode, links followed); false when
// either names nothing.
Result<bool> SameFile(const std::string& a, const std::string& b);
bool Exists(const std::string& path);

// Entries of a folder in ascending byte order of their names ("." and ".." left out).
Result<std::vector<DirEntry>> ReadDir(const std::string& path);

// The whole file. The result has at least kReadFileSlack bytes of spare capacity, so that a
// JSON parser that reads a little past the end can use it without copying.
inline constexpr size_t kReadFileSlack = 64;
Result<std::string> ReadFile(const std::string& path);

// Writes `data` to a temporary file beside `path`, flushes it to disk and renames it over
// `path`, so readers see the old or the new content, never a mix. An existing file keeps its
// permission bits; a new one gets `mode` before the umask.
Status WriteFileAtomic(const std::string& path, std::string_view data, unsigned mode = 0644);
// As WriteFileAtomic, the content produced piece by piece: `produce` hands each piece to the
// writer it is given, so a large document never has to be held whole. A failure of either
// leaves `path` as it was.
using PieceWriter = std::function<Status(std::string_view piece)>;
Status WriteFileAtomicFrom(const std::string& path,
                           const std::function<Status(const PieceWriter&)>& produce,
                           unsigned mode = 0644);
// As WriteFileAtomic, then flushes the folder too, so the new name itself survives a power cut.
Status WriteFileDurable(const std::string& path, std::string_view data, unsigned mode = 0644);

// Creates a folder and its missing parents; an existing folder is fine.
Status MakeDirs(const std::string& path, unsigned mode = 0755);
// Sets a file's modification time (and its access time to the same instant).
Status SetModTime(const std::string& path, Timestamp modTime);
Status Rename(const std::string& from, const std::string& to);
// Renames unless `to` exists: true when renamed, false (and `from` left in place) when not.
Result<bool> RenameNoReplace(const std::string& from, const std::string& to);
// Removes a file or an empty folder.
Status Remove(const std::string& path);
// Sets the permission bits of a file or folder (links followed).
Status Chmod(const std::string& path, unsigned mode);
// The permission bits of a file or folder (links followed).
Result<unsigned> PermissionBits(const std::string& path);
// A second name `to` for the file `from`; fails when `to` exists.
Status HardLink(const std::string& from, const std::string& to);
// A symbolic link `link` that leads to `target` (relative to the link's folder, or absolute);
// fails when `link` exists. See CanCreateSymlinks.
Status CreateSymlink(const std::string& target, const std::string& link);
// Removes a folder with everything below it; a missing path is fine.
Status RemoveAll(const std::string& path);
// Flushes a folder's entries (after renames into it) to disk.
Status SyncDir(const std::string& path);
// Flushes every file system's pending writes (one call per snapshot instead of one per file).
void SyncAll();
// Flushes the pending writes of the one file system that holds `path`.
Status SyncFileSystem(const std::string& path);
Result<std::string> CurrentDir();
// A new empty temporary folder below the system's temp folder.
Result<std::string> MakeTempDir(std::string_view prefix);

// An open file, closed on destruction.
class File {
 public:
  static Result<File> OpenRead(const std::string& path);
  // Opens for reading what must be a regular file (links followed), without waiting on a pipe
  // or device found in its place; anything else fails with ErrNotRegularFile.
  static Result<File> OpenReadRegular(const std::string& path);
  // Creates a new file that did not exist (O_EXCL) with `mode` before the umask.
  static Result<File> CreateNew(const std::string& path, unsigned mode);
  // Opens for writing, truncating, creating with `mode` when missing.
  static Result<File> OpenTruncate(const std::string& path, unsigned mode);
  // Opens an existing file for writing at zero length, without creating it.
  static Result<File> OpenTruncateExisting(const std::string& path);
  // Opens for appending, creating with `mode` when missing.
  static Result<File> OpenAppend(const std::string& path, unsigned mode);

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Reads up to `size` bytes; 0 at the end of the file.
  Result<size_t> Read(char* buffer, size_t size);
  // Moves the read and write position to `offset` bytes from the start.
  Status Seek(int64_t offset);
  // Reads up to `size` bytes from `offset`, leaving the file position alone; 0 at the end.
  Result<size_t> ReadAt(char* buffer, size_t size, int64_t offset);
  // Writes all of `data` (one write call for a short line).
  Status Write(std::string_view data);
  Status Sync();
  // Sets the permission bits exactly (the umask plays no part).
  Status SetMode(unsigned mode);
  Result<FileInfo> Info();
  Status Close();
  const std::string& Path() const { return path_; }

 // Adopts an open handle (platform implementations only).
  static File FromNative(NativeHandle handle, std::string path);

 private:
  File(NativeHandle handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  NativeHandle handle_ = kNoHandle;
  std::string path_;
};

// A unique file name of fixed, short length holding kTempMarker: it fits any folder whatever
// the length of the name it stands in for.
std::string TempName();
// A path in the folder of `path` with a TempName.
std::string TempSibling(const std::string& path);

}  // namespace kestrova::platform
