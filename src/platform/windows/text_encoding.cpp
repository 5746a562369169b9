/*
 * Decodes GB18030 bytes to UTF-8 by way of UTF-16, and gives none when the system cannot decode
 * them all.
 */
#include "platform/text_encoding.h"

#include <windows.h>

#include <climits>

#include "platform/windows/wide_text.h"

namespace kestrova::platform {
namespace {

constexpr UINT kGb18030CodePage = 54936;
constexpr UINT kGbkCodePage = 936;

}  // namespace

bool ConvertsAllOfGb18030() { return IsValidCodePage(kGb18030CodePage) != 0; }

std::optional<std::string> Gb18030ToUtf8(std::string_view bytes) {
  // The system call rejects a length of zero, which would make an empty text look invalid.
  if (bytes.empty()) return std::string();
  // The call takes the length as an int; a larger one would wrap in the cast.
  if (bytes.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(bytes.size());
  // Without the full code page, GBK still decodes the common one- and two-byte characters.
  const UINT codePage = ConvertsAllOfGb18030() ? kGb18030CodePage : kGbkCodePage;
  // Refusing invalid sequences, not replacing them, tells a text in another encoding apart.
  const int wideSize =
      MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (wideSize <= 0) return std::nullopt;
  std::wstring wide(static_cast<size_t>(wideSize), L'\0');
  if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size,
                          wide.data(), wideSize) != wideSize) {
    return std::nullopt;
  }
  return windows::Narrow(wide);
}

}  // namespace kestrova::platform
