#pragma once
// Telling text from other content, and reading text written in GB18030 (a superset of GBK,
// common in older Chinese projects) as UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// A text's encoding as read.
enum class TextEncoding { kUtf8, kGb18030 };

struct DecodedText {
  std::string Text;  // UTF-8
  TextEncoding Encoding = TextEncoding::kUtf8;
};

// `bytes` as UTF-8 text: as they are when they are UTF-8 (a leading byte-order mark kept),
// else converted from GB18030 when they are that; none for a zero byte in the first 8000 bytes
// (git's test for binary content) and for bytes that are neither.
std::optional<DecodedText> DecodeText(std::string_view bytes);

}  // namespace kestrova
