// Progress reports and stop requests of the long service operations. Every stop is requested
// from the progress sink at a chosen report, so no test depends on timing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "service_fixture.h"
#include "store/catalogue.h"
#include "store/project_lock.h"

namespace kestrova {
namespace {

using testing::ReadFileOrFail;

// A control whose sink records every report and requests a stop at the first report for
// which `stopAt` holds.
class StopAt {
 public:
  // An empty predicate is allowed: the sink then only records, and the operation runs to its end.
  explicit StopAt(std::function<bool(const Progress&)> stopAt) : stopAt_(std::move(stopAt)) {}
  // The sink inside the control holds this object's address, so the object must stay in place and
  // outlive the operation it is passed to.
  const OperationControl& Control() { return control_; }
  const std::vector<Progress>& Reports() const { return reports_; }
  // Joins neighbouring reports of the same phase: scan, scan, store, store gives scan, store. A
  // phase that came back later would be listed again.
  std::vector<ProgressPhase> Phases() const {
    std::vector<ProgressPhase> phases;
    for (const Progress& p : reports_) {
      if (phases.empty() || phases.back() != p.phase) phases.push_back(p.phase);
    }
    return phases;
  }

 private:
  std::function<bool(const Progress&)> stopAt_;
  // Declared before control_, whose initialiser takes a token from it; members are initialised in
  // the order of declaration.
  std::stop_source source_;
  std::vector<Progress> reports_;
  OperationControl control_{source_.get_token(), [this](const Progress& p) {
                              // Recorded before the predicate is asked, so the report that
                              // triggers the stop is also in Reports(). Nothing locks the vector:
                              // read it only when the operation has returned.
                              reports_.push_back(p);
                              // Later matches do no harm, since a stop source that has been asked
                              // once ignores further requests.
                              if (stopAt_ && stopAt_(p)) source_.request_stop();
                            }};
};

auto phaseIs(ProgressPhase phase) {
  return [phase](const Progress& p) { return p.phase == phase; };
}

class ProgressTest : public testing::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // The tests below count on exactly three files and on a.go being restored first.
    root_ = Tree("web", {{"a.go", "package a"}, {"b.go", "package b"}, {"c.go", "package c"}});
    Add("web", root_);
  }
  size_t Manifests() const {
    // The folder is read from the saved configuration at each call, and a listing that fails
    // counts as 0.
    auto listed = ListSnapshots(Loaded().Projects[0].BackupDir);
    return listed ? listed->size() : 0;
  }
  std::string root_;
};

TEST_F(ProgressTest, ASnapshotReportsItsPhasesAndCounts) {
  StopAt never(nullptr);
  ASSERT_TRUE(service->Snapshot("web", "manual", never.Control()).has_value());
  // Exactly these two phases, each as one unbroken run.
  EXPECT_EQ(never.Phases(), (std::vector{ProgressPhase::kScan, ProgressPhase::kStore}));
  const Progress& last = never.Reports().back();
  EXPECT_EQ(last.filesTotal, 3u);
  // Only an upper bound: the test does not demand a report after the last file is done.
  EXPECT_LE(last.filesDone, 3u);
}

TEST_F(ProgressTest, AStoppedSnapshotWritesNoManifestAndNoState) {
  ASSERT_TRUE(service->Snapshot("web", "manual").has_value());
  WriteFile("web/d.go", "package d");
  // Taken before the first stopped run and compared after each one, so a change made in either
  // phase would show.
  const std::string state = ReadFileOrFail(path::Join(Loaded().Projects[0].BackupDir, "state.json"));
  for (const ProgressPhase phase : {ProgressPhase::kScan, ProgressPhase::kStore}) {
    SCOPED_TRACE(static_cast<int>(phase));
    // A new object for each phase, because a stop request cannot be taken back.
    StopAt stop(phaseIs(phase));
    auto stopped = service->Snapshot("web", "manual", stop.Control());
    ASSERT_FALSE(stopped.has_value());
    EXPECT_TRUE(stopped.error().Is(ErrStopped));
    EXPECT_EQ(stopped.error().Message(), "snapshot of project web stopped; no snapshot written");
    // The one manifest is that of the complete snapshot made at the start.
    EXPECT_EQ(Manifests(), 1u);
    EXPECT_EQ(ReadFileOrFail(path::Join(Loaded().Projects[0].BackupDir, "state.json")), state);
  }
}

TEST_F(ProgressTest, AStoppedRestoreSaysHowManyFilesItRestored) {
  auto taken = service->Snapshot("web", "manual");
  ASSERT_TRUE(taken.has_value());
  const std::string id = taken->front().ID;
  const std::string out = PathIn("out");

  // The first restore report comes before any file is written, hence "0 of 3" below and no a.go in
  // the destination.
  StopAt atRestore(phaseIs(ProgressPhase::kRestore));
  auto whole = testing::RestoreNow(*service, RestoreRequest{.Project = "web", .SnapshotID = id, .Scope = RestoreScope::kWhole, .Destination = out}, false, atRestore.Control());
  ASSERT_FALSE(whole.has_value());
  EXPECT_TRUE(whole.error().Is(ErrStopped));
  EXPECT_EQ(whole.error().Message(), "restore stopped after 0 of 3 file(s); those are restored whole");
  EXPECT_FALSE(platform::Exists(path::Join(out, "a.go")));

  // Planning alone has to heed the stop as well, not just the restore that follows it.
  StopAt atPreview(phaseIs(ProgressPhase::kPreview));
  auto preview = service->PlanRestore(RestoreRequest{.Project = "web", .SnapshotID = id, .Scope = RestoreScope::kWhole}, atPreview.Control());
  ASSERT_FALSE(preview.has_value());
  EXPECT_TRUE(preview.error().Is(ErrStopped));

  // After the first file: that one is whole, the others untouched.
  StopAt afterOne([](const Progress& p) { return p.phase == ProgressPhase::kRestore && p.filesDone == 1; });
  // The destination is the same as before, which works because the first attempt left none of
  // these files there. The predicate passes over the report with 0 files done and stops at 1, so
  // a.go is written while b.go and c.go are not.
  auto some = testing::RestoreNow(*service, RestoreRequest{.Project = "web", .SnapshotID = id, .Scope = RestoreScope::kChosenFiles, .Files = testing::Strings{"a.go", "b.go", "c.go"}, .Destination = out}, false, afterOne.Control());
  ASSERT_FALSE(some.has_value());
  EXPECT_EQ(some.error().Message(), "restore stopped after 1 of 3 file(s); those are restored whole");
  EXPECT_EQ(ReadFileOrFail(path::Join(out, "a.go")), "package a");
  EXPECT_FALSE(platform::Exists(path::Join(out, "b.go")));
  EXPECT_FALSE(platform::Exists(path::Join(out, "c.go")));
}

TEST_F(ProgressTest, AStoppedChangeRestoreDeletesNothing) {
  auto taken = service->Snapshot("web", "manual");
  ASSERT_TRUE(taken.has_value());
  const std::string id = taken->front().ID;
  // Two kinds of change: a.go has to be written back, while new.go is not in the snapshot and so
  // is a candidate for deletion.
  WriteFile("web/a.go", "edited");
  WriteFile("web/new.go", "package extra");
  StopAt atCompare(phaseIs(ProgressPhase::kCompare));
  auto plan = service->PlanRestore(RestoreRequest{.Project = "web", .SnapshotID = id, .Scope = RestoreScope::kChanges}, atCompare.Control());
  ASSERT_FALSE(plan.has_value());
  EXPECT_TRUE(plan.error().Is(ErrStopped));

  // Only a.go differs among the snapshot's files, so filesDone is 1 once it is back. Finding
  // new.go still there shows that no deletion comes ahead of the restored files.
  StopAt afterFirst([](const Progress& p) { return p.phase == ProgressPhase::kRestore && p.filesDone == 1; });
  auto restored = testing::RestoreNow(*service, RestoreRequest{.Project = "web", .SnapshotID = id, .Scope = RestoreScope::kChanges}, false, afterFirst.Control());
  ASSERT_FALSE(restored.has_value());
  EXPECT_TRUE(restored.error().Is(ErrStopped));
  EXPECT_EQ(ReadFileOrFail(path::Join(root_, "a.go")), "package a");
  EXPECT_TRUE(platform::Exists(path::Join(root_, "new.go")));
}

TEST_F(ProgressTest, AStoppedCleanupKeepsTheStateInLineWithTheManifests) {
  ASSERT_TRUE(service->Snapshot("web", "manual").has_value());
  // Gives the second snapshot content of its own, so removing the first leaves a blob that no
  // manifest refers to.
  WriteFile("web/a.go", "changed");
  ASSERT_TRUE(service->Snapshot("web", "manual").has_value());
  // This phase begins after the surplus manifest is gone: with 2 snapshots and 1 to keep, the
  // message counts 1 removed and only the blobs are left to collect.
  StopAt atCollect(phaseIs(ProgressPhase::kReadSnapshots));
  auto cleaned = service->CleanupSnapshots("web", 1, atCollect.Control());
  ASSERT_FALSE(cleaned.has_value());
  EXPECT_TRUE(cleaned.error().Is(ErrStopped));
  EXPECT_EQ(cleaned.error().Message(),
            "cleanup stopped after removing 1 snapshot(s); unreferenced blobs are collected next time");
  EXPECT_EQ(Manifests(), 1u);
  // The next collection finishes the work.
  EXPECT_EQ(service->CleanupSnapshots("web", 1).value(), 0);
}

TEST_F(ProgressTest, AStoppedMigrationLeavesEachProjectMovedOrUntouched) {
  // With "web" from SetUp the order is web, api, docs; the indexes 0, 1 and 2 below depend on it.
  Add("api", Tree("api", {{"x.go", "package x"}}));
  Add("docs", Tree("docs", {{"y.go", "package y"}}));
  const std::string newRoot = PathIn("NewBackups");
  // The stop is requested as web's move is reported, yet web still arrives. A move that has begun
  // is finished, and the stop takes effect before the next project.
  StopAt atFirstMove(phaseIs(ProgressPhase::kMove));
  auto updated = service->UpdateSettings(UpdateSettingsOptions{.BackupRoot = newRoot,
                                                               .MigrateBackupRoot = true},
                                         atFirstMove.Control());
  ASSERT_FALSE(updated.has_value());
  EXPECT_TRUE(updated.error().Is(ErrStopped));
  EXPECT_EQ(updated.error().Message(),
            "migration stopped after 1 of 3 project(s); the others stay where they were");
  const Config cfg = Loaded();
  EXPECT_EQ(cfg.BackupRoot, BackupRoot());  // settings unchanged
  // Web's new folder is saved although the root setting keeps its old value, so the configuration
  // matches the disk after a partial migration.
  EXPECT_EQ(cfg.Projects[0].BackupDir, path::Join(newRoot, "web"));
  EXPECT_EQ(cfg.Projects[1].BackupDir, path::Join(BackupRoot(), "api"));
  EXPECT_EQ(cfg.Projects[2].BackupDir, path::Join(BackupRoot(), "docs"));
  for (const auto& project : cfg.Projects) EXPECT_TRUE(platform::Exists(project.BackupDir));
  // The folder was moved, not copied.
  EXPECT_FALSE(platform::Exists(path::Join(BackupRoot(), "web")));
}

TEST_F(ProgressTest, WaitingForAHeldLockIsReportedAndEndsBusyOnStop) {
  const std::string backupDir = Loaded().Projects[0].BackupDir;
  // Held until the test ends, so the waiting snapshot can finish only through the stop.
  auto held = ProjectLock::Acquire(backupDir);
  ASSERT_TRUE(held.has_value());
  StopAt atWait([](const Progress& p) {
    return p.phase == ProgressPhase::kWaiting && p.subject == "web";
  });
  // A placeholder that the thread overwrites; it is read only after the join.
  Result<std::vector<Snapshot>> waited = Fail("not run");
  std::jthread other([&] { waited = service->Snapshot("web", "manual", atWait.Control()); });
  other.join();
  ASSERT_FALSE(waited.has_value());
  // A stop during the wait ends as busy, not as stopped, because the work never began.
  EXPECT_TRUE(waited.error().Is(ErrBusy));
  EXPECT_EQ(waited.error().Message(), "project \"web\" is busy");
  EXPECT_EQ(Manifests(), 0u);
}

TEST_F(ProgressTest, TwoThreadsChangingTheConfigurationLoseNothing) {
  constexpr int kEach = 12;
  const auto addMany = [this](std::string prefix) {
    for (int i = 0; i < kEach; ++i) {
      // All 24 new projects use web's own folder, which is refused unless overlap is allowed.
      auto added = service->AddProject(
          {.Name = prefix + std::to_string(i), .Root = root_, .AllowOverlap = true});
      EXPECT_TRUE(added.has_value()) << added.error().Message();
    }
  };
  // Each thread gets its own copy of the lambda and of the prefix, so the names never collide.
  std::jthread first(addMany, "first-");
  std::jthread second(addMany, "second-");
  std::jthread third([this] {
    for (int i = 0; i < kEach; ++i) {
      EXPECT_TRUE(service->SetProjectPaused("web", i % 2 == 0).has_value());
      EXPECT_TRUE(service->SaveWatchingState(i % 2 == 0).has_value());
    }
  });
  // Joined by hand, since the destructors would join only after the checks below.
  first.join();
  second.join();
  third.join();
  // 1 project from SetUp plus 2 * 12 added makes 25; a save that overwrote another thread's would
  // leave fewer.
  EXPECT_EQ(Loaded().Projects.size(), 1u + 2 * kEach);
  // The last round has i = 11, which is odd, so the final call sets paused to false.
  EXPECT_FALSE(Loaded().Projects[0].Paused);
}

}  // namespace
}  // namespace kestrova
