/*
 * Walks a backup folder from its state file through the snapshots' lists to the blobs they name,
 * gathering problems as text instead of stopping at the first bad snapshot or blob. Blobs are read
 * only after all the lists, through BlobContent, and their digest is compared with their file
 * name.
 */
#include "support/backup_check.h"

#include <set>

#include "platform/path.h"
#include "platform/file.h"
#include "store/blob_read.h"
#include "store/catalogue.h"
#include "store/layout.h"
#include "store/project_state.h"
#include "support/store_fixture.h"

namespace kestrova::testing {

Result<std::string> BlobContent(const std::string& rawPath) {
  TRY_ASSIGN(const BlobFile blob, FindBlobFile(rawPath));
  std::string content;
  TRY(CopyBlobContent(blob, [&content](std::string_view piece) {
    content.append(piece);
    return Ok();
  }, {}));
  return content;
}

std::vector<std::string> CheckBackupFolder(const std::string& backupDir) {
  std::vector<std::string> problems;
  const Paths paths = PathsFor(backupDir);
  if (auto state = LoadState(paths); !state) problems.push_back(state.error().Message());
  auto manifests = ListSnapshots(backupDir);
  // A process killed before it laid the folder out leaves no "snapshots" folder, and then no
  // state either: nothing was written that could be half done.
  if (!manifests && manifests.error().IsNotExist() && !platform::Exists(paths.StateFile)) {
    return problems;
  }
  if (!manifests) return {manifests.error().Message()};
  // A set, because snapshots can share blobs: each path is read and hashed once.
  std::set<std::string> blobs;
  for (const auto& manifest : *manifests) {
    auto snapshot = LoadSnapshot(manifest);
    if (!snapshot) {
      problems.push_back(manifest + ": " + snapshot.error().Message());
      // A list that does not load names no blobs to check, but the other snapshots are still
      // examined.
      continue;
    }
    for (const auto& file : snapshot->Files) {
      if (path::Base(file.BlobPath) != file.Hash + ".blob") {
        problems.push_back(manifest + ": " + file.RelPath + " names blob " + file.BlobPath);
      }
      // Added even when the name did not fit the entry's hash, so the blob's content is still
      // compared with its own name.
      blobs.insert(file.BlobPath);
    }
  }
  for (const auto& blob : blobs) {
    auto bytes = BlobContent(path::Join(paths.BlobsDir, blob));
    if (!bytes) {
      problems.push_back("blob " + blob + ": " + bytes.error().Message());
    } else if (DigestOf(*bytes) + ".blob" != path::Base(blob)) {
      problems.push_back("blob " + blob + " holds other bytes");
    }
  }
  return problems;
}

}  // namespace kestrova::testing
