#pragma once
// Reading the end of a log file, and what was appended to it since an earlier read.

#include <cstdint>
#include <string>

#include "base/error.h"

namespace kestrova::gui {

struct LogTail {
  std::string text;  // whole lines only
  int64_t fileSize = 0;
};

// The last `limit` bytes of the file (all of it when `limit` is 0 or not smaller), without
// the partial first line when the read did not start at the beginning.
Result<LogTail> readLogTail(const std::string& path, int64_t limit);

// Everything from `offset` to the end of the file.
Result<std::string> readLogChunk(const std::string& path, int64_t offset);

}  // namespace kestrova::gui
