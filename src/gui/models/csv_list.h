#pragma once
// The comma lists of the project form: "go, py,,ts" and the like.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::gui {

// The trimmed, non-empty pieces between commas, in order, duplicates kept; no list at all
// (the service's "leave as it is" or "use the defaults") when the text is blank.
std::optional<std::vector<std::string>> splitCSV(std::string_view text);
// As splitCSV, but a blank text gives an empty list (the service's "empty it").
std::vector<std::string> splitCSVAllowEmpty(std::string_view text);

}  // namespace kestrova::gui
