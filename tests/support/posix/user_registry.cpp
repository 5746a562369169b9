/*
 * Reports the start-on-boot entry as a file; switching registries does nothing here.
 */
#include "support/user_registry.h"

namespace kestrova::testing {

bool StartOnBootLivesInFiles() { return true; }

void UseScratchUserRegistry() {}
void RestoreUserRegistry() {}

}  // namespace kestrova::testing
