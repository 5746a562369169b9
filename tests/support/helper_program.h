#pragma once
// The helper programs a test folder builds beside its test program (see tests/CMakeLists.txt).
#include <string>
#include <string_view>

namespace kestrova::testing {

// The path of the helper `name` ("platform_arguments_child"), with the system's suffix for
// programs.
inline std::string HelperProgram(std::string_view name) {
  return std::string(KESTROVA_TEST_HELPERS) + "/" + std::string(name) + KESTROVA_EXE_SUFFIX;
}

}  // namespace kestrova::testing
