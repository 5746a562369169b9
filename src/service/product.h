#pragma once
// Names that identify the program to the desktop and to a second instance of itself.

#include <string_view>

namespace kestrova {

// The main window's title; a second start looks for the running window by it.
inline constexpr std::string_view kMainWindowTitle = "Zerrin自动备份工具";

// The program's name, as `--version` prints it before the version; the updater asks a
// downloaded release for it before installing it.
inline constexpr std::string_view kProductName = "Kestrova";

// The version of this release, as the footer shows it and the update check compares it.
inline constexpr std::string_view kAppVersion = "1.0.3";

}  // namespace kestrova
