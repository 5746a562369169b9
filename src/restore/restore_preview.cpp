/*
 * Works out which files a restore would overwrite, create and delete, and holds the path checks it
 * uses for this. BuildPreview handles one file when options.File is set and otherwise walks the
 * manifest. There, each entry must pass the blob path check and the target path check before
 * classify puts it in a list, so one bad entry fails the whole preview. The targets are also
 * gathered in a set, and with DeleteExtra the scanned files absent from that set become the
 * deletions.
 */
#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "platform/path.h"
#include "base/text.h"
#include "platform/file.h"
#include "restore/restore_steps.h"
#include "scan/scanner.h"

namespace kestrova::restore {
namespace {

// `path` joined below `root`, provided it names something strictly inside it.
bool staysBelow(const std::string& root, const std::string& relPath, std::string& joined) {
  // Tested before the join, since the joined path no longer shows whether relPath was absolute.
  if (path::IsRooted(relPath)) return false;
  joined = path::Join(root, relPath);
  std::string rel;
  return path::RelativeBelow(root, joined, rel) && rel != ".";
}

// Overwrite when the target can be queried, else Create.
void classify(Preview& preview, const std::string& target) {
  if (platform::Stat(target)) {
    preview.Overwrite.push_back(target);
  } else {
    preview.Create.push_back(target);
  }
}

}  // namespace

std::string SingleTarget::Path() const { return path::Join(root, rel); }

Result<SingleTarget> singleFileTarget(const SnapshotFile& entry, const Options& options) {
  const std::string& dest = options.Destination;
  if (dest.empty()) {
    TRY_ASSIGN(std::string rel, entryRelPath(entry.RelPath));
    return SingleTarget{options.ProjectRoot, std::move(rel)};
  }
  // A folder cannot be replaced by a file; the file goes into it, as a copy would.
  const auto info = platform::Stat(dest);
  // The trailing slash counts even when the folder does not exist yet. For entry src/a.go,
  // "/tmp/out/" gives a.go below /tmp/out/, while "/tmp/out" with nothing there gives a file named
  // out below /tmp.
  if (dest.ends_with('/') || (info && info->IsDir())) {
    return SingleTarget{dest, path::Base(entry.RelPath)};
  }
  return SingleTarget{path::Dir(dest), path::Base(dest)};
}

Result<std::string> blobSourcePath(const std::string& backupDir, const std::string& blobPath) {
  std::string source;
  if (!staysBelow(path::Join(backupDir, "blobs"), path::FromSlash(blobPath), source)) {
    return Fail(fmt::format("unsafe blob path in snapshot: {}", Quote(blobPath)));
  }
  return source;
}

Result<std::string> entryRelPath(const std::string& relPath) {
  const std::string cleaned = path::Clean(path::FromSlash(relPath));
  // Cleaning has already folded inner steps, so only a leading ".." is left to look for: "a/../b"
  // becomes "b" and passes, "a/../../b" becomes "../b" and fails. A name such as "..x" passes,
  // because the prefix tested includes the slash.
  if (path::IsRooted(relPath) || cleaned == "." || cleaned == ".." || cleaned.starts_with("../")) {
    return Fail(fmt::format("unsafe path in snapshot: {}", Quote(relPath)));
  }
  return cleaned;
}

Result<std::string> entryTarget(const std::string& targetRoot, const std::string& relPath) {
  TRY_ASSIGN(const std::string rel, entryRelPath(relPath));
  return path::Join(targetRoot, rel);
}

std::string targetRoot(const Options& options) {
  return options.Destination.empty() ? options.ProjectRoot : options.Destination;
}

Result<Preview> buildSingleFilePreview(const Snapshot& snapshot, const Options& options) {
  TRY_ASSIGN(const SnapshotFile* entry, requestedFile(snapshot, options.File));
  // Only the check matters here and the path is dropped; whether the blob is present is not looked
  // at.
  TRY(blobSourcePath(options.BackupDir, entry->BlobPath));
  TRY_ASSIGN(const SingleTarget target, singleFileTarget(*entry, options));
  Preview preview;
  classify(preview, target.Path());
  return preview;
}

Result<Preview> buildProjectPreview(const Snapshot& snapshot, const Options& options,
                                    ProgressMeter* meter) {
  const std::string root = targetRoot(options);
  Preview preview;
  std::unordered_set<std::string> keep;
  keep.reserve(snapshot.Files.size());
  if (meter != nullptr) meter->Phase(ProgressPhase::kPreview, snapshot.Files.size());
  for (const SnapshotFile& entry : snapshot.Files) {
    if (meter != nullptr) {
      TRY(meter->CheckStop());
      meter->AddFiles();
    }
    TRY(blobSourcePath(options.BackupDir, entry.BlobPath));
    TRY_ASSIGN(std::string target, entryTarget(root, entry.RelPath));
    classify(preview, target);
    // Moved last, because classify still needs the string.
    keep.insert(std::move(target));
  }
  if (options.DeleteExtra) {
    TRY_ASSIGN(const auto candidates, restorableDeleteCandidates(root, options));
    for (const std::string& candidate : candidates) {
      // Compared as plain strings: a file is spared only when its cleaned path is spelled exactly
      // like the target joined from the root. The set must therefore hold all targets before this
      // loop starts.
      if (!keep.contains(candidate)) preview.Delete.push_back(candidate);
    }
  }
  std::sort(preview.Overwrite.begin(), preview.Overwrite.end());
  std::sort(preview.Create.begin(), preview.Create.end());
  std::sort(preview.Delete.begin(), preview.Delete.end());
  return preview;
}

Result<std::vector<std::string>> restorableDeleteCandidates(const std::string& root,
                                                            const Options& options) {
  if (!options.Rules) return Fail("restore rules are required when deleting extra files");
  // A copy, so that pointing Root at the restore target leaves the caller's rules as they were.
  Rules rules = *options.Rules;
  rules.Root = path::Clean(root);
  auto scan = ProjectFiles({}, rules);
  if (!scan) {
    // A target folder that does not exist has nothing to delete. A does-not-exist error while the
    // root is there came from something else and still fails.
    if (scan.error().IsNotExist() && !platform::Exists(rules.Root)) {
      return std::vector<std::string>{};
    }
    return FailWrap("scan restore target", scan.error());
  }
  std::vector<std::string> paths;
  paths.reserve(scan->Files.size());
  for (const Candidate& candidate : scan->Files) paths.push_back(path::Clean(candidate.AbsPath));
  return paths;
}

Result<Preview> BuildPreview(const Snapshot& snapshot, const Options& options,
                             const OperationControl& control) {
  if (!options.File.empty()) return buildSingleFilePreview(snapshot, options);
  ProgressMeter meter(control);
  auto preview = buildProjectPreview(snapshot, options, &meter);
  // Only a stop is reworded; other errors pass through unchanged.
  if (!preview && preview.error().Is(ErrStopped)) {
    return Fail(Error::Of(ErrStopped, "restore preview stopped; nothing written"));
  }
  return preview;
}

}  // namespace kestrova::restore
