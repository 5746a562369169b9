#pragma once
// A manager for the project "web" in an isolated home, run on a thread of the test with a
// watcher, clock and store the test controls, writing its logs to two files of the test.

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "logging/logger.h"
#include "support/isolated_home.h"
#include "support/recorder.h"
#include "watch/manager.h"
#include "watch_fakes.h"

namespace kestrova::testing {

// The messages of a log file without their time prefixes.
std::vector<std::string> LogMessages(const std::string& path, Logger::Style style);
std::unique_ptr<Logger> OpenLog(const std::string& path, Logger::Style style);

class ManagerTest : public IsolatedHomeTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts a run; `prepare` sets up its watcher before the manager uses it.
  void Start(std::function<void(FakeWatcher&)> prepare = {});
  // Starts a run and waits until it watches (ready reported, ticker running).
  FakeWatcher& StartWatching();
  // Cancels the run and returns its result.
  Status Stop();
  // The result of a run that ended by itself.
  Status WaitForEnd();

  std::string In(std::string_view relPath) const;
  void MakeFolders(std::initializer_list<std::string_view> relPaths) const;
  // The messages of the backend and the user log, without their time prefixes.
  std::vector<std::string> BackendLines() const;
  std::vector<std::string> UserLines() const;

  ProjectConfig project_;
  ProjectLookup lookup_;  // given to the manager; by default one naming project_ as it is
  FakeStore store_;
  FakeWatcherSlot watchers_;
  FakeTimers* timers_ = nullptr;
  Recorder<std::string> completed_;  // IDs given to the snapshot callback
  Recorder<bool> ready_;
  std::unique_ptr<Manager> manager_;

 private:
  std::unique_ptr<Logger> backend_;
  std::unique_ptr<Logger> user_;
  Recorder<Status> results_;
  std::jthread runner_;
};

}  // namespace kestrova::testing
