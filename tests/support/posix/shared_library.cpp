/*
 * Asks the dynamic linker which loaded file holds std::set_terminate, a function of the C++
 * runtime.
 */
#include "support/shared_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <exception>

namespace kestrova::testing {

std::string LoadedSharedLibrary() {
  Dl_info info{};
  EXPECT_NE(::dladdr(reinterpret_cast<void*>(&std::set_terminate), &info), 0);
  return info.dli_fname != nullptr ? info.dli_fname : "";
}

}  // namespace kestrova::testing
