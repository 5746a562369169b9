// Modification times beyond the years that manifests and state files can hold, as tmpfs
// records them.

#include <gtest/gtest.h>

#include "platform/path.h"
#include "platform/file.h"
#include "support/scoped_env.h"

namespace kestrova::platform {
namespace {

// tmpfs records times of any year; ext4 keeps them within 1901 to 2446 itself.
TEST(FileTimesTest, TimesBeyondTheYearsOfStoredTimesAreReadAsTheNearestOfThem) {
  if (!Exists("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  auto dir = [] {
    const testing::ScopedEnv tmp("TMPDIR", "/dev/shm");
    return MakeTempDir("kestrova-times-");
  }();
  ASSERT_TRUE(dir.has_value()) << dir.error().Message();
  const struct {
    std::string name;
    Timestamp recorded, read;
  } cases[] = {
      {"inside", Timestamp::FromUnix(1741508130, 5), Timestamp::FromUnix(1741508130, 5)},
      {"year-10000", Timestamp::FromUnix(253402300800, 0), kLatestRFC3339Time},
      {"before-year-0", Timestamp::FromUnix(-62167219201, 0), kEarliestRFC3339Time},
  };
  for (const auto& c : cases) {
    const std::string file = path::Join(*dir, c.name);
    ASSERT_TRUE(WriteFileAtomic(file, "x").has_value());
    ASSERT_TRUE(SetModTime(file, c.recorded).has_value()) << c.name;
    auto info = Stat(file);
    ASSERT_TRUE(info.has_value()) << c.name;
    EXPECT_EQ(FormatRFC3339(info->modTime), FormatRFC3339(c.read)) << c.name;
    EXPECT_EQ(FormatRFC3339(Lstat(file)->modTime), FormatRFC3339(c.read)) << c.name;
  }
  (void)RemoveAll(*dir);
}

}  // namespace
}  // namespace kestrova::platform
