#include "platform/executable.h"

#include <elf.h>
#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/executable_header.h"
#include "platform/file.h"
#include "platform/posix/os_error.h"

namespace kestrova::platform {
namespace {

constexpr const char* kSelf = "/proc/self/exe";

// The identification bytes and the fields after them that say what runs the file, and
// whether it names a program interpreter (the dynamic loader).
struct ElfKind {
  unsigned char fileClass = 0;
  unsigned char byteOrder = 0;
  uint16_t type = 0;
  uint16_t machine = 0;
  bool hasInterpreter = false;
};

// Whether a program header of type PT_INTERP is present; `Ehdr` and `Phdr` are the structures
// of the file's class, read in this processor's byte order.
template <typename Ehdr, typename Phdr>
Result<bool> HasInterpreter(File& file) {
  Ehdr header{};
  TRY(ReadProgramHeader(file, &header, sizeof header, 0));
  if (header.e_phnum != 0 && header.e_phentsize < sizeof(Phdr)) {
    return Fail("not an executable program: " + file.Path());
  }
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    Phdr program{};
    TRY(ReadProgramHeader(file, &program, sizeof program,
                    static_cast<int64_t>(header.e_phoff + uint64_t{i} * header.e_phentsize)));
    if (program.p_type == PT_INTERP) return true;
  }
  return false;
}

Result<ElfKind> ReadElfKind(const std::string& path) {
  TRY_ASSIGN(File file, File::OpenRead(path));
  Elf32_Ehdr header{};  // e_ident, e_type and e_machine sit at the same offsets in both classes
  TRY(ReadProgramHeader(file, &header, sizeof header, 0));
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    return Fail("not an executable program: " + path);
  }
  ElfKind kind{.fileClass = header.e_ident[EI_CLASS],
               .byteOrder = header.e_ident[EI_DATA],
               .type = header.e_type,
               .machine = header.e_machine};
  // The program headers can only be read in this processor's byte order; a file of another
  // order is no program for this system anyway.
  constexpr unsigned char kNativeOrder =
      std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
  if (kind.byteOrder == kNativeOrder && kind.fileClass == ELFCLASS64) {
    TRY_ASSIGN(kind.hasInterpreter, (HasInterpreter<Elf64_Ehdr, Elf64_Phdr>(file)));
  } else if (kind.byteOrder == kNativeOrder && kind.fileClass == ELFCLASS32) {
    TRY_ASSIGN(kind.hasInterpreter, (HasInterpreter<Elf32_Ehdr, Elf32_Phdr>(file)));
  }
  return kind;
}

bool isRegularFile(const std::string& path) {
  const auto info = Stat(path);
  return info && info->kind == FileKind::kRegular;
}

}  // namespace

Result<std::string> ExecutablePath() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink(kSelf, buffer.data(), buffer.size());
    if (n < 0) return Fail(OsError(errno, "readlink", kSelf));
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);  // possibly cut short: try again with more room
  }
}

Result<bool> IsRunningExecutable(const std::string& path) {
  // The link of the running process leads to the file it runs, even one renamed or replaced.
  return SameFile(path, kSelf);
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
  // A position-independent program names its loader; a shared library names none.
  if (got.type == ET_DYN && !got.hasInterpreter) {
    return Fail("not an executable program (a shared library): " + candidate);
  }
  if (got.machine != want.machine) return Fail("not a program for this system: " + candidate);
  return Ok();
}

std::optional<std::string> FindProgramOnPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr || name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  std::string_view rest = path;
  while (true) {
    const size_t colon = rest.find(':');
    // An empty entry is the working folder, which a program search must not trust.
    if (const std::string_view dir = rest.substr(0, colon); !dir.empty()) {
      std::string candidate = std::string(dir) + "/" + std::string(name);
      if (::access(candidate.c_str(), X_OK) == 0 && isRegularFile(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace kestrova::platform
