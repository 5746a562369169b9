#pragma once
// Splitting a large JSON array into runs of whole elements, so that each run can be parsed on
// its own: a whole-document parse needs an index several times the document's size.

#include <cstddef>
#include <functional>
#include <string_view>

#include "base/error.h"

namespace kestrova::json {

// `text` starts with a JSON array. Calls `run` with consecutive runs of its elements, each run
// about `runBytes` long (longer when one element is) and holding whole elements separated by
// commas, without the brackets; returns the length of the array's text. Only the brackets,
// braces and strings that delimit elements are looked at: each run's own parse finds whatever
// else is wrong. "unterminated array" when the text ends first.
Result<size_t> ForEachArrayRun(std::string_view text, size_t runBytes,
                               const std::function<Status(std::string_view run)>& run);

}  // namespace kestrova::json
