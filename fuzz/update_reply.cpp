// The update server's reply. An offer read from it has a version and an address, both trimmed,
// and a SHA-256 that is blank or 64 lower-case hexadecimal digits.

#include "base/text.h"
#include "service/update_check.h"
#include "support/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrova;
  const auto reply = parseUpdateReply(fuzz::AsText(data, size));
  if (!reply || !*reply) return 0;
  const UpdateCheckInfo& offer = **reply;
  fuzz::Require(!offer.Version.empty() && TrimSpace(offer.Version) == offer.Version,
                "an offer's version is given and trimmed");
  fuzz::Require(!offer.URL.empty() && TrimSpace(offer.URL) == offer.URL,
                "an offer's address is given and trimmed");
  fuzz::Require(offer.SHA256.empty() ||
                    (offer.SHA256.size() == 64 &&
                     offer.SHA256.find_first_not_of("0123456789abcdef") == std::string::npos),
                "an offer's SHA-256 is blank or a lower-case digest");
  return 0;
}
