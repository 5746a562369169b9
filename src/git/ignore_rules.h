#pragma once
// What git would leave out below a folder that lies in a git work tree: its ignore files
// (nested .gitignore files, the repository's info/exclude, the user's excludes file) with git's
// own semantics, and its index, whose files count whatever those rules say. Opened once per
// scan, so a changed ignore file counts from the next scan on.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "base/error.h"
#include "git/libgit2.h"

namespace kestrova::git {

class IgnoreRules {
 public:
  // None when `folder` lies in no git work tree (or only in a bare repository).
  static Result<std::optional<IgnoreRules>> Open(const std::string& folder);

  // Paths are below the folder given to Open, "/"-separated.
  bool IsTracked(std::string_view relPath) const;
  // Whether a tracked file lies somewhere below the folder `relDir`.
  bool HoldsTracked(std::string_view relDir) const;
  // Whether git's ignore rules leave the path out (a folder's rules cover what lies below it).
  Result<bool> IsIgnored(std::string_view relPath, bool isDir) const;

  // The rule that leaves the path out, as git names it ("sub/.gitignore:3 build/"), asked of
  // git's own program: the library says whether, not which. Empty when git cannot tell.
  std::string DecidingRule(std::string_view relPath, bool isDir) const;

  // The work tree's top folder, and the path of `relPath` from there.
  const std::string& WorkTree() const { return workTree_; }
  std::string InWorkTree(std::string_view relPath) const;

 private:
  IgnoreRules() = default;

  RepositoryHandle repo_;
  std::string workTree_;
  // The folder's place below the work tree: empty, or ending in "/".
  std::string prefix_;
  std::unordered_set<std::string> tracked_;
  std::unordered_set<std::string> trackedDirs_;
};

}  // namespace kestrova::git
