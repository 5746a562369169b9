/*
 * Locates programs and tells whether two of them are built for the same kind of system. That
 * comparison reads a few header fields from each file and never runs either. Recognising the
 * running program starts from the path the system reports and compares files, not spellings. The
 * search over PATH stands apart from both and gives an empty result, not an error, when it finds
 * nothing.
 */
#include "platform/executable.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "base/text.h"
#include "platform/executable_header.h"
#include "platform/file.h"
#include "platform/windows/os_error.h"
#include "platform/windows/wide_text.h"

namespace kestrova::platform {
namespace {

// What the headers of a Portable Executable say about it.
struct PeKind {
  uint16_t machine = 0;
  uint16_t characteristics = 0;
  uint16_t optionalMagic = 0;  // PE32 or PE32+
};

// Accepts a DLL as well: the characteristics are only gathered here, and CheckSameExecutableKind
// judges them.
Result<PeKind> ReadPeKind(const std::string& path) {
  TRY_ASSIGN(File file, File::OpenRead(path));
  IMAGE_DOS_HEADER dos{};
  TRY(ReadProgramHeader(file, &dos, sizeof dos, 0));
  if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew <= 0) {
    return Fail("not an executable program: " + path);
  }
  DWORD signature = 0;
  TRY(ReadProgramHeader(file, &signature, sizeof signature, dos.e_lfanew));
  if (signature != IMAGE_NT_SIGNATURE) return Fail("not an executable program: " + path);
  IMAGE_FILE_HEADER header{};
  // With e_lfanew at 128, the signature is read at 128, this header at 132 and, 20 bytes on, the
  // optional header's magic at 152.
  TRY(ReadProgramHeader(file, &header, sizeof header, dos.e_lfanew + sizeof signature));
  PeKind kind{.machine = header.Machine, .characteristics = header.Characteristics};
  // Without an optional header the magic stays 0, so bytes of whatever follows are not taken for
  // it.
  if (header.SizeOfOptionalHeader >= sizeof kind.optionalMagic) {
    TRY(ReadProgramHeader(file, &kind.optionalMagic, sizeof kind.optionalMagic,
                    dos.e_lfanew + sizeof signature + sizeof header));
  }
  return kind;
}

bool IsRegularFile(const std::string& path) {
  const auto info = Stat(path);
  return info && info->kind == FileKind::kRegular;
}

}  // namespace

Result<std::string> ExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    // A name that fits returns its length without the terminating null, which is below the buffer
    // size; a cut one returns the size itself.
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return Fail(windows::LastOsError("find the running executable"));
    // A name that filled the buffer may have been cut short: try again with more room.
    if (n < buffer.size()) return windows::Narrow(std::wstring_view(buffer.data(), n));
    buffer.resize(buffer.size() * 2);
  }
}

Result<bool> IsRunningExecutable(const std::string& path) {
  TRY_ASSIGN(const std::string self, ExecutablePath());
  auto same = SameFile(path, self);
  // Nothing at the path means it is not the running program; other errors leave the question open
  // and go to the caller.
  if (!same && same.error().IsNotExist()) return false;
  return same;
}

Status CheckSameExecutableKind(const std::string& candidate, const std::string& reference) {
  TRY_ASSIGN(const PeKind want, ReadPeKind(reference));
  TRY_ASSIGN(const PeKind got, ReadPeKind(candidate));
  if ((got.characteristics & IMAGE_FILE_EXECUTABLE_IMAGE) == 0) {
    return Fail("not an executable program: " + candidate);
  }
  // A DLL carries the executable flag too, so the test above does not keep it out.
  if ((got.characteristics & IMAGE_FILE_DLL) != 0) {
    return Fail("not an executable program (a shared library): " + candidate);
  }
  if (got.machine != want.machine || got.optionalMagic != want.optionalMagic) {
    return Fail("not a program for this system: " + candidate);
  }
  return Ok();
}

// Programs on Windows carry the ".exe" extension: "git" is found as "git.exe". The working
// folder, which CreateProcessW would search first, is not trusted.
std::optional<std::string> FindProgramOnPath(std::string_view name) {
  const wchar_t* path = _wgetenv(L"PATH");
  if (path == nullptr || name.empty() || name.find_first_of("/\\:") != std::string_view::npos) {
    return std::nullopt;
  }
  std::string file(name);
  // The min keeps the start in range for short names: "git" is compared whole and becomes
  // "git.exe".
  if (!EqualFold(std::string_view(file).substr(file.size() - std::min<size_t>(4, file.size())),
                 ".exe")) {
    file += ".exe";
  }
  const std::string list = windows::Narrow(path);
  std::string_view rest = list;
  while (true) {
    const size_t semicolon = rest.find(';');
    std::string_view dir = rest.substr(0, semicolon);
    // A folder may be written in quotes.
    if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') dir = dir.substr(1, dir.size() - 2);
    // An empty entry, as in "a;;b", would otherwise turn into "\git.exe", at the root of the
    // current drive.
    if (!dir.empty()) {
      const bool separated = dir.back() == '\\' || dir.back() == '/';
      std::string candidate = std::string(dir) + (separated ? "" : "\\") + file;
      if (IsRegularFile(candidate)) return candidate;
    }
    // Must come before the step forward: npos + 1 wraps to 0, and the last folder would be tried
    // forever.
    if (semicolon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(semicolon + 1);
  }
}

}  // namespace kestrova::platform
