// The program's own state and logs, when they lie inside a project, are never backed up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/config.h"
#include "project/rules.h"
#include "support/scoped_env.h"

namespace kestrova {
namespace {

using ::testing::ElementsAre;

TEST(RulesTest, TheProgramsOwnStateAndLogsInsideTheRootAreSkipped) {
  // They change with every attempt: a project at the home folder would never be unchanged.
  const testing::ScopedEnv state("LOCALAPPDATA", "C:\\Users\\dev\\AppData\\Local");
  ProjectConfig cfg;
  cfg.Root = "c:/users/DEV";  // letter case aside, the same folder
  cfg.BackupDir = "D:/CodeBackups/home";
  const Rules rules = FromConfig(cfg);
  EXPECT_THAT(rules.SkipDirs, ElementsAre("c:/users/DEV/AppData/Local/Kestrova/state",
                                          "c:/users/DEV/AppData/Local/Kestrova/logs"));
  EXPECT_TRUE(rules.IsSkippedDir("C:/Users/dev/appdata/local/kestrova/logs"));
  cfg.Root = "C:/work/demo";
  EXPECT_THAT(FromConfig(cfg).SkipDirs, ElementsAre());
}

}  // namespace
}  // namespace kestrova
