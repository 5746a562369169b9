/*
 * Refuses every request to open the desktop interface, ignoring both arguments.
 */
#include "app/desktop.h"

namespace kestrova {

Status RunDesktop(Service&, bool) { return Fail("desktop is not available yet"); }

}  // namespace kestrova
