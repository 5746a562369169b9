#pragma once
// What the fuzz programs share: the input as text, its parts, a scratch folder, and a check
// that turns a broken property into a crash that libFuzzer reports and keeps.

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

namespace kestrova::fuzz {

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The text before the first `separator` and the text after it (empty when there is none).
std::pair<std::string_view, std::string_view> SplitAt(std::string_view text, char separator);

// Prints `what` with the place of the check to the standard error and aborts unless `holds`.
void Require(bool holds, std::string_view what,
             std::source_location where = std::source_location::current());

// Whether `text` is one JSON document as the standard defines it (after an optional UTF-8
// byte-order mark). The readers skip the values they do not read without checking them, so
// on text that is not JSON two readers that read different parts may disagree about whether
// it parses.
bool IsValidJson(std::string_view text);

// Writes `content` to the file `name` in a folder of this process's own below the temporary
// folder (removed when the process ends), without flushing it to disk; returns its path.
std::string WriteScratchFile(std::string_view name, std::string_view content);

}  // namespace kestrova::fuzz
