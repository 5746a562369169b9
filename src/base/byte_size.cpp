/*
 * Turns a byte count into short text, dividing by 1024 until the value fits its unit: 1536 gives
 * "1.5 KB".
 */
#include "base/byte_size.h"

#include <fmt/format.h>

#include <array>

namespace kestrova {

std::string formatBytes(int64_t size) {
  if (size < 1024) return fmt::format("{} B", size);
  static constexpr std::array<const char*, 4> kUnits = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(size) / 1024.0;
  size_t unit = 0;
  // The bound on unit keeps the index inside kUnits, so huge sizes stay in TB.
  while (value >= 1024.0 && unit + 1 < kUnits.size()) {
    value /= 1024.0;
    ++unit;
  }
  return fmt::format("{:.1f} {}", value, kUnits[unit]);
}

}  // namespace kestrova
