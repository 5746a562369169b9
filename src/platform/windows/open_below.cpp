/*
 * Opens, renames and removes files through the native NT calls, which accept a folder handle as
 * the starting point for a name. OpenBelow yields an owned handle, whose raw value can then go to
 * RenameInto or MarkForRemoval. Names travel as counted UTF-16 text without a terminator, and
 * failing NTSTATUS values are turned into Win32 codes before they are returned.
 */
#include "platform/windows/open_below.h"

#include <winternl.h>

#include <cstring>
#include <vector>

namespace kestrova::platform::windows {
namespace {

// FILE_RENAME_INFORMATION as NtSetInformationFile takes it.
struct RenameInformation {
  BOOLEAN ReplaceIfExists;
  HANDLE RootDirectory;
  ULONG FileNameLength;
  WCHAR FileName[1];
};

constexpr auto kFileRenameInformation = static_cast<FILE_INFORMATION_CLASS>(10);
constexpr auto kFileDispositionInformation = static_cast<FILE_INFORMATION_CLASS>(13);

// The result borrows the characters of `name`, which must outlive it. Lengths are in bytes, so
// "abc" gives 6.
UNICODE_STRING CountedName(std::wstring_view name) {
  UNICODE_STRING counted;
  counted.Buffer = const_cast<wchar_t*>(name.data());
  counted.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  counted.MaximumLength = counted.Length;
  return counted;
}

}  // namespace

std::expected<OwnedHandle, DWORD> OpenBelow(HANDLE folder, std::wstring_view name,
                                            ACCESS_MASK access, ULONG share, ULONG disposition,
                                            ULONG options) {
  // A counted name holds at most 32767 characters.
  if (name.size() >= 32767) return std::unexpected(DWORD{ERROR_FILENAME_EXCED_RANGE});
  // At most 32766 characters get here, or 65532 bytes, which still fits the 16-bit Length.
  UNICODE_STRING counted = CountedName(name);
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &counted, 0, folder, nullptr);
  IO_STATUS_BLOCK status;
  HANDLE handle = INVALID_HANDLE_VALUE;
  // Synchronous I/O requires SYNCHRONIZE access, so both are added whatever the caller asks for.
  const NTSTATUS result = NtCreateFile(&handle, access | SYNCHRONIZE, &attributes, &status,
                                       nullptr, FILE_ATTRIBUTE_NORMAL, share, disposition,
                                       options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (!NT_SUCCESS(result)) return std::unexpected(RtlNtStatusToDosError(result));
  return OwnedHandle(handle);
}

DWORD RenameInto(HANDLE file, HANDLE folder, std::wstring_view name, bool replace) {
  // Counted from the offset of FileName, not the struct's size: on 64-bit Windows that offset is
  // 20, so a five-character name takes 30 bytes.
  const size_t bytes = offsetof(RenameInformation, FileName) + name.size() * sizeof(wchar_t);
  std::vector<char> buffer(bytes + sizeof(wchar_t), 0);
  auto* info = reinterpret_cast<RenameInformation*>(buffer.data());
  info->ReplaceIfExists = replace;
  info->RootDirectory = folder;
  info->FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.data(), name.size() * sizeof(wchar_t));
  IO_STATUS_BLOCK status;
  const NTSTATUS result = NtSetInformationFile(file, &status, info, static_cast<ULONG>(bytes),
                                               kFileRenameInformation);
  return NT_SUCCESS(result) ? ERROR_SUCCESS : RtlNtStatusToDosError(result);
}

// `file` must have been opened with DELETE access, as for RenameInto.
DWORD MarkForRemoval(HANDLE file) {
  BOOLEAN remove = TRUE;
  IO_STATUS_BLOCK status;
  const NTSTATUS result =
      NtSetInformationFile(file, &status, &remove, sizeof remove, kFileDispositionInformation);
  return NT_SUCCESS(result) ? ERROR_SUCCESS : RtlNtStatusToDosError(result);
}

}  // namespace kestrova::platform::windows
