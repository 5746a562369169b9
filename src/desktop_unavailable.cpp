// Linked instead of the desktop interface in a build without it.
#include "gui/desktop.h"

namespace kestrova {

Status RunDesktop(Service&, bool, std::stop_token) {
  return Fail("this build has no desktop interface; run a command instead (kestrova help)");
}

}  // namespace kestrova
