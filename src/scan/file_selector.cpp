#include "scan/file_selector.h"

#include <array>

#include "base/glob.h"
#include "base/path.h"
#include "base/text.h"
#include "scan/scanner.h"

namespace kestrova {
namespace {

constexpr std::array<std::string_view, 9> kDatabaseExtensions = {
    ".db", ".db3", ".mdb", ".sdf", ".accdb", ".realm", ".duckdb", ".sqlite", ".sqlite3"};

// Write-ahead logs, shared-memory indexes and journals that belong to a database file.
constexpr std::array<std::string_view, 9> kDatabaseCompanionSuffixes = {
    ".db-wal",      ".db-shm",      ".db-journal",
    ".sqlite-wal",  ".sqlite-shm",  ".sqlite-journal",
    ".sqlite3-wal", ".sqlite3-shm", ".sqlite3-journal"};

bool EndsWithFold(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && EqualFold(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

FileSelector::FileSelector(const Rules& rules) : rules_(rules) {
  loweredGlobs_.reserve(rules.ExcludeFileGlobs.size());
  for (const auto& pattern : rules.ExcludeFileGlobs) loweredGlobs_.push_back(ToLower(pattern));
}

bool FileSelector::MatchesExcludeGlobs(std::string_view relPath, std::string_view name) {
  if (loweredGlobs_.empty()) return false;
  ToLowerInto(name, lowerName_);
  ToLowerInto(relPath, lowerRelPath_);
  for (const auto& pattern : loweredGlobs_) {
    if (GlobMatch(pattern, lowerName_) || GlobMatch(pattern, lowerRelPath_)) return true;
  }
  return false;
}

bool FileSelector::Excluded(std::string_view relPath, std::string_view name, bool database) {
  if (MatchesExcludeGlobs(relPath, name)) return true;
  if (database) return false;
  // A name such as ".gitignore" is all extension.
  ToLowerInto(path::Ext(name), lowerExt_);
  return !rules_.IncludeExt.contains(lowerExt_);
}

bool isDatabaseArtifact(std::string_view name) {
  const std::string_view ext = path::Ext(name);
  for (const auto candidate : kDatabaseExtensions) {
    if (EqualFold(ext, candidate)) return true;
  }
  for (const auto suffix : kDatabaseCompanionSuffixes) {
    if (EndsWithFold(name, suffix)) return true;
  }
  return false;
}

bool shouldExcludeFile(std::string_view relPath, std::string_view name, const Rules& rules) {
  return FileSelector(rules).Excluded(relPath, name, isDatabaseArtifact(name));
}

bool matchesExcludeFileGlobs(std::string_view relPath, std::string_view name, const Rules& rules) {
  return FileSelector(rules).MatchesExcludeGlobs(relPath, name);
}

}  // namespace kestrova
