#pragma once
// How many files, folders and other objects of the system this process holds open, for tests
// that check that work closes what it opened.

#include <cstddef>

namespace kestrova::testing {

size_t OpenHandles();

}  // namespace kestrova::testing
