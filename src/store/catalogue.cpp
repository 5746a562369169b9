/*
 * Finds and reads a project's snapshot manifests straight from its "snapshots" folder, keeping no
 * state between calls. Listing and counting share one scan of the folder and look at names alone,
 * while loading reads a whole file and lets its first line decide between the two formats. The
 * lookups by ID check the ID as a name before they build a path from it, and they answer a refused
 * ID just like one that has no file.
 */
#include "store/catalogue.h"

#include <fmt/format.h>

#include "platform/path.h"
#include "base/text.h"
#include "platform/file.h"
#include "store/compact_snapshot.h"

namespace kestrova {
namespace {

// Manifest file names in ascending byte order. The extension is compared with letter case,
// and temporary files of an interrupted write never end in ".json".
Result<std::vector<std::string>> manifestNames(const std::string& projectDir) {
  TRY_ASSIGN_WRAP(const auto entries, "read snapshots dir",
                  platform::ReadDir(path::Join(projectDir, "snapshots")));
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const auto& entry : entries) {
    if (entry.kind != platform::FileKind::kDirectory && path::Ext(entry.name) == ".json") {
      names.push_back(entry.name);
    }
  }
  // Nothing is sorted here: the order is the one ReadDir gave, and both ListSnapshots and
  // names.back() in SnapshotStats rely on it.
  return names;
}

}  // namespace

Result<std::vector<std::string>> ListSnapshots(const std::string& projectDir) {
  TRY_ASSIGN(std::vector<std::string> names, manifestNames(projectDir));
  const std::string dir = path::Join(projectDir, "snapshots");
  for (std::string& name : names) name = path::Join(dir, name);
  return names;
}

Result<SnapshotCount> SnapshotStats(const std::string& projectDir) {
  TRY_ASSIGN(const std::vector<std::string> names, manifestNames(projectDir));
  if (names.empty()) return SnapshotCount{};
  const std::string& newest = names.back();
  return SnapshotCount{static_cast<int64_t>(names.size()),
                       newest.substr(0, newest.size() - std::string_view(".json").size())};
}

Result<Snapshot> LoadSnapshot(const std::string& path) {
  TRY_ASSIGN_WRAP(const std::string text, "read snapshot", platform::ReadFile(path));
  TRY_ASSIGN_WRAP(const std::optional<CompactParts> parts, "parse snapshot",
                  SplitCompactFile(text));
  // Without parts the file has no compact header line, and the whole text is parsed as a format 1
  // manifest.
  if (parts) {
    TRY_ASSIGN_WRAP(Snapshot snapshot, "load snapshot " + path::Base(path),
                    DecodeCompactSnapshot(*parts, path::Dir(path)));
    return snapshot;
  }
  TRY_ASSIGN_WRAP(Snapshot snapshot, "parse snapshot", DecodeSnapshot(text));
  return snapshot;
}

bool IsSnapshotName(std::string_view id) {
  // The length 3 is spelled out because the literal holds a zero byte; a plain conversion would
  // stop there and keep two characters.
  constexpr std::string_view kNotInName("/\\\0", 3);
  return !id.empty() && id.find_first_of(kNotInName) == std::string_view::npos &&
         id.find("..") == std::string_view::npos;
}

namespace {

Error snapshotNotFound(std::string_view id) {
  return Error::Of(ErrNotFound, fmt::format("snapshot {} not found", Quote(id)));
}

}  // namespace

Result<Snapshot> LoadSnapshotByID(const std::string& projectDir, std::string_view id) {
  // An ID names one file of the snapshots folder; nothing in it may lead anywhere else.
  if (IsSnapshotName(id)) {
    auto loaded = LoadSnapshot(path::Join(projectDir, "snapshots", std::string(id) + ".json"));
    // Just a missing file turns into "not found"; any other failure to read or parse the manifest
    // keeps its own error.
    if (loaded || !loaded.error().IsNotExist()) return loaded;
  }
  return Fail(snapshotNotFound(id));
}

Result<std::string> SnapshotFileByID(const std::string& projectDir, std::string_view id) {
  if (IsSnapshotName(id)) {
    std::string file = path::Join(projectDir, "snapshots", std::string(id) + ".json");
    // Existence is all that is checked, so a damaged manifest still gives its path.
    if (platform::Exists(file)) return file;
  }
  return Fail(snapshotNotFound(id));
}

}  // namespace kestrova
