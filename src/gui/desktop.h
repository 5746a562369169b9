#pragma once
// The desktop interface's entry: runs the main window until the user quits. Free of Qt, so the
// process entry can call it without knowing whether the interface is built in.

#include <stop_token>

#include "base/error.h"
#include "service/service.h"

namespace kestrova {

// `exitRequest` (the interrupt and termination signals) ends the interface the way its exit
// command does.
Status RunDesktop(Service& service, bool startHidden, std::stop_token exitRequest);

}  // namespace kestrova
