#pragma once
// Stand-ins for what a watch manager works with: a clock moved by hand whose timers fire on
// the thread that moves it, a watcher whose notifications the test emits, and a store that
// records the reasons it was asked for.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "store/snapshot.h"
#include "support/recorder.h"
#include "watch/folder_watcher.h"
#include "watch/manager.h"
#include "watch/timer_source.h"

namespace kestrova::testing {

class FakeTimers final : public TimerSource {
 public:
  FakeTimers();
  Clock::time_point Now() override;
  std::unique_ptr<Timer> AfterFunc(Clock::duration delay, std::function<void()> fn) override;
  std::unique_ptr<Timer> NewTicker(Clock::duration period, std::function<void()> fn) override;

  // Moves the clock by `by`, running every timer and tick that falls due, in time order.
  void Advance(Clock::duration by);
  // Time passed since the start.
  Clock::duration Elapsed();
  // The delays of every one-shot timer armed so far, and the periods of every ticker.
  std::vector<Clock::duration> ArmedDelays();
  std::vector<Clock::duration> TickerPeriods();
  // One-shot timers armed and not stopped or fired.
  size_t Pending();
  // Waits until `count` one-shot timers have been armed in all.
  bool WaitForArmed(size_t count);
  bool WaitForTicker();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

class FakeWatcher final : public FolderWatcher {
 public:
  explicit FakeWatcher(ChangeHandlers handlers) : handlers_(std::move(handlers)) {}
  Status Add(const std::string& folder) override;
  void Close() override;

  // Like the real watchers, a closed one reports nothing.
  void Emit(std::string path, unsigned flags);
  void EmitError(const Error& error);
  void End();

  // Adding this folder fails with `error`.
  void FailOn(std::string folder, Error error);
  // Adding this folder first runs `action` (a change of the tree while watches are set up).
  void BeforeAdding(std::string folder, std::function<void()> action);
  std::vector<std::string> Added();
  bool Closed();

 private:
  ChangeHandlers handlers_;
  std::mutex mu_;
  std::vector<std::string> added_;
  std::vector<std::pair<std::string, Error>> failures_;
  std::vector<std::pair<std::string, std::function<void()>>> actions_;
  bool closed_ = false;
};

// Hands out FakeWatchers and keeps them, so a test can inspect a watcher after its run ended.
class FakeWatcherSlot {
 public:
  WatcherFactory Factory(std::function<void(FakeWatcher&)> prepare = {});
  // Creating a watcher fails with `error` from now on.
  void FailCreation(Error error) { createError_ = std::move(error); }
  // Waits for the watcher of the latest run.
  FakeWatcher* Wait();

 private:
  Recorder<FakeWatcher*> created_;
  std::mutex mu_;
  std::vector<std::unique_ptr<FakeWatcher>> owned_;
  std::optional<Error> createError_;
};

// A store whose answers the test decides; every call records its reason.
class FakeStore {
 public:
  using Answer = std::function<Result<Snapshot>(const std::string& reason)>;
  // Answers every call; the default answer is ErrNoChanges.
  void SetAnswer(Answer answer);
  void FailRetention(Error error);
  // Fills the snapshot and retention parts of `env`.
  void Install(ManagerEnv& env);

  Recorder<std::string> reasons;
  Recorder<std::string> backupDirs;  // of the project each snapshot was asked for
  Recorder<std::string> retentions;

 private:
  std::mutex mu_;
  Answer answer_;
  std::optional<Error> retentionError_;
};

// A snapshot as the store would return it.
Snapshot MakeSnapshot(std::string project, std::string id, std::string reason,
                      SnapshotSummary summary);

}  // namespace kestrova::testing
