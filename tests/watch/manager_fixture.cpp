/*
 * Runs one manager at a time on runner_ and lets the test's thread steer it through the fakes that
 * Start puts into its environment. Start builds the manager and the thread; Stop or WaitForEnd
 * joins that thread before reading the run's result, and has to come before another Start, which
 * replaces manager_. The recorders and both log files carry on across the runs of one test, while
 * each run gets timers of its own.
 */
#include "manager_fixture.h"

#include "platform/path.h"
#include "platform/file.h"
#include "support/store_fixture.h"

namespace kestrova::testing {
std::unique_ptr<Logger> OpenLog(const std::string& path, Logger::Style style) {
  auto file = platform::File::OpenAppend(path, 0644);
  EXPECT_TRUE(file.has_value());
  return std::make_unique<Logger>(std::move(*file), style);
}

std::vector<std::string> LogMessages(const std::string& path, Logger::Style style) {
  // The prefix is cut by length, taken from sample text of the same shape: 36 characters for the
  // backend style, 20 for the user style.
  const size_t prefix = style == Logger::Style::kBackend
                            ? std::string_view("kestrova 2025/01/01 00:00:00.000000 ").size()
                            : std::string_view("2025/01/01 00:00:00 ").size();
  std::vector<std::string> lines;
  const auto text = platform::ReadFile(path);
  if (!text) return lines;
  size_t start = 0;
  while (start < text->size()) {
    const size_t end = text->find('\n', start);
    const std::string line = text->substr(start, end - start);
    lines.push_back(line.size() > prefix ? line.substr(prefix) : line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

void ManagerTest::SetUp() {
  IsolatedHomeTest::SetUp();
  project_.Name = "web";
  project_.Root = PathIn("web");
  project_.ExcludeDirs = {".git", "node_modules"};
  project_.BackupDir = PathIn("backups/web");
  project_.DebounceSeconds = 5;
  project_.ScanIntervalSecs = 60;
  ASSERT_TRUE(platform::MakeDirs(project_.Root).has_value());
  backend_ = OpenLog(PathIn("backend.log"), Logger::Style::kBackend);
  user_ = OpenLog(PathIn("user.log"), Logger::Style::kUser);
}

void ManagerTest::TearDown() {
  // The run uses manager_, so its thread has to be joined before the reset; after Stop or
  // WaitForEnd the thread is no longer joinable and this is skipped.
  if (runner_.joinable()) (void)Stop();
  manager_.reset();
  IsolatedHomeTest::TearDown();
}

void ManagerTest::Start(std::function<void(FakeWatcher&)> prepare) {
  ManagerEnv env;
  env.newWatcher = watchers_.Factory(std::move(prepare));
  auto timers = std::make_unique<FakeTimers>();
  timers_ = timers.get();
  env.timers = std::move(timers);
  store_.Install(env);
  env.lookup = lookup_.current ? lookup_ : FixedLookup(project_);
  manager_ = Manager::New(
      project_, backend_.get(), user_.get(),
      [this](const SnapshotHead& snapshot) { completed_.Add(snapshot.ID); },
      [this] { ready_.Add(true); }, std::move(env));
  runner_ = std::jthread([this](std::stop_token token) { results_.Add(manager_->Run(token)); });
}

FakeWatcher& ManagerTest::StartWatching() {
  Start();
  EXPECT_TRUE(ready_.WaitForCount(1));
  // ready_ still counts earlier runs, but the timers are new, so this wait is about the present
  // run.
  EXPECT_TRUE(timers_->WaitForTicker());
  return *watchers_.Wait();
}

Status ManagerTest::Stop() {
  runner_.request_stop();
  runner_.join();
  return results_.Items().back();
}

Status ManagerTest::WaitForEnd() {
  // After an earlier run the count is already reached, and the join below does the waiting.
  EXPECT_TRUE(results_.WaitForCount(1));
  runner_.join();
  return results_.Items().back();
}

std::string ManagerTest::In(std::string_view relPath) const {
  return path::Join(project_.Root, relPath);
}

void ManagerTest::MakeFolders(std::initializer_list<std::string_view> relPaths) const {
  for (const auto relPath : relPaths) {
    ASSERT_TRUE(platform::MakeDirs(In(relPath)).has_value());
  }
}

std::vector<std::string> ManagerTest::BackendLines() const {
  return LogMessages(PathIn("backend.log"), Logger::Style::kBackend);
}

std::vector<std::string> ManagerTest::UserLines() const {
  return LogMessages(PathIn("user.log"), Logger::Style::kUser);
}

}  // namespace kestrova::testing
