#include "store/project_state.h"

#include <algorithm>
#include <vector>

#include "base/json_reader.h"
#include "base/json_writer.h"
#include "platform/file.h"
#include "store/file_meta_json.h"

namespace kestrova {

namespace {

// Map keys with their entries (FileMeta or SnapshotFile), written in ascending key order.
template <typename Entry>
using KeyedEntries = std::vector<std::pair<std::string_view, const Entry*>>;

template <typename Entry>
std::string encodeState(std::string_view projectName, Timestamp lastScanAt,
                        std::string_view lastSnapshotID, KeyedEntries<Entry>& files) {
  const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (!std::is_sorted(files.begin(), files.end(), byKey)) {
    std::sort(files.begin(), files.end(), byKey);
  }
  JsonWriter out;
  out.Reserve((files.size() + 2) * kEntryTextBytes);
  out.BeginObject();
  out.Key("project_name").String(projectName);
  out.Key("last_scan_at").String(FormatRFC3339(lastScanAt));
  out.Key("last_snapshot_id").String(lastSnapshotID);
  out.Key("files").BeginObject();
  for (const auto& [key, entry] : files) {
    out.Key(key);
    out.BeginObject();
    writeFileFields(out, *entry);
    out.EndObject();
  }
  out.EndObject();
  out.EndObject();
  return out.Take();
}

// Flushing the folder makes the new state file (and project.json, renamed into the same
// folder earlier in the operation) survive a power cut.
Status writeState(const Paths& paths, const std::string& text) {
  TRY_WRAP("write state", platform::WriteFileAtomic(paths.StateFile, text));
  TRY_WRAP("write state", platform::SyncDir(paths.ProjectDir));
  return Ok();
}

}  // namespace

std::string EncodeState(const ProjectState& state) {
  KeyedEntries<FileMeta> files;
  files.reserve(state.Files.size());
  for (const auto& [relPath, meta] : state.Files) files.emplace_back(relPath, &meta);
  return encodeState(state.ProjectName, state.LastScanAt, state.LastSnapshotID, files);
}

namespace {

// A state file spends about this many bytes per file entry.
constexpr size_t kBytesPerEntry = 200;

Status readFiles(json::Value& value, FileMetaMap& files) {
  files.clear();
  const auto entry = [&](std::string_view relPath, json::Value& object) -> Status {
    FileMeta meta;
    TRY(forEachEntryField(object, [&](std::string_view key, json::Value& field) {
      return readFileField(key, field, meta);
    }));
    files.insert_or_assign(std::string(relPath), std::move(meta));
    return Ok();
  };
  return json::ReadMap(value, "files", entry);
}

}  // namespace

Result<ProjectState> DecodeState(const std::string& text) {
  ProjectState state;
  state.Files.reserve(text.size() / kBytesPerEntry);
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
  return writeState(paths, EncodeState(state));
}

bool stateDescribes(const ProjectState& state, const Snapshot& snapshot) {
  if (state.LastSnapshotID != snapshot.ID || state.LastScanAt != snapshot.CreatedAt ||
      state.Files.size() != snapshot.Files.size()) {
    return false;
  }
  return std::all_of(snapshot.Files.begin(), snapshot.Files.end(), [&](const SnapshotFile& f) {
    const auto meta = state.Files.find(f.RelPath);
    return meta != state.Files.end() && meta->second.RelPath == f.RelPath &&
           meta->second.Size == f.Size && meta->second.ModTime == f.ModTime &&
           meta->second.Hash == f.Hash;
  });
}

Status SaveStateOf(const Paths& paths, std::string_view projectName, const Snapshot& snapshot) {
  KeyedEntries<SnapshotFile> files;
  files.reserve(snapshot.Files.size());
  for (const SnapshotFile& file : snapshot.Files) files.emplace_back(file.RelPath, &file);
  return writeState(paths,
                    encodeState(projectName, snapshot.CreatedAt, snapshot.ID, files));
}

}  // namespace kestrova
