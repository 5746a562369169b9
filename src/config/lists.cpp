/*
 * Brings lists of strings into a trimmed form without duplicates and tests whether one list covers
 * another. Extensions and names go through normalizeLowered, which also lowers and sorts them,
 * while uniqueStrings ignores letter case only when looking for duplicates. The containment tests
 * normalise both sides first, because the check beneath them depends on sorted input.
 */
#include "config/lists.h"

#include <algorithm>
#include <unordered_set>

#include "base/text.h"

namespace kestrova {
namespace {

// Lower-cased and trimmed entries, empties dropped, `prefix` put in front where missing,
// duplicates dropped, sorted.
std::vector<std::string> normalizeLowered(const std::vector<std::string>& list,
                                          std::string_view prefix) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const auto& entry : list) {
    const std::string lowered = ToLower(entry);
    std::string item(TrimSpace(lowered));
    if (item.empty()) continue;
    // Done before the duplicate test, so that "go" and ".GO" end as the single entry ".go". An
    // empty prefix matches every item and adds nothing.
    if (!item.starts_with(prefix)) item.insert(0, prefix);
    if (seen.insert(item).second) out.push_back(std::move(item));
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool containsAllSorted(const std::vector<std::string>& list,
                       const std::vector<std::string>& expected) {
  // std::includes needs both ranges sorted in the same order; an empty `expected` counts as
  // contained.
  return std::includes(list.begin(), list.end(), expected.begin(), expected.end());
}

}  // namespace

std::vector<std::string> normalizeExts(const std::vector<std::string>& list) {
  return normalizeLowered(list, ".");
}

std::vector<std::string> normalizeNames(const std::vector<std::string>& list) {
  return normalizeLowered(list, "");
}

std::vector<std::string> uniqueStrings(const std::vector<std::string>& list, bool sort) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const auto& entry : list) {
    std::string item(TrimSpace(entry));
    if (item.empty()) continue;
    // The set gets the lowered copy and the result the written form: "Docs" followed by " docs"
    // leaves just "Docs".
    if (seen.insert(ToLower(item)).second) out.push_back(std::move(item));
  }
  if (sort) std::sort(out.begin(), out.end());
  return out;
}

bool containsAllExts(const std::vector<std::string>& list,
                     const std::vector<std::string>& expected) {
  return containsAllSorted(normalizeExts(list), normalizeExts(expected));
}

bool containsAllNames(const std::vector<std::string>& list,
                      const std::vector<std::string>& expected) {
  return containsAllSorted(normalizeNames(list), normalizeNames(expected));
}

}  // namespace kestrova
