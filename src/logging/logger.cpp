/*
 * Stamps messages with local time in one of two styles and appends them to the file. Print and
 * Close share the mutex and the closed flag, so a late Print still returns its line but writes
 * nothing.
 */
#include "logging/logger.h"

#include "platform/local_time.h"

namespace kestrova {

std::string Logger::FormatLine(std::string_view message) const {
  const CivilTime now = platform::ToLocalCivil(Timestamp::Now());
  std::string line;
  if (style_ == Style::kBackend) {
    line = fmt::format("kestrova {:04d}/{:02d}/{:02d} {:02d}:{:02d}:{:02d}.{:06d} ", now.year,
                       now.month, now.day, now.hour, now.minute, now.second, now.nanos / 1000);
  } else {
    line = fmt::format("{:04d}/{:02d}/{:02d} {:02d}:{:02d}:{:02d} ", now.year, now.month, now.day,
                       now.hour, now.minute, now.second);
  }
  line += message;
  // The prefix keeps `line` non-empty, so back() is valid even for an empty message.
  if (style_ == Style::kUser || line.back() != '\n') line += '\n';
  return line;
}

std::string Logger::Print(std::string_view message) {
  std::string line = FormatLine(message);
  std::lock_guard lock(mutex_);
  if (!closed_) (void)file_.Write(line);
  return line;
}

Status Logger::Close() {
  std::lock_guard lock(mutex_);
  if (closed_) return Ok();
  // Set before closing, so a failed close is reported once and not retried.
  closed_ = true;
  return file_.Close();
}

}  // namespace kestrova
