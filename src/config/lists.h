#pragma once
// Normalisers for the lists stored in a project's configuration. Each returns a new list;
// entries keep the order of their first occurrence unless the list is sorted.

#include <string>
#include <vector>

namespace kestrova {

// Lower case, trimmed, with a leading ".", no empties or duplicates, sorted.
std::vector<std::string> normalizeExts(const std::vector<std::string>& list);
// Lower case, trimmed, no empties or duplicates, sorted.
std::vector<std::string> normalizeNames(const std::vector<std::string>& list);
// Trimmed, no empties; of entries equal without regard to letter case the first written form
// stays. Sorted by written form when `sort` is set.
std::vector<std::string> uniqueStrings(const std::vector<std::string>& list, bool sort);

// Whether `list` holds every entry of `expected`, both compared in normalised form.
bool containsAllExts(const std::vector<std::string>& list,
                     const std::vector<std::string>& expected);
bool containsAllNames(const std::vector<std::string>& list,
                      const std::vector<std::string>& expected);

}  // namespace kestrova
