#include "cli/progress_line.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/byte_size.h"
#include "base/text.h"

namespace kestrova {
namespace {

// Over a shorter span a rate says little: the first piece of a phase would read as gigabytes
// a second.
constexpr std::chrono::duration<double> kShortestRateSpan = std::chrono::milliseconds(250);

constexpr std::string_view kEraseToEnd = "\x1b[K";

// Cuts `text` to `width` bytes without splitting a UTF-8 character; a character takes at
// least as many bytes as columns, so the text fits in `width` columns too.
void cutToWidth(std::string& text, size_t width) {
  if (text.size() <= width) return;
  size_t end = width;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
}

// Counts of bytes are unsigned; no real one comes near the signed limit.
std::string bytesText(uint64_t bytes) {
  return formatBytes(static_cast<int64_t>(std::min<uint64_t>(bytes, INT64_MAX)));
}

}  // namespace

std::string PhaseText(const Progress& progress) {
  switch (progress.phase) {
    case ProgressPhase::kNone: return "";
    case ProgressPhase::kScan: return "scan";
    case ProgressPhase::kStore: return "store";
    case ProgressPhase::kCompare: return "compare";
    case ProgressPhase::kPreview: return "preview";
    case ProgressPhase::kRestore: return "restore";
    case ProgressPhase::kMove: return "move";
    case ProgressPhase::kReadSnapshots: return "read snapshots";
    case ProgressPhase::kRemoveOrphans: return "remove orphan blobs";
    case ProgressPhase::kVerifySnapshots: return "verify snapshots";
    case ProgressPhase::kVerifyBlobs: return "verify blobs";
    case ProgressPhase::kMigrateSnapshots: return "migrate snapshots";
    case ProgressPhase::kMigrateBlobs: return "migrate blobs";
    case ProgressPhase::kWaiting: return "waiting for " + progress.subject;
  }
  return "";
}

std::string FormatProgress(const Progress& progress, std::chrono::duration<double> phaseTime) {
  std::vector<std::string> parts;
  const auto files = [](uint64_t count) { return count == 1 ? "file" : "files"; };
  if (progress.filesTotal > 0) {
    parts.push_back(fmt::format("{}/{} {}", progress.filesDone, progress.filesTotal,
                                files(progress.filesTotal)));
  } else if (progress.filesDone > 0) {
    parts.push_back(fmt::format("{} {}", progress.filesDone, files(progress.filesDone)));
  }
  if (progress.bytesTotal > 0) {
    parts.push_back(bytesText(progress.bytesDone) + "/" + bytesText(progress.bytesTotal));
  } else if (progress.bytesDone > 0) {
    parts.push_back(bytesText(progress.bytesDone));
  }
  if (progress.bytesDone > 0 && phaseTime >= kShortestRateSpan) {
    const double perSecond = static_cast<double>(progress.bytesDone) / phaseTime.count();
    parts.push_back(bytesText(static_cast<uint64_t>(perSecond)) + "/s");
  }
  std::string line = EscapeControls(PhaseText(progress));
  if (!parts.empty()) line += ": " + Join(parts, ", ");
  cutToWidth(line, kProgressLineWidth);
  return line;
}

ProgressLine::ProgressLine(std::function<void(std::string_view)> write, ProgressTiming timing)
    : write_(std::move(write)), timing_(std::move(timing)), start_(timing_.now()) {
  phaseStart_ = start_;
}

void ProgressLine::Show(const Progress& progress) {
  // Every phase starts its counts at zero, also one that has the name of the one before.
  if (progress.phase != last_.phase || progress.subject != last_.subject || progress.filesDone < last_.filesDone ||
      progress.bytesDone < last_.bytesDone) {
    phaseStart_ = timing_.now();
  }
  last_ = progress;
  pending_ = true;
  drawIfDue();
}

void ProgressLine::Refresh() { drawIfDue(); }

void ProgressLine::drawIfDue() {
  const Clock::time_point now = timing_.now();
  if (!pending_ || now - start_ < timing_.delay) return;
  if (lastDraw_ && now - *lastDraw_ < timing_.interval) return;
  lastDraw_ = now;
  pending_ = false;
  drawn_ = true;
  write_("\r" + FormatProgress(last_, now - phaseStart_) + std::string(kEraseToEnd));
}

void ProgressLine::Clear() {
  if (!drawn_) return;
  drawn_ = false;
  write_("\r" + std::string(kEraseToEnd));
}

}  // namespace kestrova
