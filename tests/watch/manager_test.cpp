// The watch manager with a watcher, clock and store under the test's control: registration,
// the startup snapshot, how notifications, errors and ticks reach the debounce timer, the log
// lines and callbacks of each outcome, cancellation and set-up failures.

#include "watch/manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <latch>
#include <mutex>
#include <optional>

#include "config/defaults.h"
#include "manager_fixture.h"
#include "platform/file.h"
#include "store/project_lock.h"
#include "support/file_system_skips.h"
#include "support/fixture_files.h"

namespace kestrova {
namespace {

using platform::kChangeAttribute;
using platform::kChangeCreate;
using platform::kChangeRemove;
using platform::kChangeRename;
using platform::kChangeWrite;
using std::chrono::seconds;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::FakeWatcher;
using testing::MakeSnapshot;

// The lines added to a log since `before` lines were there.
std::vector<std::string> Since(const std::vector<std::string>& lines, size_t before) {
  // The start is held to the size of the log, so a log shorter than `before` gives an empty list
  // instead of an iterator past its end.
  return std::vector<std::string>(lines.begin() + std::min(before, lines.size()), lines.end());
}

class WatchManagerTest : public testing::ManagerTest {};

// ElementsAre fixes the order as well as the set: each parent precedes its children and siblings
// come by name. With "web" excluded, "lib" is watched but "lib/web" and what it holds are not;
// "NODE_MODULES" shows that names are compared without regard to case, and "linked" that a link to
// a folder is not followed.
TEST_F(WatchManagerTest, RegistersEveryFolderTheRulesDoNotExcludeParentsFirst) {
  KESTROVA_SKIP_WITHOUT_SYMLINKS();
  project_.ExcludeDirs.push_back("web");  // the project root itself is never tested
  MakeFolders({"src/app/deep", "node_modules/pkg", "NODE_MODULES", ".git/objects", "docs",
               "lib/web/inner"});
  testing::MakeLink(In("src"), In("linked"));
  FakeWatcher& watcher = StartWatching();
  EXPECT_THAT(watcher.Added(), ElementsAre(In(""), In("docs"), In("lib"), In("src"),
                                           In("src/app"), In("src/app/deep")));
}

// A checkout in progress: folders that are gone, or are files now, by the time they are to be
// watched are left out, and the watch starts with the others.
TEST_F(WatchManagerTest, FoldersThatVanishBeforeTheyAreWatchedAreLeftOut) {
  MakeFolders({"src/app", "gone/inner", "docs"});
  // Both folders do exist on disk; the refusals are simulated, one with each error code that
  // counts as vanished. A plain error from the watcher, as in
  // SetupFailuresEndTheRunBeforeAnySnapshot, ends the run instead.
  Start([this](FakeWatcher& w) {
    w.FailOn(In("gone"), Error::FromCode(std::make_error_code(std::errc::no_such_file_or_directory),
                                         "watch " + In("gone")));
    w.FailOn(In("src/app"), Error::FromCode(std::make_error_code(std::errc::not_a_directory),
                                            "watch " + In("src/app")));
  });
  ASSERT_TRUE(ready_.WaitForCount(1));
  EXPECT_THAT(watchers_.Wait()->Added(), ElementsAre(In(""), In("docs"), In("src")));
  EXPECT_TRUE(Stop().has_value());
}

// The same for a folder that goes after its parent was listed, before the walk opens it.
TEST_F(WatchManagerTest, FoldersThatVanishBeforeTheWalkOpensThemAreLeftOut) {
  MakeFolders({"src/a", "src/b/deep", "src/c"});
  Start([this](FakeWatcher& w) {
    // "src" has been listed by the time "src/a" is added, so the walk still knows the name "src/b"
    // and goes on to it after the removal.
    w.BeforeAdding(In("src/a"), [this] { ASSERT_TRUE(platform::RemoveAll(In("src/b")).has_value()); });
  });
  ASSERT_TRUE(ready_.WaitForCount(1));
  // The fake takes "src/b" although it is gone (the system's watcher would refuse it); the
  // walk leaves out what it held.
  EXPECT_THAT(watchers_.Wait()->Added(),
              ElementsAre(In(""), In("src"), In("src/a"), In("src/b"), In("src/c")));
  EXPECT_TRUE(Stop().has_value());
}

TEST_F(WatchManagerTest, BackupFoldersInsideTheProjectAreNeitherWatchedNorAChange) {
  // The project is a home folder, with the backup root below it: the project's own backup
  // folder, another project's and the backup root are all left alone.
  project_.BackupRoot = In("CodeBackups");
  // Exclusion goes by these configured paths: "own-backup" also holds a "blobs" folder, yet it is
  // watched because neither path covers it.
  project_.BackupDir = In("CodeBackups/web");
  MakeFolders({"src", "CodeBackups/web/blobs", "CodeBackups/api/snapshots", "own-backup/blobs"});
  FakeWatcher& watcher = StartWatching();
  EXPECT_THAT(watcher.Added(), ElementsAre(In(""), In("own-backup"), In("own-backup/blobs"),
                                           In("src")));
  // Its creation by a first snapshot, or a write below it, is no change of the project.
  watcher.Emit(In("CodeBackups"), kChangeCreate);
  // End is taken after the creation, so once the run is over that event has been dealt with, and
  // the checks below cannot pass merely because it was still waiting.
  watcher.End();
  EXPECT_TRUE(WaitForEnd().has_value());
  EXPECT_THAT(timers_->ArmedDelays(), IsEmpty());
  EXPECT_EQ(watcher.Added().size(), 4u);
}

TEST_F(WatchManagerTest, StartupSnapshotOutcomes) {
  const Snapshot made = MakeSnapshot("web", "20250309-081530.042", "startup-scan", {3, 2, 1, 4});
  const std::string madeUserLine =
      "项目 web 已自动备份，触发原因：启动检查，版本：20250309-081530.042，文件 3 个，新增 2，修改 "
      "1，删除 4。";
  const std::string madeBackendLine =
      "initial snapshot done project=web id=20250309-081530.042 files=3 added=2 changed=1 "
      "deleted=4";
  const struct {
    const char* what;
    Result<Snapshot> answer;
    std::optional<Error> retentionError;
    std::vector<std::string> backend;
    std::vector<std::string> user;
    size_t completed;
  } cases[] = {
      {"new snapshot", made, std::nullopt, {madeBackendLine}, {madeUserLine}, 1},
      {"retention fails: logged, the snapshot still reported", made,
       Error("prune: disk full"),
       {"retention failed project=web: prune: disk full", madeBackendLine}, {madeUserLine}, 1},
      {"no changes", std::unexpected(ErrNoChanges), std::nullopt,
       {"initial snapshot skipped project=web no changes"},
       {"项目 web 启动检查完成，没有发现变化。"}, 0},
      {"failure: logged, watching starts anyway",
       std::unexpected(Error::Wrap("scan project", Error("open a.go: permission denied"))),
       std::nullopt,
       {"initial snapshot failed for web: scan project: open a.go: permission denied"},
       {"项目 web 启动检查失败：scan project: open a.go: permission denied"}, 0},
  };
  size_t runs = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t backendBefore = BackendLines().size();
    const size_t userBefore = UserLines().size();
    const size_t completedBefore = completed_.Items().size();
    store_.SetAnswer([&c](const std::string&) { return c.answer; });
    // The fake store keeps this error for the rest of the test. The cases after this one make no
    // snapshot and so do not reach retention; a further case with a plain success would have to
    // come before it.
    if (c.retentionError) store_.FailRetention(*c.retentionError);
    StartWatching();
    // ready_ counts over all runs, so the n-th case waits for the n-th report; a count of 1 would
    // already be met from the second case on.
    ASSERT_TRUE(ready_.WaitForCount(++runs));
    EXPECT_TRUE(Stop().has_value());
    EXPECT_EQ(Since(BackendLines(), backendBefore), c.backend);
    EXPECT_EQ(Since(UserLines(), userBefore), c.user);
    EXPECT_EQ(completed_.Items().size() - completedBefore, c.completed);
  }
  EXPECT_THAT(store_.reasons.Items(), ::testing::Each(std::string("startup-scan")));
  // Pruning follows new snapshots only.
  EXPECT_EQ(store_.retentions.Items().size(), 2u);
}

TEST_F(WatchManagerTest, ContentChangesScheduleAnAttemptAndAttributeChangesDoNot) {
  FakeWatcher& watcher = StartWatching();
  ASSERT_TRUE(platform::MakeDirs(PathIn("elsewhere")).has_value());
  watcher.Emit(In("a.go"), kChangeAttribute);
  const unsigned changes[] = {kChangeCreate, kChangeWrite, kChangeRemove, kChangeRename,
                              kChangeWrite | kChangeAttribute};
  for (const unsigned flags : changes) {
    watcher.Emit(In("a.go"), flags);
  }
  watcher.Emit(In("b.go"), kChangeAttribute);
  watcher.End();  // taken after everything emitted before
  EXPECT_TRUE(WaitForEnd().has_value());
  // Seven notifications went in, two of them attribute-only, which leaves five arms. ArmedDelays
  // is a history, so arms replaced by later ones are counted as well.
  EXPECT_EQ(timers_->ArmedDelays().size(), 5u);
  timers_->Advance(seconds(5));
  EXPECT_THAT(store_.reasons.Items(), ElementsAre("startup-scan"));  // the run had ended
}

TEST_F(WatchManagerTest, BurstOfWritesGivesOneFsnotifyAttemptOneDelayAfterTheLast) {
  FakeWatcher& watcher = StartWatching();
  // Writes fall at 0 to 9 s, each restarting the 5 s delay. The loop leaves the clock at 10 s, and
  // the attempt for the last write is due at 9 + 5 = 14 s: nothing yet at 13 s, one attempt at 14
  // s.
  for (int i = 0; i < 10; ++i) {
    watcher.Emit(In("main.go"), kChangeWrite);
    // Emit may return before the run has handled the event; advancing before the timer is armed
    // would start the delay from a later time and spoil the sums.
    ASSERT_TRUE(timers_->WaitForArmed(i + 1));
    timers_->Advance(seconds(1));
  }
  timers_->Advance(seconds(3));
  EXPECT_THAT(store_.reasons.Items(), ElementsAre("startup-scan"));
  timers_->Advance(seconds(1));
  EXPECT_THAT(store_.reasons.Items(), ElementsAre("startup-scan", "fsnotify"));
  EXPECT_EQ(timers_->Elapsed(), seconds(14));
}

TEST_F(WatchManagerTest, ScheduledAttemptOutcomes) {
  const Snapshot made = MakeSnapshot("web", "20250309-081530.042", "fsnotify", {5, 1, 0, 0});
  const struct {
    const char* what;
    Result<Snapshot> answer;
    std::vector<std::string> backend;
    std::vector<std::string> user;
    size_t completed;
  } cases[] = {
      {"new snapshot", made,
       {"snapshot project=web reason=fsnotify",
        "snapshot done project=web id=20250309-081530.042 files=5 added=1 changed=0 deleted=0"},
       {"项目 web 已自动备份，触发原因：文件变化，版本：20250309-081530.042，文件 5 个，新增 "
        "1，修改 0，删除 0。"},
       1},
      {"no changes", std::unexpected(ErrNoChanges),
       {"snapshot project=web reason=fsnotify",
        "snapshot skipped project=web reason=fsnotify no changes"},
       {"项目 web 本次检查没有发现变化。"}, 0},
      {"failure", std::unexpected(Error("read src/a.go: permission denied")),
       {"snapshot project=web reason=fsnotify",
        "snapshot failed project=web: read src/a.go: permission denied"},
       {"项目 web 自动备份失败：read src/a.go: permission denied"}, 0},
  };
  // One run serves all the cases, so `armed` counts on from case to case. The three attempts take
  // 15 s in all, short of the 60 s tick, so no periodic attempt mixes in.
  FakeWatcher& watcher = StartWatching();
  size_t armed = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t backendBefore = BackendLines().size();
    const size_t userBefore = UserLines().size();
    const size_t completedBefore = completed_.Items().size();
    store_.SetAnswer([&c](const std::string&) { return c.answer; });
    watcher.Emit(In("main.go"), kChangeWrite);
    ASSERT_TRUE(timers_->WaitForArmed(++armed));
    // Advance calls the due timer's function on this thread, so the attempt is finished, its lines
    // written and its callback made, when it returns.
    timers_->Advance(seconds(5));
    EXPECT_EQ(Since(BackendLines(), backendBefore), c.backend);
    EXPECT_EQ(Since(UserLines(), userBefore), c.user);
    EXPECT_EQ(completed_.Items().size() - completedBefore, c.completed);
  }
}

TEST_F(WatchManagerTest, FailedAttemptIsRetriedAtTheNextTrigger) {
  int calls = 0;
  store_.SetAnswer([&calls](const std::string& reason) -> Result<Snapshot> {
    if (reason == "startup-scan") return std::unexpected(ErrNoChanges);
    if (++calls == 1) return std::unexpected(Error("open src/locked.go: permission denied"));
    return MakeSnapshot("web", "20250309-081530.042", reason, {1, 0, 1, 0});
  });
  FakeWatcher& watcher = StartWatching();
  watcher.Emit(In("src/locked.go"), kChangeWrite);
  ASSERT_TRUE(timers_->WaitForArmed(1));
  timers_->Advance(seconds(5));
  EXPECT_TRUE(completed_.Items().empty());
  // A periodic tick is the next trigger: the failed attempt left nothing pending.
  timers_->Advance(seconds(60));
  // The clock went from 5 to 65 s and passed the tick at 60 s, which arms the delay rather than
  // taking a snapshot at once. The timer was armed at 65 s at the latest, so 5 s more make it due
  // whatever the timing between the threads.
  ASSERT_TRUE(timers_->WaitForArmed(2));
  timers_->Advance(seconds(5));
  EXPECT_THAT(store_.reasons.Items(), ElementsAre("startup-scan", "fsnotify", "periodic-scan"));
  EXPECT_THAT(completed_.Items(), ElementsAre("20250309-081530.042"));
}

TEST_F(WatchManagerTest, FoldersCreatedWhileWatchingAreWatchedDownToTheDeepest) {
  KESTROVA_SKIP_WITHOUT_SYMLINKS();
  FakeWatcher& watcher = StartWatching();
  // The whole tree exists before the one creation event for "new" arrives, and no events are
  // emitted for the folders below it; only a walk from "new" down can find them.
  MakeFolders({"new/a/b/c/d", "new/a/node_modules/pkg", "node_modules/pkg"});
  testing::MakeLink(In("new"), In("link"));
  watcher.Emit(In("new"), kChangeCreate);
  watcher.Emit(In("node_modules"), kChangeCreate);  // excluded, as at start-up
  watcher.Emit(In("link"), kChangeCreate);          // a link is not followed
  watcher.Emit(In("vanished"), kChangeCreate);      // gone before it could be looked at
  watcher.End();
  EXPECT_TRUE(WaitForEnd().has_value());
  EXPECT_THAT(watcher.Added(), ElementsAre(In(""), In("new"), In("new/a"), In("new/a/b"),
                                           In("new/a/b/c"), In("new/a/b/c/d")));
  // Each of the four creations arms the timer, also those of the excluded, linked and vanished
  // paths: unlike the backup folders, a path that is not watched can still count as a change.
  EXPECT_EQ(timers_->ArmedDelays().size(), 4u);
}

TEST_F(WatchManagerTest, WatcherErrorsAreLoggedAndLostEventsAlsoScheduleAnAttempt) {
  FakeWatcher& watcher = StartWatching();
  watcher.EmitError(Error("read change notifications: bad file descriptor"));
  // No creation event is emitted for this folder, so it can be watched only if the lost-events
  // error makes the run look through the project again.
  MakeFolders({"made-while-events-were-lost"});
  watcher.EmitError(platform::ErrEventsLost);
  watcher.End();
  EXPECT_TRUE(WaitForEnd().has_value());
  EXPECT_THAT(BackendLines(),
              ::testing::IsSupersetOf(std::vector<std::string>{
                  "watcher error project=web: read change notifications: bad file descriptor",
                  "watcher error project=web: " + platform::ErrEventsLost.Message()}));
  EXPECT_EQ(timers_->ArmedDelays().size(), 1u);
  EXPECT_THAT(watcher.Added(), ::testing::Contains(In("made-while-events-were-lost")));
}

TEST_F(WatchManagerTest, CancellingWhileArmedReturnsAndNoAttemptRunsAfterwards) {
  FakeWatcher& watcher = StartWatching();
  watcher.Emit(In("main.go"), kChangeWrite);
  ASSERT_TRUE(timers_->WaitForArmed(1));
  EXPECT_TRUE(Stop().has_value());
  EXPECT_TRUE(watcher.Closed());
  // An hour takes in the delay due at 5 s and the ticks from 60 s on; none of them may lead to an
  // attempt once the run has returned. The timers are still there to advance because manager_ is
  // kept until TearDown.
  timers_->Advance(std::chrono::hours(1));
  EXPECT_THAT(store_.reasons.Items(), ElementsAre("startup-scan"));
}

TEST_F(WatchManagerTest, CancellingDuringAnAttemptReturnsWhileTheAttemptFinishes) {
  std::latch release(1);
  store_.SetAnswer([&release](const std::string& reason) -> Result<Snapshot> {
    // The startup snapshot has to get past the latch, or StartWatching would not see the run
    // become ready.
    if (reason == "startup-scan") return std::unexpected(ErrNoChanges);
    release.wait();
    return MakeSnapshot("web", "20250309-081530.042", reason, {1, 1, 0, 0});
  });
  FakeWatcher& watcher = StartWatching();
  watcher.Emit(In("main.go"), kChangeWrite);
  ASSERT_TRUE(timers_->WaitForArmed(1));
  // The attempt runs inside Advance and blocks on the latch, so Advance needs a thread of its own;
  // on the test's thread nobody would be left to call Stop or to release it.
  std::jthread timerTask([this] { timers_->Advance(seconds(5)); });
  // The fake store records the reason before it asks for the answer, so the second entry means the
  // attempt is under way.
  ASSERT_TRUE(store_.reasons.WaitForCount(2));
  EXPECT_TRUE(Stop().has_value());  // returns with the attempt still running
  EXPECT_TRUE(completed_.Items().empty());
  release.count_down();
  timerTask.join();
  EXPECT_THAT(completed_.Items(), ElementsAre("20250309-081530.042"));
  EXPECT_THAT(BackendLines(), ::testing::Contains(::testing::StartsWith("snapshot done project=web")));
}

TEST_F(WatchManagerTest, EndedNotificationsEndTheRunWithoutError) {
  FakeWatcher& watcher = StartWatching();
  watcher.End();
  EXPECT_TRUE(WaitForEnd().has_value());
  EXPECT_TRUE(watcher.Closed());
}

TEST_F(WatchManagerTest, SetupFailuresEndTheRunBeforeAnySnapshot) {
  const Error limit("watch deep: too many folders watched");
  const Error noNotifier("create change notifier: too many open files");
  const struct {
    const char* what;
    std::string root;
    std::optional<Error> failOnDeep;
    std::optional<Error> createFails;
    std::string message;
  } cases[] = {
      {"missing root", PathIn("missing"), {}, {},
       "lstat " + PathIn("missing") + ": No such file or directory"},
      {"a folder cannot be added", PathIn("web"), limit, {}, limit.Message()},
      {"no watcher", PathIn("web"), {}, noNotifier, noNotifier.Message()},
  };
  MakeFolders({"src/deep"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    project_.Root = c.root;
    // The watcher slot does not drop this error after returning it, so the case that uses it comes
    // last.
    if (c.createFails) watchers_.FailCreation(*c.createFails);
    Start([&c, this](FakeWatcher& w) {
      if (c.failOnDeep) w.FailOn(In("src/deep"), *c.failOnDeep);
    });
    const Status result = WaitForEnd();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().Message(), c.message);
    if (!c.createFails) {
      EXPECT_TRUE(watchers_.Wait()->Closed());
    }
  }
  // Checked over all three runs: set-up comes before the startup snapshot, so a failure leaves
  // neither an attempt nor a ready report.
  EXPECT_TRUE(store_.reasons.Items().empty());
  EXPECT_TRUE(ready_.Items().empty());
}

TEST_F(WatchManagerTest, DelaysFallBackOnTheirDefaultsOrStopAtTheirLimit) {
  const struct {
    // Zero and negative values give 30 s and 300 s, while 2 and 7 pass unchanged. Values above
    // kMaxDelaySeconds are cut to it, since INT64_MAX seconds would overflow in the finer unit of
    // the clock.
    int64_t debounce, interval, wantDebounce, wantInterval;
  } cases[] = {{0, 0, 30, 300},
               {-4, -1, 30, 300},
               {2, 7, 2, 7},
               // A record that skipped validation never wraps around to a tiny delay.
               {INT64_MAX, kMaxDelaySeconds + 1, kMaxDelaySeconds, kMaxDelaySeconds}};
  for (const auto& c : cases) {
    project_.DebounceSeconds = c.debounce;
    project_.ScanIntervalSecs = c.interval;
    FakeWatcher& watcher = StartWatching();
    watcher.Emit(In("main.go"), kChangeWrite);
    // Each Start makes new timers, so the count begins at 1 again and both lists below hold this
    // case's delay alone.
    ASSERT_TRUE(timers_->WaitForArmed(1));
    EXPECT_THAT(timers_->ArmedDelays(), ElementsAre(seconds(c.wantDebounce)));
    EXPECT_THAT(timers_->TickerPeriods(), ElementsAre(seconds(c.wantInterval)));
    EXPECT_TRUE(Stop().has_value());
  }
}

// Known reasons are recognised after trimming and without regard to case; an unknown one is
// returned as it came, its spaces included (" Manual "), and one of nothing but spaces gets the
// label for an unknown reason.
TEST(ReasonLabelTest, LabelsOfReasons) {
  const struct {
    const char* reason;
    const char* label;
  } cases[] = {
      {"startup-scan", "启动检查"}, {"  STARTUP-SCAN \t", "启动检查"},
      {"periodic-scan", "定时扫描"}, {"fsnotify", "文件变化"},
      {"manual", "manual"},       {" Manual ", " Manual "},
      {"   ", "未知原因"},           {"", "未知原因"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatReasonLabel(c.reason), c.label) << c.reason;
}

TEST_F(WatchManagerTest, AttemptsRunOnTheProjectAsConfiguredWhenTheyStart) {
  project_.BackupDir = PathIn("backups/web");
  ASSERT_TRUE(platform::MakeDirs(project_.BackupDir).has_value());
  std::mutex mu;
  std::optional<ProjectConfig> configured = project_;
  const auto answer = [&](std::string_view) -> ProjectLookup::Answer {
    const std::lock_guard lock(mu);
    return configured;
  };
  lookup_.current = answer;
  lookup_.currentWithFolder = [&](std::string_view name, const OperationControl&) {
    return answer(name);
  };
  const auto configure = [&](std::optional<ProjectConfig> project) {
    const std::lock_guard lock(mu);
    configured = std::move(project);
  };
  const std::string skipped =
      "snapshot skipped project=web reason=fsnotify project renamed, removed or given another root";
  const std::string skippedUser =
      "项目 web 已改名、移除或更换了项目目录，本次监控跳过它的自动备份；重新开始监控后按新的设置备份。";

  FakeWatcher& watcher = StartWatching();
  size_t armed = 0;
  // Four changes of 5 s each end at 20 s, before the first tick at 60 s, so the lines compared
  // below come from "fsnotify" attempts alone.
  const auto change = [&] {
    watcher.Emit(In("main.go"), kChangeWrite);
    ASSERT_TRUE(timers_->WaitForArmed(++armed));
    timers_->Advance(seconds(5));
  };
  // The backups moved (another process's migration): followed, and said once.
  ProjectConfig moved = project_;
  moved.BackupDir = PathIn("elsewhere/web");
  ASSERT_TRUE(platform::MakeDirs(PathIn("elsewhere")).has_value());
  ASSERT_TRUE(platform::Rename(project_.BackupDir, moved.BackupDir).has_value());
  configure(moved);
  size_t backendBefore = BackendLines().size();
  change();
  change();
  EXPECT_THAT(Since(BackendLines(), backendBefore),
              ElementsAre("snapshot project=web reason=fsnotify",
                          "backup dir moved project=web from=" + project_.BackupDir +
                              " to=" + moved.BackupDir,
                          "snapshot skipped project=web reason=fsnotify no changes",
                          "snapshot project=web reason=fsnotify",
                          "snapshot skipped project=web reason=fsnotify no changes"));
  // Renamed or removed, then given another root: skipped, the user told once.
  ProjectConfig otherRoot = moved;
  otherRoot.Root = PathIn("other");
  const size_t userBefore = UserLines().size();
  backendBefore = BackendLines().size();
  configure(std::nullopt);
  change();
  configure(otherRoot);
  change();
  EXPECT_THAT(Since(BackendLines(), backendBefore),
              ElementsAre("snapshot project=web reason=fsnotify", skipped,
                          "snapshot project=web reason=fsnotify", skipped));
  EXPECT_THAT(Since(UserLines(), userBefore), ElementsAre(skippedUser));
  EXPECT_TRUE(Stop().has_value());
  // One entry comes from startup with the old folder and two from after the move; the two skipped
  // attempts did not reach the store. That the old folder is still absent shows that no attempt
  // made it again.
  EXPECT_THAT(store_.backupDirs.Items(),
              ElementsAre(project_.BackupDir, moved.BackupDir, moved.BackupDir));
  EXPECT_FALSE(platform::Exists(project_.BackupDir));
}

TEST_F(WatchManagerTest, StoppingWhileAnAttemptWaitsForTheProjectLockIsNoFailure) {
  project_.BackupDir = PathIn("backups/web");
  ASSERT_TRUE(platform::MakeDirs(project_.BackupDir).has_value());
  // `held` stays in scope to the end of the test, so the run cannot get the lock at any point.
  auto held = ProjectLock::Acquire(project_.BackupDir);  // a long snapshot of another process
  ASSERT_TRUE(held.has_value()) << held.error().Message();
  lookup_.current = [this](std::string_view) -> ProjectLookup::Answer { return project_; };
  lookup_.currentWithFolder = [this](std::string_view, const OperationControl&)
      -> ProjectLookup::Answer { return project_; };
  // Start and not StartWatching: the startup attempt is held up by the lock, so the run would not
  // become ready.
  Start();
  EXPECT_TRUE(Stop().has_value());
  // A wait given up on cancellation is logged as "stopped", not "failed", and the user log stays
  // empty. The store's snapshot call takes a lock as its argument, so without one it is not
  // reached.
  EXPECT_THAT(BackendLines(),
              ElementsAre("initial snapshot stopped project=web: project \"web\" is busy"));
  EXPECT_THAT(UserLines(), IsEmpty());
  EXPECT_THAT(store_.reasons.Items(), IsEmpty());
}

}  // namespace
}  // namespace kestrova
