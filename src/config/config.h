#pragma once
// The configuration record with its projects, its file, defaults, normalisation, migration
// and validation.

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"

namespace kestrova {

struct Config;

struct ProjectConfig {
  std::string Name;
  std::string Root;
  std::string BackupDir;
  std::vector<std::string> IncludeExt;
  std::vector<std::string> ExcludeDirs;
  std::vector<std::string> ExcludeFileGlobs;
  int64_t MaxFileMB = 0;
  bool FollowSymlinks = false;
  bool Paused = false;
  int64_t KeepRecent = 0;
  std::vector<std::string> PinnedSnapshots;
  int64_t ScanIntervalSecs = 0;
  int64_t DebounceSeconds = 0;

  void Normalize(const Config& cfg);
  // The first failing rule's bare message.
  Status Validate() const;
};

struct Config {
  std::string BackupRoot;
  int64_t DebounceSeconds = 0;
  int64_t ScanIntervalSeconds = 0;
  bool MinimizeToTrayOnClose = false;
  bool StartOnBoot = false;
  bool ResumeWatchingOnLaunch = false;
  std::vector<ProjectConfig> Projects;

  void Normalize();
  Status Validate() const;
  // The first project whose name equals `name` without regard to letter case, or nullptr.
  ProjectConfig* ProjectByName(std::string_view name);
  const ProjectConfig* ProjectByName(std::string_view name) const;
};

struct LoadedConfig {
  Config config;
  std::string path;
};

Result<std::string> ConfigFilePath();
Result<std::string> StateDir();
Result<std::string> LogsDir();
Result<std::string> AppStateFilePath();
std::string DefaultBackupRoot();

Config Default();
Result<LoadedConfig> Load();
// Normalises `cfg` in place, validates and writes it; returns the file's path.
Result<std::string> Save(Config& cfg);

// JSON of one project exactly as inside the configuration file, at the given nesting depth
// (project.json in a backup folder is the same text at depth 0).
std::string EncodeProjectConfig(const ProjectConfig& project);
std::string EncodeConfig(const Config& cfg);
Result<Config> DecodeConfig(std::string_view text, Config base);

}  // namespace kestrova
