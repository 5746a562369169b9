#include "platform/executable.h"

#include <elf.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/file.h"
#include "platform/posix/os_error.h"

namespace kestrova::platform {
namespace {

// The identification bytes and the fields after them that say what runs the file. Both
// header classes start with the same layout up to e_machine.
struct ElfKind {
  unsigned char fileClass = 0;
  unsigned char byteOrder = 0;
  uint16_t type = 0;
  uint16_t machine = 0;
};

Result<ElfKind> ReadElfKind(const std::string& path) {
  TRY_ASSIGN(File file, File::OpenRead(path));
  Elf32_Ehdr header{};  // e_ident, e_type and e_machine sit at the same offsets in both classes
  size_t got = 0;
  auto* bytes = reinterpret_cast<char*>(&header);
  while (got < sizeof header) {
    TRY_ASSIGN(const size_t n, file.Read(bytes + got, sizeof header - got));
    if (n == 0) break;
    got += n;
  }
  if (got < EI_NIDENT + 4 || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    return Fail("not an executable program: " + path);
  }
  return ElfKind{.fileClass = header.e_ident[EI_CLASS],
                 .byteOrder = header.e_ident[EI_DATA],
                 .type = header.e_type,
                 .machine = header.e_machine};
}

}  // namespace

Result<std::string> ExecutablePath() {
  constexpr const char* kSelf = "/proc/self/exe";
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink(kSelf, buffer.data(), buffer.size());
    if (n < 0) return Fail(OsError(errno, "readlink", kSelf));
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);  // possibly cut short: try again with more room
  }
}

Status CheckSameExecutableKind(const std::string& candidate, const std::string& reference) {
  TRY_ASSIGN(const ElfKind want, ReadElfKind(reference));
  TRY_ASSIGN(const ElfKind got, ReadElfKind(candidate));
  // The class and byte order first: only with ours are the later fields read right.
  if (got.fileClass != want.fileClass || got.byteOrder != want.byteOrder) {
    return Fail("not a program for this system: " + candidate);
  }
  if (got.type != ET_EXEC && got.type != ET_DYN) {
    return Fail("not an executable program: " + candidate);
  }
  if (got.machine != want.machine) return Fail("not a program for this system: " + candidate);
  return Ok();
}

}  // namespace kestrova::platform
