#pragma once
// Real git repositories for tests of git's rules: git's own program run in a folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/executable.h"

// Skips a test that runs git's own program where it is not installed.
#define KESTROVA_SKIP_WITHOUT_GIT()                                 \
  if (!::kestrova::platform::FindProgramOnPath("git").has_value()) \
  GTEST_SKIP() << "git is not installed"

namespace kestrova::testing {

// Runs git with `args` in `folder` (identity and default branch fixed); fails the test when git
// is missing or exits with an error. Returns its standard output.
std::string RunGit(const std::string& folder, const std::vector<std::string>& args);

// The lines of `text`, without their line feeds.
std::vector<std::string> Lines(const std::string& text);

}  // namespace kestrova::testing
