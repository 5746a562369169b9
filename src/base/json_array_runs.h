#pragma once
// Splitting a large JSON array into runs of whole elements, so that each run can be parsed on
// its own: a whole-document parse needs an index several times the document's size.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace kestrova::json {

// Takes the text of a JSON array in pieces, as it arrives (from a decompressor, say), and
// calls `run` with consecutive runs of its elements, each about `runBytes` long (longer when
// one element is) and holding whole elements separated by commas, without the brackets. Only
// the brackets, braces and strings that delimit elements are looked at: each run's own parse
// finds whatever else is wrong. What follows the array is ignored.
class ArrayRunSplitter {
 public:
  using Run = std::function<Status(std::string_view run)>;
  ArrayRunSplitter(size_t runBytes, Run run);

  // "not an array" when the text does not start with one; a run's error ends the split.
  Status Feed(std::string_view piece);
  // "unterminated array" unless the array has ended; else the length of its text.
  Result<size_t> Finish() const;

 private:
  size_t runBytes_;
  Run run_;
  std::string pending_;   // the text of the current run so far
  size_t scanned_ = 0;    // of pending_
  size_t dropped_ = 0;    // bytes of the array's text before pending_
  int depth_ = 0;         // of brackets and braces inside the array
  bool started_ = false;  // the opening bracket was seen
  bool inString_ = false;
  bool escaped_ = false;  // the last byte was a backslash inside a string
  bool ended_ = false;
  size_t length_ = 0;
};

}  // namespace kestrova::json
