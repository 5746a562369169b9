#pragma once
// Giving memory back to the system.

namespace kestrova::platform {

// Returns the heap's free memory to the system. The allocator keeps what a large piece of
// work freed (per thread pool), so a long-lived process calls this when such work is done.
void ReleaseFreeMemory();

}  // namespace kestrova::platform
