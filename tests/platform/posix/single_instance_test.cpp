// The single-instance lock in the shared temp folder, used when there is no runtime folder:
// another user's link or file under its name is never followed, locked or created through.

#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "platform/path.h"
#include "platform/file.h"
#include "support/isolated_home.h"
#include "support/scoped_env.h"

namespace kestrova::platform {
namespace {

class SingleInstanceTest : public testing::IsolatedHomeTest {
 protected:
  void SetUp() override {
    IsolatedHomeTest::SetUp();
    ASSERT_TRUE(MakeDirs(PathIn("tmp")).has_value());
    // With XDG_RUNTIME_DIR unset, the lock path falls back to TMPDIR, which points into the
    // isolated home so that the real temp folder stays untouched.
    noRuntime_.emplace("XDG_RUNTIME_DIR", std::nullopt);
    tmp_.emplace("TMPDIR", PathIn("tmp"));
  }
  void TearDown() override {
    // Ends the overrides in the reverse order of SetUp and before the base fixture's teardown;
    // left to the destructor, they would outlast it.
    tmp_.reset();
    noRuntime_.reset();
    IsolatedHomeTest::TearDown();
  }

 private:
  std::optional<testing::ScopedEnv> noRuntime_;
  std::optional<testing::ScopedEnv> tmp_;
};

TEST_F(SingleInstanceTest, TheLockLiesInTheTempFolder) {
  EXPECT_EQ(path::Dir(SingleInstanceLockPath()), PathIn("tmp"));
  auto first = AcquireSingleInstance();
  ASSERT_TRUE(first.has_value()) << first.error().Message();
  EXPECT_TRUE(first->acquired);
  EXPECT_TRUE(Exists(SingleInstanceLockPath()));
}

// A refusal is an error result. That differs from a lock held by another instance, which succeeds
// with acquired set to false.
TEST_F(SingleInstanceTest, SomethingElseUnderTheLockNameIsRefused) {
  const std::string elsewhere = PathIn("elsewhere");
  const struct {
    const char* what;
    std::function<void(const std::string& lockPath)> place;
    bool needsRoot = false;
  } cases[] = {
      {"link to a missing file",
       [&](const std::string& lockPath) {
         // Opening this path with plain O_CREAT would follow the link and create the missing
         // target, which the Exists comparison below would show.
         std::filesystem::create_symlink(elsewhere, lockPath);
       }},
      {"link to a file",
       [&](const std::string& lockPath) {
         WriteFile("elsewhere", "theirs");
         std::filesystem::create_symlink(elsewhere, lockPath);
       }},
      {"pipe", [](const std::string& lockPath) { ASSERT_EQ(::mkfifo(lockPath.c_str(), 0600), 0); }},
      {"file of another user",
       [](const std::string& lockPath) {
         ASSERT_TRUE(WriteFileAtomic(lockPath, "", 0600).has_value());
         // Any id but the caller's will do: for root, id 0, the file goes to user 1.
         ASSERT_EQ(::chown(lockPath.c_str(), ::geteuid() + 1, ::getegid()), 0);
       },
       true},
  };
  for (const auto& c : cases) {
    if (c.needsRoot && ::geteuid() != 0) continue;  // only root can give a file away
    SCOPED_TRACE(c.what);
    const std::string lockPath = SingleInstanceLockPath();
    c.place(lockPath);
    // Taken after the setup, since the cases differ: false for the link to a missing file, true
    // for the link to a file. The attempt must leave it as it was.
    const bool existed = Exists(elsewhere);
    auto acquired = AcquireSingleInstance();
    ASSERT_FALSE(acquired.has_value());
    EXPECT_NE(acquired.error().Message().find(lockPath), std::string::npos)
        << acquired.error().Message();
    EXPECT_EQ(Exists(elsewhere), existed);  // nothing created through a link
    // Clears the lock name so that the next case can place its own object there. The second
    // removal must also succeed when nothing exists, as after the pipe case.
    ASSERT_TRUE(RemoveAll(lockPath).has_value());
    ASSERT_TRUE(RemoveAll(elsewhere).has_value());
  }
}

}  // namespace
}  // namespace kestrova::platform
