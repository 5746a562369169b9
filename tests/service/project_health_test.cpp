// Each project's backup health: how attempts are recorded, what manual backups and the watch
// leave in it across a new service, and what the list and the health report show of it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/progress.h"
#include "config/app_state.h"
#include "service/error_kinds.h"
#include "service/project_health.h"
#include "service_fixture.h"
#include "store/snapshot.h"

namespace kestrova {
namespace {

using ::testing::HasSubstr;
using testing::Files;

// Wraps an error as a failed Status, so that it can stand where Ok() does in the calls below.
Status failure(const Error& error) { return std::unexpected(error); }

TEST(RecordBackupAttemptTest, SuccessesClearFailuresWhichCountWithTheirKind) {
  const Timestamp t1 = Timestamp::FromUnix(1000, 0);
  const Timestamp t2 = Timestamp::FromUnix(2000, 0);
  const Timestamp t3 = Timestamp::FromUnix(3000, 0);
  const Error denied = Error::FromCode(std::make_error_code(std::errc::permission_denied),
                                       "create blobs");
  AppState state;
  recordBackupAttempt(state, "web", "fsnotify", Ok(), t1);
  recordBackupAttempt(state, "web", "periodic-scan", failure(denied), t2);
  recordBackupAttempt(state, "web", "fsnotify", failure(denied), t3);
  ProjectHealth web = state.Projects.at("web");
  // The two failures leave the success at 1000 alone, while the last attempt moves on to 3000 and
  // the count goes from 0 to 2.
  EXPECT_EQ(web.LastSuccess, t1);
  EXPECT_EQ(web.LastAttempt, t3);
  EXPECT_EQ(web.LastReason, "fsnotify");
  EXPECT_EQ(web.ConsecutiveFailures, 2);
  EXPECT_EQ(web.LastErrorKind, "permission-denied");
  EXPECT_THAT(web.LastError, HasSubstr("create blobs"));

  // Stopped on request: no outcome at all.
  recordBackupAttempt(state, "web", "fsnotify", failure(ErrStopped), Timestamp::FromUnix(4000, 0));
  // The whole record is compared, so even the last attempt stays at 3000 and does not become 4000.
  EXPECT_EQ(state.Projects.at("web"), web);

  // Nothing to store is a success: the backups are as new as the project.
  recordBackupAttempt(state, "web", "periodic-scan", failure(ErrNoChanges), t3);
  // The earlier value is a copy and would not show the new attempt, so the record is fetched
  // again.
  web = state.Projects.at("web");
  EXPECT_FALSE(web.Failing());
  EXPECT_EQ(web.LastSuccess, t3);
  EXPECT_EQ(web.LastError, "");
  EXPECT_EQ(web.LastErrorKind, "");
}

TEST(ErrorKindsTest, KindsFromIdentitiesAndSystemCodesWithStableNames) {
  struct Case {
    Error error;
    ErrorKind kind;
  };
  const auto code = [](std::errc e) { return Error::FromCode(std::make_error_code(e), "x"); };
  // Wrapping must not hide what an error is: the stop is still recognised below "snapshot", and
  // the system code below "save".
  const Case cases[] = {
      {Error::Wrap("snapshot", Error::Of(ErrStopped, "stopped after 3")), ErrorKind::kStopped},
      {Error::Of(ErrInvalidName, "bad"), ErrorKind::kInvalidName},
      {Error::Wrap("save", code(std::errc::filename_too_long)), ErrorKind::kNameTooLong},
      {code(std::errc::not_a_directory), ErrorKind::kPathBlocked},
      {code(std::errc::no_space_on_device), ErrorKind::kNoSpace},
      {code(std::errc::read_only_file_system), ErrorKind::kReadOnly},
      {Error("plain"), ErrorKind::kOther},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KindOf(c.error), c.kind) << c.error.Message();
    // Health records hold the kind as its name, so each name has to lead back to the same kind.
    EXPECT_EQ(KindNamed(KindName(c.kind)), c.kind) << c.error.Message();
  }
  // An unknown name is read as the general kind and is not an error.
  EXPECT_EQ(KindNamed("no such kind"), ErrorKind::kOther);
}

class ProjectHealthServiceTest : public testing::ServiceTest {
 protected:
  // Expects exactly one project. A failed expectation does not end the test, so an empty item is
  // returned where front() on an empty list would be undefined.
  ProjectListItem Item() const {
    auto items = service->ListProjectItems();
    EXPECT_TRUE(items.has_value() && items->size() == 1);
    return items && !items->empty() ? items->front() : ProjectListItem{};
  }
};

TEST_F(ProjectHealthServiceTest, FailingBackupsShowInTheListAndReportUntilOneSucceeds) {
  Add("web", Tree("web", {{"main.go", "package main"}}));
  ASSERT_TRUE(service->Snapshot("web", "manual").has_value());
  const ProjectHealth first = Item().Health;
  EXPECT_FALSE(first.Failing());
  EXPECT_FALSE(first.LastSuccess.IsZero());
  EXPECT_FALSE(Item().LastSnapshotAt.IsZero());

  BlockBlobs("web");
  // An attempt that finds nothing to store counts as a success, so the file is changed to make the
  // backup need the blocked blobs.
  WriteFile("web/main.go", "package main // changed");
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_FALSE(service->Snapshot("web", "manual").has_value());
  }
  // Kept across services: the runtime state is a file.
  service.reset();
  // The old service is gone before this one is built, so the health seen below can only have come
  // from disk.
  auto created = Service::NewService();
  ASSERT_TRUE(created.has_value());
  service = std::move(*created);
  const ProjectHealth failing = Item().Health;
  EXPECT_TRUE(failing.Failing());
  EXPECT_EQ(failing.ConsecutiveFailures, 2);
  // Neither the two failures nor the new service may move the time of the last good backup.
  EXPECT_EQ(failing.LastSuccess, first.LastSuccess);
  EXPECT_EQ(failing.LastErrorKind, "path-blocked");
  EXPECT_EQ(failing.LastReason, "manual");
  auto report = service->Doctor("web");
  ASSERT_TRUE(report.has_value());
  // The report and the list must show the same record, compared here field for field.
  EXPECT_EQ(report->Statuses.at(0).Health, failing);

  UnblockBlobs("web");
  ASSERT_TRUE(service->Snapshot("web", "manual").has_value());
  const ProjectHealth recovered = Item().Health;
  EXPECT_FALSE(recovered.Failing());
  EXPECT_GT(recovered.LastSuccess, first.LastSuccess);
}

TEST_F(ProjectHealthServiceTest, TheWatchRecordsItsAttemptsAndSaysWhatItIsDoing) {
  ProjectConfig added = Add("web", Tree("web", {{"main.go", "package main"}}));
  EditConfig([](Config& cfg) { cfg.Projects[0].DebounceSeconds = 1; });
  // The jthread asks for a stop and joins when it is destroyed, so an assertion that returns early
  // still ends the watch before the fixture it uses goes away.
  std::jthread run([this](std::stop_token token) { (void)service->Run(token); });
  // Polls every 10 ms for up to 1000 rounds, about ten seconds, then asks once more and returns
  // that answer.
  const auto waitFor = [](auto done) {
    for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  };
  // The startup attempt is recorded.
  ASSERT_TRUE(waitFor([&] { return !Item().Health.LastAttempt.IsZero(); }));
  EXPECT_EQ(Item().Health.LastReason, "startup-scan");

  BlockBlobs("web");
  WriteFile("web/main.go", "package main // changed");
  // A change waits out the debounce, then the attempt fails and says so.
  EXPECT_TRUE(waitFor([&] { return Item().Health.Failing() || !Item().Activity.PendingUntil.IsZero(); }));
  // The wait before this accepts either state, since the pending one can pass between two polls.
  // This one insists on the failure itself.
  ASSERT_TRUE(waitFor([&] { return Item().Health.Failing(); }));
  EXPECT_EQ(Item().Health.LastReason, "fsnotify");
  // With the failed attempt over, the percentage reads -1, not 0, which would look like a backup
  // just begun.
  EXPECT_EQ(Item().Activity.BackupPercent, -1);
  run.request_stop();
  run.join();
  (void)added;
}

TEST_F(ProjectHealthServiceTest, AMassDeletionPinsTheVersionBeforeForGood) {
  Files files;
  for (int i = 0; i < 20; ++i) files.push_back({"src/f" + std::to_string(i) + ".go", "x"});
  Add("web", Tree("web", files));
  EditConfig([](Config& cfg) {
    cfg.Projects[0].DebounceSeconds = 1;
    cfg.Projects[0].KeepRecent = 2;  // the next version would push the one before out
  });
  std::jthread run([this](std::stop_token token) { (void)service->Run(token); });
  const auto waitFor = [](auto done) {
    for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  };
  // The version with all 20 files must exist, and its ID be noted, before the folder is removed;
  // otherwise there would be nothing to pin.
  ASSERT_TRUE(waitFor([&] { return Item().Snapshots == 1; }));
  const std::string before = Item().LastSnapshot;
  ASSERT_TRUE(platform::RemoveAll(PathIn("web/src")).has_value());
  ASSERT_TRUE(waitFor([&] { return !Loaded().Projects.at(0).PinnedSnapshots.empty(); }));
  // The pin is seen in the configuration, the loss in the health record. Both the new version and
  // that record are awaited before the next change is written.
  ASSERT_TRUE(waitFor([&] { return Item().Snapshots == 2 && Item().Health.Kept.size() == 1; }));
  WriteFile("web/new.go", "x");
  // The count cannot show that a third version was made: three versions less one pruned is 2
  // again. The newest ID differing from the one recorded for the loss is what tells them apart.
  ASSERT_TRUE(waitFor([&] { return Item().Health.LastReason == "fsnotify" && Item().Snapshots == 2 &&
                                   Item().LastSnapshot != Item().Health.Kept.at(0).LossID; }));
  run.request_stop();
  run.join();
  // The watch has been joined, so it no longer changes the configuration. Exactly one pin is
  // expected: the loss is not pinned again by the later version.
  EXPECT_EQ(Loaded().Projects.at(0).PinnedSnapshots, std::vector<std::string>{before});
  const ProjectHealth health = Item().Health;
  ASSERT_EQ(health.Kept.size(), 1u);
  EXPECT_EQ(health.Kept[0].KeptID, before);
  EXPECT_EQ(health.Kept[0].Lost, 20);
  auto versions = service->ListSnapshots("web");
  ASSERT_TRUE(versions.has_value());
  ASSERT_EQ(versions->size(), 2u);  // the kept one survived the pruning after the next one
  // Versions are listed newest first, so back() is the oldest, the one taken before the deletion.
  EXPECT_EQ(versions->back().ID, before);
  EXPECT_TRUE(versions->back().Pinned);
  EXPECT_EQ(versions->back().LostAfter, 20);
  const auto [backend, user] = CloseAndReadLogs();
  EXPECT_THAT(user, HasSubstr("检测到大量文件被删除或清空（20 个"));
  (void)backend;
}

TEST_F(ProjectHealthServiceTest, PossibleSecretsAreKeptToldOnceAndGoWhenExcluded) {
  // The JSON file holds only "{}", so it is its name and not its contents that marks it as a
  // possible secret.
  Add("web", Tree("web", {{"main.go", "package main"}, {".env", "KEY=1"}, {"gcp/credentials.json", "{}"}}));
  EditConfig([](Config& cfg) { cfg.Projects[0].DebounceSeconds = 1; });
  std::jthread run([this](std::stop_token token) { (void)service->Run(token); });
  const auto waitFor = [](auto done) {
    for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  };
  ASSERT_TRUE(waitFor([&] { return Item().Health.PossibleSecrets.size() == 2; }));
  EXPECT_EQ(Item().Health.PossibleSecrets, (testing::Strings{".env", "gcp/credentials.json"}));
  // Another version with the same secrets says nothing new.
  WriteFile("web/main.go", "package main // changed");
  // A second version has to exist before the watch stops, or the check for a single message at the
  // end would prove nothing.
  ASSERT_TRUE(waitFor([&] { return Item().Snapshots == 2; }));
  run.request_stop();
  run.join();

  auto excluded = service->ExcludeFiles("web", {".env"});
  ASSERT_TRUE(excluded.has_value()) << excluded.error().Message();
  EXPECT_EQ(*excluded, testing::Strings{".env"});
  // The exclusion shortens the list at once, without waiting for another backup, and is stored as
  // a glob in the project's configuration.
  EXPECT_EQ(Item().Health.PossibleSecrets, testing::Strings{"gcp/credentials.json"});
  EXPECT_EQ(Loaded().Projects.at(0).ExcludeFileGlobs, testing::Strings{".env"});
  // A manual backup keeps the list as its version has it.
  ASSERT_TRUE(service->Snapshot("web", "manual").has_value());
  // The new version leaves .env out, so recording its list does not bring the excluded file back.
  EXPECT_EQ(Item().Health.PossibleSecrets, testing::Strings{"gcp/credentials.json"});

  const auto [backend, user] = CloseAndReadLogs();
  const std::string told = "项目 web 可能包含密钥：.env、gcp/credentials.json（备份不加密）";
  EXPECT_THAT(user, HasSubstr(told));
  // The first and last places of the message being the same means it was written once. The check
  // above is needed as well, since both searches would also agree if it were absent.
  EXPECT_EQ(user.find(told), user.rfind(told)) << user;
  (void)backend;
}

TEST_F(ProjectHealthServiceTest, AWholeRestorePlanCountsFilesAlreadyEqualApart) {
  Files files;
  for (int i = 0; i < 5; ++i) files.push_back({"f" + std::to_string(i) + ".md", "same"});
  Add("web", Tree("web", files));
  auto made = service->Snapshot("web", "manual");
  ASSERT_TRUE(made.has_value());
  WriteFile("web/f2.md", "differs now");
  auto plan = service->PlanRestore(
      RestoreRequest{.Project = "web", .SnapshotID = made->front().ID, .Scope = RestoreScope::kWhole});
  ASSERT_TRUE(plan.has_value()) << plan.error().Message();
  // All five files are listed for overwriting, even those that already match. Only f2.md was
  // changed, so the separate count of unchanged files is 5 - 1 = 4.
  EXPECT_EQ(plan->Preview.Overwrite.size(), 5u);
  EXPECT_EQ(plan->Unchanged, 4);
}

}  // namespace
}  // namespace kestrova
