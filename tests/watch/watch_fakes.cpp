/*
 * Stands in for the clock, the folder watcher and the snapshot store of a manager, so that a test
 * decides when time passes, what changes and how a snapshot ends. FakeTimers holds its entries in
 * a shared State, and Advance runs the due ones on the caller's thread. FakeWatcherSlot owns the
 * watchers and gives a run only a handle to one, and FakeStore installs callbacks that record each
 * call and then answer as set. Callbacks supplied by a test run with the fake's mutex released, so
 * they may call back into it.
 */
#include "watch_fakes.h"

#include <algorithm>
#include <condition_variable>

namespace kestrova::testing {

// Shared by the source and the handles it gave out, so a handle can be stopped or dropped after
// the source is gone.
struct FakeTimers::State {
  struct Entry {
    Clock::time_point due;
    Clock::duration period{};  // zero: one-shot
    std::function<void()> fn;
    bool stopped = false;
  };
  std::mutex mu;
  std::condition_variable changed;
  Clock::time_point start;
  Clock::time_point now;
  std::vector<std::shared_ptr<Entry>> entries;
  // A history that is not cut when timers fire or stop, so WaitForArmed counts arms since
  // construction.
  std::vector<Clock::duration> armed;
  std::vector<Clock::duration> tickers;
};

namespace {

class FakeTimer final : public Timer {
 public:
  FakeTimer(std::shared_ptr<FakeTimers::State> state,
            std::shared_ptr<FakeTimers::State::Entry> entry)
      : state_(std::move(state)), entry_(std::move(entry)) {}
  ~FakeTimer() override { Stop(); }
  // Only marks the entry; a function that Advance has already begun runs on, and Stop does not
  // wait for it.
  void Stop() override {
    const std::lock_guard lock(state_->mu);
    entry_->stopped = true;
  }

 private:
  std::shared_ptr<FakeTimers::State> state_;
  std::shared_ptr<FakeTimers::State::Entry> entry_;
};

}  // namespace

FakeTimers::FakeTimers() : state_(std::make_shared<State>()) {
  state_->start = state_->now = Clock::time_point(std::chrono::hours(1000));
}

TimerSource::Clock::time_point FakeTimers::Now() {
  const std::lock_guard lock(state_->mu);
  return state_->now;
}

std::unique_ptr<Timer> FakeTimers::AfterFunc(Clock::duration delay, std::function<void()> fn) {
  auto entry = std::make_shared<State::Entry>();
  {
    const std::lock_guard lock(state_->mu);
    entry->due = state_->now + delay;
    entry->fn = std::move(fn);
    state_->entries.push_back(entry);
    state_->armed.push_back(delay);
  }
  state_->changed.notify_all();
  return std::make_unique<FakeTimer>(state_, std::move(entry));
}

std::unique_ptr<Timer> FakeTimers::NewTicker(Clock::duration period, std::function<void()> fn) {
  auto entry = std::make_shared<State::Entry>();
  {
    const std::lock_guard lock(state_->mu);
    entry->due = state_->now + period;
    entry->period = period;
    entry->fn = std::move(fn);
    state_->entries.push_back(entry);
    state_->tickers.push_back(period);
  }
  state_->changed.notify_all();
  return std::make_unique<FakeTimer>(state_, std::move(entry));
}

// Runs entries in order of due time, with the clock set to each one's time: from 0 s, an advance
// by 130 s runs a 60 s ticker at 60 and 120 s and ends at 130 s. What a function arms on the way
// runs too if it is due by the target.
void FakeTimers::Advance(Clock::duration by) {
  std::unique_lock lock(state_->mu);
  const Clock::time_point target = state_->now + by;
  for (;;) {
    // Done again each round, since the function just run may have stopped other entries.
    std::erase_if(state_->entries, [](const auto& e) { return e->stopped; });
    const auto next = std::min_element(state_->entries.begin(), state_->entries.end(),
                                       [](const auto& a, const auto& b) { return a->due < b->due; });
    if (next == state_->entries.end() || (*next)->due > target) break;
    // A copy of the pointer, because fn may add entries and so invalidate the iterator once the
    // lock is released.
    const std::shared_ptr<State::Entry> due = *next;
    state_->now = due->due;
    if (due->period > Clock::duration::zero()) {
      due->due += due->period;
    } else {
      due->stopped = true;
    }
    // The mutex is not recursive, and fn may call Now, AfterFunc or Stop, which lock it.
    lock.unlock();
    due->fn();  // on this thread, like a task of the timer's own
    lock.lock();
  }
  state_->now = target;
}

TimerSource::Clock::duration FakeTimers::Elapsed() {
  const std::lock_guard lock(state_->mu);
  return state_->now - state_->start;
}

std::vector<TimerSource::Clock::duration> FakeTimers::ArmedDelays() {
  const std::lock_guard lock(state_->mu);
  return state_->armed;
}

std::vector<TimerSource::Clock::duration> FakeTimers::TickerPeriods() {
  const std::lock_guard lock(state_->mu);
  return state_->tickers;
}

size_t FakeTimers::Pending() {
  const std::lock_guard lock(state_->mu);
  return std::count_if(state_->entries.begin(), state_->entries.end(), [](const auto& e) {
    return !e->stopped && e->period == Clock::duration::zero();
  });
}

bool FakeTimers::WaitForArmed(size_t count) {
  std::unique_lock lock(state_->mu);
  // The limit is real time, not the fake clock, so a run that hangs makes the wait return false
  // instead of blocking the test.
  return state_->changed.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return state_->armed.size() >= count; });
}

bool FakeTimers::WaitForTicker() {
  std::unique_lock lock(state_->mu);
  return state_->changed.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return !state_->tickers.empty(); });
}

Status FakeWatcher::Add(const std::string& folder) {
  std::vector<std::function<void()>> due;
  {
    const std::lock_guard lock(mu_);
    for (const auto& [path, action] : actions_) {
      if (path == folder) due.push_back(action);
    }
  }
  // Actions run before the failures are looked up, so one of them may call FailOn for this very
  // folder.
  for (const auto& action : due) action();
  const std::lock_guard lock(mu_);
  for (const auto& [path, error] : failures_) {
    if (path == folder) return Fail(error);
  }
  added_.push_back(folder);
  return Ok();
}

void FakeWatcher::Emit(std::string path, unsigned flags) {
  if (!Closed()) handlers_.onEvent({std::move(path), flags});
}

void FakeWatcher::EmitError(const Error& error) {
  if (!Closed()) handlers_.onError(error);
}

void FakeWatcher::End() {
  if (!Closed()) handlers_.onEnded();
}

void FakeWatcher::Close() {
  const std::lock_guard lock(mu_);
  closed_ = true;
}

void FakeWatcher::FailOn(std::string folder, Error error) {
  const std::lock_guard lock(mu_);
  failures_.emplace_back(std::move(folder), std::move(error));
}

void FakeWatcher::BeforeAdding(std::string folder, std::function<void()> action) {
  const std::lock_guard lock(mu_);
  actions_.emplace_back(std::move(folder), std::move(action));
}

std::vector<std::string> FakeWatcher::Added() {
  const std::lock_guard lock(mu_);
  return added_;
}

bool FakeWatcher::Closed() {
  const std::lock_guard lock(mu_);
  return closed_;
}

namespace {

// What a run owns; the watcher itself stays with the slot.
class WatcherHandle final : public FolderWatcher {
 public:
  // Destroying the handle neither closes nor frees the watcher, so a test can still ask for Added
  // and Closed after the run.
  explicit WatcherHandle(FakeWatcher& watcher) : watcher_(watcher) {}
  Status Add(const std::string& folder) override { return watcher_.Add(folder); }
  void Close() override { watcher_.Close(); }

 private:
  FakeWatcher& watcher_;
};

}  // namespace

WatcherFactory FakeWatcherSlot::Factory(std::function<void(FakeWatcher&)> prepare) {
  return [this, prepare = std::move(prepare)](
             ChangeHandlers handlers) -> Result<std::unique_ptr<FolderWatcher>> {
    if (createError_) return Fail(*createError_);
    FakeWatcher* watcher;
    {
      const std::lock_guard lock(mu_);
      // Held by pointer, so the address given out stays good when the vector grows.
      owned_.push_back(std::make_unique<FakeWatcher>(std::move(handlers)));
      watcher = owned_.back().get();
    }
    if (prepare) prepare(*watcher);
    // Published after prepare, so Wait cannot return a watcher whose failures are not yet set.
    created_.Add(watcher);
    return std::make_unique<WatcherHandle>(*watcher);
  };
}

FakeWatcher* FakeWatcherSlot::Wait() {
  if (!created_.WaitForCount(1)) return nullptr;
  return created_.Items().back();
}

void FakeStore::SetAnswer(Answer answer) {
  const std::lock_guard lock(mu_);
  answer_ = std::move(answer);
}

void FakeStore::FailRetention(Error error) {
  const std::lock_guard lock(mu_);
  retentionError_ = std::move(error);
}

void FakeStore::Install(ManagerEnv& env) {
  env.autoSnapshot = [this](const ProjectConfig& project, std::string_view reason,
                            const ProjectLock&) -> Result<Snapshot> {
    reasons.Add(std::string(reason));
    backupDirs.Add(project.BackupDir);
    Answer answer;
    {
      const std::lock_guard lock(mu_);
      // Copied so that the lock is free while the answer runs: one that blocks does not hold up
      // SetAnswer.
      answer = answer_;
    }
    if (!answer) return Fail(ErrNoChanges);
    return answer(std::string(reason));
  };
  env.applyRetention = [this](const ProjectConfig& project, const ProjectLock&) -> Status {
    retentions.Add(project.Name);
    const std::lock_guard lock(mu_);
    // The error stays set, so later calls fail too.
    if (retentionError_) return Fail(*retentionError_);
    return Ok();
  };
}

Snapshot MakeSnapshot(std::string project, std::string id, std::string reason,
                      SnapshotSummary summary) {
  Snapshot snapshot;
  snapshot.ProjectName = std::move(project);
  snapshot.ID = std::move(id);
  snapshot.Reason = std::move(reason);
  snapshot.Summary = summary;
  return snapshot;
}

}  // namespace kestrova::testing
