#include "platform/file_digest.h"

#include <memory>

#include "platform/sha256.h"
#include "platform/file.h"

namespace kestrova::platform {
namespace {

// Large enough that the per-read system call cost vanishes next to hashing, small enough to
// stay in the CPU's cache.
constexpr size_t kPieceBytes = 256 * 1024;

// One buffer per thread, kept between calls: a project holds many small files, and a fresh
// buffer of this size per file would be mapped and unmapped each time.
char* PieceBuffer() {
  thread_local const std::unique_ptr<char[]> buffer(new char[kPieceBytes]);
  return buffer.get();
}

}  // namespace

Result<std::string> FileSHA256(const std::string& path) {
  TRY_ASSIGN_WRAP(File file, "open file", File::OpenReadRegular(path));
  return FileSHA256(file);
}

Result<std::string> FileSHA256(File& file) {
  TRY_ASSIGN_WRAP(Sha256 hasher, "hash file", Sha256::Create());
  char* const buffer = PieceBuffer();
  for (;;) {
    TRY_ASSIGN_WRAP(const size_t n, "hash file", file.Read(buffer, kPieceBytes));
    if (n == 0) break;
    TRY_WRAP("hash file", hasher.Update(std::string_view(buffer, n)));
  }
  TRY_WRAP("hash file", file.Close());
  TRY_ASSIGN_WRAP(std::string hex, "hash file", hasher.FinalHex());
  return hex;
}

Result<std::string> ComputeHash(const std::string& path) {
  TRY_ASSIGN_WRAP(std::string hex, "hash file " + path, FileSHA256(path));
  return hex;
}

}  // namespace kestrova::platform
