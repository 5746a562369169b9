// The comma lists of the project form and the rules for folders dropped onto the list.
#include <gtest/gtest.h>

#include "gui/models/csv_list.h"
#include "gui/models/project_drop_rules.h"
#include "platform/file.h"
#include "support/isolated_home.h"

namespace kestrova::testing {
namespace {

using Strings = std::vector<std::string>;

// Each text goes through both splitters, so a row shows where they part: a blank text is nullopt
// from splitCSV but an empty list from splitCSVAllowEmpty.
TEST(CsvListTest, SplitsTrimsAndDropsEmptyPieces) {
  struct Case {
    const char* text;
    // Optional, because "" (no list given) must stay distinct from ",," (a list with nothing in
    // it).
    std::optional<Strings> split;
    Strings allowEmpty;
  };
  const Case cases[] = {
      {"", std::nullopt, {}},
      {"  \t ", std::nullopt, {}},
      {" .go , .py,, .ts ", Strings{".go", ".py", ".ts"}, {".go", ".py", ".ts"}},
      {",,", Strings{}, {}},
      {"a,a", Strings{"a", "a"}, {"a", "a"}},  // the service removes repeats
      {"node_modules", Strings{"node_modules"}, {"node_modules"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gui::splitCSV(c.text), c.split) << c.text;
    EXPECT_EQ(gui::splitCSVAllowEmpty(c.text), c.allowEmpty) << c.text;
  }
}

// A taken name gets the first free number: with "Demo" present "demo" becomes "demo-2", and once
// "DEMO-2" is there too, "demo-3". The result keeps the spelling asked for.
TEST(ProjectDropRulesTest, UniqueNamesCountUpIgnoringCase) {
  Config cfg;
  EXPECT_EQ(gui::uniqueProjectName(cfg, "  demo "), "demo");
  EXPECT_EQ(gui::uniqueProjectName(cfg, "   "), "新项目");
  cfg.Projects.push_back(ProjectConfig{.Name = "Demo"});
  EXPECT_EQ(gui::uniqueProjectName(cfg, "demo"), "demo-2");
  cfg.Projects.push_back(ProjectConfig{.Name = "DEMO-2"});
  EXPECT_EQ(gui::uniqueProjectName(cfg, "demo"), "demo-3");
}

TEST(ProjectDropRulesTest, FoldersOverlappingTheBackupRoot) {
  struct Case {
    const char* folder;
    bool overlaps;
  };
  // Overlap counts in both directions, for folders inside the root and for its parents.
  // "CodeBackups2" shares only leading characters, not a path component, so a plain prefix
  // comparison would get it wrong.
  for (const Case c : {Case{"/home/u/CodeBackups", true}, Case{"/home/u/CodeBackups/", true},
                       Case{"/home/u/CodeBackups/demo", true}, Case{"/home/u", true},
                       Case{"/", true}, Case{"/home/u/CodeBackups2", false},
                       Case{"/home/u/work", false}, Case{"", false}}) {
    EXPECT_EQ(gui::overlapsBackupRoot(c.folder, "/home/u/CodeBackups"), c.overlaps) << c.folder;
  }
}

class FolderBytesTest : public IsolatedHomeTest {};

TEST_F(FolderBytesTest, AddsTheFilesOfEveryLevel) {
  WriteFile("b/one.txt", "12345");
  WriteFile("b/deep/er/two.txt", "123");
  // An empty folder adds nothing, so the sum stays 5 + 3 = 8.
  ASSERT_TRUE(platform::MakeDirs(PathIn("b/empty")).has_value());
  auto bytes = gui::folderBytes(PathIn("b"));
  ASSERT_TRUE(bytes.has_value()) << bytes.error().Message();
  EXPECT_EQ(*bytes, 8u);
  // A folder that does not exist counts as 0 bytes and is not an error.
  auto missing = gui::folderBytes(PathIn("nothing-here"));
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(*missing, 0u);
}

}  // namespace
}  // namespace kestrova::testing
