#pragma once
// The fields that a state entry (FileMeta) and a manifest entry (SnapshotFile) share, written
// and read the same way in both files.

#include <string_view>

#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/text.h"
#include "base/time.h"
#include "store/snapshot.h"

namespace kestrova {

// About the room one file entry takes in a manifest or the state file, with indentation.
inline constexpr size_t kEntryTextBytes = 400;
// The pieces in which a manifest or state file is written: a large project's whole text would
// take tens of megabytes.
inline constexpr size_t kPieceBytes = 256 * 1024;

template <typename Entry>
void writeFileFields(JsonWriter& out, const Entry& entry) {
  out.Key("rel_path").String(entry.RelPath);
  out.Key("size").Int(entry.Size);
  out.Key("mod_time").String(FormatRFC3339(entry.ModTime));
  out.Key("hash").String(entry.Hash);
}

// Reads `key` (in any letter case) when it is one of the shared fields; other keys are
// skipped.
template <typename Entry>
Status readFileField(std::string_view key, json::Value& value, Entry& entry) {
  if (EqualFold(key, "rel_path")) return json::ReadString(value, "rel_path", entry.RelPath);
  if (EqualFold(key, "size")) return json::ReadInt(value, "size", entry.Size);
  if (EqualFold(key, "mod_time")) return json::ReadTime(value, "mod_time", entry.ModTime);
  if (EqualFold(key, "hash")) return json::ReadString(value, "hash", entry.Hash);
  return Ok();
}

// Calls `field(key, value)` for every member of one file entry, the key as written. States
// and manifests hold thousands of entries, so this walks them without json::ReadObject's
// per-member key copy and indirect call. A null entry is empty; any other value that is not
// an object fails with ReadObject's message.
template <typename Field>
Status forEachEntryField(json::Value& entry, Field&& field) {
  simdjson::ondemand::object object;
  if (entry.get_object().get(object)) {
    return json::ReadObject(entry, "files", [](std::string_view, json::Value&) { return Ok(); });
  }
  for (auto member : object) {
    simdjson::ondemand::field entryField;
    if (auto err = std::move(member).get(entryField)) {
      return Fail(simdjson::error_message(err));
    }
    TRY_ASSIGN(const std::string_view key, json::MemberKey(entryField));
    TRY(field(key, entryField.value()));
  }
  return Ok();
}

// The "summary" object of a snapshot file's head: the counts of files and changes.
inline Status readSnapshotSummary(json::Value& value, SnapshotSummary& summary) {
  return json::ReadObject(value, "summary", [&](std::string_view key, json::Value& field) {
    if (key == "file_count") return json::ReadInt(field, "file_count", summary.FileCount);
    if (key == "added_count") return json::ReadInt(field, "added_count", summary.AddedCount);
    if (key == "changed_count") return json::ReadInt(field, "changed_count", summary.ChangedCount);
    if (key == "deleted_count") return json::ReadInt(field, "deleted_count", summary.DeletedCount);
    return Ok();
  });
}

}  // namespace kestrova
