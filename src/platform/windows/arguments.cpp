#include "platform/arguments.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/windows/wide_text.h"

namespace kestrova::platform {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    // Nothing better to be had: the arguments as the C runtime gave them.
    return argc <= 1 ? std::vector<std::string>() : std::vector<std::string>(argv + 1, argv + argc);
  }
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(windows::Narrow(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace kestrova::platform
