/*
 * Opens the file anew for each call, seeks to a start offset and reads until a read returns no
 * bytes; any failure on the way goes back to the caller as the error result.
 */
#include "gui/log_reading.h"

#include "platform/file.h"

namespace kestrova::gui {
namespace {

// `expected` only sizes the first allocation; the text may turn out longer or shorter.
Result<std::string> readFrom(platform::File& file, int64_t offset, int64_t expected) {
  TRY(file.Seek(offset));
  std::string text;
  text.reserve(static_cast<size_t>(expected > 0 ? expected : 0));
  char buffer[65536];
  for (;;) {
    TRY_ASSIGN(const size_t got, file.Read(buffer, sizeof buffer));
    if (got == 0) return text;
    text.append(buffer, got);
  }
}

}  // namespace

Result<LogTail> readLogTail(const std::string& path, int64_t limit) {
  TRY_ASSIGN(platform::File file, platform::File::OpenRead(path));
  TRY_ASSIGN(const platform::FileInfo info, file.Info());
  // With a limit of 262144 and a file of 300000 bytes, reading starts at byte 37856.
  const int64_t start = limit > 0 && limit < info.size ? info.size - limit : 0;
  TRY_ASSIGN(std::string text, readFrom(file, start, info.size - start));
  if (start > 0) {
    const size_t lineEnd = text.find('\n');
    // A text with no line break, or with its first one at the very end, stays whole, since cutting
    // would leave nothing.
    if (lineEnd != std::string::npos && lineEnd + 1 < text.size()) text.erase(0, lineEnd + 1);
  }
  return LogTail{std::move(text), info.size};
}

Result<std::string> readLogChunk(const std::string& path, int64_t offset) {
  TRY_ASSIGN(platform::File file, platform::File::OpenRead(path));
  return readFrom(file, offset, 0);
}

}  // namespace kestrova::gui
