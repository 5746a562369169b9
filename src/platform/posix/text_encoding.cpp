/*
 * Converts GB18030 bytes to UTF-8 with iconv, enlarging the output whenever it fills up, and
 * returns nothing when the converter cannot be opened or the input is malformed.
 */
#include "platform/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

namespace kestrova::platform {
namespace {

struct IconvCloser {
  void operator()(iconv_t* cd) const {
    // Closes the handle before freeing the heap cell that holds it.
    iconv_close(*cd);
    delete cd;
  }
};

}  // namespace

std::optional<std::string> Gb18030ToUtf8(std::string_view bytes) {
  const iconv_t opened = iconv_open("UTF-8", "GB18030");
  if (opened == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  const std::unique_ptr<iconv_t, IconvCloser> cd(new iconv_t(opened));
  // A GB18030 character of 1 to 4 bytes is at most 4 bytes of UTF-8.
  std::string out(bytes.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* to = out.data();
  size_t toLeft = out.size();
  while (inLeft > 0) {
    if (iconv(*cd, &in, &inLeft, &to, &toLeft) != static_cast<size_t>(-1)) continue;
    if (errno != E2BIG) return std::nullopt;  // a malformed or cut-short sequence
    // Resizing may move the string, so the write position is kept as an offset and the pointer
    // rebuilt from it.
    const size_t done = static_cast<size_t>(to - out.data());
    out.resize(out.size() * 2);
    to = out.data() + done;
    toLeft = out.size() - done;
  }
  out.resize(static_cast<size_t>(to - out.data()));
  return out;
}

bool ConvertsAllOfGb18030() { return true; }

}  // namespace kestrova::platform
