// The watch controller over a real service: starts and their refusals, holds that stop the
// run and start it again when released, a start asked for during a hold, nested holds, and how
// a run's end is reported.
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <thread>

#include "gui/jobs/jobs.h"
#include "gui/watch/watch_controller.h"
#include "service/service_fixture.h"

namespace kestrova::testing {
namespace {

// Watches the controller through signal spies. The waits below run the event loop, which lets
// results from other threads arrive while a test waits.
class WatchControllerTest : public ServiceTest {
 protected:
  // The controller keeps to the service and jobs it is given here, so both exist before it, and
  // the spies come last because they connect to it.
  void SetUp() override {
    ServiceTest::SetUp();
    jobs = std::make_unique<gui::Jobs>();
    watch = std::make_unique<gui::WatchController>(*service, *jobs);
    started = std::make_unique<QSignalSpy>(watch.get(), &gui::WatchController::Started);
    ended = std::make_unique<QSignalSpy>(watch.get(), &gui::WatchController::Ended);
    refused = std::make_unique<QSignalSpy>(watch.get(), &gui::WatchController::Refused);
  }
  // The order matters: Stop asks the run to end, destroying the jobs waits until it has, and only
  // then does the controller go. Without the Stop, that wait would be for a run nobody had told to
  // end.
  void TearDown() override {
    watch->Stop();
    jobs.reset();  // waits for the run
    watch.reset();
    ServiceTest::TearDown();
  }

  void AddProject() { Add("alpha", Tree("alpha", {{"main.go", "x"}})); }
  // Counts every start since SetUp, not since the last call, so a restart after one run is
  // StartedTimes(2).
  bool StartedTimes(qsizetype n) const {
    return QTest::qWaitFor([&] { return started->size() >= n; });
  }
  bool EndedTimes(qsizetype n) const { return QTest::qWaitFor([&] { return ended->size() >= n; }); }
  // Needs at least one recorded end; call it after EndedTimes has succeeded.
  gui::WatchEnd LastEnd() const { return ended->last().at(0).value<gui::WatchEnd>(); }

  // Waits on a worker, as the work that needs the watch stopped does; true once it returned.
  bool WaitedOnWorker(const gui::WatchHold& hold) const {
    std::atomic<bool> done{false};
    Status waited = Ok();
    // The wait blocks its own thread while this one goes on delivering events. `waited` is read
    // only once `done` is seen set, so the two threads never touch it together; declared last, the
    // worker is joined before the locals it uses are gone.
    std::jthread worker([&] {
      waited = hold.WaitUntilStopped({});
      done = true;
    });
    const bool returned = QTest::qWaitFor([&] { return done.load(); });
    return returned && waited.has_value();
  }

  std::unique_ptr<gui::Jobs> jobs;
  std::unique_ptr<gui::WatchController> watch;
  std::unique_ptr<QSignalSpy> started, ended, refused;
};

TEST_F(WatchControllerTest, HoldStopsTheRunAndReleaseStartsItAgain) {
  AddProject();
  watch->Start();
  ASSERT_TRUE(StartedTimes(1));
  ASSERT_TRUE(watch->Watching());

  gui::WatchHold hold = watch->Hold();
  // Watching turns false at once, while the run itself may still be returning; the worker's wait
  // covers that part.
  EXPECT_FALSE(watch->Watching());
  EXPECT_TRUE(WaitedOnWorker(hold));  // the run has returned
  ASSERT_TRUE(EndedTimes(1));
  EXPECT_TRUE(LastEnd().stopped);
  // An end caused by a hold is marked as resuming, which tells it from a plain stop.
  EXPECT_TRUE(LastEnd().resuming);
  EXPECT_FALSE(watch->RunUnderWay());
  EXPECT_EQ(started->size(), 1);  // nothing starts while held

  hold.Release();
  EXPECT_TRUE(StartedTimes(2));
  EXPECT_TRUE(watch->Watching());
}

TEST_F(WatchControllerTest, AStartAskedForDuringAHoldHappensAfterIt) {
  AddProject();
  gui::WatchHold hold = watch->Hold();
  EXPECT_TRUE(WaitedOnWorker(hold));  // nothing ran: at once
  watch->Start();
  EXPECT_FALSE(watch->RunUnderWay());
  // Gives a start that was wrongly queued the chance to show before the count is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(started->size(), 0);
  {
    // The hold travels with the move: `hold` itself lives to the end of the test, so the start
    // below could not come if it still held the watch.
    const gui::WatchHold moved = std::move(hold);  // released at the end of this scope
  }
  EXPECT_TRUE(StartedTimes(1));
}

TEST_F(WatchControllerTest, HoldsNestAndTheLastReleaseRestarts) {
  AddProject();
  watch->Start();
  ASSERT_TRUE(StartedTimes(1));
  gui::WatchHold outer = watch->Hold();
  gui::WatchHold inner = watch->Hold();
  ASSERT_TRUE(EndedTimes(1));
  inner.Release();
  // One hold is still out, so delivering the pending events must not bring a new run.
  QCoreApplication::processEvents();
  EXPECT_FALSE(watch->RunUnderWay());
  outer.Release();
  EXPECT_TRUE(StartedTimes(2));
}

TEST_F(WatchControllerTest, AReleaseFromAWorkerReachesTheController) {
  AddProject();
  watch->Start();
  ASSERT_TRUE(StartedTimes(1));
  gui::WatchHold hold = watch->Hold();
  // Joined at once, so the release has been made, from the other thread, before the restart is
  // waited for.
  std::jthread([&hold] { hold.Release(); }).join();
  EXPECT_TRUE(StartedTimes(2));
}

TEST_F(WatchControllerTest, TheEndOfARunIsReported) {
  struct Case {
    const char* name;
    bool removeRoot;  // every project fails to start: the run fails on its own
    bool stopped;
  };
  for (const Case c : {Case{"stopped", false, true}, Case{"failed", true, false}}) {
    SCOPED_TRACE(c.name);
    const std::string root = Tree(std::string("p-") + c.name, {{"main.go", "x"}});
    ASSERT_TRUE(service->AddProject(AddProjectOptions{.Name = c.name, .Root = root}).has_value());
    // The folder goes only after the project was added, so it is the start of the watch that
    // fails.
    if (c.removeRoot) ASSERT_TRUE(platform::RemoveAll(root).has_value());
    // The spy keeps the ends of earlier cases, so each case waits for one more than it found.
    const qsizetype before = ended->size();
    watch->Start();
    if (c.stopped) {
      // The count of 1 fits because the stopped case runs first.
      ASSERT_TRUE(StartedTimes(1));
      watch->Stop();
    }
    ASSERT_TRUE(EndedTimes(before + 1));
    const gui::WatchEnd end = LastEnd();
    EXPECT_EQ(end.stopped, c.stopped);
    EXPECT_FALSE(end.resuming);
    // A requested stop ends with a value, a run that failed on its own with an error.
    EXPECT_EQ(end.result.has_value(), c.stopped);
    EXPECT_FALSE(watch->Watching());
    // A project left behind would start in the next case, and its run would then not fail.
    ASSERT_TRUE(service->DeleteProject(c.name, false).has_value());
  }
}

TEST_F(WatchControllerTest, NothingToWatchIsRefused) {
  watch->Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return refused->size() == 1; }));
  EXPECT_EQ(refused->at(0).at(0).value<gui::WatchRefusal>(), gui::WatchRefusal::kNoProjects);
  EXPECT_EQ(started->size(), 0);
  EXPECT_FALSE(watch->RunUnderWay());

  AddProject();
  // The project exists but is paused, which is refused for a different reason than having none.
  ASSERT_TRUE(service->SetProjectPaused("alpha", true).has_value());
  watch->Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return refused->size() == 2; }));
  EXPECT_EQ(refused->at(1).at(0).value<gui::WatchRefusal>(), gui::WatchRefusal::kNoActiveProjects);
}

}  // namespace
}  // namespace kestrova::testing
