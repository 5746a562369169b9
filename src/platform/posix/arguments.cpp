/*
 * Copies the arguments unchanged, leaving out the program name.
 */
#include "platform/arguments.h"

namespace kestrova::platform {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  if (argc <= 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace kestrova::platform
