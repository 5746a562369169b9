#include "platform/memory.h"

#include <malloc.h>
#include <windows.h>

namespace kestrova::platform {

void ReleaseFreeMemory() {
  // The C runtime's heap first, then the process heap it draws from.
  _heapmin();
  HeapCompact(GetProcessHeap(), 0);
}

}  // namespace kestrova::platform
