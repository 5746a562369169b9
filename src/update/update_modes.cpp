#include "update/update_modes.h"

namespace kestrova {

Status RunUpdateMode(const std::vector<std::string>&) {
  return Fail("update is not available yet");
}

Status RunUpdatedMode(const std::vector<std::string>&) {
  return Fail("updated is not available yet");
}

}  // namespace kestrova
