#pragma once
#include <cerrno>
#include <string_view>
#include <system_error>

#include "base/error.h"

namespace kestrova::platform {

// The one place where an errno value becomes an Error: "<op> <path>: <system message>".
inline Error OsError(int errnum, std::string_view op, std::string_view path = {}) {
  std::string context(op);
  if (!path.empty()) {
    context += ' ';
    context += path;
  }
  return Error::FromCode(std::error_code(errnum, std::generic_category()), context);
}

}  // namespace kestrova::platform
