/*
 * Turns raw file text into pane text and merges new pane text into old. Both functions take views
 * and return a new string, so a caller may assign the result to the very string it passed in.
 */
#include "gui/log_text.h"

#include <vector>

#include "base/text.h"

namespace kestrova::gui {

std::string normalizeLogTextReverse(std::string_view text, std::string_view placeholder) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  // The `<=` admits a last pass at the end of the text, where find gives npos and the line is
  // empty. "a\r\n\nb\n" yields a and b, joined as "b\r\na".
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  if (lines.empty()) return std::string(placeholder);
  std::string joined;
  // Enough for the longest result: each separator takes two bytes where the source had at least
  // one.
  joined.reserve(text.size() + lines.size());
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (!joined.empty()) joined += "\r\n";
    joined += *it;
  }
  return joined;
}

std::string prependBoundedLogText(std::string_view current, std::string_view added,
                                  std::string_view placeholder) {
  current = TrimSpace(current);
  added = TrimSpace(added);
  // Compared after trimming, so the placeholder itself must have no blanks around it.
  if (current == placeholder) current = {};
  if (added.empty()) return std::string(current.empty() ? placeholder : current);
  std::string combined(added);
  if (!current.empty()) {
    combined += "\r\n";
    combined += current;
  }
  // The oldest lines stand last, so cutting the end drops those.
  if (combined.size() > kLogTextLimit) {
    // The last line break that lies wholly within the limit ends the kept text.
    const size_t cut = combined.rfind("\r\n", kLogTextLimit - 2);
    // When the first line alone exceeds the limit there is no break to cut at, and the text ends
    // at the limit inside that line.
    combined.resize(cut == std::string::npos ? kLogTextLimit : cut);
  }
  if (TrimSpace(combined).empty()) return std::string(placeholder);
  return combined;
}

}  // namespace kestrova::gui
