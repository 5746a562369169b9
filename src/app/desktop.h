#pragma once
// The desktop interface's entry: runs the main window until its message loop ends.

#include "app/service.h"
#include "base/error.h"

namespace kestrova {

Status RunDesktop(Service& service, bool startHidden);

}  // namespace kestrova
