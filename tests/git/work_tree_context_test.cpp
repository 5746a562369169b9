// Where a folder stands in git, read from a real repository made with git itself.

#include <gtest/gtest.h>

#include "platform/path.h"
#include "git/work_tree_context.h"
#include "platform/file.h"
#include "support/git_repo.h"
#include "support/isolated_home.h"

namespace kestrova {
namespace {

// Makes a fresh repository below the isolated home for the test. Tests change it with real git
// commands and then compare what the library reads, given as branch, commit and number of
// uncommitted files.
class WorkTreeContextTest : public testing::IsolatedHomeTest {
 protected:
  void SetUp() override {
    IsolatedHomeTest::SetUp();
    KESTROVA_SKIP_WITHOUT_GIT();
    repo_ = PathIn("repo");
    ASSERT_TRUE(platform::MakeDirs(repo_).has_value());
    // The branch is named here so that the expected "main" does not depend on git's configured
    // default. The identity set next goes into the repository's own configuration, because a
    // commit needs one.
    Git({"init", "-q", "-b", "main"});
    Git({"config", "user.email", "dev@example.com"});
    Git({"config", "user.name", "dev"});
  }

  void Git(const std::vector<std::string>& args) const { testing::RunGit(repo_, args); }
  // The command's output ends in a line feed, which has to go before the hash can be compared.
  std::string HeadCommit() const {
    std::string head = testing::RunGit(repo_, {"rev-parse", "HEAD"});
    while (!head.empty() && head.back() == '\n') head.pop_back();
    return head;
  }
  void Put(const std::string& rel, std::string_view content) const {
    WriteFile(path::Join("repo", rel), content);
  }
  // The result has two layers: an error when reading fails, and an empty optional when the folder
  // lies in no work tree. Both are test failures here, and the return guards against either, since
  // EXPECT does not stop the function.
  GitContext Context(const std::string& folder) const {
    auto read = git::ReadWorkTreeContext(folder);
    EXPECT_TRUE(read.has_value()) << read.error().Message();
    EXPECT_TRUE(read && read->has_value()) << folder;
    return read && *read ? **read : GitContext{};
  }

  std::string repo_;
};

TEST_F(WorkTreeContextTest, AFolderOutsideAnyWorkTreeHasNone) {
  WriteFile("plain/a.c", "int a;");
  auto read = git::ReadWorkTreeContext(PathIn("plain"));
  ASSERT_TRUE(read.has_value()) << read.error().Message();
  EXPECT_FALSE(read->has_value());
}

TEST_F(WorkTreeContextTest, BranchCommitAndUncommittedWorkAsGitSeesThem) {
  // Before the first commit: the branch, no commit, the staged file.
  Put("a.c", "int a;\n");
  Git({"add", "a.c"});
  EXPECT_EQ(Context(repo_), (GitContext{"main", "", 1}));

  Git({"commit", "-q", "-m", "first"});
  const std::string first = HeadCommit();
  EXPECT_EQ(Context(repo_), (GitContext{"main", first, 0}));

  // A changed tracked file and a staged new one count; an untracked file does not.
  Put("a.c", "int a = 1;\n");
  Put("b.c", "int b;\n");
  Git({"add", "b.c"});
  Put("untracked.c", "int u;\n");
  EXPECT_EQ(Context(repo_), (GitContext{"main", first, 2}));

  // Stashing takes away both the edit and the staged new file, so the count falls from 2 to 0. The
  // untracked file stays and still does not count.
  Git({"stash", "-q"});
  Git({"checkout", "-q", "-b", "feature"});
  EXPECT_EQ(Context(repo_), (GitContext{"feature", first, 0}));

  Put("a.c", "int a = 2;\n");
  Git({"commit", "-q", "-am", "second"});
  const std::string second = HeadCommit();
  // With a detached HEAD there is a commit but no branch, so the branch is expected to be empty.
  Git({"checkout", "-q", "--detach", first});
  EXPECT_EQ(Context(repo_), (GitContext{"", first, 0}));
  EXPECT_NE(first, second);
}

// An edit that keeps the size, made in the second the index was written, still counts.
TEST_F(WorkTreeContextTest, ASameSizeEditRightAfterTheCommitCounts) {
  Put("a.c", "int a;\n");
  Git({"add", "a.c"});
  Git({"commit", "-q", "-m", "first"});
  // Both texts are seven bytes long and the timestamps may match too, so a comparison by size and
  // time alone could miss this edit.
  Put("a.c", "int b;\n");
  EXPECT_EQ(Context(repo_).Uncommitted, 1);
}

// The count is limited to the folder asked about: the edit in other leaves app at 0, and once both
// files are changed app has 1 and the whole repository 2.
TEST_F(WorkTreeContextTest, AProjectInASubfolderCountsOnlyItsOwnFiles) {
  Put("app/main.c", "int main;\n");
  Put("other/x.c", "int x;\n");
  Git({"add", "."});
  Git({"commit", "-q", "-m", "first"});
  Put("other/x.c", "int x = 1;\n");
  EXPECT_EQ(Context(path::Join(repo_, "app")).Uncommitted, 0);
  Put("app/main.c", "int main = 0;\n");
  EXPECT_EQ(Context(path::Join(repo_, "app")).Uncommitted, 1);
  EXPECT_EQ(Context(repo_).Uncommitted, 2);
}

// Damage must not look like a folder outside git, which is a successful read with an empty result.
TEST_F(WorkTreeContextTest, ABrokenRepositoryIsAnError) {
  Put("a.c", "int a;\n");
  Git({"add", "a.c"});
  Git({"commit", "-q", "-m", "first"});
  Put(".git/HEAD", "garbage\n");
  Put(".git/config", "[core\nbroken");
  auto read = git::ReadWorkTreeContext(repo_);
  EXPECT_FALSE(read.has_value());
}

}  // namespace
}  // namespace kestrova
