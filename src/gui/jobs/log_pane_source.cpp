/*
 * Each read compares the file that is newest now with the remembered path_ and size_, and answers
 * with a whole replacement, lines to put on top, or nothing. Load starts afresh, Poll reads just
 * the appended bytes where it can, and Clear forgets the position. Nothing here locks, so calls on
 * one source must not overlap.
 */
#include "gui/jobs/log_pane_source.h"

#include "logging/log_tail.h"
#include "logging/log_files.h"
#include "platform/file.h"

namespace kestrova::gui {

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
    // Without a remembered file the placeholder is sent at each poll; with one, the pane keeps its
    // last text.
    if (path_.empty()) return {LogPaneUpdate::Kind::kReplace, texts_.placeholder};
    return {};
  }
  auto info = platform::Stat(*path);
  if (!info) return {};
  if (*path == path_ && info->size == size_) return {};
  const int64_t growth = info->size - size_;
  // With size_ 1000 and a file of 1300 bytes, growth is 300 and reading starts at byte 1000.
  // Another path, a shrunken file, growth beyond the limit or a failed chunk read falls through to
  // a full reload.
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

// Unlike Load, a failed read reports nothing and leaves path_ and size_ alone, so the pane keeps
// its text and the next poll can try again.
LogPaneUpdate LogPaneSource::fullReload(const std::string& path) {
  auto tail = readLogTail(path, kLogTextLimit);
  if (!tail) return {};
  path_ = path;
  size_ = tail->size;
  return {LogPaneUpdate::Kind::kReplace,
          normalizeLogTextReverse(tail->text, texts_.placeholder)};
}

Status LogPaneSource::Clear() {
  // An error returns here, before the position is reset. After success the empty path_ makes the
  // next Poll reload instead of reading from an old offset.
  TRY(clearLogFile(pathOf_));
  path_.clear();
  size_ = 0;
  return Ok();
}

}  // namespace kestrova::gui
