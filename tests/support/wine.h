#pragma once
// Whether this Windows test program runs under wine, which keeps some limits of the Linux
// system below it (a whole path within 4,096 bytes).

namespace kestrova::testing {

bool RunningUnderWine();

}  // namespace kestrova::testing
