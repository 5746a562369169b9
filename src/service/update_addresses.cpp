#include "service/update_addresses.h"

#include <cstdlib>
#include <string_view>

#include "base/text.h"

// KESTROVA_DEFAULT_UPDATE_SERVER and KESTROVA_DEFAULT_WEBSITE come from the build.

namespace kestrova {
namespace {

// The variable's value when it is not blank, else the build's default; trimmed, without
// trailing slashes.
std::string Address(const char* variable, std::string_view buildDefault) {
  std::string_view chosen = buildDefault;
  if (const char* value = std::getenv(variable); value != nullptr && !TrimSpace(value).empty()) {
    chosen = value;
  }
  chosen = TrimSpace(chosen);
  while (chosen.ends_with('/')) chosen.remove_suffix(1);
  return std::string(chosen);
}

}  // namespace

std::string UpdateServerAddress() {
  return Address("KESTROVA_UPDATE_SERVER", KESTROVA_DEFAULT_UPDATE_SERVER);
}

std::string WebsiteAddress() { return Address("KESTROVA_WEBSITE", KESTROVA_DEFAULT_WEBSITE); }

std::string DownloadPageAddress() {
  const std::string site = WebsiteAddress();
  return site.empty() ? site : site + "/download";
}

}  // namespace kestrova
