#pragma once
// SHA-256 of file contents, streamed in fixed-size pieces.

#include <string>

#include "base/error.h"
#include "platform/file.h"

namespace kestrova::platform {

// 64 lower-case hexadecimal digits; errors "open file: ..." and "hash file: ...".
Result<std::string> FileSHA256(const std::string& path);
// As FileSHA256, of a file already open: read from its current position to its end, then
// closed.
Result<std::string> FileSHA256(File& file);
// As FileSHA256, the error wrapped as "hash file <path>: ...".
Result<std::string> ComputeHash(const std::string& path);

}  // namespace kestrova::platform
