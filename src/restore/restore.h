#pragma once
// Restoring a snapshot, the whole project or one file, in place or elsewhere, optionally
// deleting what the snapshot lacks; and the preview of what that would do.

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/progress.h"
#include "project/rules.h"
#include "store/snapshot.h"

namespace kestrova::restore {

struct Options {
  std::string ProjectRoot;  // the default target
  std::string BackupDir;    // where the blobs are read from
  std::optional<kestrova::Rules> Rules;  // needed only with DeleteExtra
  std::string File;         // a relative path: only this file; empty: the whole project
  // Whole project: the folder to restore into instead of ProjectRoot. One file: the file.
  std::string Destination;
  bool PreviewOnly = false;
  bool DeleteExtra = false;  // whole project only: delete rule-selected files the snapshot lacks
};

// Full target paths; each list in ascending byte order for a whole-project restore.
struct Preview {
  std::vector<std::string> Overwrite;
  std::vector<std::string> Create;
  std::vector<std::string> Delete;
};

// What a restore would do. Fails before anything is written when an entry's path is absolute
// or leaves the target, or its blob path leaves the blobs folder.
// Reports the phase "preview" (entries looked at); stopped, ErrStopped and nothing written.
Result<Preview> BuildPreview(const Snapshot& snapshot, const Options& options,
                             const OperationControl& control = {});

// Builds the preview and, unless PreviewOnly, restores; returns the preview computed before
// writing. Each target is written through a temporary file and renamed into place. Reports
// the phase "restore" (files and bytes); a stop request ends it between two pieces of a file
// with ErrStopped, saying how many files were restored: each of them whole, the one in
// progress left as it was, no extra file deleted.
Result<Preview> Apply(const Snapshot& snapshot, const Options& options,
                      const OperationControl& control = {});

}  // namespace kestrova::restore
