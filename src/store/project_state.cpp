/*
 * Turns a project's state into JSON and back. Both save paths reduce their source, a map or a
 * snapshot's file list, to a vector of keys and entry pointers, which one writer sorts and writes
 * out. Both load paths share one parser for the top-level members and differ in what they do with
 * "files": DecodeState keeps the entries, DecodeStateHead only counts them. stateDescribes then
 * compares such a head with the head of a manifest.
 */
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
void writeStateText(std::string_view projectName, Timestamp lastScanAt,
                    std::string_view lastSnapshotID, KeyedEntries<Entry>& files,
                    JsonWriter& out) {
  const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
  // A snapshot's list is kept in path order, so it costs one linear check and no sort; entries
  // taken from the map come in whatever order it iterates.
  if (!std::is_sorted(files.begin(), files.end(), byKey)) {
    std::sort(files.begin(), files.end(), byKey);
  }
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
}

// Writes the state file in pieces. Flushing the folder makes the new state file (and
// project.json, renamed into the same folder earlier in the operation) survive a power cut.
template <typename Entry>
Status writeState(const Paths& paths, std::string_view projectName, Timestamp lastScanAt,
                  std::string_view lastSnapshotID, KeyedEntries<Entry>& files) {
  TRY_WRAP("write state",
           platform::WriteFileAtomicFrom(paths.StateFile, [&](const platform::PieceWriter& write) {
             JsonWriter out(write, kPieceBytes);
             writeStateText(projectName, lastScanAt, lastSnapshotID, files, out);
             return out.Finish();
           }));
  TRY_WRAP("write state", platform::SyncDir(paths.ProjectDir));
  return Ok();
}

// Borrows each key as a view and each value by address, so `state` must outlive the result and its
// map must not change meanwhile.
KeyedEntries<FileMeta> keyedEntries(const ProjectState& state) {
  KeyedEntries<FileMeta> files;
  files.reserve(state.Files.size());
  for (const auto& [relPath, meta] : state.Files) files.emplace_back(relPath, &meta);
  return files;
}

}  // namespace

std::string EncodeState(const ProjectState& state) {
  KeyedEntries<FileMeta> files = keyedEntries(state);
  JsonWriter out;
  // An estimate: 10 files ask for the room of 12 entries, the two extra ones allowing for the
  // members around "files".
  out.Reserve((files.size() + 2) * kEntryTextBytes);
  writeStateText(state.ProjectName, state.LastScanAt, state.LastSnapshotID, files, out);
  return out.Take();
}

namespace {

// A state file spends about this many bytes per file entry.
constexpr size_t kBytesPerEntry = 200;

Status readFiles(json::Value& value, FileMetaMap& files) {
  // Starts from nothing, so a second call for the same map replaces the entries rather than
  // merging them.
  files.clear();
  const auto entry = [&](std::string_view relPath, json::Value& object) -> Status {
    FileMeta meta;
    TRY(forEachEntryField(object, [&](std::string_view key, json::Value& field) {
      return readFileField(key, field, meta);
    }));
    // An entry whose path was met before overwrites the earlier one. `relPath` is only a view, so
    // the map gets its own copy of the key.
    files.insert_or_assign(std::string(relPath), std::move(meta));
    return Ok();
  };
  return json::ReadMap(value, "files", entry);
}

}  // namespace

namespace {

// The top-level members of a state file; "files" goes to `files`, other keys are skipped.
template <typename State, typename Files>
Status decodeState(const std::string& text, State& state, Files&& files) {
  // A member that is absent leaves its field as the caller initialised it, and nothing here checks
  // that all of them were met. Keys are compared exactly, letter case included.
  return json::ParseDocument(text, [&](json::Value& root) {
    return json::ReadObject(root, "", [&](std::string_view key, json::Value& value) -> Status {
      if (key == "project_name") return json::ReadString(value, "project_name", state.ProjectName);
      if (key == "last_scan_at") return json::ReadTime(value, "last_scan_at", state.LastScanAt);
      if (key == "last_snapshot_id") {
        return json::ReadString(value, "last_snapshot_id", state.LastSnapshotID);
      }
      if (key == "files") return files(value);
      return Ok();
    });
  });
}

// Reads the state file with `decode`; a missing file is an empty state.
template <typename State, typename Decode>
Result<State> loadState(const Paths& paths, Decode&& decode) {
  auto text = platform::ReadFile(paths.StateFile);
  if (!text) {
    // Only a missing file counts as an empty state. Any other failure has to be an error: with an
    // empty state the next snapshot would count every file as added and could not tell which were
    // deleted.
    if (text.error().IsNotExist()) return State{};
    return FailWrap("read state", text.error());
  }
  TRY_ASSIGN_WRAP(State state, "parse state", decode(*text));
  return state;
}

}  // namespace

Result<ProjectState> DecodeState(const std::string& text) {
  ProjectState state;
  // A guess from the text's length that affects allocation only: 20,000 bytes reserve 100 entries,
  // and a text under 200 bytes reserves none.
  state.Files.reserve(text.size() / kBytesPerEntry);
  TRY(decodeState(text, state, [&](json::Value& files) { return readFiles(files, state.Files); }));
  return state;
}

Result<StateHead> DecodeStateHead(const std::string& text) {
  StateHead state;
  TRY(decodeState(text, state, [&](json::Value& files) {
    // Set back to zero for the same reason that readFiles clears its map.
    state.FileCount = 0;
    // Counts entries without looking at their keys or values, so no path or file metadata is
    // stored.
    return json::ReadMap(files, "files", [&](std::string_view, json::Value&) {
      ++state.FileCount;
      return Ok();
    });
  }));
  return state;
}

Result<ProjectState> LoadState(const Paths& paths) {
  return loadState<ProjectState>(paths, DecodeState);
}

Result<StateHead> LoadStateHead(const Paths& paths) {
  return loadState<StateHead>(paths, DecodeStateHead);
}

Status SaveState(const Paths& paths, const ProjectState& state) {
  KeyedEntries<FileMeta> files = keyedEntries(state);
  return writeState(paths, state.ProjectName, state.LastScanAt, state.LastSnapshotID, files);
}

bool stateDescribes(const StateHead& state, const SnapshotHead& snapshot) {
  // The scan time can be compared with the creation time because SaveStateOf stores the latter in
  // its place. The count is cast to the signed type of the summary: 41 entries in the state
  // against a file count of 42 means that the state belongs to another manifest.
  return state.LastSnapshotID == snapshot.ID && state.LastScanAt == snapshot.CreatedAt &&
         static_cast<int64_t>(state.FileCount) == snapshot.Summary.FileCount;
}

Status SaveStateOf(const Paths& paths, std::string_view projectName, const Snapshot& snapshot) {
  KeyedEntries<SnapshotFile> files;
  files.reserve(snapshot.Files.size());
  // The views and pointers refer into `snapshot`, which therefore has to stay unchanged until
  // writeState returns. Blob paths do not reach the state file: writeSnapshot adds them beside the
  // shared fields, writeStateText does not.
  for (const SnapshotFile& file : snapshot.Files) files.emplace_back(file.RelPath, &file);
  return writeState(paths, projectName, snapshot.CreatedAt, snapshot.ID, files);
}

}  // namespace kestrova
