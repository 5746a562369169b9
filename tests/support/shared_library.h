#pragma once
// A real shared library of this system, for checks that must tell a library from a program.

#include <string>

namespace kestrova::testing {

// The file of a shared library that this test program has loaded: on POSIX the C++ runtime's,
// an ELF file for this processor that names no program loader; on Windows kernel32.dll.
std::string LoadedSharedLibrary();

}  // namespace kestrova::testing
