/*
 * Looks up manifest entries by requested path, either by walking the list or through a hash map
 * built once. Both ways normalise the request with manifestPath but compare it with RelPath
 * exactly as recorded, and foundOrMissing turns a null result into ErrNotFound for both.
 */
#include "restore/snapshot_index.h"

#include <fmt/format.h>

#include "platform/path.h"
#include "base/text.h"

namespace kestrova::restore {
namespace {

// A requested path in the form the manifest records.
std::string manifestPath(const std::string& relPath) {
  return path::ToSlash(path::Clean(path::FromSlash(relPath)));
}

Result<const SnapshotFile*> foundOrMissing(const SnapshotFile* entry, const std::string& relPath) {
  if (entry == nullptr) {
    return Fail(
        Error::Of(ErrNotFound, fmt::format("file {} not found in snapshot", Quote(relPath))));
  }
  return entry;
}

}  // namespace

const SnapshotFile* findSnapshotFile(const Snapshot& snapshot, const std::string& relPath) {
  const std::string wanted = manifestPath(relPath);
  for (const SnapshotFile& file : snapshot.Files) {
    if (file.RelPath == wanted) return &file;
  }
  return nullptr;
}

Result<const SnapshotFile*> requestedFile(const Snapshot& snapshot, const std::string& relPath) {
  return foundOrMissing(findSnapshotFile(snapshot, relPath), relPath);
}

SnapshotIndex::SnapshotIndex(const Snapshot& snapshot) {
  // The keys are views of each RelPath, not copies, so the snapshot's file list must not change
  // while the index is in use.
  byPath_.reserve(snapshot.Files.size());
  // emplace keeps the first of equal paths, as the walk of findSnapshotFile does.
  for (const SnapshotFile& file : snapshot.Files) byPath_.emplace(file.RelPath, &file);
}

const SnapshotFile* SnapshotIndex::Find(const std::string& relPath) const {
  // The temporary string behind the lookup key lives until find has returned.
  const auto found = byPath_.find(manifestPath(relPath));
  return found == byPath_.end() ? nullptr : found->second;
}

Result<const SnapshotFile*> SnapshotIndex::Requested(const std::string& relPath) const {
  return foundOrMissing(Find(relPath), relPath);
}

}  // namespace kestrova::restore
