// Operations that read the configuration before another process moved the project's backups
// and then waited for the project's lock: they work on the folder where the backups are now,
// and never create the old one again.

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <optional>
#include <thread>

#include "service/backup_move_lock.h"
#include "service_fixture.h"
#include "store/catalogue.h"
#include "store/project_lock.h"
#include "support/recorder.h"

namespace kestrova {
namespace {

class MovedWhileWaitingTest : public testing::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    Add("web", Tree("web", {{"main.go", "package main"}}));
  }
  size_t Manifests(const std::string& backupDir) const {
    auto manifests = ListSnapshots(backupDir);
    return manifests ? manifests->size() : 0;
  }
};

TEST_F(MovedWhileWaitingTest, AnOperationWaitingForTheLockFollowsTheFolderMovedMeanwhile) {
  const struct {
    const char* what;
    std::function<Status(Service&, const std::string& snapshotID, const OperationControl&)> run;
    size_t manifestsAfter;  // of the two made before
  } cases[] = {
      {"snapshot",
       [](Service& service, const std::string&, const OperationControl& control) -> Status {
         TRY(service.Snapshot("web", "manual", control));
         return Ok();
       },
       3},
      {"cleanup",
       [](Service& service, const std::string&, const OperationControl& control) -> Status {
         TRY(service.CleanupSnapshots("web", 1, control));
         return Ok();
       },
       1},
      {"delete snapshot",
       [](Service& service, const std::string& id, const OperationControl& control) {
         return service.DeleteSnapshot("web", id, control);
       },
       1},
      {"restore chosen files",
       [](Service& service, const std::string& id, const OperationControl& control) -> Status {
         TRY(testing::RestoreNow(service,
                                 RestoreRequest{.Project = "web",
                                                .SnapshotID = id,
                                                .Scope = RestoreScope::kChosenFiles,
                                                .Files = testing::Strings{"main.go"}},
                                 false, control));
         return Ok();
       },
       2},
  };
  std::string dir = PathIn("CodeBackups/web");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto first = service->Snapshot("web", "manual");
    ASSERT_TRUE(first.has_value()) << first.error().Message();
    ASSERT_TRUE(service->Snapshot("web", "manual").has_value());
    ASSERT_EQ(Manifests(dir), 2u);

    std::optional<ProjectLock> held;
    {
      auto lock = ProjectLock::Acquire(dir);
      ASSERT_TRUE(lock.has_value()) << lock.error().Message();
      held.emplace(std::move(*lock));
    }
    testing::Recorder<Progress> phases;
    const OperationControl control{
        {}, [&phases](const Progress& progress) { phases.Add(progress); }};
    std::optional<Status> result;
    std::thread worker([&] { result = c.run(*service, (*first)[0].ID, control); });
    // A restore first plans, reading the project folder; then it waits for the lock.
    const auto isWait = [](const Progress& p) { return p.phase == ProgressPhase::kWaiting; };
    ASSERT_TRUE(phases.WaitUntil([&](const std::vector<Progress>& items) {
      return std::any_of(items.begin(), items.end(), isWait);
    }));
    const std::vector<Progress> reports = phases.Items();
    EXPECT_EQ(std::find_if(reports.begin(), reports.end(), isWait)->subject, "web");

    // What a mover does: under the move lock and the project lock, the folder goes; the
    // project lock is free at once, the move lock only once the configuration names the new
    // place.
    const std::string moved = dir + "-moved";
    {
      auto moveLock = BackupMoveLock::Acquire();
      ASSERT_TRUE(moveLock.has_value()) << moveLock.error().Message();
      ASSERT_TRUE(platform::Rename(dir, moved).has_value());
      held.reset();
      EditConfig([&](Config& cfg) { cfg.Projects[0].BackupDir = moved; });
    }
    worker.join();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->has_value()) << result->error().Message();
    EXPECT_FALSE(platform::Exists(dir));
    EXPECT_EQ(Manifests(moved), c.manifestsAfter);
    // Start the next case from a clean folder.
    ASSERT_TRUE(platform::RemoveAll(moved).has_value());
    EditConfig([&](Config& cfg) { cfg.Projects[0].BackupDir = dir; });
  }
}

}  // namespace
}  // namespace kestrova
