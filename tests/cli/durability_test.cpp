// A file renamed into place is durable only once its folder is flushed too: a power cut
// could otherwise lose a snapshot that was reported as created, or a saved configuration.
// The executable runs with a preloaded library that records renames and folder flushes, and
// each command must flush what it renamed before it ends.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/file.h"
#include "support/isolated_home.h"
#include "support/run_binary.h"

namespace kestrova {
namespace {

class DurabilityTest : public testing::IsolatedHomeTest {
 protected:
  // Runs a command and returns the names of the files it renamed into place whose folder it
  // did not flush afterwards, and adds every renamed name to `renamed_`.
  std::vector<std::string> Unflushed(const std::vector<std::string>& args) {
    const std::string trace = PathIn("trace.log");
    const testing::ProcessOutput result = testing::RunKestrova(
        args, {"LD_PRELOAD=" + std::string(KESTROVA_TEST_HELPERS) + "/cli_sync_trace_preload.so",
               "KESTROVA_TEST_SYNC_TRACE=" + trace,
               // A sanitizer build wants its runtime first; this library only watches.
               "ASAN_OPTIONS=verify_asan_link_order=0"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::istringstream lines(testing::ReadFileOrFail(trace));
    EXPECT_TRUE(platform::Remove(trace).has_value());
    std::vector<std::string> pending;
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("rename ")) {
        const std::string file = line.substr(7);
        renamed_.insert(path::Base(file).starts_with("20") ? "manifest" : path::Base(file));
        // project.json only mirrors the configuration for a reader; it is never read back.
        if (path::Base(file) != "project.json") pending.push_back(file);
      } else if (line.starts_with("sync-dir ")) {
        const std::string folder = line.substr(9);
        std::erase_if(pending, [&](const std::string& file) { return path::Dir(file) == folder; });
      }
    }
    return pending;
  }
  std::set<std::string> renamed_;
};

TEST_F(DurabilityTest, ConfigurationManifestsAndStateAreFlushedWithTheirFolder) {
  using Files = std::vector<std::string>;
  WriteFile("src/a.go", "package a");
  EXPECT_EQ(Unflushed({"add", "--name", "web", "--root", PathIn("src")}), Files{});
  EXPECT_EQ(Unflushed({"snapshot"}), Files{});
  WriteFile("src/a.go", "package a // edited");
  EXPECT_EQ(Unflushed({"snapshot"}), Files{});
  EXPECT_EQ(Unflushed({"cleanup", "--keep", "1"}), Files{});
  // app-state.json: each project's backup health.
  EXPECT_EQ(renamed_, (std::set<std::string>{"app-state.json", "config.json", "manifest",
                                             "project.json", "state.json"}));
}

}  // namespace
}  // namespace kestrova
