#pragma once
// Follows the newest log file of one kind for one log pane: a full load, or only what was
// appended since the last read. Free of any toolkit; the window runs it off its UI thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace kestrova {

struct LogPaneUpdate {
  enum class Kind {
    kNone,     // leave the pane as it is
    kReplace,  // `text` is the pane's whole new text
    kPrepend,  // `text` goes on top of the pane's text
  };
  Kind kind = Kind::kNone;
  std::string text;
};

struct LogPaneTexts {
  std::string placeholder;        // nothing to show
  std::string readFailurePrefix;  // before the error's message when the file cannot be read
};

class LogPaneSource {
 public:
  using PathOf = std::function<Result<std::string>()>;

  LogPaneSource(PathOf pathOf, LogPaneTexts texts)
      : pathOf_(std::move(pathOf)), texts_(std::move(texts)) {}

  // The end of the newest file, or the placeholder, or the read failure.
  LogPaneUpdate Load();
  // What changed since the last read, if anything.
  LogPaneUpdate Poll();
  // Empties the newest file; afterwards the pane shows the placeholder.
  Status Clear();

  // A pane's `current` text without the lines of `shown` (shown ahead of the file) that
  // `added` (a kPrepend update) carries, so that prepending `added` keeps the file's order and
  // shows each line once; each one matched leaves `shown`.
  static std::string WithoutShown(std::string_view current, std::string_view added,
                                  std::vector<std::string>& shown);

  // `added` above a pane's `current` text, cut so that the pane stays bounded.
  static std::string Prepend(std::string_view current, std::string_view added,
                             std::string_view placeholder);

 private:
  LogPaneUpdate fullReload(const std::string& path);

  PathOf pathOf_;
  LogPaneTexts texts_;
  std::string path_;  // the file last read, empty when none
  int64_t size_ = 0;  // its size when last read
};

}  // namespace kestrova
