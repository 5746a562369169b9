/*
 * Converts between what Windows reports about files and the portable kind, mode, time and identity
 * used elsewhere. InfoOf collects the raw values from an open handle and passes them through the
 * smaller conversions, which need no handle and so also serve folder listings. Whether a link or
 * its target is described depends on how the caller opened the handle. Failures come back as
 * errors naming the path, except in SetReadOnly, which returns the bare Windows code.
 */
#include "platform/windows/file_info.h"

#include "platform/windows/os_error.h"

namespace kestrova::platform::windows {
namespace {

// 100 ns units from 1601-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochTicks = 116444736000000000;
constexpr int64_t kTicksPerSecond = 10000000;

int64_t TicksOf(FILETIME time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                              time.dwLowDateTime);
}

}  // namespace

// Junctions are mount points, and the surrogate bit marks other tags that stand for another name.
// Remaining reparse points, such as deduplicated files, are not links.
bool IsLinkTag(DWORD tag) {
  return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT ||
         IsReparseTagNameSurrogate(tag);
}

FileKind KindOf(DWORD attributes, DWORD reparseTag) {
  // Tested before the directory attribute, because a link to a folder carries both. Taken for a
  // folder, it would lead RemoveAll into the target's contents.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsLinkTag(reparseTag)) {
    return FileKind::kSymlink;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::kDirectory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return FileKind::kOther;
  return FileKind::kRegular;
}

unsigned ModeOf(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return 0755;
  return (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;
}

// The handle needs the rights to read and to write attributes.
DWORD SetReadOnly(HANDLE handle, bool readOnly) {
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    return GetLastError();
  }
  const DWORD wanted = readOnly ? FILE_ATTRIBUTE_READONLY : 0;
  if ((basic.FileAttributes & FILE_ATTRIBUTE_READONLY) == wanted) return ERROR_SUCCESS;
  basic.FileAttributes = (basic.FileAttributes & ~FILE_ATTRIBUTE_READONLY) | wanted;
  // The system reads 0 as "no change", so clearing a lone read-only attribute would otherwise have
  // no effect.
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  // Zero times mean "leave as they are".
  basic.CreationTime.QuadPart = basic.LastAccessTime.QuadPart = basic.LastWriteTime.QuadPart =
      basic.ChangeTime.QuadPart = 0;
  if (!SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic)) {
    return GetLastError();
  }
  return ERROR_SUCCESS;
}

Timestamp FromFileTime(int64_t ticks) {
  const int64_t unixTicks = ticks - kUnixEpochTicks;
  int64_t seconds = unixTicks / kTicksPerSecond;
  int64_t rest = unixTicks % kTicksPerSecond;
  // Division truncates towards zero, but the fraction must not be negative: one tick before 1970
  // gives second 0, rest -1, corrected to second -1, rest 9999999.
  if (rest < 0) {
    rest += kTicksPerSecond;
    --seconds;
  }
  return ClampToRFC3339(Timestamp::FromUnix(seconds, rest * 100));
}

Result<FILETIME> ToFileTime(Timestamp t, std::string_view path) {
  // File times start in 1601; the latest ones (year 30828) lie beyond every stored time.
  constexpr int64_t kEarliestSeconds = -kUnixEpochTicks / kTicksPerSecond;
  // The last whole second is given up so that adding a fraction below cannot overflow.
  constexpr int64_t kLatestSeconds = (INT64_MAX - kUnixEpochTicks) / kTicksPerSecond - 1;
  if (t.unixSeconds < kEarliestSeconds || t.unixSeconds > kLatestSeconds) {
    return Fail(OsError(ERROR_INVALID_PARAMETER, "set time", path));
  }
  // Anything finer than 100 ns is dropped: 150 ns after a full second adds one tick.
  const uint64_t ticks = static_cast<uint64_t>(t.unixSeconds * kTicksPerSecond + t.nanos / 100 +
                                               kUnixEpochTicks);
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// The file index is unique only within its volume, hence the serial number beside it. Hard links
// to one file share both.
Result<FileIdentity> IdentityOf(HANDLE handle, std::string_view path) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return Fail(LastOsError("stat", path));
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

Result<FileInfo> InfoOf(HANDLE handle, std::string_view path) {
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    // A pipe or a device: it has no size or times of its own.
    return FileInfo{.kind = FileKind::kOther, .modTime = FromFileTime(kUnixEpochTicks)};
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return Fail(LastOsError("stat", path));
  DWORD tag = 0;
  // Only a reparse point has a tag to ask for; for other entries KindOf ignores the 0.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    FILE_ATTRIBUTE_TAG_INFO tagInfo;
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tagInfo, sizeof tagInfo)) {
      return Fail(LastOsError("stat", path));
    }
    tag = tagInfo.ReparseTag;
  }
  const FileKind kind = KindOf(info.dwFileAttributes, tag);
  // A folder counts as size 0, whatever the system reports. For files the halves are joined: high
  // 1, low 0 is 4294967296 bytes.
  const int64_t size = kind == FileKind::kDirectory
                           ? 0
                           : static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) |
                                                  info.nFileSizeLow);
  return FileInfo{kind, size, FromFileTime(TicksOf(info.ftLastWriteTime)),
                  ModeOf(info.dwFileAttributes)};
}

}  // namespace kestrova::platform::windows
