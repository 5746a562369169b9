// What POSIX paths are: "/" the only separator, letter case significant.
#include <gtest/gtest.h>

#include "platform/path.h"

namespace kestrova {
namespace {

TEST(PosixPathRulesTest, BackslashIsANameCharacterAndLetterCaseCounts) {
  EXPECT_EQ(path::Clean("a\\b"), "a\\b");
  EXPECT_EQ(path::Base("x/a\\b"), "a\\b");
  EXPECT_FALSE(path::Same("/a/b", "/A/b"));
  EXPECT_EQ(path::UniqueCleaned({"/b/demo", "/B/demo"}), (std::vector<std::string>{"/b/demo", "/B/demo"}));
  std::string rel;
  EXPECT_FALSE(path::RelativeBelow("/Work", "/work/a", rel));
  EXPECT_TRUE(path::IsAbs("/x"));
  EXPECT_FALSE(path::IsAbs("C:/x"));
  EXPECT_EQ(path::Shown("a/b"), "a/b");
}

}  // namespace
}  // namespace kestrova
