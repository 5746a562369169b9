#pragma once
// A log file that takes whole lines. Each line is formatted first and written with one append
// under the logger's lock, so lines of several threads (and processes) never interleave.

#include <fmt/format.h>

#include <mutex>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/file.h"

namespace kestrova {

class Logger {
 public:
  enum class Style {
    kBackend,  // "kestrova YYYY/MM/DD hh:mm:ss.uuuuuu message"
    kUser,     // "YYYY/MM/DD hh:mm:ss message"
  };

  Logger(platform::File file, Style style) : file_(std::move(file)), style_(style) {}

  // Writes one line and returns it (its line feed included); a trailing line feed of
  // `message` is not doubled. Write failures are not reported: logging must never stop the
  // work it describes.
  std::string Print(std::string_view message);

  template <typename... Args>
  void Printf(fmt::format_string<Args...> format, Args&&... args) {
    Print(fmt::format(format, std::forward<Args>(args)...));
  }

  Status Close();

  // The line as it would be written at the current time.
  std::string FormatLine(std::string_view message) const;

 private:
  std::mutex mutex_;
  platform::File file_;
  bool closed_ = false;
  Style style_;
};

}  // namespace kestrova
