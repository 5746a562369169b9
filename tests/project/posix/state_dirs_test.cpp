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
  const testing::ScopedEnv state("XDG_STATE_HOME", "/home/dev/.local/state");
  ProjectConfig cfg;
  cfg.Root = "/home/dev";
  cfg.BackupDir = "/mnt/backups/home";
  const Rules rules = FromConfig(cfg);
  EXPECT_THAT(rules.SkipDirs, ElementsAre("/home/dev/.local/state/Kestrova/state",
                                          "/home/dev/.local/state/Kestrova/logs"));
  cfg.Root = "/work/demo";
  EXPECT_THAT(FromConfig(cfg).SkipDirs, ElementsAre());
}

}  // namespace
}  // namespace kestrova
