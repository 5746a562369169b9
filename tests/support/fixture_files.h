#pragma once
// Fixtures the product's own file services do not make: symbolic links and files of a given
// size.

#include <cstdint>
#include <string>

namespace kestrova::testing {

// A symbolic link `link` leading to `target` (relative to the link's folder, or absolute);
// fails the test when it cannot be made. A test that makes links starts with
// KESTROVA_SKIP_WITHOUT_SYMLINKS().
void MakeLink(const std::string& target, const std::string& link);

// Makes the file at `path` (created when missing) `size` bytes long; added bytes are zeros,
// kept sparse where the file system can.
void ResizeFile(const std::string& path, uint64_t size);

}  // namespace kestrova::testing
