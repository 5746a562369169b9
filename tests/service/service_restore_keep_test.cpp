// A restore into the project folder first keeps the work there that no version holds.

#include <gtest/gtest.h>

#include "service_fixture.h"
#include "store/catalogue.h"

namespace kestrova {
namespace {

class KeepBeforeRestoreTest : public testing::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    root = Tree("src", {{"a.go", "one"}, {"b.go", "two"}});
    project = Add("web", root);
    auto snapshots = service->Snapshot("web", "manual");
    ASSERT_TRUE(snapshots.has_value()) << snapshots.error().Message();
    id = snapshots->at(0).ID;
  }

  size_t Versions() {
    auto listed = service->ListSnapshots("web");
    EXPECT_TRUE(listed.has_value());
    return listed ? listed->size() : 0;
  }

  std::string root;
  std::string id;
  ProjectConfig project;
};

RestoreRequest request(RestoreScope scope, std::string destination = "") {
  return RestoreRequest{.Project = "web",
                        .Scope = scope,
                        .File = scope == RestoreScope::kOneFile ? "a.go" : "",
                        .Files = scope == RestoreScope::kChosenFiles ? testing::Strings{"a.go"}
                                                                     : testing::Strings{},
                        .Destination = std::move(destination)};
}

constexpr RestoreScope kScopes[] = {RestoreScope::kWhole, RestoreScope::kOneFile,
                                    RestoreScope::kChanges, RestoreScope::kChosenFiles};

// The edit of b.go is in no version; every kind of restore into the project folder keeps it
// first (also one that only writes a.go), and the kept version brings it back.
TEST_F(KeepBeforeRestoreTest, EveryRestoreIntoTheProjectKeepsUnsavedWorkFirst) {
  for (const RestoreScope scope : kScopes) {
    SCOPED_TRACE(static_cast<int>(scope));
    // Different each round: the version kept in the round before holds the last ones.
    const std::string round = std::to_string(static_cast<int>(scope));
    WriteFile("src/a.go", "overwritten by the restore " + round);
    WriteFile("src/b.go", "unsaved work " + round);
    RestoreRequest wanted = request(scope);
    wanted.SnapshotID = id;
    auto plan = service->PlanRestore(wanted);
    ASSERT_TRUE(plan.has_value()) << plan.error().Message();
    EXPECT_TRUE(plan->IntoProject);
    EXPECT_TRUE(plan->UnsavedWork);
    const size_t before = Versions();

    auto done = service->ApplyRestore(*plan, true);
    ASSERT_TRUE(done.has_value()) << done.error().Message();
    ASSERT_FALSE(done->KeptID.empty());
    EXPECT_EQ(testing::ReadFileOrFail(root + "/a.go"), "one");
    ASSERT_EQ(Versions(), before + 1);
    auto kept = service->LoadSnapshot("web", done->KeptID);
    ASSERT_TRUE(kept.has_value()) << kept.error().Message();
    EXPECT_EQ(kept->Reason, kBeforeRestoreReason);

    // Undoing the restore with the kept version brings the work back.
    auto undo = testing::RestoreNow(*service, RestoreRequest{.Project = "web",
                                                             .SnapshotID = done->KeptID,
                                                             .Scope = RestoreScope::kChanges});
    ASSERT_TRUE(undo.has_value()) << undo.error().Message();
    EXPECT_EQ(testing::ReadFileOrFail(root + "/b.go"), "unsaved work " + round);
    EXPECT_EQ(testing::ReadFileOrFail(root + "/a.go"), "overwritten by the restore " + round);
  }
}

TEST_F(KeepBeforeRestoreTest, NothingIsKeptWhenNoWorkWouldBeLostOrTheTargetIsElsewhere) {
  const struct {
    RestoreScope scope;
    std::string destination;
    bool edit;
  } cases[] = {
      {RestoreScope::kWhole, "", false},       // the folder equals the newest version
      {RestoreScope::kChosenFiles, "", false},
      {RestoreScope::kWhole, "out", true},     // elsewhere: the project folder is untouched
      {RestoreScope::kChanges, "out", true},
      {RestoreScope::kChosenFiles, "out", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.scope));
    SCOPED_TRACE(c.destination);
    if (c.edit) WriteFile("src/b.go", "unsaved work " + c.destination);
    RestoreRequest wanted =
        request(c.scope, c.destination.empty() ? "" : PathIn(c.destination));
    wanted.SnapshotID = id;
    auto plan = service->PlanRestore(wanted);
    ASSERT_TRUE(plan.has_value()) << plan.error().Message();
    EXPECT_FALSE(plan->UnsavedWork);
    const size_t before = Versions();
    auto done = service->ApplyRestore(*plan, true);
    ASSERT_TRUE(done.has_value()) << done.error().Message();
    EXPECT_TRUE(done->KeptID.empty());
    EXPECT_EQ(Versions(), before);
  }
}

// Work done between the plan and the restore is kept too: the check is made again under the
// project lock, right before the first file is written.
TEST_F(KeepBeforeRestoreTest, WorkDoneAfterThePlanIsKept) {
  RestoreRequest wanted = request(RestoreScope::kChosenFiles);
  wanted.SnapshotID = id;
  auto plan = service->PlanRestore(wanted);
  ASSERT_TRUE(plan.has_value()) << plan.error().Message();
  EXPECT_FALSE(plan->UnsavedWork);
  WriteFile("src/a.go", "typed while the question was open");
  auto done = service->ApplyRestore(*plan, true);
  ASSERT_TRUE(done.has_value()) << done.error().Message();
  ASSERT_FALSE(done->KeptID.empty());
  auto kept = service->LoadSnapshot("web", done->KeptID);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(testing::ReadFileOrFail(root + "/a.go"), "one");
}

}  // namespace
}  // namespace kestrova
