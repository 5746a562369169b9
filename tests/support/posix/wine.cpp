/*
 * Reports false unconditionally, since Wine runs Windows programs, not POSIX ones.
 */
#include "support/wine.h"

namespace kestrova::testing {

bool RunningUnderWine() { return false; }

}  // namespace kestrova::testing
