// Manual snapshots, restores, pruning and deleting snapshots through the Service.

#include <gtest/gtest.h>

#include "base/text.h"
#include "service_fixture.h"

namespace kestrova {
namespace {

// Each test starts from a tree of three files of which the projects select two; notes.xyz is left
// out, and the counts of 2 in the tests rest on that. No project is added in SetUp, so a test can
// also look at an empty configuration before it calls Add.
class SnapshotsTest : public testing::ServiceTest {
 protected:
  std::string root;
  void SetUp() override {
    ServiceTest::SetUp();
    root = Tree("src", {{"a.go", "one"}, {"lib/b.py", "two"}, {"notes.xyz", "ignored"}});
  }
  // Takes the front entry, as the list comes newest first. The checks are EXPECT because ASSERT
  // cannot be used in a function that returns a value; after a failed or empty list the caller
  // goes on with an empty ID and the test is already marked as failed.
  std::string Latest(std::string_view project) {
    auto snapshots = service->ListSnapshots(project);
    EXPECT_TRUE(snapshots.has_value() && !snapshots->empty());
    return snapshots && !snapshots->empty() ? snapshots->front().ID : std::string();
  }
};

TEST_F(SnapshotsTest, SnapshotEverySelectedProjectEvenWithoutChanges) {
  Add("web", root);
  Add("api", root);
  ASSERT_TRUE(service->SetProjectPaused("api", true).has_value());
  // The first round finds both files new (AddedCount 2). The second meets an unchanged tree and
  // still has to make a snapshot, with FileCount 2 and AddedCount 0.
  for (int round = 0; round < 2; ++round) {
    auto snapshots = service->Snapshot("", "manual");
    ASSERT_TRUE(snapshots.has_value()) << snapshots.error().Message();
    ASSERT_EQ(snapshots->size(), 2u);  // paused ones included, configuration order
    EXPECT_EQ((*snapshots)[0].ProjectName, "web");
    EXPECT_EQ((*snapshots)[1].ProjectName, "api");
    EXPECT_EQ((*snapshots)[0].Summary.FileCount, 2);
    EXPECT_EQ((*snapshots)[0].Summary.AddedCount, round == 0 ? 2 : 0);
    EXPECT_EQ((*snapshots)[0].Reason, "manual");
  }
  // Project names match whatever their case. The list for web then holds three snapshots: one from
  // each round and this one, while api is not touched by a request that names web.
  auto one = service->Snapshot("WEB", "x");
  ASSERT_TRUE(one.has_value());
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ(service->ListSnapshots("web")->size(), 3u);
}

TEST_F(SnapshotsTest, SnapshotErrors) {
  // This has to run before Add: an empty name selects all projects, and the error is about there
  // being none at all.
  auto none = service->Snapshot("", "manual");
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().Message(), "no projects configured");
  Add("web", root);
  auto unknown = service->Snapshot("nope", "manual");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().Message(), "project \"nope\" not found");
}

TEST_F(SnapshotsTest, ARootThatDisappearedFailsWithTheScannersError) {
  // The folder must exist while the project is added and go away afterwards, so that the snapshot
  // itself meets the missing root.
  Add("web", root);
  ASSERT_TRUE(platform::RemoveAll(root).has_value());
  auto snapshots = service->Snapshot("web", "manual");
  ASSERT_FALSE(snapshots.has_value());
  // The error keeps its kind through the added wording, so callers can ask IsNotExist instead of
  // comparing text.
  EXPECT_TRUE(snapshots.error().IsNotExist());
  EXPECT_EQ(snapshots.error().Message(), "project folder " + root + " does not exist: lstat " +
                                             root + ": No such file or directory");
}

TEST_F(SnapshotsTest, ABackupFolderDeletedByHandIsCreatedAgain) {
  const ProjectConfig p = Add("web", root);
  ASSERT_TRUE(service->Snapshot("web", "manual").has_value());
  ASSERT_TRUE(platform::RemoveAll(p.BackupDir).has_value());
  auto snapshots = service->Snapshot("web", "manual");
  ASSERT_TRUE(snapshots.has_value()) << snapshots.error().Message();
  // With the history gone there is nothing to compare against, so both files count as added again
  // instead of 0 as for an unchanged tree. The list holds 1 snapshot, not 2, for the same reason.
  EXPECT_EQ(snapshots->at(0).Summary.AddedCount, 2);
  EXPECT_EQ(service->ListSnapshots("web")->size(), 1u);
  EXPECT_TRUE(platform::Exists(path::Join(p.BackupDir, "project.json")));
}

// The requests carry only a project name and a snapshot ID; the folder to write to and the rules
// that decide which extra files may be deleted come from the project's configuration. That is why
// extra.go is deleted while extra.xyz, whose extension is not selected, stays.
TEST_F(SnapshotsTest, RestoreFillsInTheProjectAndItsRules) {
  Add("web", root);
  ASSERT_TRUE(service->Snapshot("web", "manual").has_value());
  const std::string id = Latest("web");
  WriteFile("src/a.go", "edited");
  WriteFile("src/extra.go", "new");
  WriteFile("src/extra.xyz", "not ours");

  auto preview = service->PlanRestore(RestoreRequest{.Project = "WEB", .SnapshotID = id, .Scope = RestoreScope::kWhole, .DeleteExtra = true});
  ASSERT_TRUE(preview.has_value()) << preview.error().Message();
  EXPECT_EQ(preview->Preview.Overwrite, (std::vector<std::string>{root + "/a.go", root + "/lib/b.py"}));
  EXPECT_EQ(preview->Preview.Delete, std::vector<std::string>{root + "/extra.go"});
  EXPECT_EQ(testing::ReadFileOrFail(root + "/a.go"), "edited");  // a preview writes nothing

  auto restored = testing::RestoreNow(*service, RestoreRequest{.Project = "web", .SnapshotID = id, .Scope = RestoreScope::kWhole, .DeleteExtra = true});
  ASSERT_TRUE(restored.has_value()) << restored.error().Message();
  EXPECT_EQ(testing::ReadFileOrFail(root + "/a.go"), "one");
  EXPECT_FALSE(platform::Exists(root + "/extra.go"));
  EXPECT_TRUE(platform::Exists(root + "/extra.xyz"));  // the rules never selected it

  // For a single file the destination is the full path of the new file, not a folder to put it in.
  // Nothing exists there yet, so the preview has it under Create and the project's own lib/b.py is
  // not involved.
  auto single = testing::RestoreNow(*service, RestoreRequest{.Project = "web", .SnapshotID = id, .Scope = RestoreScope::kOneFile, .File = "lib/b.py", .Destination = PathIn("b.py")});
  ASSERT_TRUE(single.has_value()) << single.error().Message();
  EXPECT_EQ(single->Preview.Create, std::vector<std::string>{PathIn("b.py")});
  EXPECT_EQ(testing::ReadFileOrFail(PathIn("b.py")), "two");
}

TEST_F(SnapshotsTest, PreviewRestoreNeverWrites) {
  Add("web", root);
  ASSERT_TRUE(service->Snapshot("web", "manual").has_value());
  auto preview = service->PlanRestore(RestoreRequest{.Project = "web", .SnapshotID = Latest("web"), .Scope = RestoreScope::kWhole, .Destination = PathIn("out")});
  ASSERT_TRUE(preview.has_value());
  // The target folder does not exist, so both files count as new. Planning must not create that
  // folder either, which the next check covers.
  EXPECT_EQ(preview->Preview.Create.size(), 2u);
  EXPECT_FALSE(platform::Exists(PathIn("out")));
}

TEST_F(SnapshotsTest, LoadSnapshotErrors) {
  Add("web", root);
  ASSERT_TRUE(service->Snapshot("web", "manual").has_value());
  auto loaded = service->LoadSnapshot("Web", Latest("web"));
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->Files.size(), 2u);
  // The ID is a valid one of web, so the failure can only come from the project name.
  auto unknownProject = service->LoadSnapshot("x", Latest("web"));
  ASSERT_FALSE(unknownProject.has_value());
  EXPECT_EQ(unknownProject.error().Message(), "project \"x\" not found");
}

// An ID names a manifest of the project; it is never taken as a path, even to a manifest.
TEST_F(SnapshotsTest, AnIDThatIsNoSnapshotOfTheProjectIsNotFound) {
  const ProjectConfig project = Add("web", root);
  ASSERT_TRUE(service->Snapshot("web", "manual").has_value());
  const std::string manifest = path::Join(project.BackupDir, "snapshots", Latest("web") + ".json");
  const std::string copy = testing::ReadFileOrFail(manifest);
  // Real manifests are put where the IDs below would lead if they were joined to the snapshots
  // folder as paths: "../planted" would reach the first copy, the absolute path the second and
  // "sub/inner" the third. As the copies are readable, only a check of the ID itself can turn them
  // down.
  WriteFile("CodeBackups/web/planted.json", copy);
  WriteFile("planted.json", copy);
  WriteFile("CodeBackups/web/snapshots/sub/inner.json", copy);
  const std::string outside = PathIn("planted");
  // The first ID has the right form but no manifest. The others are a step upwards, an absolute
  // path, a subfolder, a bare parent folder, nothing at all and a name with a backslash; all must
  // give the same "not found" as the first.
  for (const std::string& id :
       {std::string("20000101-000000.000"), std::string("../planted"), outside,
        std::string("sub/inner"), std::string(".."), std::string(""), std::string("a\\b")}) {
    SCOPED_TRACE(id);
    const std::string message = "snapshot " + Quote(id) + " not found";
    auto loaded = service->LoadSnapshot("web", id);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error().Message(), message);
    auto restored = testing::RestoreNow(*service, RestoreRequest{.Project = "web", .SnapshotID = id, .Scope = RestoreScope::kWhole, .Destination = PathIn("out")});
    ASSERT_FALSE(restored.has_value());
    EXPECT_EQ(restored.error().Message(), message);
  }
  // Checked once after the loop: no restore may have created its destination before its ID was
  // refused.
  EXPECT_FALSE(platform::Exists(PathIn("out")));
}

TEST_F(SnapshotsTest, CleanupDoesNotSparePinnedSnapshots) {
  Add("web", root);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(service->Snapshot("web", "manual").has_value());
  // The list is newest first, so back() is the snapshot that cleanup drops first.
  const std::string oldest = service->ListSnapshots("web")->back().ID;
  EditConfig([&](Config& cfg) { cfg.Projects[0].PinnedSnapshots = {oldest}; });

  auto removed = service->CleanupSnapshots("web", 1);
  ASSERT_TRUE(removed.has_value()) << removed.error().Message();
  // Three snapshots with one to keep gives 2 removed. If the pin counted, the oldest would stay
  // beside the newest, with 1 removed and 2 listed.
  EXPECT_EQ(*removed, 2);
  EXPECT_EQ(service->ListSnapshots("web")->size(), 1u);
  auto missing = service->CleanupSnapshots("nope", 1);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().Message(), "project \"nope\" not found");
}

TEST_F(SnapshotsTest, CleanupProjectsCountsPerProjectAndNamesTheFailingOne) {
  Add("web", root);
  Add("api", root);
  ASSERT_TRUE(service->Snapshot("", "manual").has_value());
  ASSERT_TRUE(service->Snapshot("web", "manual").has_value());
  // Keeping 0 removes the whole history: web has two snapshots, one from the joint run and one of
  // its own, and api has one.
  auto removed = service->CleanupProjects("", 0);
  ASSERT_TRUE(removed.has_value()) << removed.error().Message();
  EXPECT_EQ(*removed, (std::map<std::string, int64_t>{{"web", 2}, {"api", 1}}));

  // A backup folder that is a file cannot be cleaned up.
  ASSERT_TRUE(platform::RemoveAll(path::Join(BackupRoot(), "api")).has_value());
  WriteFile("CodeBackups/api", "file");
  auto failed = service->CleanupProjects("", 0);
  ASSERT_FALSE(failed.has_value());
  // Only the start is compared, because what follows is the text of the underlying file error.
  // Naming the project matters here, as the request itself named none.
  EXPECT_TRUE(failed.error().Message().starts_with("cleanup project api: "))
      << failed.error().Message();
}

TEST_F(SnapshotsTest, DeleteSnapshot) {
  Add("web", root);
  ASSERT_TRUE(service->Snapshot("web", "manual").has_value());
  // Two snapshots are needed so that one remains after the deletion; Latest fails on an empty
  // list.
  ASSERT_TRUE(service->Snapshot("web", "manual").has_value());
  const std::string newest = Latest("web");
  ASSERT_TRUE(service->DeleteSnapshot("WEB", newest).has_value());
  ASSERT_EQ(service->ListSnapshots("web")->size(), 1u);
  EXPECT_NE(Latest("web"), newest);
  // Deleting the same ID twice is an error, not a silent success.
  auto again = service->DeleteSnapshot("web", newest);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().Message(), "snapshot \"" + newest + "\" not found");
}

}  // namespace
}  // namespace kestrova
