#include "platform/path.h"
#include "base/text.h"
#include "config/config.h"
#include "config/defaults.h"
#include "config/lists.h"

namespace kestrova {
namespace {

// Trimmed and, when anything is left, lexically cleaned.
std::string cleanPathSetting(std::string_view value) {
  const std::string_view trimmed = TrimSpace(value);
  return trimmed.empty() ? std::string() : path::Clean(trimmed);
}

void defaultWhenNotPositive(int64_t& value, int64_t fallback) {
  if (value <= 0) value = fallback;
}

}  // namespace

std::string sanitizeName(std::string_view name) {
  const std::string lowered = ToLower(name);
  std::string out(TrimSpace(lowered));
  for (char& c : out) {
    switch (c) {
      case ' ': case '\\': case '/': case ':': case '*':
      case '?': case '"': case '<': case '>': case '|':
        c = '-';
        break;
      default:
        break;
    }
  }
  if (out.empty()) return "project";
  // "." and ".." would name the backup root itself or the folder above it.
  if (out == "." || out == "..") return std::string(out.size(), '-');
  return out;
}

void ProjectConfig::Normalize(const Config& cfg) {
  Name = std::string(TrimSpace(Name));
  Root = cleanPathSetting(Root);
  if (BackupDir.empty() && !Name.empty()) {
    BackupDir = path::Join(cfg.BackupRoot, sanitizeName(Name));
  }
  BackupDir = cleanPathSetting(BackupDir);
  BackupRoot = cleanPathSetting(cfg.BackupRoot);
  defaultWhenNotPositive(MaxFileMB, kDefaultMaxFileMB);
  defaultWhenNotPositive(KeepRecent, kDefaultKeepRecent);
  defaultWhenNotPositive(ScanIntervalSecs, cfg.ScanIntervalSeconds);
  defaultWhenNotPositive(DebounceSeconds, cfg.DebounceSeconds);
  IncludeExt = normalizeExts(IncludeExt);
  // The default list is kept as none, so that the file stays short and the project follows
  // the list when a later version extends it.
  if (IncludeNames) {
    IncludeNames = uniqueStrings(*IncludeNames, true);
    if (*IncludeNames == uniqueStrings(defaultIncludeNames(), true)) IncludeNames.reset();
  }
  ExcludeDirs = normalizeNames(ExcludeDirs);
  ExcludeFileGlobs = uniqueStrings(ExcludeFileGlobs, true);
  PinnedSnapshots = uniqueStrings(PinnedSnapshots, false);
}

void Config::Normalize() {
  if (BackupRoot.empty()) BackupRoot = DefaultBackupRoot();
  defaultWhenNotPositive(DebounceSeconds, kDefaultDebounceSeconds);
  defaultWhenNotPositive(ScanIntervalSeconds, kDefaultScanIntervalSeconds);
  for (auto& project : Projects) project.Normalize(*this);
}

}  // namespace kestrova
