#include "base/json_array_runs.h"

namespace kestrova::json {

Result<size_t> ForEachArrayRun(std::string_view text, size_t runBytes,
                               const std::function<Status(std::string_view run)>& run) {
  if (text.empty() || text.front() != '[') return Fail("not an array");
  size_t runStart = 1;
  int depth = 0;  // of brackets and braces inside the array
  bool inString = false;
  for (size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      if (depth > 0) {
        --depth;
        continue;
      }
      if (c == '}') return Fail("unbalanced array");
      if (i > runStart) TRY(run(text.substr(runStart, i - runStart)));
      return i + 1;
    } else if (c == ',' && depth == 0 && i - runStart >= runBytes) {
      TRY(run(text.substr(runStart, i - runStart)));
      runStart = i + 1;
    }
  }
  return Fail("unterminated array");
}

}  // namespace kestrova::json
