/*
 * Decides whether bytes are text and yields them as UTF-8, testing for zero bytes first, then for
 * UTF-8, and converting from GB18030 last.
 */
#include "service/text_decoding.h"

#include "base/text.h"
#include "platform/text_encoding.h"

namespace kestrova {
namespace {

constexpr size_t kBinaryProbeBytes = 8000;

}  // namespace

std::optional<DecodedText> DecodeText(std::string_view bytes) {
  if (bytes.substr(0, kBinaryProbeBytes).find('\0') != std::string_view::npos) return std::nullopt;
  // Tested before GB18030 because many UTF-8 byte sequences are also valid there and would turn
  // into wrong characters.
  if (IsValidUtf8(bytes)) return DecodedText{std::string(bytes), TextEncoding::kUtf8};
  std::optional<std::string> converted = platform::Gb18030ToUtf8(bytes);
  if (!converted) return std::nullopt;
  return DecodedText{std::move(*converted), TextEncoding::kGb18030};
}

}  // namespace kestrova
