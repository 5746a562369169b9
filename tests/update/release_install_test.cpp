#include "update/release_install.h"

#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/file_system_traits.h"
#include "support/isolated_home.h"

namespace kestrova {
namespace {

TEST(DownloadFileName, TakesTheLastPathElementDecodedTwice) {
  struct Case {
    std::string_view address;
    std::string_view want;
  };
  const Case cases[] = {
      {"https://d.example/files/My%20Setup.exe", "My Setup.exe"},
      {"https://d.example/files/kestrova-1.0.4/", "kestrova-1.0.4"},
      {"https://d.example/dl?file=other.exe#x", "dl"},
      {"https://d.example/a/100%25", "100%"},        // a second decoding that fails keeps it
      {"https://d.example/a/%2520name%2520", "name"},  // trimmed after decoding
      {"https://d.example", "update.bin"},
      {"https://d.example/", "update.bin"},
      {"https://d.example/./", "update.bin"},
      {"not an address", "update.bin"},
      // A name that the second decoding turns into a way out of the download folder.
      {"https://d.example/a/%252E%252E", "update.bin"},
      {"https://d.example/a/x%252Fy", "update.bin"},
      {"https://d.example/a/x%255Cy", "update.bin"},
      // Nor a control character, which the first decoding refuses.
      {"https://d.example/a/kestrova%2500.exe", "update.bin"},
      {"https://d.example/a/x%250Ay", "update.bin"},
      {"https://d.example/a/%2509x%2509", "x"},  // trimmed
  };
  for (const Case& c : cases) EXPECT_EQ(downloadFileName(c.address), c.want) << c.address;
}

class ReplaceExecutableTest : public testing::IsolatedHomeTest {};

TEST_F(ReplaceExecutableTest, TheReleaseTakesTheOldNameAndModeAndTheOldProgramIsKept) {
  const std::string old = WriteFile("app/kestrova", "old program");
  ASSERT_TRUE(platform::Chmod(old, 0750).has_value());
  WriteFile("app/kestrova.previous", "an older leftover");
  const std::string release = WriteFile("app/download/kestrova", "new program");
  ASSERT_TRUE(platform::Chmod(release, 0600).has_value());

  ASSERT_TRUE(replaceExecutable(old, release).has_value());
  EXPECT_EQ(testing::ReadFileOrFail(old), "new program");
  auto mode = platform::PermissionBits(old);
  ASSERT_TRUE(mode.has_value());
  // Windows keeps no permission bits to carry over, only the read-only attribute.
  if (platform::EnforcesPermissionBits()) {
    EXPECT_EQ(*mode, 0750u);
  }
  EXPECT_EQ(testing::ReadFileOrFail(previousExecutablePath(old)), "old program");
  EXPECT_FALSE(platform::Exists(release));
}

}  // namespace
}  // namespace kestrova
