#pragma once
// The fields that a state entry (FileMeta) and a manifest entry (SnapshotFile) share, written
// and read the same way in both files.

#include <string_view>

#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/time.h"

namespace kestrova {

template <typename Entry>
void writeFileFields(JsonWriter& out, const Entry& entry) {
  out.Key("rel_path").String(entry.RelPath);
  out.Key("size").Int(entry.Size);
  out.Key("mod_time").String(FormatRFC3339(entry.ModTime));
  out.Key("hash").String(entry.Hash);
}

// Reads `key` (lower case) when it is one of the shared fields; other keys are skipped.
template <typename Entry>
Status readFileField(std::string_view key, json::Value& value, Entry& entry) {
  if (key == "rel_path") return json::ReadString(value, "rel_path", entry.RelPath);
  if (key == "size") return json::ReadInt(value, "size", entry.Size);
  if (key == "mod_time") return json::ReadTime(value, "mod_time", entry.ModTime);
  if (key == "hash") return json::ReadString(value, "hash", entry.Hash);
  return Ok();
}

}  // namespace kestrova
