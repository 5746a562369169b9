#pragma once
// Waiting for a lock that can only be tried, the way every lock between processes is taken
// here: visible to the caller and ended by a stop request.

#include <functional>
#include <string_view>

#include "base/error.h"
#include "base/progress.h"

namespace kestrova {

// Calls `tryLock` until it reports the lock held: at once, then every 20 ms while reporting
// the phase "waiting for <name>". A stop request ends the wait at once with `busy`; an error
// of `tryLock` ends it with that error.
Status WaitForLock(const std::function<Result<bool>()>& tryLock, const OperationControl& control,
                   std::string_view name, const Error& busy);

}  // namespace kestrova
