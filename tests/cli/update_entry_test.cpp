// The update modes are chosen before anything else, in any letter case, and report their
// argument errors through the entry's error line.

#include <gtest/gtest.h>

#include "support/isolated_home.h"
#include "support/run_binary.h"

namespace kestrova {
namespace {

class UpdateEntryTest : public testing::IsolatedHomeTest {};

TEST_F(UpdateEntryTest, TheUpdateModesReportMissingArguments) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"Update", "https://a.example/k", "/opt/kestrova"},
       "error: update requires url, old path and new path\n"},
      {{"UPDATED"}, "error: updated requires path\n"},
  };
  for (const auto& c : cases) {
    const auto result = testing::RunKestrova(c.args);
    EXPECT_EQ(result.exitCode, 1) << c.args[0];
    EXPECT_EQ(result.out, "") << c.args[0];
    EXPECT_EQ(result.err, c.err) << c.args[0];
  }
}

}  // namespace
}  // namespace kestrova
