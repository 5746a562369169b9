#pragma once
// Reading the end of a log file for display: the newest bytes cut at a line boundary, the
// bytes appended since the last read, and the text of a pane with the newest line first,
// bounded in size. Free of any toolkit, so the desktop panes and tests share them.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace kestrova {

// The most a pane reads from the end of a file, reads as one growth, and keeps.
inline constexpr int64_t kLogTextLimit = 262144;

struct LogTail {
  std::string text;
  int64_t size = 0;  // the file's size when it was opened
};

// The last `limit` bytes of the file (all of it when `limit` is 0 or not smaller than the
// file), without the partial first line when the read started inside the file.
Result<LogTail> readLogTail(const std::string& path, int64_t limit);

// Everything from `offset` to the end of the file.
Result<std::string> readLogChunk(const std::string& path, int64_t offset);

// The non-empty lines of `text`, newest (last) first, joined with CR LF; `placeholder` when
// there are none.
std::string normalizeLogTextReverse(std::string_view text, std::string_view placeholder);

// `added` above `current`, cut at a line boundary so that at most kLogTextLimit bytes remain;
// a blank result, or a `current` equal to the placeholder, counts as nothing.
std::string prependBoundedLogText(std::string_view current, std::string_view added,
                                  std::string_view placeholder);

}  // namespace kestrova
