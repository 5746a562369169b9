#pragma once
#include <string_view>

#include "base/error.h"

namespace kestrova::platform::windows {

// The one place where a Win32 error code becomes an Error: "<op> <path>: <message>". Codes that
// have a POSIX meaning carry it (std::generic_category), so that callers test one set of
// conditions on every system; the others keep their Win32 code (std::system_category).
Error OsError(unsigned long win32Code, std::string_view op, std::string_view path = {});

// OsError of GetLastError().
Error LastOsError(std::string_view op, std::string_view path = {});

}  // namespace kestrova::platform::windows
