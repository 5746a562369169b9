#pragma once
// Files whose names say they usually hold a secret: keys, certificates with their private
// part, environment files and the credential files of common tools. Backups are not
// encrypted, so such a file among a project's selection is worth a word to its owner.

#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// `relPath`: "/"-separated, below the project's root.
bool LooksLikeSecret(std::string_view relPath);

// The paths of `files` (each with a RelPath: scan candidates, version entries) that look like
// secrets, in their order.
template <typename Files>
std::vector<std::string> PossibleSecretsAmong(const Files& files) {
  std::vector<std::string> found;
  for (const auto& file : files) {
    if (LooksLikeSecret(file.RelPath)) found.push_back(file.RelPath);
  }
  return found;
}

}  // namespace kestrova
