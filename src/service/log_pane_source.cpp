/*
 * Turns the growth of a log file into updates for a pane that shows appended lines on top. Load
 * reads the file's tail and remembers its path and size; Poll compares these with the file as it
 * is now and returns nothing, the appended part or a full reload. Clear forgets both. WithoutShown
 * and Prepend keep no state and work on the pane's text alone.
 */
#include "service/log_pane_source.h"

#include <algorithm>

#include "logging/log_tail.h"
#include "logging/log_files.h"
#include "platform/file.h"

namespace kestrova {

LogPaneUpdate LogPaneSource::Load() {
  auto path = pathOf_();
  if (!path) {
    path_.clear();
    size_ = 0;
    return {LogPaneUpdate::Kind::kReplace, texts_.placeholder};
  }
  auto tail = readLogTail(*path, kLogTextLimit);
  if (!tail) {
    return {LogPaneUpdate::Kind::kReplace, texts_.readFailurePrefix + tail.error().Message()};
  }
  path_ = *path;
  size_ = tail->size;
  return {LogPaneUpdate::Kind::kReplace,
          normalizeLogTextReverse(tail->text, texts_.placeholder)};
}

LogPaneUpdate LogPaneSource::Poll() {
  auto path = pathOf_();
  if (!path) {
    if (path_.empty()) return {LogPaneUpdate::Kind::kReplace, texts_.placeholder};
    return {};
  }
  auto info = platform::Stat(*path);
  if (!info) return {};
  if (*path == path_ && info->size == size_) return {};
  const int64_t growth = info->size - size_;
  // Growth of the same file within the limit is read as a chunk: with size_ 500 and a file of 650,
  // the 150 new bytes are fetched. A shrunken file, another path, a larger jump or a failed chunk
  // read falls through to the full reload.
  if (*path == path_ && growth > 0 && growth <= static_cast<int64_t>(kLogTextLimit)) {
    if (auto chunk = readLogChunk(*path, size_)) {
      // What was read, not the size seen before reading: lines appended in between would
      // otherwise be read twice.
      size_ += static_cast<int64_t>(chunk->size());
      std::string lines = normalizeLogTextReverse(*chunk, "");
      if (lines.empty()) return {};
      return {LogPaneUpdate::Kind::kPrepend, std::move(lines)};
    }
  }
  return fullReload(*path);
}

LogPaneUpdate LogPaneSource::fullReload(const std::string& path) {
  auto tail = readLogTail(path, kLogTextLimit);
  // A failed reload leaves the pane and the remembered path and size alone, so a later poll still
  // sees the difference.
  if (!tail) return {};
  path_ = path;
  size_ = tail->size;
  return {LogPaneUpdate::Kind::kReplace,
          normalizeLogTextReverse(tail->text, texts_.placeholder)};
}

namespace {

// The lines of a pane's text, joined by CR LF.
std::vector<std::string_view> paneLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find("\r\n", begin);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(begin, end - begin));
    // After the last line this lands beyond the end and stops the loop, so a trailing CR LF adds
    // no blank line.
    begin = end + 2;
  }
  return lines;
}

}  // namespace

std::string LogPaneSource::WithoutShown(std::string_view current, std::string_view added,
                                        std::vector<std::string>& shown) {
  std::vector<std::string> dropped;
  for (const std::string_view line : paneLines(added)) {
    // Lines match one for one: with "x" once in `shown` and twice in `added`, a single "x" is
    // taken out of `current`.
    if (const auto it = std::find(shown.begin(), shown.end(), line); it != shown.end()) {
      dropped.push_back(std::move(*it));
      shown.erase(it);
    }
  }
  std::string kept;
  for (const std::string_view line : paneLines(current)) {
    if (const auto it = std::find(dropped.begin(), dropped.end(), line); it != dropped.end()) {
      dropped.erase(it);
      continue;
    }
    if (!kept.empty()) kept += "\r\n";
    kept += line;
  }
  return kept;
}

std::string LogPaneSource::Prepend(std::string_view current, std::string_view added,
                                   std::string_view placeholder) {
  return prependBoundedLogText(current, added, placeholder);
}

Status LogPaneSource::Clear() {
  TRY(clearLogFile(pathOf_));
  // With no path remembered, the next poll takes the file for a new one and reloads it whole.
  path_.clear();
  size_ = 0;
  return Ok();
}

}  // namespace kestrova
