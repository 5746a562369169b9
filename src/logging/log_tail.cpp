#include "logging/log_tail.h"

#include <algorithm>
#include <vector>

#include "base/text.h"
#include "platform/file.h"

namespace kestrova {
namespace {

// Everything from `offset` to the end of the open file as it is now.
Result<std::string> readFrom(platform::File& file, int64_t offset) {
  std::string text;
  char buffer[64 * 1024];
  for (;;) {
    TRY_ASSIGN(const size_t n, file.ReadAt(buffer, sizeof buffer, offset));
    if (n == 0) return text;
    text.append(buffer, n);
    offset += static_cast<int64_t>(n);
  }
}

}  // namespace

Result<LogTail> readLogTail(const std::string& path, int64_t limit) {
  TRY_ASSIGN(platform::File file, platform::File::OpenRead(path));
  TRY_ASSIGN(const platform::FileInfo info, file.Info());
  const int64_t start = limit > 0 && limit < info.size ? info.size - limit : 0;
  TRY_ASSIGN(std::string text, readFrom(file, start));
  if (start > 0) {
    // The read began inside a line: drop that part of it, unless the line feed is all there is.
    const size_t lineFeed = text.find('\n');
    if (lineFeed != std::string::npos && lineFeed + 1 < text.size()) text.erase(0, lineFeed + 1);
  }
  return LogTail{std::move(text), info.size};
}

Result<std::string> readLogChunk(const std::string& path, int64_t offset) {
  TRY_ASSIGN(platform::File file, platform::File::OpenRead(path));
  return readFrom(file, offset);
}

std::string normalizeLogTextReverse(std::string_view text, std::string_view placeholder) {
  std::vector<std::string_view> lines;
  size_t begin = 0;
  while (begin <= text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(begin, end - begin);
    // Removing every trailing CR also takes the CR of a CR LF pair.
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.push_back(line);
    begin = end + 1;
  }
  if (lines.empty()) return std::string(placeholder);
  std::string out;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (!out.empty()) out += "\r\n";
    out += *it;
  }
  return out;
}

std::string prependBoundedLogText(std::string_view current, std::string_view added,
                                  std::string_view placeholder) {
  current = TrimSpace(current);
  added = TrimSpace(added);
  if (current == placeholder) current = {};
  if (added.empty()) return std::string(current.empty() ? placeholder : current);
  std::string combined(added);
  if (!current.empty()) {
    combined += "\r\n";
    combined += current;
  }
  constexpr size_t kLimit = static_cast<size_t>(kLogTextLimit);
  if (combined.size() > kLimit) {
    // The last line break that lies wholly within the limit, so no line is cut in two.
    const size_t lineBreak = combined.rfind("\r\n", kLimit - 2);
    combined.resize(lineBreak == std::string::npos ? kLimit : lineBreak);
  }
  if (TrimSpace(combined).empty()) return std::string(placeholder);
  return combined;
}

}  // namespace kestrova
