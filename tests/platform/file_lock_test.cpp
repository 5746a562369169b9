#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "base/path.h"
#include "platform/file.h"
#include "support/isolated_home.h"

namespace kestrova::platform {
namespace {

class FileLockTest : public testing::IsolatedHomeTest {};

// A waiter whose lock file was moved away meanwhile must lock what is at the path now; with
// the folder gone that is nothing, and the waiter fails rather than holding a stale lock
// while another holder locks a new file at the same path.
TEST_F(FileLockTest, AWaiterFollowsThePathNotTheMovedFile) {
  ASSERT_TRUE(MakeDirs(PathIn("a")).has_value());
  const std::string lockPath = PathIn("a/.lock");
  std::optional<FileLock> held;
  {
    auto lock = FileLock::Acquire(lockPath);
    ASSERT_TRUE(lock.has_value());
    held.emplace(std::move(*lock));
  }
  std::optional<Result<FileLock>> waited;
  std::thread waiter([&] { waited.emplace(FileLock::Acquire(lockPath)); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(Rename(PathIn("a"), PathIn("b")).has_value());
  held.reset();
  waiter.join();
  ASSERT_TRUE(waited.has_value());
  ASSERT_FALSE(waited->has_value());
  EXPECT_TRUE(waited->error().IsNotExist()) << waited->error().Message();
}

TEST_F(FileLockTest, AWaiterWhoseFileWasReplacedLocksTheNewFile) {
  ASSERT_TRUE(MakeDirs(PathIn("a")).has_value());
  const std::string lockPath = PathIn("a/.lock");
  std::optional<FileLock> held;
  {
    auto lock = FileLock::Acquire(lockPath);
    ASSERT_TRUE(lock.has_value());
    held.emplace(std::move(*lock));
  }
  std::optional<Result<FileLock>> waited;
  std::thread waiter([&] { waited.emplace(FileLock::Acquire(lockPath)); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(Remove(lockPath).has_value());
  held.reset();
  waiter.join();
  ASSERT_TRUE(waited.has_value() && waited->has_value());
  EXPECT_TRUE(Exists(lockPath));  // created afresh and locked

  // The lock really is held on the file at the path: another taker waits for it.
  std::atomic<bool> taken{false};
  std::thread taker([&] { taken = FileLock::Acquire(lockPath).has_value(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(taken.load());
  waited.reset();
  taker.join();
  EXPECT_TRUE(taken.load());
}

}  // namespace
}  // namespace kestrova::platform
