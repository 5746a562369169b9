// What the scan takes and why: the decisions of explain against the rules, and that the scan
// and explain agree on every entry of a fixture.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/file.h"
#include "scan/explain.h"
#include "scan/scanner.h"
#include "support/file_system_skips.h"
#include "support/fixture_files.h"
#include "support/isolated_home.h"

namespace kestrova {
namespace {

struct ExplainCase {
  const char* path;
  const char* expected;
};

// Builds one project folder whose files each set off a different rule, so the tests can share it.
// The base class must set up first, because the paths here are resolved below its isolated home.
class ExplainTest : public testing::IsolatedHomeTest {
 protected:
  void SetUp() override {
    IsolatedHomeTest::SetUp();
    // Stands before the files are written because the fixture needs a real symbolic link, which
    // not every system lets a test create.
    KESTROVA_SKIP_WITHOUT_SYMLINKS();
    root_ = PathIn("project");
    for (const char* rel :
         {"main.go", "sub/MAKEFILE", "go.mod", "go.sum", "README", "node_modules/x/index.go",
          "build-out/a.go", "app.secret", "docs/guide.md", "sub/docs/kept.md", ".gitignore"}) {
      WriteFile(path::Join("project", rel), "x");
    }
    // 2 << 20 is 2,097,152 bytes, twice the 1 MB limit in SampleRules. The two big files differ in
    // kind: big.go falls to the limit, while data.sqlite is still selected as a database file.
    WriteFile("project/big.go", std::string(2 << 20, 'b'));
    WriteFile("project/data.sqlite", std::string(2 << 20, 'd'));
    // The target main.go is itself selected, so an exclusion of link.go can only come from its
    // being a link.
    testing::MakeLink("main.go", root_ + "/link.go");
  }

  Rules SampleRules() const {
    ProjectConfig cfg;
    cfg.Name = "demo";
    cfg.Root = root_;
    cfg.IncludeExt = {".go", ".md"};
    // Names match without regard to case: "Makefile" here selects sub/MAKEFILE, and the reason
    // quotes the file's own spelling.
    cfg.IncludeNames = std::vector<std::string>{"Makefile", "go.mod"};
    cfg.ExcludeDirs = {"node_modules", "build*"};
    cfg.ExcludeFileGlobs = {"*.secret", "docs/*"};
    cfg.MaxFileMB = 1;
    return FromConfig(cfg);
  }

  std::string root_;
};

TEST_F(ExplainTest, EachRuleGivesItsReason) {
  const Rules rules = SampleRules();
  auto explainer = PathExplainer::Open(rules);
  ASSERT_TRUE(explainer) << explainer.error().Message();
  const ExplainCase cases[] = {
      {"main.go", "selected: extension .go"},
      {"sub/MAKEFILE", "selected: name MAKEFILE"},
      {"go.mod", "selected: name go.mod"},
      {"go.sum", "excluded: extension \".sum\" not selected"},
      {"README", "excluded: no extension, name not selected"},
      // Only named files count: the default names are replaced by the project's list.
      {".gitignore", "excluded: extension \".gitignore\" not selected"},
      {"node_modules/x/index.go", "excluded: folder node_modules"},
      {"node_modules", "excluded: folder node_modules"},
      {"build-out/a.go", "excluded: folder build-out"},
      {"app.secret", "excluded: pattern *.secret"},
      {"docs/guide.md", "excluded: pattern docs/*"},
      {"sub/docs/kept.md", "selected: extension .md"},
      {"big.go", "excluded: larger than 1 MB"},
      {"data.sqlite", "selected: database file"},
      {"link.go", "excluded: symbolic link (links are not followed)"},
      {"sub", "selected: folder (its files are decided one by one)"},
  };
  for (const ExplainCase& c : cases) {
    auto decided = explainer->Explain(c.path);
    ASSERT_TRUE(decided) << c.path << ": " << decided.error().Message();
    // Compares the whole text, so rewording a reason in DescribeSelection breaks this table even
    // when the decision stays the same.
    EXPECT_EQ(DescribeSelection(*decided, rules), c.expected) << c.path;
  }
}

TEST_F(ExplainTest, MissingPathIsNotFound) {
  auto explainer = PathExplainer::Open(SampleRules());
  ASSERT_TRUE(explainer);
  // The extension .go would be selected, so the error shows that explain looks at the disk and
  // doesn't judge by the name alone.
  auto decided = explainer->Explain("gone.go");
  ASSERT_FALSE(decided);
  EXPECT_TRUE(decided.error().Is(ErrNotFound)) << decided.error().Message();
}

// Every file the scan takes is one explain calls selected, and every other file one it calls
// excluded, for each rule set.
TEST_F(ExplainTest, AgreesWithTheScanOnEveryFile) {
  Rules followLinks = SampleRules();
  followLinks.FollowSymlinks = true;
  for (const Rules& rules : {SampleRules(), followLinks}) {
    auto scan = ProjectFiles({}, rules);
    ASSERT_TRUE(scan) << scan.error().Message();
    std::set<std::string> scanned;
    for (const Candidate& file : scan->Files) scanned.insert(file.RelPath);
    auto explainer = PathExplainer::Open(rules);
    ASSERT_TRUE(explainer);
    // Walks the disk and not the scan's result, so files under node_modules and build-out are
    // checked as well.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
      // Folders are left out because explain calls one like sub selected, while the scan's list is
      // compared here as files.
      if (entry.is_directory() && !entry.is_symlink()) continue;
      const std::string rel = std::filesystem::relative(entry.path(), root_).generic_string();
      auto decided = explainer->Explain(rel);
      ASSERT_TRUE(decided) << rel << ": " << decided.error().Message();
      // Equality checks both directions: a scanned file that explain excludes fails, and so does a
      // selected file the scan left out.
      EXPECT_EQ(IsSelected(decided->Reason), scanned.contains(rel))
          << rel << ": " << DescribeSelection(*decided, rules);
    }
  }
}

}  // namespace
}  // namespace kestrova
