#pragma once
// The default extension and folder lists, current and earlier ones.

#include <string>
#include <vector>

namespace kestrova {

std::vector<std::string> DefaultIncludeExts();
std::vector<std::string> DefaultExcludeDirs();
std::string DefaultIncludeExtsCSV();
std::string DefaultExcludeDirsCSV();

const std::vector<std::string>& defaultIncludeExts();
const std::vector<std::string>& defaultExcludeDirs();
const std::vector<std::string>& legacyDefaultIncludeExts();
const std::vector<std::string>& legacyDefaultExcludeDirs();

}  // namespace kestrova
