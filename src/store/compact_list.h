#pragma once
// The parts of a format 2 snapshot file: one plain JSON header line, then one zstd frame
// holding either the whole file list or its changes against a full list (its base). See
// docs/FORMAT2.md.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "store/snapshot.h"

namespace kestrova {

struct ListHeader {
  std::string ID;
  std::string ProjectName;
  std::string ProjectRoot;
  Timestamp CreatedAt;
  std::string Reason;
  SnapshotSummary Summary;
  bool Delta = false;
  std::string Base;        // the full list a delta applies to; empty for a full list
  std::string ListSHA256;  // of the complete file list (ListDigest)
  std::optional<GitContext> Git;

  SnapshotHead Head() const { return {ID, ProjectName, CreatedAt, Reason, Summary, Git}; }
};

// The changes that turn a base list into another: entries added or different, paths gone.
struct ListDelta {
  std::vector<SnapshotFile> Set;    // ascending byte order of RelPath
  std::vector<std::string> Remove;  // ascending byte order

  friend bool operator==(const ListDelta&, const ListDelta&) = default;
};

// The header line, ending in a line feed.
std::string EncodeListHeader(const ListHeader& header);
// The header of a format 2 file whose text starts with `firstLine` (without its line feed);
// none when the line is not such a header (a format 1 manifest begins with "{" alone).
Result<std::optional<ListHeader>> DecodeListHeader(std::string_view firstLine);

// A file's text cut into its header line and its compressed body; none for format 1.
struct CompactParts {
  ListHeader header;
  std::string_view body;
};
Result<std::optional<CompactParts>> SplitCompactFile(std::string_view text);

// SHA-256 of the complete list: each entry's body encoding followed by a line feed, in list
// order, so the same list has the same digest however it was stored.
Result<std::string> ListDigest(const std::vector<SnapshotFile>& files);

// The changes that turn the full list whose compressed body (one zstd frame) is `baseFrame`
// into `current` (path order), read entry by entry without holding the base's entries or its
// whole body. "base list does not match its digest" when the base's entries do not give
// `baseDigest`.
Result<ListDelta> DiffAgainstBase(std::string_view baseFrame, std::string_view baseDigest,
                                  const std::vector<SnapshotFile>& current);
std::vector<SnapshotFile> ApplyDelta(const std::vector<SnapshotFile>& base, const ListDelta& delta);

// Calls `entry` with each file of a full list whose compressed body is `frame`, in order, with
// its blob path; decompresses and parses a run of entries at a time instead of the whole body.
// The files alone: the rest of the body is not looked at.
Status ForEachFullListEntry(std::string_view frame,
                            const std::function<Status(const SnapshotFile&)>& entry);

// The uncompressed body of a full list or of a delta, with the snapshot's deleted paths.
// A full body is also handed out in pieces, so that a large one is never held whole; the
// sink's error ends it.
using BodySink = std::function<Status(std::string_view piece)>;
Status EncodeFullBodyTo(const std::vector<SnapshotFile>& files,
                        const std::vector<std::string>& deleted, const BodySink& sink);
std::string EncodeFullBody(const std::vector<SnapshotFile>& files,
                           const std::vector<std::string>& deleted);
std::string EncodeDeltaBody(const ListDelta& delta, const std::vector<std::string>& deleted);

struct ListBody {
  std::vector<SnapshotFile> Files;  // full list
  ListDelta Delta;                  // delta
  std::vector<std::string> Deleted;
};
// Entries get the blob path their digest names. "parse list: ..." on malformed text.
Result<ListBody> DecodeListBody(const std::string& text, bool delta);

}  // namespace kestrova
