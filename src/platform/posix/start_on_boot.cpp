/*
 * Turns starting at logon on and off by writing or removing a desktop entry in the autostart
 * folder below the user's configuration folder. The check compares the Exec value in the file with
 * the one execLine builds for the running executable. Writing uses the same function, so a change
 * to its output makes entries already on disk count as off.
 */
#include "platform/start_on_boot.h"

#include <string_view>

#include "platform/path.h"
#include "platform/executable.h"
#include "platform/file.h"
#include "platform/user_dirs.h"

namespace kestrova::platform {
namespace {

// The command of the entry: the executable in double quotes, then "tray". Characters that the
// desktop-entry format treats specially are escaped, so any path reads back as itself.
std::string execLine(std::string_view executable) {
  // Two escaping layers, applied in this order: first the quoting inside double quotes, then the
  // escapes of string values. A '$' becomes \$ and then \\$, and a single backslash ends up as
  // four.
  std::string quoted;
  for (const char c : executable) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  std::string line = "\"";
  for (const char c : quoted) {
    switch (c) {
      case '\\': line += "\\\\"; break;
      case '\n': line += "\\n"; break;
      case '\t': line += "\\t"; break;
      case '\r': line += "\\r"; break;
      // A single percent sign would start a field code such as %f.
      case '%': line += "%%"; break;
      default: line += c;
    }
  }
  return line + "\" tray";
}

std::string entryText(std::string_view exec) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=ZerrinAutoBackup\n"
         "Exec=" + std::string(exec) + "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

// The value of the first "Exec=" line, or false when there is none.
bool findExec(std::string_view text, std::string_view& exec) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // Without a final newline, end is npos and substr takes the rest, so the last line is examined
    // too.
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with("Exec=")) {
      // The result points into the caller's text, which must outlive it.
      exec = line.substr(5);
      return true;
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

Result<std::string> StartOnBootEntryPath() {
  TRY_ASSIGN(const std::string configDir, UserConfigDir());
  return path::Join(configDir, "autostart", "ZerrinAutoBackup.desktop");
}

Result<bool> IsStartOnBootEnabled() {
  TRY_ASSIGN(const std::string entry, StartOnBootEntryPath());
  auto text = ReadFile(entry);
  if (!text) {
    // A missing entry means off, while other read failures are reported rather than taken for off.
    if (text.error().IsNotExist()) return false;
    return Fail(text.error());
  }
  std::string_view exec;
  if (!findExec(*text, exec)) return false;
  TRY_ASSIGN(const std::string executable, ExecutablePath());
  return exec == execLine(executable);
}

Status SetStartOnBoot(bool enabled) {
  TRY_ASSIGN(const std::string entry, StartOnBootEntryPath());
  if (!enabled) {
    auto removed = Remove(entry);
    if (!removed && !removed.error().IsNotExist()) return removed;
    return Ok();
  }
  TRY_ASSIGN(const std::string executable, ExecutablePath());
  // The autostart folder may not exist yet, and the write needs it.
  TRY(MakeDirs(path::Dir(entry)));
  return WriteFileAtomic(entry, entryText(execLine(executable)));
}

}  // namespace kestrova::platform
