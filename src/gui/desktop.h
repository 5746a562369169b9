#pragma once
// The desktop interface's entry: runs the main window until the user quits. Free of Qt, so the
// process entry can call it without knowing whether the interface is built in.

#include "base/error.h"
#include "service/service.h"

namespace kestrova {

Status RunDesktop(Service& service, bool startHidden);

}  // namespace kestrova
