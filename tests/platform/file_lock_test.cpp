#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/path.h"
#include "platform/file.h"
#include "platform/file_system_traits.h"
#include "support/isolated_home.h"

namespace kestrova::platform {
namespace {

class FileLockTest : public testing::IsolatedHomeTest {
 protected:
  FileLock MustLock(const std::string& path) {
    auto lock = FileLock::TryAcquire(path);
    EXPECT_TRUE(lock.has_value() && lock->has_value());
    return std::move(**lock);
  }
  bool Held(const std::string& path) {
    auto lock = FileLock::TryAcquire(path);
    EXPECT_TRUE(lock.has_value()) << lock.error().Message();
    return lock.has_value() && !lock->has_value();
  }
};

TEST_F(FileLockTest, OneHolderAtATime) {
  ASSERT_TRUE(MakeDirs(PathIn("a")).has_value());
  const std::string lockPath = PathIn("a/.lock");
  std::optional<FileLock> held(MustLock(lockPath));
  EXPECT_TRUE(Exists(lockPath));  // created
  EXPECT_TRUE(Held(lockPath));
  held.reset();
  EXPECT_FALSE(Held(lockPath));
}

// A lock keeps other takers out, not readers and writers of the file: a copy of the folder
// that holds it must be able to read it.
TEST_F(FileLockTest, ALockedFileStaysReadableAndWritable) {
  const std::string lockPath = PathIn(".lock");
  std::optional<FileLock> held(MustLock(lockPath));
  auto writer = File::OpenAppend(lockPath, 0644);
  ASSERT_TRUE(writer.has_value()) << writer.error().Message();
  ASSERT_TRUE(writer->Write("pid 1").has_value());
  ASSERT_TRUE(writer->Close().has_value());
  EXPECT_EQ(testing::ReadFileOrFail(lockPath), "pid 1");
  EXPECT_TRUE(Held(lockPath));
}

// A taker whose lock file was moved away with its folder must not lock a stale file: with
// the folder gone there is nothing to lock.
TEST_F(FileLockTest, ATakerFollowsThePathNotTheMovedFile) {
  ASSERT_TRUE(MakeDirs(PathIn("a")).has_value());
  const std::string lockPath = PathIn("a/.lock");
  std::optional<FileLock> held(MustLock(lockPath));
  EXPECT_TRUE(Held(lockPath));
  const Status moved = Rename(PathIn("a"), PathIn("b"));
  if (!moved && !CanRenameFoldersHoldingOpenFiles()) {
    GTEST_SKIP() << "this system keeps a folder in place while a file in it is open: "
                 << moved.error().Message();
  }
  ASSERT_TRUE(moved.has_value()) << moved.error().Message();
  auto taken = FileLock::TryAcquire(lockPath);
  ASSERT_FALSE(taken.has_value());
  EXPECT_TRUE(taken.error().IsNotExist()) << taken.error().Message();
  EXPECT_TRUE(Held(PathIn("b/.lock")));  // the moved file keeps its holder
}

TEST_F(FileLockTest, ATakerWhoseFileWasReplacedLocksTheNewFile) {
  if (!FreesNamesOfOpenFiles()) {
    GTEST_SKIP() << "a removed file keeps its name here while it is held open";
  }
  ASSERT_TRUE(MakeDirs(PathIn("a")).has_value());
  const std::string lockPath = PathIn("a/.lock");
  std::optional<FileLock> held(MustLock(lockPath));
  ASSERT_TRUE(Remove(lockPath).has_value());
  std::optional<FileLock> fresh(MustLock(lockPath));  // created afresh and locked
  EXPECT_TRUE(Exists(lockPath));
  held.reset();
  EXPECT_TRUE(Held(lockPath));  // the lock is held on the file at the path
  fresh.reset();
  EXPECT_FALSE(Held(lockPath));
}

// Where a removed file keeps its name while held, the lock stays held until its holder lets go,
// and then the file at the path is a new one.
TEST_F(FileLockTest, ALockFileRemovedWhileHeldIsHeldUntilItsHolderLetsGo) {
  if (FreesNamesOfOpenFiles()) GTEST_SKIP() << "a removed file frees its name at once here";
  ASSERT_TRUE(MakeDirs(PathIn("a")).has_value());
  const std::string lockPath = PathIn("a/.lock");
  std::optional<FileLock> held(MustLock(lockPath));
  ASSERT_TRUE(Remove(lockPath).has_value());
  EXPECT_TRUE(Held(lockPath));
  held.reset();
  std::optional<FileLock> fresh(MustLock(lockPath));
  EXPECT_TRUE(Held(lockPath));
}

}  // namespace
}  // namespace kestrova::platform
