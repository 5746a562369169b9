#pragma once
// Reading the headers of a program file, for telling what kind of program it is.
#include <cstddef>
#include <cstdint>

#include "base/error.h"
#include "platform/file.h"

namespace kestrova::platform {

// Reads exactly `size` bytes at `offset`; a file that ends before them is no program.
Status ReadProgramHeader(File& file, void* buffer, size_t size, int64_t offset);

}  // namespace kestrova::platform
