/*
 * Checks how a project's configuration is compiled into the rules a scan goes by. Each test fills
 * a ProjectConfig, passes it through FromConfig and looks either at the resulting fields or at the
 * answers of ShouldExcludeDir and IsSkippedDir. Excluded folders are matched by name or pattern
 * wherever they lie, while skipped folders are whole paths derived from the backup locations. The
 * tests share no state; those that need a realistic starting point take it from DefaultProject.
 */
#include "project/rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/defaults.h"
#include "support/scoped_env.h"

namespace kestrova {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

ProjectConfig DefaultProject() {
  ProjectConfig cfg;
  cfg.Name = "Demo";
  cfg.Root = "/work/demo";
  cfg.BackupDir = "/backups/demo";
  cfg.IncludeExt = DefaultIncludeExts();
  cfg.ExcludeDirs = DefaultExcludeDirs();
  cfg.MaxFileMB = 50;
  cfg.KeepRecent = 20;
  cfg.DebounceSeconds = 30;
  cfg.ScanIntervalSecs = 600;
  return cfg;
}

// Entries with wildcards go to the pattern list and the others to the set of names, so the count
// of 40 leaves ".tmp*" out. It changes whenever a plain name is added to or removed from the
// defaults. The size limit is 50 * 1048576 = 52428800 bytes.
TEST(FromConfigTest, DefaultFolderListSplitsIntoNamesAndPatterns) {
  const Rules rules = FromConfig(DefaultProject());
  EXPECT_THAT(rules.ExcludeDirGlobs, ElementsAre(".tmp*"));
  EXPECT_EQ(rules.ExcludeDirs.size(), 40u);
  EXPECT_TRUE(rules.ExcludeDirs.contains("node_modules"));
  EXPECT_FALSE(rules.ExcludeDirs.contains(".tmp*"));
  EXPECT_EQ(rules.MaxFileBytes, 52428800);
}

TEST(FromConfigTest, CompilesEveryField) {
  ProjectConfig cfg;
  cfg.Name = "Mixed Case";
  // Cleaned step by step: the double slash and "." vanish, "src/.." cancels out and the trailing
  // slash goes, which leaves "/work/demo".
  cfg.Root = "/work//demo/./src/../";
  cfg.BackupDir = "";
  cfg.IncludeExt = {".GO", ".Md", " .c"};
  // Folder entries are trimmed and lower-cased, and blank ones are dropped: " Build* " becomes the
  // pattern "build*" and "Out" the name "out".
  cfg.ExcludeDirs = {" Build* ", "Node_Modules", "   ", "", "cache?", "[ab]x", "Out"};
  cfg.ExcludeFileGlobs = {"*.LOG", " Secret*"};
  cfg.MaxFileMB = 3;
  cfg.FollowSymlinks = true;
  cfg.KeepRecent = 7;
  cfg.DebounceSeconds = 12;
  cfg.ScanIntervalSecs = 900;

  const Rules rules = FromConfig(cfg);
  EXPECT_EQ(rules.Name, "Mixed Case");
  EXPECT_EQ(rules.Root, "/work/demo");
  EXPECT_EQ(rules.BackupDir, ".");
  // Extensions are lower-cased only; normalisation already trimmed them.
  EXPECT_THAT(rules.IncludeExt, UnorderedElementsAre(".go", ".md", " .c"));
  EXPECT_THAT(rules.ExcludeDirs, UnorderedElementsAre("node_modules", "out"));
  EXPECT_THAT(rules.ExcludeDirGlobs, ElementsAre("build*", "cache?", "[ab]x"));
  // Unlike folder patterns, file patterns pass through as they are, with their letter case and
  // leading blank.
  EXPECT_THAT(rules.ExcludeFileGlobs, ElementsAre("*.LOG", " Secret*"));
  EXPECT_EQ(rules.MaxFileBytes, 3 * 1048576);
  EXPECT_TRUE(rules.FollowSymlinks);
  EXPECT_EQ(rules.KeepRecent, 7);
  EXPECT_EQ(rules.DebounceSeconds, 12);
  EXPECT_EQ(rules.ScanIntervalSecs, 900);
}

TEST(FromConfigTest, SizeLimitNeverWrapsAround) {
  ProjectConfig cfg;
  // 2^43 MB is 2^63 bytes, one more than an int64_t holds. Limits too large to convert must end at
  // the cap, not wrap to a negative or tiny size.
  for (const int64_t mb : {kMaxFileMBLimit, kMaxFileMBLimit + 1, int64_t{1} << 43, INT64_MAX}) {
    cfg.MaxFileMB = mb;
    EXPECT_EQ(FromConfig(cfg).MaxFileBytes, kMaxFileMBLimit << 20) << mb;
  }
  // Proves the cap is as high as it can be: one more megabyte on top would pass INT64_MAX.
  EXPECT_GT(kMaxFileMBLimit << 20, INT64_MAX - 1048576);
}

TEST(FromConfigTest, BackupFoldersInsideTheRootAreSkipped) {
  struct Case {
    std::string backupDir, backupRoot;
    std::vector<std::string> skipped;
  };
  // The backup folder comes first in the result and the backup root second, the trailing slash is
  // cleaned off, and two equal paths are listed once.
  const Case cases[] = {
      {"/home/dev/CodeBackups/home", "/home/dev/CodeBackups/",
       {"/home/dev/CodeBackups/home", "/home/dev/CodeBackups"}},
      {"/mnt/backups/home", "/home/dev/CodeBackups", {"/home/dev/CodeBackups"}},
      {"/home/dev/.backup", "/mnt/backups", {"/home/dev/.backup"}},
      {"/home/dev/.backup", "/home/dev/.backup", {"/home/dev/.backup"}},
      {"/mnt/backups/home", "/mnt/backups", {}},
      // A backup folder that holds the project, or is the project: nothing below it to skip.
      {"/home", "/", {}},
      {"/home/dev", "", {}},
      // Another folder whose name merely starts like the root.
      {"/home/dev-backups/x", "/home/dev-backups", {}},
  };
  for (const Case& c : cases) {
    ProjectConfig cfg;
    cfg.Root = "/home/dev";
    cfg.BackupDir = c.backupDir;
    cfg.BackupRoot = c.backupRoot;
    const Rules rules = FromConfig(cfg);
    EXPECT_EQ(rules.SkipDirs, c.skipped) << c.backupDir << " " << c.backupRoot;
    for (const std::string& dir : c.skipped) EXPECT_TRUE(rules.IsSkippedDir(dir)) << dir;
    EXPECT_FALSE(rules.IsSkippedDir("/home/dev/src"));
  }
}

// One folder name, the exclude list it is judged by and the expected answer.
struct ExcludeDirCase {
  std::vector<std::string> configured;  // empty: the default list
  std::string name;
  bool excluded;
};

class ShouldExcludeDirTest : public ::testing::TestWithParam<ExcludeDirCase> {};

TEST_P(ShouldExcludeDirTest, DecidesByNameOrPattern) {
  const ExcludeDirCase& c = GetParam();
  ProjectConfig cfg = DefaultProject();
  // An empty list selects the defaults, so a case of this kind cannot express a project that
  // excludes nothing.
  if (!c.configured.empty()) cfg.ExcludeDirs = c.configured;
  EXPECT_EQ(FromConfig(cfg).ShouldExcludeDir(c.name), c.excluded) << "folder '" << c.name << "'";
}

// The star also matches nothing, so ".tmp" itself is excluded, while "tmpfiles" lacks the dot.
// Names are trimmed and compared without regard to case, and a blank name is not excluded.
INSTANTIATE_TEST_SUITE_P(
    DefaultList, ShouldExcludeDirTest,
    ::testing::Values(ExcludeDirCase{{}, ".tmp-build", true}, ExcludeDirCase{{}, ".TMP42", true},
                      ExcludeDirCase{{}, ".tmp", true}, ExcludeDirCase{{}, "tmpfiles", false},
                      ExcludeDirCase{{}, "Node_Modules", true},
                      ExcludeDirCase{{}, "  NODE_MODULES\t", true},
                      ExcludeDirCase{{}, "node_modules2", false}, ExcludeDirCase{{}, "src", false},
                      ExcludeDirCase{{}, "", false}, ExcludeDirCase{{}, "   ", false}));

// A pattern has to match the whole name: "Build*" does not find "rebuild", and "v[0-9]" takes one
// digit, so "v10" stays. The malformed "[abc" matches nothing, not even its own text, and does not
// keep the patterns after it from working.
INSTANTIATE_TEST_SUITE_P(
    ConfiguredPatterns, ShouldExcludeDirTest,
    ::testing::Values(ExcludeDirCase{{"Build*"}, "build", true},
                      ExcludeDirCase{{"Build*"}, "BUILDS", true},
                      ExcludeDirCase{{"Build*"}, "build-output", true},
                      ExcludeDirCase{{"Build*"}, "rebuild", false},
                      ExcludeDirCase{{"[abc"}, "[abc", false}, ExcludeDirCase{{"[abc"}, "a", false},
                      ExcludeDirCase{{"[abc", "gen?"}, "gen2", true},
                      ExcludeDirCase{{"v[0-9]"}, "V7", true},
                      ExcludeDirCase{{"v[0-9]"}, "v10", false}));

}  // namespace
}  // namespace kestrova
