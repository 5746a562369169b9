#include "platform/text_encoding.h"

#include <windows.h>

#include <climits>

#include "platform/windows/wide_text.h"

namespace kestrova::platform {
namespace {

constexpr UINT kGb18030CodePage = 54936;

}  // namespace

std::optional<std::string> Gb18030ToUtf8(std::string_view bytes) {
  if (bytes.empty()) return std::string();
  if (bytes.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(bytes.size());
  // Refusing invalid sequences, not replacing them, tells a text in another encoding apart.
  const int wideSize =
      MultiByteToWideChar(kGb18030CodePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (wideSize <= 0) return std::nullopt;
  std::wstring wide(static_cast<size_t>(wideSize), L'\0');
  if (MultiByteToWideChar(kGb18030CodePage, MB_ERR_INVALID_CHARS, bytes.data(), size,
                          wide.data(), wideSize) != wideSize) {
    return std::nullopt;
  }
  return windows::Narrow(wide);
}

}  // namespace kestrova::platform
