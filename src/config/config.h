#pragma once
// The configuration record with its projects, its file, defaults, normalisation, migration
// and validation.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace kestrova {

struct Config;

// The kind of a number refused for being larger than its setting can hold.
extern const Error ErrOutOfRange;

// What a person chooses for a project besides its name and folders: the one record the
// configuration, the add and update operations and the project form share. Zeros and empty
// lists stand for the defaults, which normalisation fills in (DefaultProjectSettings).
struct ProjectSettings {
  std::vector<std::string> IncludeExt;
  // Files selected by their whole name whatever their extension (Makefile, go.mod), compared
  // without regard to letter case. None: the default list (stored so by normalisation, and
  // then not written); an empty list selects no name.
  std::optional<std::vector<std::string>> IncludeNames;
  // Select what git would not ignore (any extension) in place of the extension and name
  // lists, when the folder lies in a git work tree.
  bool FollowGitignore = false;
  std::vector<std::string> ExcludeDirs;
  std::vector<std::string> ExcludeFileGlobs;
  int64_t MaxFileMB = 0;
  bool FollowSymlinks = false;
  int64_t KeepRecent = 0;
  int64_t ScanIntervalSecs = 0;  // below 1 after normalisation: never; before it, the global one
  int64_t DebounceSeconds = 0;

  friend bool operator==(const ProjectSettings&, const ProjectSettings&) = default;
};

// A bare record holds zeros and empty lists; Normalize fills in the defaults.
struct ProjectConfig : ProjectSettings {
  std::string Name;
  std::string Root;
  std::string BackupDir;
  bool Paused = false;
  std::vector<std::string> PinnedSnapshots;
  // Not stored: the backup root of the configuration the project was normalised with, so
  // that scans and watches keep out of it when it lies inside the project.
  std::string BackupRoot;

  // Trims and cleans names and paths, fills the backup folder and limits from `cfg`, and
  // brings the lists into their stored form.
  void Normalize(const Config& cfg);
  // The first failing rule's bare message.
  Status Validate() const;

  friend bool operator==(const ProjectConfig&, const ProjectConfig&) = default;
};

struct Config {
  std::string BackupRoot;
  int64_t DebounceSeconds = 0;
  int64_t ScanIntervalSeconds = 0;
  bool MinimizeToTrayOnClose = false;
  bool StartOnBoot = false;
  bool ResumeWatchingOnLaunch = false;
  // The repository format of backup folders that new projects get: 1, or 2 (compact). Written
  // only when it is 2, so files without it, and files of older versions, mean 1.
  int64_t NewProjectFormat = 1;
  std::vector<ProjectConfig> Projects;

  // Fills empty or non-positive global settings, then normalises every project against them.
  void Normalize();
  Status Validate() const;
  // The first project whose name equals `name` without regard to letter case, or nullptr.
  ProjectConfig* ProjectByName(std::string_view name);
  const ProjectConfig* ProjectByName(std::string_view name) const;

  friend bool operator==(const Config&, const Config&) = default;
};

struct LoadedConfig {
  Config config;
  std::string path;
};

Result<std::string> ConfigFilePath();
Result<std::string> StateDir();
Result<std::string> LogsDir();
Result<std::string> AppStateFilePath();
// $HOME/CodeBackups; "/CodeBackups" when the home folder is unknown.
std::string DefaultBackupRoot();

Config Default();
// The configuration from its file, or the defaults when there is no file yet. Never writes.
Result<LoadedConfig> Load();
// Normalises `cfg` in place, validates and writes it; returns the file's path.
Result<std::string> Save(Config& cfg);

// One project as a standalone JSON document; the configuration file nests the same text.
std::string EncodeProjectConfig(const ProjectConfig& project);
std::string EncodeConfig(const Config& cfg);
// Decodes `text` over `base`: keys present replace its values, absent keys keep them.
Result<Config> DecodeConfig(std::string_view text, Config base);

// The backup folder name of a project: lower case, characters that file systems refuse
// replaced by "-", never empty and never "." or "..".
std::string sanitizeName(std::string_view name);

}  // namespace kestrova
