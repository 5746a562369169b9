// The rules for folders dropped onto the project list.
#include <gtest/gtest.h>

#include "service/dropped_folders.h"

namespace kestrova::testing {
namespace {

TEST(ProjectDropRulesTest, UniqueNamesCountUpIgnoringCase) {
  Config cfg;
  EXPECT_EQ(uniqueProjectName(cfg, "  demo "), "demo");
  EXPECT_EQ(uniqueProjectName(cfg, "   "), "新项目");
  const auto named = [](std::string name) {
    ProjectConfig project;
    project.Name = std::move(name);
    return project;
  };
  cfg.Projects.push_back(named("Demo"));
  // The first holder of a name counts as 1, so numbering starts at 2. Case is ignored both here
  // and for "DEMO-2", which pushes the next result to "demo-3".
  EXPECT_EQ(uniqueProjectName(cfg, "demo"), "demo-2");
  cfg.Projects.push_back(named("DEMO-2"));
  EXPECT_EQ(uniqueProjectName(cfg, "demo"), "demo-3");
}

TEST(ProjectDropRulesTest, FoldersOverlappingTheBackupRoot) {
  struct Case {
    const char* folder;
    bool overlaps;
  };
  // Overlap runs both ways: a folder inside the root and a parent such as "/home/u" both count.
  // "CodeBackups2" shares only leading text, not a whole path component, and an empty folder
  // overlaps nothing.
  for (const Case c : {Case{"/home/u/CodeBackups", true}, Case{"/home/u/CodeBackups/", true},
                       Case{"/home/u/CodeBackups/demo", true}, Case{"/home/u", true},
                       Case{"/", true}, Case{"/home/u/CodeBackups2", false},
                       Case{"/home/u/work", false}, Case{"", false}}) {
    EXPECT_EQ(overlapsBackupRoot(c.folder, "/home/u/CodeBackups"), c.overlaps) << c.folder;
  }
}

}  // namespace
}  // namespace kestrova::testing
