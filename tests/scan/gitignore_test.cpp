// A project that follows git's rules on a real repository: the scan takes what git lists, and
// explain names the ignore rule that leaves a file out.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/path.h"
#include "git/libgit2.h"
#include "platform/file.h"
#include "scan/explain.h"
#include "scan/scanner.h"
#include "support/git_repo.h"
#include "support/isolated_home.h"

namespace kestrova {
namespace {

using ::testing::HasSubstr;
using testing::Lines;
using testing::RunGit;

// Each test gets a new repository whose files cover one ignore rule each: folder, extension,
// negation, anchored path, nested file, and the repository's and the user's own exclude files.
class GitignoreTest : public testing::IsolatedHomeTest {
 protected:
  void SetUp() override {
    IsolatedHomeTest::SetUp();
    KESTROVA_SKIP_WITHOUT_GIT();
    // The library reads where the user's files are once; each test has a home of its own.
    git::EnsureLibraryReady();
    // A null path makes libgit2 work out its search path again from the environment, so it finds
    // the ignore file in this test's home and not in the one seen when the library was first set
    // up.
    for (const int level : {GIT_CONFIG_LEVEL_GLOBAL, GIT_CONFIG_LEVEL_XDG}) {
      git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, level, nullptr);
    }
    repo_ = PathIn("repo");
    ASSERT_TRUE(platform::MakeDirs(repo_));
    RunGit(repo_, {"init", "-q", "."});
    // The order of these lines matters twice: a negation such as "!keep.log" works only after the
    // pattern it undoes, and the explain test expects the line numbers.
    Write(".gitignore", "build/\n*.log\n!keep.log\n/rootonly.txt\ncache/\ndocs/**/*.tmp\n");
    Write("sub/.gitignore", "local.cfg\n*.cfg.bak\n!keep.cfg.bak\n");
    Write("main.go", "package main\n");
    Write("build/tracked.o", "o");
    RunGit(repo_, {"add", ".gitignore", "sub/.gitignore", "main.go"});
    // Without --force git refuses to add a file below the ignored build folder. Once tracked, the
    // file is no longer subject to ignore rules.
    RunGit(repo_, {"add", "--force", "build/tracked.o"});
    RunGit(repo_, {"commit", "-q", "-m", "start"});
    // Untracked from here on.
    for (const char* rel :
         {"build/out.o", "x.log", "keep.log", "rootonly.txt", "sub/rootonly.txt", "cache/c.txt",
          "sub/cache", "docs/a/b/x.tmp", "docs/x.md", "sub/local.cfg", "sub/old.cfg.bak", "sub/keep.cfg.bak",
          "notes.private", "edit.swp", "data.bin", "node_modules/m.js", "Makefile"}) {
      Write(rel, "x");
    }
    // Rules that belong to this repository only, followed by the user's own file, which lies in
    // the test's home outside the repository.
    Write(".git/info/exclude", "notes.private\n");
    WriteFile(".config/git/ignore", "*.swp\n");
  }

  void Write(const std::string& rel, const std::string& content) {
    WriteFile(path::Join("repo", rel), content);
  }

  // Only .go is on the extension list, so a selected data.bin or Makefile shows that git's rules
  // decide and not the list. The excluded folders still apply on top: node_modules is left out
  // although git does not ignore it.
  Rules GitRules(const std::string& root) const {
    ProjectConfig cfg;
    cfg.Name = "demo";
    cfg.Root = root;
    cfg.IncludeExt = {".go"};
    cfg.FollowGitignore = true;
    cfg.ExcludeDirs = {".git", "node_modules"};
    cfg.MaxFileMB = 50;
    return FromConfig(cfg);
  }

  // ASSERT needs a function that returns void, so a failed scan is reported with EXPECT and gives
  // an empty list. The paths are sorted because git's listing need not come in the scan's order.
  static std::vector<std::string> Scanned(const Rules& rules) {
    auto scan = ProjectFiles({}, rules);
    EXPECT_TRUE(scan) << scan.error().Message();
    std::vector<std::string> paths;
    if (scan) {
      EXPECT_TRUE(scan->FollowedGit);
      for (const Candidate& file : scan->Files) paths.push_back(file.RelPath);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  // What git lists in `folder`, relative to it, without the excluded folder.
  std::vector<std::string> GitListed(const std::string& folder) const {
    std::vector<std::string> paths;
    // Tracked files plus untracked ones that no standard ignore file matches. Git runs inside the
    // folder, so the paths come out relative to it, as the scan's do.
    for (std::string& line :
         Lines(RunGit(folder, {"ls-files", "--cached", "--others", "--exclude-standard", "."}))) {
      if (!line.starts_with("node_modules/")) paths.push_back(std::move(line));
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  std::string repo_;
};

TEST_F(GitignoreTest, SelectionIsWhatGitLists) {
  const std::vector<std::string> listed = GitListed(repo_);
  EXPECT_EQ(Scanned(GitRules(repo_)), listed);
  // The fixture means something: tracked, negated and untracked files are all there.
  EXPECT_THAT(listed, ::testing::IsSupersetOf({"build/tracked.o", "keep.log", "data.bin",
                                               "sub/keep.cfg.bak", "sub/cache"}));
}

// "/rootonly.txt" is anchored at the top of the repository, so sub/rootonly.txt stays selected
// even though it lies at the top of this project.
TEST_F(GitignoreTest, ProjectBelowTheWorkTreeTopFollowsTheRulesAboveIt) {
  const std::string sub = path::Join(repo_, "sub");
  EXPECT_EQ(Scanned(GitRules(sub)), GitListed(sub));
}

TEST_F(GitignoreTest, ExplainNamesTheDecidingRule) {
  const Rules rules = GitRules(repo_);
  auto explainer = PathExplainer::Open(rules);
  ASSERT_TRUE(explainer) << explainer.error().Message();
  // "cache/" matches folders only, so the plain file sub/cache is selected while cache/c.txt is
  // not. build/out.o and build/tracked.o lie in the same ignored folder and differ only in being
  // tracked.
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"build/out.o", "excluded: .gitignore:1 build/"},
      {"build/tracked.o", "selected: tracked by git"},
      {"x.log", "excluded: .gitignore:2 *.log"},
      {"keep.log", "selected: not ignored by git"},
      {"rootonly.txt", "excluded: .gitignore:4 /rootonly.txt"},
      {"sub/rootonly.txt", "selected: not ignored by git"},
      {"cache/c.txt", "excluded: .gitignore:5 cache/"},
      {"sub/cache", "selected: not ignored by git"},
      {"docs/a/b/x.tmp", "excluded: .gitignore:6 docs/**/*.tmp"},
      {"sub/local.cfg", "excluded: sub/.gitignore:1 local.cfg"},
      {"sub/old.cfg.bak", "excluded: sub/.gitignore:2 *.cfg.bak"},
      {"sub/keep.cfg.bak", "selected: not ignored by git"},
      {"notes.private", "excluded: .git/info/exclude:1 notes.private"},
      {"node_modules/m.js", "excluded: folder node_modules"},
      {"data.bin", "selected: not ignored by git"},
      {"main.go", "selected: tracked by git"},
  };
  for (const auto& c : cases) {
    auto decided = explainer->Explain(c.path);
    ASSERT_TRUE(decided) << c.path << ": " << decided.error().Message();
    EXPECT_EQ(DescribeSelection(*decided, rules), c.expected) << c.path;
  }
  // The user's own excludes file is named by its full path.
  auto swap = explainer->Explain("edit.swp");
  ASSERT_TRUE(swap);
  EXPECT_THAT(DescribeSelection(*swap, rules), HasSubstr("git/ignore:1 *.swp"));
}

// The same rules object serves both scans, so the ignore files have to be read again each time.
// The first check makes sure data.bin was selected before the new rule.
TEST_F(GitignoreTest, ChangedIgnoreFileCountsAtTheNextScan) {
  const Rules rules = GitRules(repo_);
  ASSERT_THAT(Scanned(rules), ::testing::Contains("data.bin"));
  Write(".gitignore", "*.bin\n");
  EXPECT_THAT(Scanned(rules), ::testing::Not(::testing::Contains("data.bin")));
}

// The folder lies beside the repository, not in it. The extension list then decides again, and
// data.bin drops out.
TEST_F(GitignoreTest, FolderOutsideAnyWorkTreeKeepsTheLists) {
  WriteFile("plain/main.go", "x");
  WriteFile("plain/data.bin", "x");
  auto scan = ProjectFiles({}, GitRules(PathIn("plain")));
  ASSERT_TRUE(scan) << scan.error().Message();
  EXPECT_FALSE(scan->FollowedGit);
  ASSERT_EQ(scan->Files.size(), 1u);
  EXPECT_EQ(scan->Files[0].RelPath, "main.go");
}

// The scan must not quietly fall back to the extension list here, as it does for a folder without
// a repository.
TEST_F(GitignoreTest, DamagedIndexFailsTheScanWithItsCause) {
  Write(".git/index", "not an index");
  auto scan = ProjectFiles({}, GitRules(repo_));
  ASSERT_FALSE(scan);
  EXPECT_THAT(scan.error().Message(), HasSubstr("read git ignore rules"));
}

}  // namespace
}  // namespace kestrova
