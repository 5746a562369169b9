#pragma once
// The steps that BuildPreview, Apply and RestoreFiles share.

#include <string>
#include <vector>

#include "base/error.h"
#include "base/progress.h"
#include "restore/restore.h"
#include "restore/snapshot_index.h"
#include "restore/target_tree.h"

namespace kestrova::restore {

// Where a single-file restore writes: the path `rel` below the folder `root`, which the
// restore may walk from. The destination itself (a folder named as the destination, or one
// written with a trailing separator, receives the file under its own name), else the
// entry's place below the project root.
struct SingleTarget {
  std::string root;
  std::string rel;
  std::string Path() const;
};
Result<SingleTarget> singleFileTarget(const SnapshotFile& entry, const Options& options);

// The blob file of `blobPath` below the backup folder's "blobs" folder, or an error when the
// path is absolute or leads out of that folder.
Result<std::string> blobSourcePath(const std::string& backupDir, const std::string& blobPath);

// An entry's path cleaned, or "unsafe path in snapshot: %q" when it is absolute or leads out
// of the folder it is restored into.
Result<std::string> entryRelPath(const std::string& relPath);
// Where an entry lands below `targetRoot`, or the error of entryRelPath.
Result<std::string> entryTarget(const std::string& targetRoot, const std::string& relPath);

// The root a whole-project restore writes into.
std::string targetRoot(const Options& options);

Result<Preview> buildSingleFilePreview(const Snapshot& snapshot, const Options& options);
// Counts the entries looked at on `meter` (may be null) and stops there on request.
Result<Preview> buildProjectPreview(const Snapshot& snapshot, const Options& options,
                                    ProgressMeter* meter = nullptr);

// Files below `root` that the project's rules select (the only ones a restore may delete).
Result<std::vector<std::string>> restorableDeleteCandidates(const std::string& root,
                                                            const Options& options);

// "read blob %s: %w" unless the blob file `source` is there. A restore checks every blob it
// needs before it writes its first file, so a missing one changes nothing.
Status checkBlob(const std::string& source);

// Streams the blob `source` into `relPath` below the tree through a temporary file beside
// it. An existing file keeps its permission bits; a new one gets those the umask gives any
// new file. Fails with platform::ErrLinkOnPath when a folder on the way is a link.
// A stop on `meter` leaves the target as it was.
Status copyBlob(const std::string& source, TargetTree& tree, const std::string& relPath,
                ProgressMeter* meter = nullptr);

// "restore stopped after N of M file(s); <outcome>" as an ErrStopped error.
Error stoppedAfter(uint64_t done, size_t total, std::string_view outcome);

// Files a restore left alone because a folder on their way is a symbolic link (full paths).
// The restore goes on with the others and fails at the end, naming each.
struct LinkRefusals {
  std::vector<std::string> notWritten;
  std::vector<std::string> notDeleted;
  Status Outcome() const;
};
bool IsLinkRefusal(const Error& error);

}  // namespace kestrova::restore
