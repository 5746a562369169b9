/*
 * Fills the caller's buffer through repeated positioned reads.
 */
#include "platform/executable_header.h"

namespace kestrova::platform {

Status ReadProgramHeader(File& file, void* buffer, size_t size, int64_t offset) {
  auto* bytes = static_cast<char*>(buffer);
  size_t got = 0;
  while (got < size) {
    // A read may come up short: after 40 of 64 bytes, the next asks for 24 at offset + 40.
    TRY_ASSIGN(const size_t n, file.ReadAt(bytes + got, size - got, offset + got));
    if (n == 0) return Fail("not an executable program: " + file.Path());
    got += n;
  }
  return Ok();
}

}  // namespace kestrova::platform
