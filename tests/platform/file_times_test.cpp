// Modification times as the file system reports them.

#include <gtest/gtest.h>

#include "platform/path.h"
#include "platform/file.h"

namespace kestrova::platform {
namespace {

// Every file system we meet keeps times to at least 100 ns (NTFS's unit), files and folders.
TEST(FileTimesTest, ATimeSetIsReadBack) {
  auto dir = MakeTempDir("kestrova-times-");
  ASSERT_TRUE(dir.has_value()) << dir.error().Message();
  const std::string file = path::Join(*dir, "file");
  ASSERT_TRUE(WriteFileAtomic(file, "x").has_value());
  for (const std::string& target : {file, *dir}) {
    for (const Timestamp time : {Timestamp::FromUnix(1741508130, 123456700), Timestamp::FromUnix(0, 0),
                                 Timestamp::FromUnix(-86400 * 365, 100)}) {
      SCOPED_TRACE(target + " at " + FormatRFC3339(time));
      ASSERT_TRUE(SetModTime(target, time).has_value());
      auto info = Stat(target);
      ASSERT_TRUE(info.has_value()) << info.error().Message();
      EXPECT_EQ(info->modTime, time);
    }
  }
  (void)RemoveAll(*dir);
}

}  // namespace
}  // namespace kestrova::platform
