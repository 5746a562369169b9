#pragma once
// The program's command-line arguments as UTF-8 texts.
#include <string>
#include <vector>

namespace kestrova::platform {

// The arguments after the program name. POSIX passes them as the bytes given (UTF-8 on every
// system we run on); Windows hands `main` the ANSI code page's rendering, which loses Chinese
// names, so there the process's UTF-16 command line is read instead.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace kestrova::platform
