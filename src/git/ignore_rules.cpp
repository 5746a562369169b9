/*
 * Answers which paths below one folder git tracks or ignores. Open finds the repository, works out
 * the folder's place in the work tree and copies the index paths into two sets, from which
 * IsTracked and HoldsTracked answer without the library. IsIgnored asks the library on each call,
 * and DecidingRule runs the git program. Callers pass paths relative to the folder; `prefix_`
 * turns them into the work-tree paths git expects.
 */
#include "git/ignore_rules.h"

#include <chrono>

#include "base/diagnostics.h"
#include "platform/path.h"
#include "base/text.h"
#include "platform/child_process.h"
#include "platform/executable.h"

namespace kestrova::git {
namespace {

// For work tree "/w" the folder "/w/a/b" gives "a/b/", and "/w" itself gives an empty string, so
// the result can be put straight in front of a relative path.
Result<std::string> relativeToWorkTree(const std::string& workTree, const std::string& folder) {
  std::string rel;
  if (!path::RelativeBelow(path::Clean(workTree), path::Clean(folder), rel)) {
    return Fail("folder " + folder + " is not below its work tree " + workTree);
  }
  if (rel == ".") return std::string();
  return path::ToSlash(rel) + "/";
}

}  // namespace

Result<std::optional<IgnoreRules>> IgnoreRules::Open(const std::string& folder) {
  EnsureLibraryReady();
  git_repository* opened = nullptr;
  if (const int code = git_repository_open_ext(&opened, folder.c_str(), 0, nullptr); code != 0) {
    // The search also climbs through the parent folders, so this means no repository at all, which
    // is an ordinary answer and not an error.
    if (code == GIT_ENOTFOUND) return std::nullopt;
    return Fail(LibraryError("open git repository", code));
  }
  IgnoreRules rules;
  rules.repo_.reset(opened);
  const char* workdir = git_repository_workdir(opened);
  if (workdir == nullptr) return std::nullopt;
  rules.workTree_ = path::Clean(workdir);
  TRY_ASSIGN(rules.prefix_, relativeToWorkTree(rules.workTree_, folder));

  git_index* index = nullptr;
  if (const int code = git_repository_index(&index, opened); code != 0) {
    return Fail(LibraryError("read git index", code));
  }
  const IndexHandle owned(index);
  const size_t count = git_index_entrycount(index);
  rules.tracked_.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const std::string_view full = git_index_get_byindex(index, i)->path;
    // The slash ending the prefix keeps siblings out: "a/" does not match "ab/x".
    if (!full.starts_with(rules.prefix_)) continue;
    const std::string_view rel = full.substr(rules.prefix_.size());
    // The folders above are few and shared: stop at the first one already known.
    for (size_t slash = rel.rfind('/'); slash != std::string_view::npos && slash > 0;
         slash = rel.rfind('/', slash - 1)) {
      // "src/git/a.cpp" adds "src/git", then "src". A known folder had its parents added along
      // with it, so the climb can end there.
      if (!rules.trackedDirs_.emplace(rel.substr(0, slash)).second) break;
    }
    rules.tracked_.emplace(rel);
  }
  return rules;
}

bool IgnoreRules::IsTracked(std::string_view relPath) const {
  return tracked_.contains(std::string(relPath));
}

// Folders are stored without a trailing slash, so "src" is found and "src/" is not. The opened
// folder itself has no entry.
bool IgnoreRules::HoldsTracked(std::string_view relDir) const {
  return trackedDirs_.contains(std::string(relDir));
}

// Judges by the rules alone, so a tracked file can come back as ignored; IsTracked and
// HoldsTracked supply the other half.
Result<bool> IgnoreRules::IsIgnored(std::string_view relPath, bool isDir) const {
  std::string inTree = InWorkTree(relPath);
  // A trailing slash tells the library it is a folder without looking.
  if (isDir) inTree += '/';
  int ignored = 0;
  if (const int code = git_ignore_path_is_ignored(&ignored, repo_.get(), inTree.c_str());
      code != 0) {
    return Fail(LibraryError("check git ignore rules for " + inTree, code));
  }
  return ignored != 0;
}

std::string IgnoreRules::DecidingRule(std::string_view relPath, bool isDir) const {
  const std::optional<std::string> program = platform::FindProgramOnPath("git");
  if (!program) return {};
  std::string inTree = InWorkTree(relPath);
  if (isDir) inTree += '/';
  // One line: "<source>:<line>:<pattern>\t<path>"; the path goes after "--", never as an option.
  auto answer = platform::ChildProcess::RunToEnd(
      {*program, "-C", workTree_, "check-ignore", "--verbose", "--no-index", "--", inTree},
      std::chrono::seconds(10));
  // git exits with 1 when no rule matches, so only a failure to run it is reported.
  if (!answer || answer->status != 0) {
    if (!answer) Diagnostic("git check-ignore failed: " + answer.error().Message());
    return {};
  }
  const std::string_view line = answer->output;
  const std::string_view rule = line.substr(0, line.find('\t'));
  // Source and pattern may hold colons themselves: the line number between them is the first
  // run of digits with a colon on each side.
  for (size_t colon = rule.find(':'); colon != std::string_view::npos;
       colon = rule.find(':', colon + 1)) {
    const size_t digitsEnd = rule.find_first_not_of("0123456789", colon + 1);
    // In "C:/w/.gitignore:3:build/" the first colon has no digits after it and is skipped; the
    // second gives "C:/w/.gitignore:3 build/".
    if (digitsEnd == colon + 1 || digitsEnd == std::string_view::npos || rule[digitsEnd] != ':') {
      continue;
    }
    return std::string(rule.substr(0, digitsEnd)) + " " + std::string(rule.substr(digitsEnd + 1));
  }
  return {};
}

std::string IgnoreRules::InWorkTree(std::string_view relPath) const {
  return prefix_ + std::string(relPath);
}

}  // namespace kestrova::git
