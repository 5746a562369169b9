// Versions carry where git stood when they were taken, in both repository formats: shown in the
// snapshot list, usable as a filter, kept by migration, and never a reason to fail a backup.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "service_fixture.h"
#include "support/git_repo.h"

namespace kestrova {
namespace {

// Runs each test once per repository format, the parameter being the format number. The project
// app lies in a git work tree whose single commit holds all its files, so nothing is uncommitted
// at the start.
class GitContextTest : public testing::ServiceTest, public ::testing::WithParamInterface<int64_t> {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    KESTROVA_SKIP_WITHOUT_GIT();
    testing::Files files = {{"main.go", "package main\n"}};
    // Enough files that a format 1 list is read from the two ends of its manifest.
    for (int i = 0; i < 300; ++i) files.emplace_back(fmt::format("pkg/f{:03}.go", i), "package pkg\n");
    root_ = Tree("proj", files);
    // The branch is named here because the tests expect "main", whatever default git is set up
    // with.
    Git({"init", "-q", "-b", "main"});
    // A commit needs an author, so name and address are set in the repository itself and not taken
    // from the machine.
    Git({"config", "user.email", "dev@example.com"});
    Git({"config", "user.name", "dev"});
    Git({"add", "."});
    Git({"commit", "-q", "-m", "first"});
    auto added = service->AddProject({.Name = "app", .Root = root_, .Format = GetParam()});
    ASSERT_TRUE(added.has_value()) << added.error().Message();
  }

  void Git(const std::vector<std::string>& args) const { testing::RunGit(root_, args); }
  // An ASSERT cannot be used in a function that returns a value, so a failed snapshot is recorded
  // and gives an empty id.
  std::string Take() {
    auto taken = service->Snapshot("app", "manual");
    EXPECT_TRUE(taken.has_value()) << taken.error().Message();
    return taken ? taken->front().ID : std::string();
  }
  std::vector<SnapshotSummaryView> List(bool uncommittedOnly = false) {
    auto views = service->ListSnapshots("app", {.UncommittedOnly = uncommittedOnly});
    EXPECT_TRUE(views.has_value()) << views.error().Message();
    return views ? *views : std::vector<SnapshotSummaryView>{};
  }

  std::string root_;
};

TEST_P(GitContextTest, TheListShowsItAndFiltersOnUncommittedWork) {
  const std::string clean = Take();
  WriteFile("proj/main.go", "package main // edited\n");
  const std::string dirty = Take();
  // Detaching keeps the commit and the edited main.go. The third version therefore has no branch,
  // the same Head as the first, and two uncommitted files once f001.go is edited: 0, 1, 2 over the
  // three versions.
  Git({"checkout", "-q", "--detach"});
  WriteFile("proj/pkg/f001.go", "package pkg // edited\n");
  const std::string detached = Take();

  // The list is newest first, so views[2] is the version taken first.
  const std::vector<SnapshotSummaryView> views = List();
  ASSERT_EQ(views.size(), 3u);
  ASSERT_TRUE(views[0].Git && views[1].Git && views[2].Git);
  EXPECT_EQ(views[2].ID, clean);
  EXPECT_EQ(views[2].Git->Branch, "main");
  // A SHA-1 commit id written out in full has 40 hex digits.
  EXPECT_EQ(views[2].Git->Head.size(), 40u);
  EXPECT_EQ(views[2].Git->Uncommitted, 0);
  EXPECT_EQ(views[1].Git->Uncommitted, 1);
  EXPECT_EQ(views[0].Git->Branch, "");
  EXPECT_EQ(views[0].Git->Head, views[2].Git->Head);
  EXPECT_EQ(views[0].Git->Uncommitted, 2);

  const std::vector<SnapshotSummaryView> uncommitted = List(true);
  ASSERT_EQ(uncommitted.size(), 2u);
  EXPECT_EQ(uncommitted[0].ID, detached);
  EXPECT_EQ(uncommitted[1].ID, dirty);

  // The whole version carries it as well, and a migration keeps it.
  auto loaded = service->LoadSnapshot("app", dirty);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().Message();
  EXPECT_EQ(loaded->Git, views[1].Git);
  // Each run migrates to the other format, so the two runs together cover both directions.
  ASSERT_TRUE(service->MigrateFormat("app", GetParam() == 1 ? 2 : 1).has_value());
  const std::vector<SnapshotSummaryView> migrated = List();
  ASSERT_EQ(migrated.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(migrated[i].Git, views[i].Git) << i;
}

TEST_P(GitContextTest, ABrokenRepositoryStillGetsItsBackupWithoutIt) {
  WriteFile("proj/.git/HEAD", "garbage\n");
  WriteFile("proj/.git/config", "[core\nbroken");
  const std::string id = Take();
  ASSERT_FALSE(id.empty());
  const std::vector<SnapshotSummaryView> views = List();
  ASSERT_EQ(views.size(), 1u);
  EXPECT_FALSE(views[0].Git.has_value());
  // A version without git context has no count of uncommitted files, so the filter leaves it out.
  EXPECT_TRUE(List(true).empty());
  // This closes the service, so no further call on it may follow.
  const auto [backend, user] = CloseAndReadLogs();
  EXPECT_NE(backend.find("snapshot without git context"), std::string::npos) << backend;
}

INSTANTIATE_TEST_SUITE_P(Formats, GitContextTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int64_t>& info) {
                           return info.param == 1 ? std::string("Plain") : std::string("Compact");
                         });

}  // namespace
}  // namespace kestrova
