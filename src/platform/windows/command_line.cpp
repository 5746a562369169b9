#include "platform/windows/command_line.h"

#include "platform/windows/wide_text.h"

namespace kestrova::platform::windows {
namespace {

void AppendQuoted(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: there each is doubled, and the quote escaped.
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  // Before the closing quote, backslashes are doubled so that it stays a quote.
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

}  // namespace

std::wstring CommandLine(const std::vector<std::string>& argv) {
  std::wstring line;
  for (const std::string& argument : argv) {
    if (!line.empty()) line += L' ';
    AppendQuoted(line, Widen(argument));
  }
  return line;
}

}  // namespace kestrova::platform::windows
