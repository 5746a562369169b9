#pragma once
// Line differences between two texts, computed by the git library's diff (the one git uses),
// in unified form: hunks of changed lines with unchanged lines around them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace kestrova {

// One line of a hunk; `Origin` is ' ' (context), '+' (only after) or '-' (only before).
struct DiffLine {
  char Origin = ' ';
  int64_t OldNumber = -1;  // -1 for an added line
  int64_t NewNumber = -1;  // -1 for a removed line
  std::string Text;        // without its line feed
  bool NoNewlineAtEnd = false;  // the last line of its side, without a line feed

  friend bool operator==(const DiffLine&, const DiffLine&) = default;
};

struct DiffHunk {
  int64_t OldStart = 0;
  int64_t OldLines = 0;
  int64_t NewStart = 0;
  int64_t NewLines = 0;
  std::vector<DiffLine> Lines;

  friend bool operator==(const DiffHunk&, const DiffHunk&) = default;
};

namespace git {

// The hunks that turn `before` into `after`, each with up to `contextLines` unchanged lines
// around its changes; none when the texts are equal. Both are taken as text whatever bytes
// they hold.
Result<std::vector<DiffHunk>> DiffTexts(std::string_view before, std::string_view after,
                                        int contextLines = 3);

}  // namespace git
}  // namespace kestrova
