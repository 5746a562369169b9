#pragma once
// The text of a log pane: lines newest first, joined by CR LF, never more than the pane limit.

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrova::gui {

// The most that is read from a log file at once and that a pane keeps.
inline constexpr size_t kLogTextLimit = 262144;

// File text (oldest line first) as pane text: newest line first, no empty lines, CR LF
// between lines; the placeholder when no line is left.
std::string normalizeLogTextReverse(std::string_view text, std::string_view placeholder);

// `added` (newest first) above `current`, cut at a line boundary to kLogTextLimit bytes; the
// placeholder counts as no text.
std::string prependBoundedLogText(std::string_view current, std::string_view added,
                                  std::string_view placeholder);

}  // namespace kestrova::gui
