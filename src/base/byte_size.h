#pragma once
// Sizes as people read them.

#include <cstdint>
#include <string>

namespace kestrova {

// "512 B", "1.5 KB", ... up to "TB", with one decimal; the units are powers of 1024, as
// every size the program shows or takes ("max file size in MB").
std::string formatBytes(int64_t size);

}  // namespace kestrova
