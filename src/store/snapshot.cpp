/*
 * Writes snapshot manifests as JSON and reads them back to different depths. EncodeSnapshot and
 * saveSnapshot share one writer, the first filling a string, the second a file in pieces.
 * DecodeSnapshot and DecodeSnapshotHead share readHeadField for the members they have in common,
 * while ReadBlobPaths picks a single field out of each file entry. Unknown top-level keys are
 * skipped without an error, so a member added to the writer is silently lost on loading until a
 * reader handles it too.
 */
#include "store/snapshot.h"

#include "base/json_reader.h"
#include "base/json_writer.h"
#include "platform/path.h"
#include "base/text.h"
#include "platform/file.h"
#include "store/file_meta_json.h"
#include "store/git_context_json.h"

namespace kestrova {

const Error ErrNoChanges = Error::Sentinel("no changes detected");

namespace {

void writeSnapshot(const Snapshot& snapshot, JsonWriter& out) {
  out.BeginObject();
  out.Key("id").String(snapshot.ID);
  out.Key("project_name").String(snapshot.ProjectName);
  out.Key("project_root").String(snapshot.ProjectRoot);
  out.Key("created_at").String(FormatRFC3339(snapshot.CreatedAt));
  out.Key("reason").String(snapshot.Reason);
  // Before the files, where a snapshot list reads the head of a large manifest.
  if (snapshot.Git) writeGitContext(out, *snapshot.Git);
  out.Key("files").BeginArray();
  for (const SnapshotFile& file : snapshot.Files) {
    out.BeginObject();
    writeFileFields(out, file);
    out.Key("blob_path").String(file.BlobPath);
    out.EndObject();
  }
  out.EndArray();
  // An empty list is left out altogether; DecodeSnapshot then does not meet the key and Deleted
  // stays empty.
  if (!snapshot.Deleted.empty()) out.Key("deleted").StringList(snapshot.Deleted);
  out.Key("summary").BeginObject();
  // The counts are written as given, not checked against the lists. The file count has to equal
  // the number of entries, since stateDescribes compares it with those counted in the state file.
  out.Key("file_count").Int(snapshot.Summary.FileCount);
  out.Key("added_count").Int(snapshot.Summary.AddedCount);
  out.Key("changed_count").Int(snapshot.Summary.ChangedCount);
  out.Key("deleted_count").Int(snapshot.Summary.DeletedCount);
  out.EndObject();
  out.EndObject();
}

}  // namespace

std::string EncodeSnapshot(const Snapshot& snapshot) {
  JsonWriter out;
  out.Reserve((snapshot.Files.size() + 2) * kEntryTextBytes);
  writeSnapshot(snapshot, out);
  return out.Take();
}

namespace {

Status readFiles(json::Value& value, std::vector<SnapshotFile>& files) {
  files.clear();
  return json::ReadArray(value, "files", [&](json::Value& element) -> Status {
    // Added first and filled in place. A failure leaves a partly read last entry, which no caller
    // sees because DecodeSnapshot then returns the error instead of the snapshot.
    SnapshotFile& file = files.emplace_back();
    return forEachEntryField(element, [&](std::string_view key, json::Value& field) {
      // Entry keys match in any letter case, unlike the top-level ones. This one is taken out
      // first because readFileField serves the fields shared with the state file.
      if (EqualFold(key, "blob_path")) return json::ReadString(field, "blob_path", file.BlobPath);
      return readFileField(key, field, file);
    });
  });
}

// The top-level fields that a manifest and its head share; others are skipped.
template <typename Record>
Status readHeadField(std::string_view key, json::Value& value, Record& record) {
  // Works for Snapshot and SnapshotHead alike because both give these fields the same names, which
  // must stay in step.
  if (key == "id") return json::ReadString(value, "id", record.ID);
  if (key == "project_name") return json::ReadString(value, "project_name", record.ProjectName);
  if (key == "created_at") return json::ReadTime(value, "created_at", record.CreatedAt);
  if (key == "reason") return json::ReadString(value, "reason", record.Reason);
  if (key == "summary") return readSnapshotSummary(value, record.Summary);
  if (key == kGitContextKey) return readGitContext(value, record.Git);
  // When only a head is decoded, "project_root", "files" and "deleted" end up here too.
  return Ok();
}

}  // namespace

Result<Snapshot> DecodeSnapshot(const std::string& text) {
  Snapshot snapshot;
  TRY(json::ParseDocument(text, [&](json::Value& root) {
    return json::ReadObject(root, "", [&](std::string_view key, json::Value& value) -> Status {
      if (key == "project_root") {
        return json::ReadString(value, "project_root", snapshot.ProjectRoot);
      }
      if (key == "files") return readFiles(value, snapshot.Files);
      if (key == "deleted") return json::ReadStringList(value, "deleted", snapshot.Deleted);
      return readHeadField(key, value, snapshot);
    });
  }));
  return snapshot;
}

Result<SnapshotHead> DecodeSnapshotHead(const std::string& text) {
  SnapshotHead head;
  TRY(json::ParseDocument(text, [&](json::Value& root) {
    return json::ReadObject(root, "", [&](std::string_view key, json::Value& value) {
      return readHeadField(key, value, head);
    });
  }));
  return head;
}

Result<SnapshotSummary> DecodeSnapshotSummary(std::string_view text) {
  SnapshotSummary summary;
  // The root of `text` is the summary object itself, so the reader used for the "summary" member
  // fits unchanged.
  TRY(json::ParseDocument(text, [&](json::Value& root) { return readSnapshotSummary(root, summary); }));
  return summary;
}

Status ReadBlobPaths(const std::string& text,
                     const std::function<void(std::string_view)>& blobPath) {
  // One buffer serves all entries, so the view handed to `blobPath` is good only during that call;
  // a callback must copy what it keeps.
  std::string path;
  return json::ParseDocument(text, [&](json::Value& root) {
    return json::ReadObject(root, "", [&](std::string_view key, json::Value& value) -> Status {
      if (key != "files") return Ok();
      return json::ReadArray(value, "files", [&](json::Value& element) -> Status {
        // Without this, an entry that has no "blob_path" would report the path of the entry before
        // it; as it is, the callback gets an empty path.
        path.clear();
        TRY(forEachEntryField(element, [&](std::string_view key, json::Value& field) {
          return EqualFold(key, "blob_path") ? json::ReadString(field, "blob_path", path) : Ok();
        }));
        // Paths are passed on while the text is still being parsed, so an error further down comes
        // after some calls were made. The set is complete only when the returned status is Ok.
        blobPath(path);
        return Ok();
      });
    });
  });
}

Status saveSnapshot(const Paths& paths, const Snapshot& snapshot) {
  // The ID alone decides the file name, so a manifest of the same ID would be replaced;
  // uniqueCreationTime picks an ID that is not in use.
  const std::string file = path::Join(paths.SnapshotsDir, snapshot.ID + ".json");
  TRY_WRAP("write snapshot",
           platform::WriteFileAtomicFrom(file, [&](const platform::PieceWriter& write) {
             JsonWriter out(write, kPieceBytes);
             writeSnapshot(snapshot, out);
             return out.Finish();
           }));
  // The manifest must be on disk before the state file that points at it.
  TRY_WRAP("write snapshot", platform::SyncDir(paths.SnapshotsDir));
  return Ok();
}

}  // namespace kestrova
