/*
 * Moves a project's backup folder into a trash folder and checks, through the returned path and
 * the disk, that the contents arrive whole and the old place is empty.
 */
#include "service/backup_trash.h"

#include <gtest/gtest.h>

#include "platform/path.h"
#include "platform/file.h"
#include "support/isolated_home.h"

namespace kestrova {
namespace {

class BackupTrashTest : public testing::IsolatedHomeTest {
 protected:
  bool Has(std::string_view relative) const { return platform::Exists(PathIn(relative)); }
};

TEST_F(BackupTrashTest, StageBackupDirForDeletion) {
  WriteFile("root/demo/x", "1");
  WriteFile("root/file", "1");
  const std::string trash = PathIn("root/.deleted-projects");
  ASSERT_TRUE(platform::MakeDirs(trash).has_value());

  auto staged = stageBackupDirForDeletion(trash, "My Demo", PathIn("root/demo"), 1);
  ASSERT_TRUE(staged.has_value()) << staged.error().Message();
  EXPECT_EQ(path::Dir(*staged), trash);
  const std::string base = path::Base(*staged);
  // "My Demo" becomes "my-demo-" in front and the last argument, 1, ends the name; what stands
  // between them is left open.
  EXPECT_TRUE(base.starts_with("my-demo-") && base.ends_with("-1")) << base;
  EXPECT_EQ(testing::ReadFileOrFail(path::Join(*staged, "x")), "1");
  EXPECT_FALSE(Has("root/demo"));

  // A missing source and a blank one both succeed with an empty path, so a caller must test for ""
  // before using the result.
  for (const std::string& gone : {PathIn("root/missing"), std::string("  ")}) {
    auto none = stageBackupDirForDeletion(trash, "demo", gone, 0);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(*none, "");
  }
  auto file = stageBackupDirForDeletion(trash, "demo", PathIn("root/file"), 0);
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error().Message(), "source is not a directory: " + PathIn("root/file"));
}

}  // namespace
}  // namespace kestrova
