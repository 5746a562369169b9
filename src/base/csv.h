#pragma once
// Comma-separated lists given on the command line.

#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// Splits at every ","; each piece loses blanks and tabs (only these) at both ends; empty
// pieces stay. An empty value gives one empty piece.
std::vector<std::string> splitCSVRaw(std::string_view value);

// splitCSVRaw without the empty pieces; order and duplicates kept.
std::vector<std::string> cleanStringsFromCSV(std::string_view value);

}  // namespace kestrova
