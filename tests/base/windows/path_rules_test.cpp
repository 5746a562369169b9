// What Windows paths are: drives and server shares as roots, either slash a separator, letter
// case not telling two paths apart.
#include <gtest/gtest.h>

#include "platform/path.h"

namespace kestrova {
namespace {

TEST(WindowsPathRulesTest, CleanKeepsTheRootAndTakesEitherSeparator) {
  const struct {
    std::string in, clean;
  } cases[] = {
      {"C:\\Users\\li\\proj\\", "C:/Users/li/proj"},
      {"C:/Users/../..", "C:/"},
      {"c:\\a\\.\\b", "c:/a/b"},
      {"\\\\server\\share\\x\\..\\..", "//server/share/"},
      {"C:rel\\x", "C:rel/x"},
      {"a\\b/c", "a/b/c"},
  };
  for (const auto& c : cases) EXPECT_EQ(path::Clean(c.in), c.clean) << c.in;
  EXPECT_EQ(path::Join("D:\\CodeBackups", "web"), "D:/CodeBackups/web");
  EXPECT_EQ(path::Base("C:\\a\\说明.txt"), "说明.txt");
  EXPECT_EQ(path::Dir("C:/a"), "C:/");
}

TEST(WindowsPathRulesTest, AbsoluteMeansADriveOrAServer) {
  EXPECT_TRUE(path::IsAbs("C:\\x"));
  EXPECT_TRUE(path::IsAbs("d:/"));
  EXPECT_TRUE(path::IsAbs("\\\\server\\share"));
  EXPECT_FALSE(path::IsAbs("\\x"));  // on the current drive
  EXPECT_FALSE(path::IsAbs("C:x"));  // in drive C's current folder
  EXPECT_FALSE(path::IsAbs("x\\y"));
}

TEST(WindowsPathRulesTest, LetterCaseDoesNotTellPathsApart) {
  EXPECT_TRUE(path::Same("C:\\Work\\Proj", "c:/work/proj/"));
  EXPECT_EQ(path::UniqueCleaned({"C:/b/demo", "c:\\B\\Demo"}), (std::vector<std::string>{"C:/b/demo"}));
  std::string rel;
  ASSERT_TRUE(path::RelativeBelow("C:\\Work", "c:/work/src/Main.go", rel));
  EXPECT_EQ(rel, "src/Main.go");
  EXPECT_FALSE(path::RelativeBelow("C:/Work", "C:/Workshop/a", rel));
  EXPECT_FALSE(path::RelativeBelow("C:/Work", "D:/Work/a", rel));
  // Letters beyond ASCII fold as the file system folds them.
  EXPECT_TRUE(path::Same("C:/Ärger", "c:/ärger"));
}

TEST(WindowsPathRulesTest, PathsAreShownWithBackslashes) {
  EXPECT_EQ(path::Shown("C:/Users/li/proj"), "C:\\Users\\li\\proj");
}

}  // namespace
}  // namespace kestrova
