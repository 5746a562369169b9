// Whether two paths lead to one file: second names, other files, missing paths.

#include <gtest/gtest.h>

#include "platform/file.h"
#include "support/isolated_home.h"

namespace kestrova::platform {
namespace {

class FileIdentityTest : public testing::IsolatedHomeTest {};

TEST_F(FileIdentityTest, SameFileKnowsSecondNamesAndTellsOtherFilesApart) {
  // Both files hold the same text, so a comparison by content would wrongly call them one file.
  const std::string file = WriteFile("a/file.txt", "one");
  const std::string other = WriteFile("a/other.txt", "one");
  // A hard link is a second name for the same file, not a copy.
  ASSERT_TRUE(HardLink(file, PathIn("b.txt")).has_value());
  EXPECT_EQ(testing::ReadFileOrFail(PathIn("b.txt")), "one");
  EXPECT_FALSE(HardLink(file, other).has_value());  // the name is taken
  // Folders can be compared too. A missing path is never the same as anything, not even itself,
  // and this is an answer of false rather than an error.
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {file, file, true},          {file, PathIn("b.txt"), true}, {file, other, false},
      {PathIn("a"), PathIn("a"), true}, {file, PathIn("missing"), false},
      {PathIn("missing"), PathIn("missing"), false},
  };
  for (const auto& c : cases) {
    auto same = SameFile(c.a, c.b);
    ASSERT_TRUE(same.has_value()) << c.a << " " << c.b << ": " << same.error().Message();
    EXPECT_EQ(*same, c.same) << c.a << " " << c.b;
  }
}

}  // namespace
}  // namespace kestrova::platform
