// A snapshot of a deep tree by a process allowed few open descriptors.

#include <gtest/gtest.h>

#include <string>

#include "platform/open_file_limit.h"
#include "platform/path.h"
#include "store/project_state.h"
#include "support/helper_program.h"
#include "support/run_binary.h"
#include "support/store_fixture.h"

namespace kestrova {
namespace {

using testing::DigestOf;

class DescriptorLimitTest : public testing::StoreTest {};

TEST_F(DescriptorLimitTest, ADeepTreeIsSnapshottedWithin64Descriptors) {
  if (!platform::CanLimitOpenFiles()) GTEST_SKIP() << "this system sets no limit on open files";
  // 100 folder levels, a file on each.
  std::string folder;
  for (int level = 1; level <= 100; ++level) {
    folder = path::Join(folder, "d");
    Put(path::Join(folder, "f.txt"), "level " + std::to_string(level));
  }
  // One snapshot, no file rewritten, at most 64 descriptors.
  const testing::ProcessOutput child =
      testing::RunProgram(testing::HelperProgram("store_snapshot_child"),
                          {project_.Root, project_.BackupDir, "0", "1", "0", "64"});
  ASSERT_EQ(child.exitCode, 0) << child.err;
  auto state = LoadState(paths_);
  ASSERT_TRUE(state.has_value()) << state.error().Message();
  ASSERT_EQ(state->Files.size(), 100u);
  EXPECT_EQ(state->Files.at(path::Join(folder, "f.txt")).Hash, DigestOf("level 100"));
}

}  // namespace
}  // namespace kestrova
