/*
 * Cuts a list at its commas in one pass and trims each piece; the cleaning variant filters that
 * result.
 */
#include "base/csv.h"

namespace kestrova {

std::vector<std::string> splitCSVRaw(std::string_view value) {
  std::vector<std::string> pieces;
  for (;;) {
    const size_t comma = value.find(',');
    std::string_view piece = value.substr(0, comma);
    const size_t first = piece.find_first_not_of(" \t");
    piece = first == std::string_view::npos ? std::string_view() : piece.substr(first);
    // For a blank piece find_last_not_of gives npos, and npos + 1 wraps to 0, so the piece stays
    // empty.
    piece = piece.substr(0, piece.find_last_not_of(" \t") + 1);
    pieces.emplace_back(piece);
    if (comma == std::string_view::npos) return pieces;
    value.remove_prefix(comma + 1);
  }
}

std::vector<std::string> cleanStringsFromCSV(std::string_view value) {
  std::vector<std::string> out;
  for (std::string& piece : splitCSVRaw(value)) {
    if (!piece.empty()) out.push_back(std::move(piece));
  }
  return out;
}

}  // namespace kestrova
