/*
 * Translates the configuration to JSON and back, without normalising or validating it. Writing
 * leaves out some keys whose value a reader would assume anyway; reading assigns a field only when
 * its key is present. The two sides therefore depend on each other: what may be omitted is decided
 * by the record that reading starts from, a bare ProjectConfig for projects and the caller's base
 * for global settings.
 */
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "config/config.h"

namespace kestrova {
namespace {

// A key that is left out here must mean the value of a bare ProjectConfig, since readProjects
// starts each entry from one.
void writeProject(JsonWriter& out, const ProjectConfig& p) {
  out.BeginObject();
  out.Key("name").String(p.Name);
  out.Key("root").String(p.Root);
  if (!p.BackupDir.empty()) out.Key("backup_dir").String(p.BackupDir);
  out.Key("include_ext").StringList(p.IncludeExt);
  // None and an empty list differ: none writes no key, while an empty list writes an empty array
  // and so still selects no name after reading.
  if (p.IncludeNames) out.Key("include_names").StringList(*p.IncludeNames);
  if (p.FollowGitignore) out.Key("follow_gitignore").Bool(true);
  if (!p.ExcludeDirs.empty()) out.Key("exclude_dirs").StringList(p.ExcludeDirs);
  if (!p.ExcludeFileGlobs.empty()) out.Key("exclude_file_globs").StringList(p.ExcludeFileGlobs);
  out.Key("max_file_mb").Int(p.MaxFileMB);
  out.Key("follow_symlinks").Bool(p.FollowSymlinks);
  if (p.Paused) out.Key("paused").Bool(true);
  out.Key("keep_recent").Int(p.KeepRecent);
  if (!p.PinnedSnapshots.empty()) out.Key("pinned_snapshots").StringList(p.PinnedSnapshots);
  // The test is for zero and not for a positive number, because a negative interval carries a
  // meaning: -1 is written and reads back as -1, whereas leaving it out would turn it into 0.
  if (p.ScanIntervalSecs != 0) out.Key("scan_interval_seconds").Int(p.ScanIntervalSecs);
  if (p.DebounceSeconds != 0) out.Key("debounce_seconds").Int(p.DebounceSeconds);
  out.EndObject();
}

// Each key sets its one field and leaves the others alone. An unknown key is accepted and its
// value is not kept, so it is gone after the next save.
Status readProjectField(ProjectConfig& p, std::string_view key, json::Value& value) {
  if (key == "name") return json::ReadString(value, "projects.name", p.Name);
  if (key == "root") return json::ReadString(value, "projects.root", p.Root);
  if (key == "backup_dir") return json::ReadString(value, "projects.backup_dir", p.BackupDir);
  if (key == "include_ext") {
    return json::ReadStringList(value, "projects.include_ext", p.IncludeExt);
  }
  if (key == "include_names") {
    // The list is created before it is read, so an empty array in the file gives an empty list and
    // not none.
    return json::ReadStringList(value, "projects.include_names", p.IncludeNames.emplace());
  }
  if (key == "follow_gitignore") {
    return json::ReadBool(value, "projects.follow_gitignore", p.FollowGitignore);
  }
  if (key == "exclude_dirs") {
    return json::ReadStringList(value, "projects.exclude_dirs", p.ExcludeDirs);
  }
  if (key == "exclude_file_globs") {
    return json::ReadStringList(value, "projects.exclude_file_globs", p.ExcludeFileGlobs);
  }
  if (key == "max_file_mb") return json::ReadInt(value, "projects.max_file_mb", p.MaxFileMB);
  if (key == "follow_symlinks") {
    return json::ReadBool(value, "projects.follow_symlinks", p.FollowSymlinks);
  }
  if (key == "paused") return json::ReadBool(value, "projects.paused", p.Paused);
  if (key == "keep_recent") return json::ReadInt(value, "projects.keep_recent", p.KeepRecent);
  if (key == "pinned_snapshots") {
    return json::ReadStringList(value, "projects.pinned_snapshots", p.PinnedSnapshots);
  }
  if (key == "scan_interval_seconds") {
    return json::ReadInt(value, "projects.scan_interval_seconds", p.ScanIntervalSecs);
  }
  if (key == "debounce_seconds") {
    return json::ReadInt(value, "projects.debounce_seconds", p.DebounceSeconds);
  }
  return Ok();
}

Status readProjects(json::Value& value, std::vector<ProjectConfig>& projects) {
  // The list in the file replaces the whole list; each entry starts from a bare record.
  projects.clear();
  return json::ReadArray(value, "projects", [&](json::Value& item) -> Status {
    // The reference stays valid while the entry is read, because the next element is appended only
    // after this object is finished.
    ProjectConfig& project = projects.emplace_back();
    return json::ReadObject(item, "projects", [&](std::string_view key, json::Value& field) {
      return readProjectField(project, key, field);
    });
  });
}

// Overwrites only the fields whose keys occur; the rest keep what the base held. The projects key
// is the exception in scale: it replaces the whole list.
Status readConfigField(Config& cfg, std::string_view key, json::Value& value) {
  if (key == "backup_root") return json::ReadString(value, "backup_root", cfg.BackupRoot);
  if (key == "debounce_seconds") {
    return json::ReadInt(value, "debounce_seconds", cfg.DebounceSeconds);
  }
  if (key == "scan_interval_seconds") {
    return json::ReadInt(value, "scan_interval_seconds", cfg.ScanIntervalSeconds);
  }
  if (key == "minimize_to_tray_on_close") {
    return json::ReadBool(value, "minimize_to_tray_on_close", cfg.MinimizeToTrayOnClose);
  }
  if (key == "start_on_boot") return json::ReadBool(value, "start_on_boot", cfg.StartOnBoot);
  if (key == "resume_watching_on_launch") {
    return json::ReadBool(value, "resume_watching_on_launch", cfg.ResumeWatchingOnLaunch);
  }
  if (key == "new_project_format") {
    return json::ReadInt(value, "new_project_format", cfg.NewProjectFormat);
  }
  if (key == "projects") return readProjects(value, cfg.Projects);
  return Ok();
}

}  // namespace

std::string EncodeProjectConfig(const ProjectConfig& project) {
  JsonWriter out;
  writeProject(out, project);
  return out.Take();
}

std::string EncodeConfig(const Config& cfg) {
  JsonWriter out;
  out.BeginObject();
  out.Key("backup_root").String(cfg.BackupRoot);
  out.Key("debounce_seconds").Int(cfg.DebounceSeconds);
  out.Key("scan_interval_seconds").Int(cfg.ScanIntervalSeconds);
  // Written even when false, as is resume_watching_on_launch: both are true in Default(), so a
  // missing key would read back as true. StartOnBoot is false there and can be left out.
  out.Key("minimize_to_tray_on_close").Bool(cfg.MinimizeToTrayOnClose);
  if (cfg.StartOnBoot) out.Key("start_on_boot").Bool(true);
  out.Key("resume_watching_on_launch").Bool(cfg.ResumeWatchingOnLaunch);
  // A file without this key takes the format of the base it is decoded over, so the omission holds
  // only with a base of 1, as Default() has.
  if (cfg.NewProjectFormat != 1) out.Key("new_project_format").Int(cfg.NewProjectFormat);
  out.Key("projects").BeginArray();
  for (const auto& project : cfg.Projects) writeProject(out, project);
  out.EndArray();
  out.EndObject();
  return out.Take();
}

// The base is taken by value and filled in place, so the caller's own record stays as it was.
// After an error the half-filled copy is discarded.
Result<Config> DecodeConfig(std::string_view text, Config base) {
  TRY(json::ParseDocument(text, [&](json::Value& root) {
    return json::ReadObject(root, "config", [&](std::string_view key, json::Value& value) {
      return readConfigField(base, key, value);
    });
  }));
  return base;
}

}  // namespace kestrova
