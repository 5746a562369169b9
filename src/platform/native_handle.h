#pragma once
// An open object of the operating system held by a platform class: a descriptor or process id
// on POSIX, a HANDLE on Windows. It is kept as an integer wide enough for either, so that the
// platform headers include no system header.
#include <cstdint>

namespace kestrova::platform {

using NativeHandle = std::intptr_t;
inline constexpr NativeHandle kNoHandle = -1;

}  // namespace kestrova::platform
