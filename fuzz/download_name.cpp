// The file name the updater gives a download, from the address the server offers: always a
// name that stays in the download folder and that a file can have.

#include <algorithm>

#include "base/text.h"
#include "support/fuzz_check.h"
#include "update/release_install.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrova;
  const std::string name = downloadFileName(fuzz::AsText(data, size));
  fuzz::Require(!name.empty() && name != "." && name != "..", "the name is a file's name");
  fuzz::Require(std::none_of(name.begin(), name.end(),
                             [](char c) {
                               return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
                             }),
                "the name holds no separator and no control character");
  fuzz::Require(TrimSpace(name) == name, "the name is trimmed");
  return 0;
}
