// "kestrova history", "find" and "diff" run as the executable, and the git column of
// "kestrova snapshots".

#include <gtest/gtest.h>

#include "support/git_repo.h"
#include "support/isolated_home.h"
#include "support/run_binary.h"

namespace kestrova {
namespace {

using testing::ProcessOutput;
using Args = std::vector<std::string>;

// Every test starts from the same two-snapshot history of project "app": a.go grows from 10 to 23
// bytes between the snapshots, and b.go appears only in the second. The commands under test are
// then matched against the IDs kept in first_ and second_, which are read from the output of
// "snapshot" itself. The sizes and line counts expected below follow from the texts written in
// SetUp, so changing those texts changes the expectations.
class HistoryCommandsTest : public testing::IsolatedHomeTest {
 protected:
  void SetUp() override {
    IsolatedHomeTest::SetUp();
    WriteFile("proj/a.go", "package a\n");
    Ok({"add", "--name", "app", "--root", PathIn("proj"), "--format", "2"});
    first_ = Snapshot();
    WriteFile("proj/a.go", "package a\n\nfunc A() {}\n");
    WriteFile("proj/b.go", "package b\n");
    second_ = Snapshot();
  }

  // A failing command is recorded with EXPECT and its output is still returned, since ASSERT can't
  // be used in a function that returns a value.
  ProcessOutput Ok(const Args& args) const {
    ProcessOutput out = testing::RunKestrova(args);
    EXPECT_EQ(out.exitCode, 0) << out.err;
    return out;
  }
  std::string Snapshot() const {
    const std::string out = Ok({"snapshot", "--project", "app"}).out;
    const size_t id = out.find("id=");
    // Skips the three characters of "id=" and takes the 19 of the ID, the length of
    // "20000101-000000.000". Output without an ID gives an empty string.
    return id == std::string::npos ? std::string() : out.substr(id + 3, 19);
  }

  std::string first_;
  std::string second_;
};

TEST_F(HistoryCommandsTest, HistoryFindAndDiffPrintTheirLines) {
  const std::string history = Ok({"history", "--project", "app", PathIn("proj/a.go")}).out;
  // rfind with position 0 is a prefix test: the newest version must come directly after the
  // heading.
  EXPECT_EQ(history.rfind("a.go (in the project folder now)\n" + second_, 0), 0u) << history;
  EXPECT_NE(history.find("  changed    size=23  "), std::string::npos) << history;
  EXPECT_NE(history.find(first_ + "  "), std::string::npos) << history;
  EXPECT_NE(history.find("  added      size=10  "), std::string::npos) << history;

  const std::string found = Ok({"find", "--project", "app", "*.go"}).out;
  // b.go is in the second snapshot only, so its first and last IDs are equal.
  EXPECT_EQ(found, "present  first=" + first_ + "  last=" + second_ + "  versions=2  a.go\n" +
                       "present  first=" + second_ + "  last=" + second_ + "  versions=1  b.go\n");

  const std::string diff = Ok({"diff", "--project", "app", "--snapshot", first_, "--to", second_,
                               "a.go"}).out;
  // The old side has one line, so its count is left out of "-1". The new side has three, the empty
  // one shown as a lone "+".
  EXPECT_EQ(diff,
            "diff --git a/a.go b/a.go\nsize 10 -> 23 bytes\n--- a/a.go\n+++ b/a.go\n"
            "@@ -1 +1,3 @@\n package a\n+\n+func A() {}\n");
  WriteFile("proj/b.go", "package b2\n");
  // Without --to the snapshot is compared with the folder as it is now. The unchanged a.go isn't
  // listed.
  const std::string now = Ok({"diff", "--project", "app", "--snapshot", second_, "--name-status"}).out;
  EXPECT_EQ(now, "M  10 -> 11  b.go\n");
}

TEST_F(HistoryCommandsTest, BadInputGetsAClearError) {
  struct Case {
    Args args;
    std::string error;
  };
  // Each text is searched for within the error stream, so it may be just a part of the message.
  const std::vector<Case> cases = {
      {{"history", "--project", "app"}, "history requires --project and a file path"},
      {{"history", "--project", "app", "gone.go"}, "no snapshot of project \"app\" holds \"gone.go\""},
      {{"history", "--project", "app", "/etc/passwd"}, "outside the project folder"},
      {{"find", "--project", "app"}, "find requires --project and a pattern"},
      {{"diff", "--project", "app"}, "diff requires --project and --snapshot"},
      {{"diff", "--project", "app", "--snapshot", "20000101-000000.000"}, "not found"},
  };
  for (const Case& c : cases) {
    const ProcessOutput out = testing::RunKestrova(c.args);
    EXPECT_NE(out.exitCode, 0) << c.args[0];
    EXPECT_NE(out.err.find(c.error), std::string::npos) << out.err;
    EXPECT_TRUE(out.out.empty()) << out.out;
  }
}

TEST_F(HistoryCommandsTest, TheSnapshotListShowsGitOnlyWhenAVersionHasIt) {
  KESTROVA_SKIP_WITHOUT_GIT();
  const std::string plain = Ok({"snapshots", "--project", "app"}).out;
  // Both snapshots were taken before the folder became a git repository.
  EXPECT_EQ(plain.find("git="), std::string::npos) << plain;
  EXPECT_EQ(Ok({"snapshots", "--project", "app", "--uncommitted"}).out, "(no snapshots)\n");

  testing::RunGit(PathIn("proj"), {"init", "-q", "-b", "trunk"});
  testing::RunGit(PathIn("proj"), {"add", "a.go"});
  // The identity is given for this one commit, so none has to be configured in the isolated home.
  testing::RunGit(PathIn("proj"),
                  {"-c", "user.name=d", "-c", "user.email=d@e", "commit", "-q", "-m", "one"});
  const std::string third = Snapshot();
  const std::string list = Ok({"snapshots", "--project", "app"}).out;
  EXPECT_NE(list.find(second_ + "  "), std::string::npos);
  // Once one version has git data the column appears for all, with "-" for the older ones.
  EXPECT_NE(list.find("git=-  reason=manual"), std::string::npos) << list;
  // b.go was never added to git, yet the count is 0: an untracked file isn't counted.
  EXPECT_NE(list.find(" uncommitted=0  reason=manual"), std::string::npos) << list;
  EXPECT_NE(list.find("git=trunk@"), std::string::npos) << list;
  EXPECT_EQ(Ok({"snapshots", "--project", "app", "--uncommitted"}).out, "(no snapshots)\n");
}

}  // namespace
}  // namespace kestrova
