// The command line made from an argument vector reads back, by the system's own parser, as
// that vector: the quoting rules for blanks, quotes and backslashes.
#include "platform/windows/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/wide_text.h"

namespace kestrova::platform::windows {
namespace {

std::vector<std::string> ParsedBack(const std::wstring& line) {
  int count = 0;
  LPWSTR* parsed = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(Narrow(parsed[i]));
  LocalFree(parsed);
  return args;
}

TEST(CommandLine, ReadsBackAsTheArguments) {
  const std::vector<std::vector<std::string>> cases = {
      {"C:\\Program Files\\Kestrova\\kestrova.exe"},
      {"C:/Tools/tool.exe", "plain", "two words", ""},
      {"tool.exe", "\"", "\"\"", "a\"b", "\"quoted\""},
      {"tool.exe", "C:\\dir\\", "C:\\dir with space\\", "\\\\server\\share\\", "end\\\\"},
      {"tool.exe", "\\\"", "\\\\\"", "a\\\\\\\"b", "\\"},
      {"tool.exe", "tab\there", "line\nbreak", "  lead and trail  "},
      {"tool.exe", "中文 参数", "%PATH%", "^&|<>()", "'single'"},
  };
  for (const auto& argv : cases) {
    auto line = CommandLine(argv);
    ASSERT_TRUE(line.has_value()) << line.error().Message();
    std::vector<std::string> expected = argv;
    // The program name comes back with the backslashes CreateProcessW needs.
    for (char& c : expected[0]) {
      if (c == '/') c = '\\';
    }
    EXPECT_EQ(ParsedBack(*line), expected) << Narrow(*line);
  }
}

TEST(CommandLine, WhatNoCommandLineCanCarryIsRefused) {
  EXPECT_FALSE(CommandLine({}).has_value());
  EXPECT_FALSE(CommandLine({"to\"ol.exe"}).has_value());
  EXPECT_FALSE(CommandLine({"tool.exe", std::string("nul\0byte", 8)}).has_value());
}

}  // namespace
}  // namespace kestrova::platform::windows
