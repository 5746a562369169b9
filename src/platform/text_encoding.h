#pragma once
// Conversions between character encodings that the system's own converter does.
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::platform {

// The bytes converted from GB18030 (a superset of GBK) to UTF-8; none when they are not
// well-formed GB18030.
std::optional<std::string> Gb18030ToUtf8(std::string_view bytes);

// Whether the four-byte sequences of GB18030 are converted too. A system whose converter lacks
// GB18030 (wine has no code page 54936) converts its two-byte part, GBK, only.
bool ConvertsAllOfGb18030();

}  // namespace kestrova::platform
