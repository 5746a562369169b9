/*
 * Checks the whole argument vector first, then builds the line: the program name goes through
 * ProgramPath, every later argument through Widen and QuoteArgument.
 */
#include "platform/windows/command_line.h"

#include "platform/windows/wide_text.h"

namespace kestrova::platform::windows {

std::wstring QuoteArgument(std::wstring_view argument) {
  // An empty argument needs its quotes, or it would vanish from the line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    return std::wstring(argument);
  }
  std::wstring quoted = L"\"";
  // Backslashes are held back until the next character shows whether they need doubling.
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: there each stands for half of itself.
    if (c == L'"') {
      // One backslash before a quote becomes three: two for itself, one to escape the quote.
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    backslashes = 0;
    quoted += c;
  }
  // The closing quote follows: backslashes before it are doubled so that it stays a quote.
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

Result<std::wstring> CommandLine(const std::vector<std::string>& argv) {
  if (argv.empty()) return Fail("start process: no program given");
  for (const std::string& argument : argv) {
    // CreateProcessW stops at the first NUL, which would silently cut off the rest.
    if (argument.find('\0') != std::string::npos) {
      return Fail("start " + argv[0] + ": an argument holds a NUL character");
    }
  }
  if (argv[0].find('"') != std::string::npos) {
    return Fail("start " + argv[0] + ": a program name cannot hold a double quote");
  }
  std::wstring line = L"\"" + ProgramPath(argv[0]) + L"\"";
  for (size_t i = 1; i < argv.size(); ++i) {
    line += L' ';
    // Forward slashes stay as given here.
    line += QuoteArgument(Widen(argv[i]));
  }
  return line;
}

std::wstring ProgramPath(std::string_view path) {
  std::wstring wide = Widen(path);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return wide;
}

}  // namespace kestrova::platform::windows
