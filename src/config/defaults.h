#pragma once
// The default settings and the default extension and folder lists, current and earlier ones.

#include <cstdint>
#include <string>
#include <vector>

#include "config/config.h"

namespace kestrova {

inline constexpr int64_t kDefaultDebounceSeconds = 30;
inline constexpr int64_t kDefaultScanIntervalSeconds = 300;
inline constexpr int64_t kDefaultMaxFileMB = 50;
inline constexpr int64_t kDefaultKeepRecent = 200;

// The largest settings that still fit the units they are turned into: a size limit in bytes
// (MiB shifted by 20 bits) and a delay in nanoseconds on the steady clock, with room to add it
// to the clock's present value. A hundred years is beyond any sensible delay.
inline constexpr int64_t kMaxFileMBLimit = (INT64_MAX >> 20);
inline constexpr int64_t kMaxDelaySeconds = int64_t{100} * 365 * 24 * 60 * 60;

// A new project's settings: the default lists and limits, and the global timing.
ProjectSettings DefaultProjectSettings(const Config& cfg);

std::vector<std::string> DefaultIncludeExts();
std::vector<std::string> DefaultExcludeDirs();
std::vector<std::string> DefaultIncludeNames();

const std::vector<std::string>& defaultIncludeExts();
const std::vector<std::string>& defaultExcludeDirs();
const std::vector<std::string>& defaultIncludeNames();
const std::vector<std::string>& legacyDefaultIncludeExts();
const std::vector<std::string>& legacyDefaultExcludeDirs();

}  // namespace kestrova
