#pragma once
// Conversions between character encodings that the system's own converter does.
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::platform {

// The bytes converted from GB18030 (a superset of GBK) to UTF-8; none when they are not
// well-formed GB18030.
std::optional<std::string> Gb18030ToUtf8(std::string_view bytes);

}  // namespace kestrova::platform
