#pragma once
// A snapshot manifest: every file of a project at one moment, where its content is stored,
// and what changed since the snapshot before.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/time.h"
#include "git/work_tree_context.h"
#include "store/layout.h"

namespace kestrova {

struct SnapshotFile {
  std::string RelPath;   // "/" separators
  int64_t Size = 0;
  Timestamp ModTime;
  std::string Hash;      // SHA-256 of the content, 64 lower-case hexadecimal digits
  std::string BlobPath;  // relative to the "blobs" folder, "/" separators

  friend bool operator==(const SnapshotFile&, const SnapshotFile&) = default;
};

struct SnapshotSummary {
  int64_t FileCount = 0;
  int64_t AddedCount = 0;
  int64_t ChangedCount = 0;
  int64_t DeletedCount = 0;

  friend bool operator==(const SnapshotSummary&, const SnapshotSummary&) = default;
};

struct Snapshot {
  std::string ID;  // YYYYMMDD-hhmmss.mmm of CreatedAt, UTC
  std::string ProjectName;
  std::string ProjectRoot;
  Timestamp CreatedAt;
  std::string Reason;
  std::vector<SnapshotFile> Files;   // ascending byte order of RelPath
  std::vector<std::string> Deleted;  // ascending byte order
  SnapshotSummary Summary;
  // Where the project folder stood in git; none outside a work tree and in older versions.
  std::optional<GitContext> Git;

  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// What a snapshot list shows of a manifest: everything but its file entries and deleted paths.
struct SnapshotHead {
  std::string ID;
  std::string ProjectName;
  Timestamp CreatedAt;
  std::string Reason;
  SnapshotSummary Summary;
  std::optional<GitContext> Git;

  friend bool operator==(const SnapshotHead&, const SnapshotHead&) = default;
};

// Returned when a snapshot was asked for only on change and nothing changed. Recognise it
// with Error::Is, never by its text.
extern const Error ErrNoChanges;

std::string EncodeSnapshot(const Snapshot& snapshot);
Result<Snapshot> DecodeSnapshot(const std::string& text);
// The head of a whole manifest; file entries and deleted paths are skipped, not decoded.
Result<SnapshotHead> DecodeSnapshotHead(const std::string& text);
// A "summary" object on its own.
Result<SnapshotSummary> DecodeSnapshotSummary(std::string_view text);

// Calls `blobPath` with the "blob_path" of every file entry of the manifest `text`, without
// decoding the rest of each entry: orphan collection reads every manifest of a project.
Status ReadBlobPaths(const std::string& text,
                     const std::function<void(std::string_view)>& blobPath);

// Writes the manifest "<ID>.json" into the snapshots folder atomically and makes it durable;
// "write snapshot: ...".
Status saveSnapshot(const Paths& paths, const Snapshot& snapshot);

}  // namespace kestrova
