#pragma once

#include "config/config.h"

namespace kestrova {

// Gives projects that still hold every entry of an earlier default list the entries added to
// that default since. Projects whose user removed an earlier default entry stay as they are.
void migrateLoadedConfig(Config& cfg);

}  // namespace kestrova
