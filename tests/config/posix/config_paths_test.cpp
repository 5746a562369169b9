/*
 * Checks where settings, state and logs are placed from the XDG variables and HOME. An absolute
 * XDG folder wins; otherwise the usual folder below HOME is used, and with neither there is an
 * error. The loading and saving functions hand that error on unchanged. The default backup root is
 * the exception, as it yields a path even without a home folder.
 */
#include <gtest/gtest.h>

#include "config/app_state.h"
#include "config/config.h"
#include "support/scoped_env.h"
#include "support/isolated_home.h"

namespace kestrova {
namespace {

using testing::ScopedEnv;

class ConfigPathsTest : public testing::IsolatedHomeTest {};

TEST_F(ConfigPathsTest, XdgFoldersWhenSet) {
  EXPECT_EQ(ConfigFilePath().value(), PathIn(".config/Kestrova/config.json"));
  EXPECT_EQ(StateDir().value(), PathIn(".local/state/Kestrova/state"));
  EXPECT_EQ(LogsDir().value(), PathIn(".local/state/Kestrova/logs"));
  EXPECT_EQ(AppStateFilePath().value(), PathIn(".local/state/Kestrova/state/app-state.json"));
  EXPECT_EQ(DefaultBackupRoot(), PathIn("CodeBackups"));
  EXPECT_EQ(Default().BackupRoot, PathIn("CodeBackups"));
}

// The XDG rules call for absolute paths, so a relative value is ignored just like an unset or
// empty one and does not resolve against the working directory.
TEST_F(ConfigPathsTest, HomeFoldersWhenXdgIsUnsetEmptyOrRelative) {
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("relative/dir")}) {
    ScopedEnv config("XDG_CONFIG_HOME", value);
    ScopedEnv state("XDG_STATE_HOME", value);
    EXPECT_EQ(ConfigFilePath().value(), PathIn(".config/Kestrova/config.json"));
    EXPECT_EQ(StateDir().value(), PathIn(".local/state/Kestrova/state"));
    EXPECT_EQ(LogsDir().value(), PathIn(".local/state/Kestrova/logs"));
  }
  // An absolute value is used after cleaning: "/etc/xdg/../cfg/" becomes "/etc/cfg".
  ScopedEnv config("XDG_CONFIG_HOME", "/etc/xdg/../cfg/");
  EXPECT_EQ(ConfigFilePath().value(), "/etc/cfg/Kestrova/config.json");
}

// The settings path depends on XDG_CONFIG_HOME and the state and log paths on XDG_STATE_HOME, so
// the two groups fail with different messages.
TEST_F(ConfigPathsTest, UnknownFoldersAreErrors) {
  ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  ScopedEnv state("XDG_STATE_HOME", "");
  ScopedEnv home("HOME", std::nullopt);
  const std::string configMessage =
      "resolve user config dir: neither $XDG_CONFIG_HOME nor $HOME is defined";
  const std::string stateMessage =
      "resolve user cache dir: neither $XDG_STATE_HOME nor $HOME is defined";
  EXPECT_EQ(ConfigFilePath().error().Message(), configMessage);
  EXPECT_EQ(Load().error().Message(), configMessage);
  EXPECT_EQ(StateDir().error().Message(), stateMessage);
  EXPECT_EQ(LogsDir().error().Message(), stateMessage);
  EXPECT_EQ(AppStateFilePath().error().Message(), stateMessage);
  EXPECT_EQ(LoadAppState().error().Message(), stateMessage);
  EXPECT_EQ(SaveAppState(AppState{true}).error().Message(), stateMessage);
  // DefaultBackupRoot returns a plain string and has no way to report an error, so a missing home
  // leaves the folder directly below "/".
  EXPECT_EQ(DefaultBackupRoot(), "/CodeBackups");

  // An explicit XDG folder still works without a home folder.
  ScopedEnv explicitConfig("XDG_CONFIG_HOME", PathIn("cfg"));
  EXPECT_EQ(ConfigFilePath().value(), PathIn("cfg/Kestrova/config.json"));
  ScopedEnv emptyHome("HOME", "");
  EXPECT_EQ(DefaultBackupRoot(), "/CodeBackups");
}

}  // namespace
}  // namespace kestrova
