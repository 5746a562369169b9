#pragma once
// Lists the files of a project folder that its rules select, with change hints from the
// metadata of the previous snapshot.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "base/time.h"
#include "project/rules.h"
#include "scan/selection.h"

namespace kestrova {

struct FileMeta {
  std::string RelPath;
  int64_t Size = 0;
  Timestamp ModTime;
  std::string Hash;

  friend bool operator==(const FileMeta&, const FileMeta&) = default;
};

using FileMetaMap = std::unordered_map<std::string, FileMeta>;

struct Candidate {
  std::string AbsPath;
  std::string RelPath;
  int64_t Size = 0;
  Timestamp ModTime;
  bool NeedsHash = true;
  // A symbolic link taken for its target's content (links followed). Size and ModTime are the
  // link's own, and stay what is recorded for it, so that an unchanged link is not read again.
  bool IsLink = false;
};

struct ScanResult {
  std::vector<Candidate> Files;
  // Whether git's ignore rules decided: the project follows them and lies in a work tree.
  bool FollowedGit = false;
};

// `observer`, when given, is told of every file and folder decided, taken or not.
Result<ScanResult> ProjectFiles(const FileMetaMap& previous, const Rules& rules,
                                SelectionObserver* observer = nullptr);
// Sets each candidate's NeedsHash against `previous`: only a file met with the size and time
// recorded for it is trusted without being read. ProjectFiles does this itself; a caller that
// scans while it is still loading the previous metadata does it afterwards.
void MarkChangedFiles(std::vector<Candidate>& files, const FileMetaMap& previous);

bool shouldExcludeFile(std::string_view relPath, std::string_view name, const Rules& rules);
bool matchesExcludeFileGlobs(std::string_view relPath, std::string_view name, const Rules& rules);
bool isDatabaseArtifact(std::string_view name);

}  // namespace kestrova
