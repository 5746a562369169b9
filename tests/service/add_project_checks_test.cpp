// What adding a project refuses before anything is written, what it asks to be allowed, and
// that a refused or failed add leaves config.json and the backup root as they were.

#include <gtest/gtest.h>

#include "service/error_kinds.h"
#include "service_fixture.h"
#include "store/repo_format.h"

namespace kestrova {
namespace {

class AddProjectChecksTest : public testing::ServiceTest {
 protected:
  // Each test starts with one project, "web" at code/web, which the name and overlap checks run
  // against. The config text is taken after that add, so "web" is part of the baseline.
  void SetUp() override {
    ServiceTest::SetUp();
    Add("web", Tree("code/web", {{"main.go", "x"}}));
    configBefore = ConfigText();
  }
  // The add fails with `kind`, and config.json is byte for byte what it was.
  void ExpectRefused(const AddProjectOptions& options, const Error& kind) {
    // A failed ASSERT here returns from this helper only, so a loop over cases goes on to the next
    // one. The option name in each message tells which case failed.
    auto added = service->AddProject(options);
    ASSERT_FALSE(added.has_value()) << options.Name;
    EXPECT_TRUE(added.error().Is(kind)) << options.Name << ": " << added.error().Message();
    EXPECT_EQ(ConfigText(), configBefore) << options.Name;
  }
  // A test that changes the configuration itself must take this text again before it expects a
  // refusal, or the comparison fails on its own change.
  std::string configBefore;
};

TEST_F(AddProjectChecksTest, RefusesBadNamesAndFoldersWithTheirKinds) {
  const std::string sub = Tree("code/web/sub", {{"a.go", "x"}});
  const std::string other = Tree("code/other", {{"a.go", "x"}});
  // The folder has to exist, so that the case "inside" is refused for lying in the backup root and
  // not as ErrNotAFolder.
  Tree("CodeBackups/inside", {{"a.go", "x"}});
  struct Case {
    AddProjectOptions options;
    const Error& kind;
  };
  // Each case is wrong in one respect. The bad names use the valid folder `other`, and "WEB"
  // clashes with "web" because names are compared without regard to case. The overlap is tried as
  // the same folder, one inside code/web and one around it. "home" is refused because it contains
  // the backup root.
  const Case cases[] = {
      {{.Name = " ", .Root = other}, ErrRequired},
      {{.Name = "../escape", .Root = other}, ErrInvalidName},
      {{.Name = "a/b", .Root = other}, ErrInvalidName},
      {{.Name = "a\\b", .Root = other}, ErrInvalidName},
      {{.Name = "rel", .Root = "code/other"}, ErrRelativePath},
      {{.Name = "gone", .Root = PathIn("code/missing")}, ErrNotAFolder},
      {{.Name = "file", .Root = PathIn("code/web/main.go")}, ErrNotAFolder},
      {{.Name = "inside", .Root = PathIn("CodeBackups/inside")}, ErrInBackupRoot},
      {{.Name = "home", .Root = PathIn("")}, ErrInBackupRoot},
      {{.Name = "WEB", .Root = other}, ErrAlreadyExists},
      {{.Name = "twice", .Root = PathIn("code/web")}, ErrOverlapsProject},
      {{.Name = "sub", .Root = sub}, ErrOverlapsProject},
      {{.Name = "around", .Root = PathIn("code")}, ErrOverlapsProject},
  };
  for (const Case& c : cases) ExpectRefused(c.options, c.kind);
  // The name "twice" was valid and only its folder was refused, so this shows that no backup
  // folder is made before the overlap check.
  EXPECT_FALSE(platform::Exists(PathIn("CodeBackups/twice")));
}

TEST_F(AddProjectChecksTest, AnOverlapAllowedIsAddedAndListed) {
  const std::string sub = Tree("code/web/sub", {{"a.go", "x"}});
  // Asks about a folder without adding it. The relation is seen from the folder asked about:
  // code/web/sub lies inside the root of "web".
  auto overlaps = service->ProjectOverlaps(sub);
  ASSERT_TRUE(overlaps.has_value());
  ASSERT_EQ(overlaps->size(), 1u);
  EXPECT_EQ(overlaps->front().Project, "web");
  EXPECT_EQ(overlaps->front().How, ProjectOverlap::Relation::kInside);
  auto none = service->ProjectOverlaps(PathIn("code/web"), "web");
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());  // a project never overlaps itself

  // The same name and folder are refused with ErrOverlapsProject when AllowOverlap is not set.
  auto added = service->AddProject({.Name = "sub", .Root = sub, .AllowOverlap = true});
  ASSERT_TRUE(added.has_value()) << added.error().Message();
  EXPECT_NE(Loaded().ProjectByName("sub"), nullptr);
}

TEST_F(AddProjectChecksTest, AFolderThatCannotBeLaidOutIsNeitherSavedNorLeftBehind) {
  const std::string root = Tree("code/app", {{"a.go", "x"}});
  // A file where the backup folder would go.
  WriteFile("CodeBackups/app", "a file");
  // Name and root are both acceptable here, so the add gets as far as laying out the backup folder
  // and fails there.
  auto added = service->AddProject({.Name = "app", .Root = root});
  ASSERT_FALSE(added.has_value());
  EXPECT_EQ(KindOf(added.error()), ErrorKind::kPathBlocked) << added.error().Message();
  EXPECT_EQ(ConfigText(), configBefore);
  // The blocking file must survive: cleaning up after the failed add may not remove what the add
  // did not create.
  EXPECT_EQ(testing::ReadFileOrFail(PathIn("CodeBackups/app")), "a file");
}

TEST_F(AddProjectChecksTest, AFolderHoldingSnapshotsOfTheOtherFormatIsRefusedUntouched) {
  // The snapshots of a project deleted without its backups stay in format 2.
  const std::string root = Tree("code/app", {{"a.go", "x"}});
  auto added = service->AddProject({.Name = "app", .Root = root, .Format = 2});
  ASSERT_TRUE(added.has_value()) << added.error().Message();
  // The snapshot puts real format 2 content in the folder, which then outlives the project because
  // DeleteProject is called with false.
  ASSERT_TRUE(service->Snapshot("app", "manual").has_value());
  ASSERT_TRUE(service->DeleteProject("app", false).has_value());
  // Taken again because the add and the delete above both went through the configuration.
  configBefore = ConfigText();
  // The same name leads to the same backup folder, CodeBackups/app, where the format 1 asked for
  // now meets the format 2 snapshots.
  ExpectRefused({.Name = "app", .Root = root, .Format = 1}, ErrFormatHeld);
  auto format = ReadRepoFormat(PathIn("CodeBackups/app"));
  ASSERT_TRUE(format.has_value());
  // The folder still reads as format 2, which is kCompact, so the refused add did not rewrite its
  // format.
  EXPECT_EQ(*format, RepoFormat::kCompact);
}

TEST_F(AddProjectChecksTest, SettingsRefuseARelativeBackupRootAndOneAroundAProject) {
  struct Case {
    std::string root;
    const Error& kind;
  };
  // The second root is absolute but contains code/web, so the project would end up inside the
  // backup root. This is the same rule that adding a project applies, reached from the settings
  // side.
  const Case cases[] = {{"5", ErrRelativePath}, {PathIn("code"), ErrInBackupRoot}};
  for (const Case& c : cases) {
    auto updated = service->UpdateSettings({.BackupRoot = c.root});
    ASSERT_FALSE(updated.has_value()) << c.root;
    EXPECT_TRUE(updated.error().Is(c.kind)) << c.root << ": " << updated.error().Message();
    EXPECT_EQ(ConfigText(), configBefore) << c.root;
  }
}

TEST_F(AddProjectChecksTest, AnEditRefusesAPathLikeNameAndAnOverlapNotAllowed) {
  Tree("code/other", {{"a.go", "x"}});
  Add("other", PathIn("code/other"));
  // The baseline must include "other", since the edits below are refused against a configuration
  // holding both projects.
  configBefore = ConfigText();
  struct Case {
    UpdateProjectOptions options;
    const Error& kind;
  };
  // The first case keeps the project's own folder, so only the new name can be at fault. The
  // second moves "other" onto the folder of "web", and the third gives its own folder as a
  // relative path.
  const Case cases[] = {
      {{.Name = "other", .NewName = "../x", .Root = PathIn("code/other")}, ErrInvalidName},
      {{.Name = "other", .Root = PathIn("code/web")}, ErrOverlapsProject},
      {{.Name = "other", .Root = "code/other"}, ErrRelativePath},
  };
  for (const Case& c : cases) {
    auto updated = service->UpdateProject(c.options);
    ASSERT_FALSE(updated.has_value());
    EXPECT_TRUE(updated.error().Is(c.kind)) << updated.error().Message();
    // Holds after each case, so a refused edit can't leave a change behind for the next one to
    // build on.
    EXPECT_EQ(ConfigText(), configBefore);
  }
}

}  // namespace
}  // namespace kestrova
