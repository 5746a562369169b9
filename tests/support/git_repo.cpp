/*
 * Runs the installed git with a fixed identity and splits its output into lines. Failures are
 * recorded without ending the test, so callers go on with an empty string or whatever git printed.
 */
#include "support/git_repo.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/child_process.h"
#include "platform/executable.h"

namespace kestrova::testing {

std::string RunGit(const std::string& folder, const std::vector<std::string>& args) {
  const auto git = platform::FindProgramOnPath("git");
  if (!git) {
    ADD_FAILURE() << "git is not installed";
    return {};
  }
  // Options for git itself must come before the subcommand, so the caller's arguments are appended
  // after them.
  std::vector<std::string> argv = {*git,         "-C", folder, "-c", "user.name=Test",
                                   "-c",         "user.email=test@example.com",
                                   "-c",         "init.defaultBranch=main"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto finished = platform::ChildProcess::RunToEnd(argv, std::chrono::seconds(60));
  if (!finished) {
    ADD_FAILURE() << "git: " << finished.error().Message();
    return {};
  }
  EXPECT_EQ(finished->status, 0) << "git " << ::testing::PrintToString(args);
  return finished->output;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    // The last line may lack its line feed. "a\n\nb" gives "a", "" and "b", while "a\n" gives just
    // "a".
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

}  // namespace kestrova::testing
