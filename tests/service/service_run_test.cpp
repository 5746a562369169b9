// The watch run over all projects: what it refuses to start, paused projects, projects that
// fail to start beside healthy ones, every project failing, cancellation and listeners.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "service/runtime_status.h"
#include "service_fixture.h"
#include "support/recorder.h"

namespace kestrova {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs the service's watch on a background thread and observes it from the test thread through
// statuses, listeners and log files. StartRun hooks up the runtime listener and starts the thread;
// WaitForStatuses then blocks until the projects show the expected labels. StopRun ends the run by
// request, while WaitForRunEnd expects it to end by itself, and both return the status that the
// thread recorded. Tests of a refused or already cancelled run call Run directly, since it returns
// at once.
class ServiceRunTest : public testing::ServiceTest {
 protected:
  // The thread uses the service and the recorders, so it has to be joined before the base class
  // takes the fixture apart. This also covers a test that left early through a failed ASSERT;
  // after StopRun or WaitForRunEnd the thread is no longer joinable and the step is skipped.
  void TearDown() override {
    if (runner_.joinable()) {
      runner_.request_stop();
      runner_.join();
    }
    ServiceTest::TearDown();
  }

  // The listener is set before the thread starts, so that the run's first status changes are
  // recorded too.
  void StartRun() {
    service->SetRuntimeListener([this] { runtimeChanges_.Add(true); });
    runner_ = std::jthread([this](std::stop_token token) { results_.Add(service->Run(token)); });
  }

  // Needs a run begun by StartRun. The thread adds its result as its last act, so after the join
  // the list holds at least one item and back() is valid.
  Status StopRun() {
    runner_.request_stop();
    runner_.join();
    return results_.Items().back();
  }

  // Requests no stop: the run must finish for a reason of its own, such as every project failing.
  Status WaitForRunEnd() {
    EXPECT_TRUE(results_.WaitForCount(1));
    runner_.join();
    return results_.Items().back();
  }

  // Waits until every named project shows its label.
  bool WaitForStatuses(const std::map<std::string, std::string_view>& wanted) {
    // The configuration is read once, before the wait. The recorded values are ignored because
    // they only signal that something changed; the statuses are asked for anew at each check.
    const Config cfg = Loaded();
    return runtimeChanges_.WaitUntil([&](const std::vector<bool>&) { return Statuses(cfg) == wanted; });
  }

  // The map stores views, so it must hold the constant that matched and not the local label, which
  // dies with each round of the loop. A project whose label matches none of the five is left out,
  // and a comparison with the full expected map then fails.
  std::map<std::string, std::string_view> Statuses(const Config& cfg) const {
    std::map<std::string, std::string_view> statuses;
    for (const auto& project : cfg.Projects) {
      const std::string label = service->projectStatus(project);
      for (const auto known : {kStatusPaused, kStatusStartFailed, kStatusWatching, kStatusIdle,
                               kStatusStarting}) {
        if (label == known) statuses[project.Name] = known;
      }
    }
    return statuses;
  }

  // Without a log file this gives an empty text: a check for a line then fails, while a check that
  // a line is absent passes.
  std::string BackendLog() const {
    auto path = LatestBackendLogPath();
    return path ? testing::ReadFileOrFail(*path) : std::string();
  }
  std::string UserLog() const {
    auto path = LatestUserLogPath();
    return path ? testing::ReadFileOrFail(*path) : std::string();
  }

  // A project whose root is then removed.
  void AddMissing(const std::string& name) {
    // The project is added while its folder exists, and the folder is deleted afterwards, so the
    // configuration names a root that the watch cannot find.
    Add(name, Tree(name, {{"main.go", "package main"}}));
    ASSERT_TRUE(platform::RemoveAll(PathIn(name)).has_value());
  }

  // Declared before the thread, the recorders are destroyed after it, so the thread never outlives
  // what it writes to.
  testing::Recorder<bool> runtimeChanges_;
  testing::Recorder<Status> results_;
  std::jthread runner_;
};

TEST_F(ServiceRunTest, NothingToWatchIsRefusedBeforeARunBegins) {
  // The cases share one fixture and their order matters: the first needs an empty configuration,
  // and the second adds two projects that stay.
  const struct {
    const char* what;
    std::function<void()> setUp;
    std::string error;
    std::vector<std::string> backendLines;
  } cases[] = {
      {"no projects", [] {}, "当前还没有项目，请先添加项目", {}},
      {"every project paused",
       [this] {
         Add("alpha", Tree("alpha", {}));
         Add("beta", Tree("beta", {}));
         ASSERT_TRUE(service->SetProjectPaused("alpha", true).has_value());
         ASSERT_TRUE(service->SetProjectPaused("beta", true).has_value());
       },
       "当前没有可监控的项目，请检查项目是否都已暂停",
       {"starting kestrova with 2 project(s)", "skip paused project=alpha",
        "skip paused project=beta"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.setUp();
    int runtimeCalls = 0;
    service->SetRuntimeListener([&runtimeCalls] { ++runtimeCalls; });
    // A default stop_token can never be triggered, so only a refusal can bring this direct call
    // back.
    const Status result = service->Run(std::stop_token());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().Message(), c.error);
    // No runtime notice may go out, since a refused run never changes a project's status.
    EXPECT_EQ(runtimeCalls, 0);
    for (const auto& line : c.backendLines) EXPECT_THAT(BackendLog(), HasSubstr(line));
  }
  EXPECT_THAT(BackendLog(), Not(HasSubstr("shutdown requested")));
}

TEST_F(ServiceRunTest, AnUnreadableConfigurationIsReturnedUnchanged) {
  // The JSON breaks off inside the array, so loading fails; the run has to pass on that same
  // message with nothing put around it.
  WriteFile(".config/Kestrova/config.json", "{\"projects\": [");
  const auto loaded = Load();
  ASSERT_FALSE(loaded.has_value());
  const Status result = service->Run(std::stop_token());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().Message(), loaded.error().Message());
}

TEST_F(ServiceRunTest, AProjectThatFailsToStartDoesNotStopTheOthers) {
  AddMissing("gone");
  Add("web", Tree("web", {{"main.go", "package main"}}));
  StartRun();
  // Waiting for both labels at once proves that the failure of one project and the healthy watch
  // of the other exist side by side.
  ASSERT_TRUE(WaitForStatuses({{"gone", kStatusStartFailed}, {"web", kStatusWatching}}));
  EXPECT_TRUE(results_.Items().empty());  // still running

  const std::string cause = "lstat " + PathIn("gone") + ": No such file or directory";
  EXPECT_THAT(UserLog(), HasSubstr("项目 gone 监控启动失败：" + cause));
  EXPECT_THAT(BackendLog(), HasSubstr("project watch failed to start project=gone err=" + cause));

  EXPECT_TRUE(StopRun().has_value());
  EXPECT_THAT(BackendLog(), HasSubstr("shutdown requested"));
  // Once the run is over, the failed start is forgotten as well: gone shows idle and not its old
  // failure.
  EXPECT_EQ(Statuses(Loaded()),
            (std::map<std::string, std::string_view>{{"gone", kStatusIdle}, {"web", kStatusIdle}}));
}

// A project whose folder comes back (a drive mounted late, a checkout finished) is watched
// again without restarting the run; the user hears of the retry once and of the recovery.
TEST_F(ServiceRunTest, AProjectThatFailedToStartIsTriedAgainUntilItWorks) {
  // Must be set before the run starts. With 20 ms as the first delay, doubling gives 40 ms for the
  // second, and those are the two values looked for in the log.
  service->SetWatchRetryDelay(std::chrono::milliseconds(20));
  AddMissing("gone");
  Add("web", Tree("web", {{"main.go", "package main"}}));
  StartRun();
  ASSERT_TRUE(WaitForStatuses({{"gone", kStatusStartFailed}, {"web", kStatusWatching}}));
  // The second try waits twice as long as the first.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The folder may come back only after the 40 ms line is logged; restored earlier, the project
  // could recover on the first retry and the doubled delay would never appear.
  while (BackendLog().find("project watch retry project=gone in=40ms") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_THAT(BackendLog(), HasSubstr("project watch retry project=gone in=20ms"));
  EXPECT_THAT(BackendLog(), HasSubstr("project watch retry project=gone in=40ms"));
  Tree("gone", {{"main.go", "package main // back"}});
  ASSERT_TRUE(WaitForStatuses({{"gone", kStatusWatching}, {"web", kStatusWatching}}));
  EXPECT_TRUE(results_.Items().empty());  // still running

  EXPECT_TRUE(StopRun().has_value());
  const std::string user = UserLog();
  EXPECT_THAT(user, HasSubstr("项目 gone 将自动重试监控，恢复后会在此告知。"));
  EXPECT_THAT(user, HasSubstr("项目 gone 已恢复监控。"));
  // The first and the last match sit at the same position, so the failed retries added no second
  // message for the user.
  EXPECT_EQ(user.find("项目 gone 监控启动失败"), user.rfind("项目 gone 监控启动失败"));  // once
  EXPECT_THAT(BackendLog(), HasSubstr("project watch starting again project=gone"));
}

TEST_F(ServiceRunTest, WhenEveryProjectFailsTheRunEndsWithAllTheirErrors) {
  AddMissing("one");
  AddMissing("two");
  StartRun();
  // With no project left to watch, the run ends by itself instead of staying up for retries, so no
  // stop is requested here.
  const Status result = WaitForRunEnd();
  ASSERT_FALSE(result.has_value());
  const std::string one = "project one: lstat " + PathIn("one") + ": No such file or directory";
  const std::string two = "project two: lstat " + PathIn("two") + ": No such file or directory";
  const std::string prefix = "all project watchers failed to start: ";
  // In the order the two failed, which the test cannot know.
  EXPECT_THAT(result.error().Message(),
              ::testing::AnyOf(prefix + one + "\n" + two, prefix + two + "\n" + one));
  // The combined error still answers as "not found", so callers can test its kind without reading
  // the joined text.
  EXPECT_TRUE(result.error().IsNotExist());
  EXPECT_EQ(Statuses(Loaded()),
            (std::map<std::string, std::string_view>{{"one", kStatusIdle}, {"two", kStatusIdle}}));
  // This line belongs to a requested stop, which did not happen here.
  EXPECT_THAT(BackendLog(), Not(HasSubstr("shutdown requested")));
}

TEST_F(ServiceRunTest, PausedProjectsAreSkippedAndOnlyTheActiveOneIsWatched) {
  Add("alpha", Tree("alpha", {}));
  Add("beta", Tree("beta", {}));
  Add("gamma", Tree("gamma", {}));
  ASSERT_TRUE(service->SetProjectPaused("alpha", true).has_value());
  ASSERT_TRUE(service->SetProjectPaused("gamma", true).has_value());
  StartRun();
  ASSERT_TRUE(WaitForStatuses(
      {{"alpha", kStatusPaused}, {"beta", kStatusWatching}, {"gamma", kStatusPaused}}));
  EXPECT_TRUE(StopRun().has_value());
  const std::string backend = BackendLog();
  EXPECT_THAT(backend, HasSubstr("starting kestrova with 3 project(s)"));
  EXPECT_THAT(backend, HasSubstr("skip paused project=alpha"));
  EXPECT_THAT(backend, HasSubstr("skip paused project=gamma"));
  EXPECT_THAT(backend, HasSubstr("initial snapshot done project=beta"));
  // The name alone would not do, because the skip line also contains project=alpha; the " id="
  // after it picks out lines that report a snapshot.
  EXPECT_THAT(backend, Not(HasSubstr("project=alpha id=")));
  EXPECT_THAT(backend, Not(HasSubstr("project=gamma id=")));
}

TEST_F(ServiceRunTest, CancellingRightAwayStopsTheStartupSnapshotsWithoutAManifest) {
  Add("alpha", Tree("alpha", {{"a.go", "package a"}}));
  Add("beta", Tree("beta", {{"b.go", "package b"}}));
  std::stop_source cancelled;
  // The stop is requested before Run is even called, so the startup snapshots meet a token that is
  // already stopped.
  cancelled.request_stop();
  // Cancellation counts as a normal end and not as an error.
  EXPECT_TRUE(service->Run(cancelled.get_token()).has_value());
  for (const auto& project : Loaded().Projects) {
    // The snapshots folder must be readable and empty: a stopped snapshot may leave no manifest
    // behind.
    const auto manifests = platform::ReadDir(path::Join(project.BackupDir, "snapshots"));
    ASSERT_TRUE(manifests.has_value()) << project.Name;
    EXPECT_EQ(manifests->size(), 0u) << project.Name;
  }
  const std::string backend = BackendLog();
  EXPECT_THAT(backend, HasSubstr("initial snapshot stopped project=alpha: snapshot of project "
                                  "alpha stopped; no snapshot written"));
  EXPECT_THAT(backend, HasSubstr("shutdown requested"));
  // A stop that was asked for is logged for the maintainer but not shown to the user as a failed
  // startup check.
  EXPECT_THAT(UserLog(), Not(HasSubstr("启动检查失败")));
}

TEST_F(ServiceRunTest, ASecondRunOfTheSameServiceIsRefusedWhileOneIsActive) {
  Add("web", Tree("web", {{"main.go", "package main"}}));
  StartRun();
  // The second call must come when the first run is surely active, otherwise it could become the
  // active run itself and block this thread.
  ASSERT_TRUE(WaitForStatuses({{"web", kStatusWatching}}));
  std::stop_source other;
  const Status second = service->Run(other.get_token());
  ASSERT_FALSE(second.has_value());
  EXPECT_TRUE(second.error().Is(ErrBusy));
  // The first run's status is untouched by the refusal.
  EXPECT_EQ(service->projectStatus(Loaded().Projects[0]), kStatusWatching);
  EXPECT_TRUE(StopRun().has_value());
  // Stopped in advance, this run returns at once, and its success shows that the service accepts a
  // new run again.
  other.request_stop();
  EXPECT_TRUE(service->Run(other.get_token()).has_value());  // free again once it ended
}

TEST_F(ServiceRunTest, TheSnapshotListenerSetAfterTheRunStartedIsNotUsedByIt) {
  Add("web", Tree("web", {{"main.go", "package main"}}));
  EditConfig([](Config& cfg) { cfg.Projects[0].DebounceSeconds = 1; });
  testing::Recorder<std::string> early;
  testing::Recorder<std::string> late;
  service->SetSnapshotListener([&early](const SnapshotNotice& s) { early.Add(s.Project + " " + s.Reason); });
  StartRun();
  // The watching label shows that the run is well under way, so the listener replaced next counts
  // as set after the start.
  ASSERT_TRUE(WaitForStatuses({{"web", kStatusWatching}}));
  service->SetSnapshotListener([&late](const SnapshotNotice& s) { late.Add(s.Reason); });
  WriteFile("web/util.go", "package main // util");
  // Two notices are due: one for the startup scan and one for the new file, after the one-second
  // debounce.
  ASSERT_TRUE(early.WaitForCount(2));
  EXPECT_EQ(early.Items(), (std::vector<std::string>{"web startup-scan", "web fsnotify"}));
  EXPECT_TRUE(StopRun().has_value());
  // Checked after the run has ended, when no further notice from it can arrive.
  EXPECT_TRUE(late.Items().empty());
}

TEST_F(ServiceRunTest, TheWatchFollowsBackupsMigratedWhileItRuns) {
  Add("web", Tree("web", {{"main.go", "package main"}}));
  EditConfig([](Config& cfg) { cfg.Projects[0].DebounceSeconds = 1; });
  testing::Recorder<std::string> snapshots;
  service->SetSnapshotListener([&snapshots](const SnapshotNotice& s) { snapshots.Add(s.ID); });
  StartRun();
  // Waiting here makes sure that one version exists under the old root before the move.
  ASSERT_TRUE(snapshots.WaitForCount(1));  // the startup snapshot
  // Here without stopping the watch, as another process would.
  auto migrated = service->UpdateSettings(
      {.BackupRoot = PathIn("NewBackups"), .MigrateBackupRoot = true});
  ASSERT_TRUE(migrated.has_value()) << migrated.error().Message();
  WriteFile("web/util.go", "package main // util");
  ASSERT_TRUE(snapshots.WaitForCount(2, std::chrono::seconds(60)));
  EXPECT_TRUE(StopRun().has_value());
  EXPECT_FALSE(platform::Exists(PathIn("CodeBackups/web")));
  // The first ID was moved along with the folder and the second was written after the move; both
  // manifests must lie below the new root.
  for (const std::string& id : snapshots.Items()) {
    EXPECT_TRUE(platform::Exists(PathIn("NewBackups/web/snapshots/" + id + ".json"))) << id;
  }
}

}  // namespace
}  // namespace kestrova
