#include "store/project_state.h"

#include <algorithm>
#include <vector>

#include "base/json_reader.h"
#include "base/json_writer.h"
#include "platform/file.h"
#include "store/file_meta_json.h"

namespace kestrova {

std::string EncodeState(const ProjectState& state) {
  // Sorted by map key; the key is the entry's own RelPath except in a hand-edited file.
  std::vector<std::pair<std::string_view, const FileMeta*>> sorted;
  sorted.reserve(state.Files.size());
  for (const auto& [relPath, meta] : state.Files) sorted.emplace_back(relPath, &meta);
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });

  JsonWriter out;
  out.BeginObject();
  out.Key("project_name").String(state.ProjectName);
  out.Key("last_scan_at").String(FormatRFC3339(state.LastScanAt));
  out.Key("last_snapshot_id").String(state.LastSnapshotID);
  out.Key("files").BeginObject();
  for (const auto& [relPath, meta] : sorted) {
    out.Key(relPath);
    out.BeginObject();
    writeFileFields(out, *meta);
    out.EndObject();
  }
  out.EndObject();
  out.EndObject();
  return out.Take();
}

namespace {

Status readFiles(json::Value& value, FileMetaMap& files) {
  files.clear();
  const auto entry = [&](std::string_view relPath, json::Value& object) -> Status {
    FileMeta meta;
    TRY(json::ReadObject(object, "files", [&](std::string_view key, json::Value& field) {
      return readFileField(key, field, meta);
    }));
    files.insert_or_assign(std::string(relPath), std::move(meta));
    return Ok();
  };
  return json::ReadMap(value, "files", entry);
}

}  // namespace

Result<ProjectState> DecodeState(std::string_view text) {
  ProjectState state;
  TRY(json::ParseDocument(text, [&](json::Value& root) {
    return json::ReadObject(root, "", [&](std::string_view key, json::Value& value) -> Status {
      if (key == "project_name") return json::ReadString(value, "project_name", state.ProjectName);
      if (key == "last_scan_at") return json::ReadTime(value, "last_scan_at", state.LastScanAt);
      if (key == "last_snapshot_id") {
        return json::ReadString(value, "last_snapshot_id", state.LastSnapshotID);
      }
      if (key == "files") return readFiles(value, state.Files);
      return Ok();
    });
  }));
  return state;
}

Result<ProjectState> LoadState(const Paths& paths) {
  auto text = platform::ReadFile(paths.StateFile);
  if (!text) {
    if (text.error().IsNotExist()) return ProjectState{};
    return FailWrap("read state", text.error());
  }
  TRY_ASSIGN_WRAP(ProjectState state, "parse state", DecodeState(*text));
  return state;
}

Status SaveState(const Paths& paths, const ProjectState& state) {
  TRY_WRAP("write state", platform::WriteFileAtomic(paths.StateFile, EncodeState(state)));
  return Ok();
}

}  // namespace kestrova
