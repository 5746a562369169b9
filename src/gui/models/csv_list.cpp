/*
 * Blank text is told apart before any splitting, so "," still counts as a list and goes to
 * cleanStringsFromCSV.
 */
#include "gui/models/csv_list.h"

#include "base/text.h"
#include "service/csv_list.h"

namespace kestrova::gui {

std::optional<std::vector<std::string>> splitCSV(std::string_view text) {
  if (TrimSpace(text).empty()) return std::nullopt;
  return cleanStringsFromCSV(text);
}

std::vector<std::string> splitCSVAllowEmpty(std::string_view text) {
  return splitCSV(text).value_or(std::vector<std::string>{});
}

}  // namespace kestrova::gui
