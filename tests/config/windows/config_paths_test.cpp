// Where the settings, state and logs live on Windows: the roaming and the local application
// data folders.
#include <gtest/gtest.h>

#include "config/app_state.h"
#include "config/config.h"
#include "platform/file.h"
#include "support/isolated_home.h"
#include "support/scoped_env.h"

namespace kestrova {
namespace {

using testing::ScopedEnv;

class ConfigPathsTest : public testing::IsolatedHomeTest {};

// The variables hold backslashes while the results are expected with forward slashes, so the paths
// must be converted before they are returned.
TEST_F(ConfigPathsTest, RoamingAndLocalApplicationDataFolders) {
  const ScopedEnv roaming("APPDATA", PathIn("AppData\\Roaming"));
  const ScopedEnv local("LOCALAPPDATA", PathIn("AppData\\Local"));
  EXPECT_EQ(ConfigFilePath().value(), PathIn("AppData/Roaming/Kestrova/config.json"));
  EXPECT_EQ(StateDir().value(), PathIn("AppData/Local/Kestrova/state"));
  EXPECT_EQ(LogsDir().value(), PathIn("AppData/Local/Kestrova/logs"));
  EXPECT_EQ(AppStateFilePath().value(), PathIn("AppData/Local/Kestrova/state/app-state.json"));
}

TEST_F(ConfigPathsTest, DefaultBackupRootPrefersDriveDThenTheHomeFolder) {
  // Whether drive D exists depends on the machine, so the expected path is worked out by the same
  // rule. One run therefore exercises just one of the two branches.
  const std::string expected =
      platform::Exists("D:/") ? std::string("D:/CodeBackups") : PathIn("CodeBackups");
  EXPECT_EQ(DefaultBackupRoot(), expected);
  EXPECT_EQ(Default().BackupRoot, expected);
}

}  // namespace
}  // namespace kestrova
