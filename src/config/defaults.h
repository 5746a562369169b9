#pragma once
// The default settings and the default extension and folder lists, current and earlier ones.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrova {

inline constexpr int64_t kDefaultDebounceSeconds = 30;
inline constexpr int64_t kDefaultScanIntervalSeconds = 300;
inline constexpr int64_t kDefaultMaxFileMB = 50;
inline constexpr int64_t kDefaultKeepRecent = 200;

std::vector<std::string> DefaultIncludeExts();
std::vector<std::string> DefaultExcludeDirs();
std::string DefaultIncludeExtsCSV();
std::string DefaultExcludeDirsCSV();

const std::vector<std::string>& defaultIncludeExts();
const std::vector<std::string>& defaultExcludeDirs();
const std::vector<std::string>& legacyDefaultIncludeExts();
const std::vector<std::string>& legacyDefaultExcludeDirs();

}  // namespace kestrova
