// Restoring only the files that differ from a snapshot, and restoring chosen files.

#include <gtest/gtest.h>


#include "service_fixture.h"
#include "support/file_system_skips.h"
#include "support/fixture_files.h"
#include "support/store_fixture.h"

namespace kestrova {
namespace {

using Strings = std::vector<std::string>;

// Every test starts from a project web of three files and one manual snapshot of them. The tests
// then move the folder under root away from the state that id names.
class ChangeRestoreTest : public testing::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    root = Tree("src", {{"a.go", "one"}, {"lib/b.py", "two"}, {"c.md", "three"}});
    Add("web", root);
    auto snapshots = service->Snapshot("web", "manual");
    ASSERT_TRUE(snapshots.has_value()) << snapshots.error().Message();
    id = snapshots->at(0).ID;
  }
  std::string root;
  std::string id;
};

TEST_F(ChangeRestoreTest, AnUnchangedFolderNeedsNothing) {
  auto plan = testing::RestoreNow(*service, RestoreRequest{.Project = "web", .SnapshotID = id, .Scope = RestoreScope::kChanges});
  ASSERT_TRUE(plan.has_value()) << plan.error().Message();
  // One comparison with a default-built plan covers Restore and Delete together: both have to be
  // empty.
  EXPECT_EQ(plan->Changes, SnapshotChangePlan{});
}

TEST_F(ChangeRestoreTest, PlansDependOnWhetherTheTargetIsTheProjectRoot) {
  // Measured against the snapshot, a.go is edited and c.md is gone, so both are to be restored.
  // lib/b.py is unchanged and lands in neither list. new.go is extra and is to be deleted, while
  // new.bin is just as extra but stays out of the plan.
  WriteFile("src/a.go", "edited");
  ASSERT_TRUE(platform::Remove(root + "/c.md").has_value());
  WriteFile("src/new.go", "new");
  WriteFile("src/new.bin", "the rules never select it");
  // In copy, a.go already has the snapshot's content, so only c.md and lib/b.py are needed. zz.go
  // is extra there, yet Delete stays empty because copy is not the project root.
  Tree("copy", {{"a.go", "one"}, {"zz.go", "extra"}});
  const struct {
    std::string destination;
    SnapshotChangePlan plan;
  } cases[] = {
      {"", {{"a.go", "c.md"}, {"new.go"}}},
      {" " + root + "/ ", {{"a.go", "c.md"}, {"new.go"}}},  // the root, written differently
      {PathIn("copy"), {{"c.md", "lib/b.py"}, {}}},           // elsewhere: nothing deleted
      {PathIn("not/there/yet"), {{"a.go", "c.md", "lib/b.py"}, {}}},
  };
  for (const auto& c : cases) {
    // PlanRestore is called without ApplyRestore, so each case finds the folders as the case
    // before it did. WEB for a project added as web also shows that case does not matter in the
    // name.
    auto plan = service->PlanRestore(RestoreRequest{.Project = "WEB", .SnapshotID = id, .Scope = RestoreScope::kChanges, .Destination = c.destination});
    ASSERT_TRUE(plan.has_value()) << c.destination << ": " << plan.error().Message();
    EXPECT_EQ(plan->Changes.Restore, c.plan.Restore) << c.destination;
    EXPECT_EQ(plan->Changes.Delete, c.plan.Delete) << c.destination;
  }
  EXPECT_EQ(testing::ReadFileOrFail(root + "/a.go"), "edited");  // previews write nothing
  // Planning for not/there/yet must not create even the first folder of that path.
  EXPECT_FALSE(platform::Exists(PathIn("not")));
}

TEST_F(ChangeRestoreTest, RestoreChangeFilesCarriesOutThePlan) {
  WriteFile("src/a.go", "edited");
  WriteFile("src/new.go", "new");
  WriteFile("src/new.bin", "kept");
  auto plan = testing::RestoreNow(*service, RestoreRequest{.Project = "web", .SnapshotID = id, .Scope = RestoreScope::kChanges});
  ASSERT_TRUE(plan.has_value()) << plan.error().Message();
  EXPECT_EQ(plan->Changes.Restore, Strings{"a.go"});
  EXPECT_EQ(plan->Changes.Delete, Strings{"new.go"});
  EXPECT_EQ(testing::ReadFileOrFail(root + "/a.go"), "one");
  EXPECT_FALSE(platform::Exists(root + "/new.go"));
  EXPECT_EQ(testing::ReadFileOrFail(root + "/new.bin"), "kept");

  // The plan is made against the destination, not the project: out does not exist yet, so all
  // three files are needed, even lib/b.py, which never changed under root.
  auto elsewhere = testing::RestoreNow(*service, RestoreRequest{.Project = "web", .SnapshotID = id, .Scope = RestoreScope::kChanges, .Destination = PathIn("out")});
  ASSERT_TRUE(elsewhere.has_value());
  EXPECT_EQ(elsewhere->Changes.Restore.size(), 3u);
  EXPECT_EQ(testing::ReadFileOrFail(PathIn("out/lib/b.py")), "two");
}

TEST_F(ChangeRestoreTest, AFolderWhereASnapshotFileBelongsFailsTheRestore) {
  WriteFile("src/a.go", "edited");
  // The file has to go first, since a folder cannot be made under a name that a file still holds.
  ASSERT_TRUE(platform::Remove(root + "/a.go").has_value());
  ASSERT_TRUE(platform::MakeDirs(root + "/a.go").has_value());  // a folder where a file was
  auto plan = service->PlanRestore(RestoreRequest{.Project = "web", .SnapshotID = id, .Scope = RestoreScope::kChanges});
  ASSERT_TRUE(plan.has_value()) << plan.error().Message();  // folders are not files of the plan
  // The folder does not count as the file a.go, so the plan treats that file as missing. The clash
  // comes to light only when the plan is carried out.
  EXPECT_EQ(plan->Changes.Restore, Strings{"a.go"});
  auto restored = testing::RestoreNow(*service, RestoreRequest{.Project = "web", .SnapshotID = id, .Scope = RestoreScope::kChanges});
  ASSERT_FALSE(restored.has_value());
  // Only the start of the message is compared: it has to name the file that could not be written.
  EXPECT_TRUE(restored.error().Message().starts_with("restore a.go: ")) << restored.error().Message();
}

TEST_F(ChangeRestoreTest, RestoreSnapshotFilesTo) {
  // The empty entry in Files is dropped rather than reported, and the blanks around Destination
  // are trimmed, so the file lands below Out.
  ASSERT_TRUE(
      testing::RestoreNow(*service, RestoreRequest{.Project = "web", .SnapshotID = id, .Scope = RestoreScope::kChosenFiles, .Files = Strings{"lib/b.py", ""}, .Destination = " " + PathIn("Out") + " "})
          .has_value());
  EXPECT_EQ(testing::ReadFileOrFail(PathIn("Out/lib/b.py")), "two");

  WriteFile("src/a.go", "edited");
  // Without a Destination the chosen file goes back into the project folder, over the edited one.
  ASSERT_TRUE(testing::RestoreNow(*service, RestoreRequest{.Project = "web", .SnapshotID = id, .Scope = RestoreScope::kChosenFiles, .Files = Strings{"a.go"}}).has_value());
  EXPECT_EQ(testing::ReadFileOrFail(root + "/a.go"), "one");

  // A list of nothing but blank entries counts as no selection. Other entries are looked up as
  // exact names in the snapshot: "../a.go" is not resolved, it is simply not found, and " a.go"
  // keeps its blank, which is why the message shows two blanks in a row.
  const struct {
    Strings paths;
    std::string destination, error;
  } cases[] = {
      {{" ", ""}, "", "no files selected"},
      {{"missing.go"}, "", "restore missing.go: file \"missing.go\" not found in snapshot"},
      {{"a.go", "missing.go"}, PathIn("Out"),
       "restore missing.go: file \"missing.go\" not found in snapshot"},
      {{"../a.go"}, PathIn("Out"), "restore ../a.go: file \"../a.go\" not found in snapshot"},
      {{" a.go"}, PathIn("Out"), "restore  a.go: file \" a.go\" not found in snapshot"},
  };
  for (const auto& c : cases) {
    auto restored = testing::RestoreNow(*service, RestoreRequest{.Project = "web", .SnapshotID = id, .Scope = RestoreScope::kChosenFiles, .Files = c.paths, .Destination = c.destination});
    ASSERT_FALSE(restored.has_value()) << c.error;
    EXPECT_EQ(restored.error().Message(), c.error);
  }
  // Every path is found before the first file is written.
  EXPECT_FALSE(platform::Exists(PathIn("Out/a.go")));
  auto unknown = testing::RestoreNow(*service, RestoreRequest{.Project = "nope", .SnapshotID = id, .Scope = RestoreScope::kChosenFiles, .Files = Strings{"a.go"}});
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().Message(), "project \"nope\" not found");
}

// Blanks at either end are part of a name; only what a person typed is trimmed.
TEST_F(ChangeRestoreTest, PathsFromTheSnapshotAreRestoredExactlyAsNamed) {
  // Each name with a leading blank has a twin without it and with other content. Code that trimmed
  // a name would therefore hit a real file, and the contents read below would give it away.
  WriteFile("src/ lead.go", "blank first");
  WriteFile("src/lead.go", "no blank");
  WriteFile("src/ dir/x.go", "in a folder with a blank first");
  WriteFile("src/dir/x.go", "no blank");
  auto snapshots = service->Snapshot("web", "manual");
  ASSERT_TRUE(snapshots.has_value()) << snapshots.error().Message();
  // The snapshot from SetUp was taken before these files existed, so this test needs the id of the
  // new one.
  const std::string withBlanks = snapshots->at(0).ID;
  WriteFile("src/ lead.go", "edited");
  WriteFile("src/ dir/x.go", "edited");

  auto plan = testing::RestoreNow(*service, RestoreRequest{.Project = "web", .SnapshotID = withBlanks, .Scope = RestoreScope::kChanges});
  ASSERT_TRUE(plan.has_value()) << plan.error().Message();
  // Only the two edited files are listed, their twins being unchanged. The folder name sorts first
  // because " d" comes before " l".
  EXPECT_EQ(plan->Changes.Restore, (Strings{" dir/x.go", " lead.go"}));
  EXPECT_EQ(testing::ReadFileOrFail(root + "/ lead.go"), "blank first");
  EXPECT_EQ(testing::ReadFileOrFail(root + "/ dir/x.go"), "in a folder with a blank first");
  EXPECT_EQ(testing::ReadFileOrFail(root + "/lead.go"), "no blank");
  EXPECT_EQ(testing::ReadFileOrFail(root + "/dir/x.go"), "no blank");

  ASSERT_TRUE(
      testing::RestoreNow(*service, RestoreRequest{.Project = "web", .SnapshotID = withBlanks, .Scope = RestoreScope::kChosenFiles, .Files = Strings{" lead.go"}, .Destination = PathIn("Out")}).has_value());
  // The complete list of files is compared, so a copy written as "lead.go" would fail here.
  EXPECT_EQ(testing::FilesBelow(PathIn("Out")), Strings{" lead.go"});
}

// A folder of the project that became a link to somewhere else is not followed.
TEST_F(ChangeRestoreTest, AFolderThatBecameALinkIsLeftAloneAndNamed) {
  KESTROVA_SKIP_WITHOUT_SYMLINKS();
  WriteFile("src/a.go", "edited");
  WriteFile("elsewhere/b.py", "not ours");
  // The link takes the place of lib and leads to a folder that also holds a b.py. Following it
  // would overwrite that file with the snapshot's "two".
  ASSERT_TRUE(platform::RemoveAll(root + "/lib").has_value());
  testing::MakeLink(PathIn("elsewhere"), root + "/lib");

  auto restored = testing::RestoreNow(*service, RestoreRequest{.Project = "web", .SnapshotID = id, .Scope = RestoreScope::kChanges});
  // One blocked file makes the whole call report an error, but the others are still restored: a.go
  // is back to "one" below.
  ASSERT_FALSE(restored.has_value());
  EXPECT_EQ(restored.error().Message(),
            "1 file not restored, a folder on the path is a symbolic link: \"" + root +
                "/lib/b.py\"");
  EXPECT_EQ(testing::ReadFileOrFail(PathIn("elsewhere/b.py")), "not ours");
  EXPECT_EQ(testing::ReadFileOrFail(root + "/a.go"), "one");
}

}  // namespace
}  // namespace kestrova
