#pragma once
// Real git repositories for tests of git's rules: git's own program run in a folder.

#include <string>
#include <vector>

namespace kestrova::testing {

// Runs git with `args` in `folder` (identity and default branch fixed); fails the test when git
// is missing or exits with an error. Returns its standard output.
std::string RunGit(const std::string& folder, const std::vector<std::string>& args);

// The lines of `text`, without their line feeds.
std::vector<std::string> Lines(const std::string& text);

}  // namespace kestrova::testing
