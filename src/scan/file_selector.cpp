/*
 * Turns names and paths into selection reasons: the rules are tried in a fixed order and the first
 * that settles the matter wins. The constructor lowers the globs, Classify and ClassifyFolder
 * decide, and LastDetail then gives the text behind the decision. The matched glob and the lowered
 * text stay in members between calls, so a selector must not be shared between threads, and
 * LastDetail must follow the call it explains.
 */
#include "scan/file_selector.h"

#include <array>

#include "base/diagnostics.h"
#include "base/glob.h"
#include "platform/path.h"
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

// The length test must come first: with a suffix longer than the text the subtraction would wrap
// around and substr would throw.
bool EndsWithFold(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && EqualFold(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

// Holds references to `rules` and `git`, so both must outlive the selector. loweredGlobs_ keeps
// the order of ExcludeFileGlobs, because LastDetail uses an index into one to read the other.
FileSelector::FileSelector(const Rules& rules, const git::IgnoreRules* git)
    : rules_(rules), git_(git) {
  loweredGlobs_.reserve(rules.ExcludeFileGlobs.size());
  for (const auto& pattern : rules.ExcludeFileGlobs) loweredGlobs_.push_back(ToLower(pattern));
}

bool FileSelector::MatchesExcludeGlobs(std::string_view relPath, std::string_view name) {
  if (loweredGlobs_.empty()) return false;
  ToLowerInto(name, lowerName_);
  ToLowerInto(relPath, lowerRelPath_);
  for (size_t i = 0; i < loweredGlobs_.size(); ++i) {
    const std::string& pattern = loweredGlobs_[i];
    // A pattern may match the bare name or the whole relative path, so "*.tmp" can hit through the
    // name a file that lies deep in the tree.
    if (GlobMatch(pattern, lowerName_) || GlobMatch(pattern, lowerRelPath_)) {
      matchedGlob_ = i;
      return true;
    }
  }
  return false;
}

Result<SelectionReason> FileSelector::Classify(std::string_view relPath, std::string_view name,
                                               bool database) {
  // Exclude patterns come first, so they also leave out database files and files that git tracks.
  if (MatchesExcludeGlobs(relPath, name)) return SelectionReason::kPattern;
  if (database) return SelectionReason::kDatabase;
  if (git_ != nullptr) {
    // A tracked file is settled before the ignore rules are asked, as git itself keeps tracking a
    // file that a later rule matches. With git present the name and extension lists below are not
    // reached.
    if (git_->IsTracked(relPath)) return SelectionReason::kGitTracked;
    TRY_ASSIGN(const bool ignored, git_->IsIgnored(relPath, false));
    return ignored ? SelectionReason::kGitIgnored : SelectionReason::kGitNotIgnored;
  }
  // Lowered again because MatchesExcludeGlobs returns before filling lowerName_ when there are no
  // patterns.
  ToLowerInto(name, lowerName_);
  if (rules_.IncludeNames.contains(lowerName_)) return SelectionReason::kName;
  // A name such as ".gitignore" is all extension.
  ToLowerInto(path::Ext(name), lowerExt_);
  return rules_.IncludeExt.contains(lowerExt_) ? SelectionReason::kExtension
                                               : SelectionReason::kExtensionNotSelected;
}

Result<SelectionReason> FileSelector::ClassifyFolder(std::string_view relPath,
                                                     std::string_view name,
                                                     std::string_view absPath) {
  // The project's own exclusions precede git's, so an excluded folder stays out even when it holds
  // tracked files.
  if (rules_.ShouldExcludeDir(name)) return SelectionReason::kExcludedFolder;
  if (rules_.IsSkippedDir(absPath)) return SelectionReason::kBackupFolder;
  // Git lists no file below an ignored folder except those it tracks.
  if (git_ != nullptr && !git_->HoldsTracked(relPath)) {
    TRY_ASSIGN(const bool ignored, git_->IsIgnored(relPath, true));
    if (ignored) return SelectionReason::kGitIgnored;
  }
  return SelectionReason::kFolder;
}

std::string FileSelector::LastDetail(SelectionReason reason, std::string_view name) const {
  switch (reason) {
    case SelectionReason::kPattern:
      // Taken from the rules rather than loweredGlobs_, so the user sees the pattern in its own
      // case. The index means something only after a match.
      return rules_.ExcludeFileGlobs[matchedGlob_];
    case SelectionReason::kName:
    case SelectionReason::kExcludedFolder:
    case SelectionReason::kBackupFolder:
      return std::string(name);
    case SelectionReason::kExtension:
    case SelectionReason::kExtensionNotSelected:
      return ToLower(path::Ext(name));
    default:
      return {};
  }
}

Result<std::optional<git::IgnoreRules>> OpenIgnoreRules(const Rules& rules) {
  if (!rules.FollowGitignore) return std::nullopt;
  TRY_ASSIGN_WRAP(std::optional<git::IgnoreRules> opened, "read git ignore rules",
                  git::IgnoreRules::Open(rules.Root));
  // Only noted, not failed: callers then pass a null `git` and the name and extension lists
  // decide. An error while opening is returned instead.
  if (!opened) Diagnostic("scan gitignore no-work-tree root=" + Quote(rules.Root));
  return opened;
}

bool isDatabaseArtifact(std::string_view name) {
  const std::string_view ext = path::Ext(name);
  for (const auto candidate : kDatabaseExtensions) {
    if (EqualFold(ext, candidate)) return true;
  }
  // Compared with the end of the whole name, ignoring case, so "App.DB-wal" counts although its
  // extension is not in the first list.
  for (const auto suffix : kDatabaseCompanionSuffixes) {
    if (EndsWithFold(name, suffix)) return true;
  }
  return false;
}

bool shouldExcludeFile(std::string_view relPath, std::string_view name, const Rules& rules) {
  // No git rules are passed, so only the patterns, the database test and the lists count. Should
  // Classify fail, the file counts as excluded.
  const auto reason = FileSelector(rules, nullptr).Classify(relPath, name, isDatabaseArtifact(name));
  return !reason || !IsSelected(*reason);
}

bool matchesExcludeFileGlobs(std::string_view relPath, std::string_view name, const Rules& rules) {
  // Each call lowers every pattern again; for many files, keep one FileSelector instead.
  return FileSelector(rules, nullptr).MatchesExcludeGlobs(relPath, name);
}

}  // namespace kestrova
