#pragma once
// Restoring a snapshot, the whole project or one file, in place or elsewhere, optionally
// deleting what the snapshot lacks; and the preview of what that would do.

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/progress.h"
#include "project/rules.h"
#include "store/project_lock.h"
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
// Overwrite names every target that exists, also those a whole-project restore leaves as they
// are because they match the snapshot by size and time (see Apply).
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
// writing. Each target is written through a temporary file and renamed into place. The caller
// holds the project lock of `BackupDir` (`lock`), so retention removes no blob while it is
// read; every blob needed is found before the first file is written. A file whose folder below the target is a symbolic link is left alone and named
// in the error at the end; the other files are restored. Reports the phase "restore" (files
// and bytes); a stop request ends it between two pieces of a file with ErrStopped, saying how
// many files were restored: each of them whole, the one in progress left as it was, no extra
// file deleted. A whole-project restore does not write a target that is a regular file with
// the size and modification time the snapshot recorded for it: as a snapshot trusts its
// state, it takes the file to hold the recorded content without reading it (bytes changed
// behind an unchanged size and time stay). Restored files carry the time of the restore, not
// the recorded one, so a file written by one restore is written again by the next.
Result<Preview> Apply(const Snapshot& snapshot, const Options& options, const ProjectLock& lock,
                      const OperationControl& control = {});

// Restores the snapshot's files `restorePaths` (manifest paths, used exactly as given) to
// their places below `targetRoot`, then deletes the files `deletePaths` (relative paths)
// there, under the lock of `backupDir` and with the same checks and link rule as Apply. Errors:
// "restore %s: %w" (before any file is written when the path or its blob is missing),
// "delete changed file %s: %w". Reports the phase "restore"; a stop ends it between files with
// ErrStopped, deleting nothing.
Status RestoreFiles(const Snapshot& snapshot, const std::string& backupDir,
                    const std::string& targetRoot, const std::vector<std::string>& restorePaths,
                    const std::vector<std::string>& deletePaths, const ProjectLock& lock,
                    const OperationControl& control = {});

}  // namespace kestrova::restore
