/*
 * Loads and saves the configuration file, normalising before validating in both directions.
 */
#include "platform/path.h"
#include "config/config.h"
#include "config/migrate.h"
#include "platform/file.h"

namespace kestrova {

Result<LoadedConfig> Load() {
  TRY_ASSIGN(std::string path, ConfigFilePath());
  auto data = platform::ReadFile(path);
  if (!data) {
    // No file yet: the defaults serve until the first save creates it.
    if (data.error().IsNotExist()) return LoadedConfig{Default(), std::move(path)};
    return FailWrap("read config", data.error());
  }
  // Keys absent from the file keep their values from Default().
  TRY_ASSIGN_WRAP(Config cfg, "parse config", DecodeConfig(*data, Default()));
  migrateLoadedConfig(cfg);
  cfg.Normalize();
  TRY(cfg.Validate());
  return LoadedConfig{std::move(cfg), std::move(path)};
}

Result<std::string> Save(Config& cfg) {
  // The caller's record is changed even when validation or writing fails afterwards. Validation
  // precedes the file work, so a refused configuration leaves the existing file untouched.
  cfg.Normalize();
  TRY(cfg.Validate());
  TRY_ASSIGN(std::string path, ConfigFilePath());
  TRY_WRAP("create config directory", platform::MakeDirs(path::Dir(path), 0755));
  TRY_WRAP("write config", platform::WriteFileDurable(path, EncodeConfig(cfg), 0644));
  return path;
}

}  // namespace kestrova
