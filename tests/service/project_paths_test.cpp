// Paths given for a project's files, as the versions hold them.

#include <gtest/gtest.h>

#include "service/error_kinds.h"
#include "service/project_paths.h"

namespace kestrova {
namespace {

TEST(ProjectPathsTest, ResolvedFromTheRootTheCurrentFolderOrAbsolute) {
  struct Case {
    std::string path;
    std::string currentDir;
    std::string want;  // empty: refused as outside the project
  };
  const std::vector<Case> cases = {
      {"src/a.c", "", "src/a.c"},
      {"./src//a.c", "/elsewhere", "src/a.c"},
      {"a.c", "/home/me/proj/src", "src/a.c"},
      {"../lib/b.c", "/home/me/proj/src", "lib/b.c"},
      {"a.c", "/home/me/proj", "a.c"},
      {"/home/me/proj/src/a.c", "/tmp", "src/a.c"},
      {"/home/me/project2/a.c", "", ""},
      {"/home/me/proj", "", ""},
      {"../../x", "/home/me/proj/src", ""},
      {"..", "", ""},
      {"/etc/passwd", "/home/me/proj", ""},
  };
  for (const Case& c : cases) {
    auto got = resolveProjectPath("/home/me/proj", c.path, c.currentDir);
    if (c.want.empty()) {
      ASSERT_FALSE(got.has_value()) << c.path << " gave " << *got;
      EXPECT_EQ(KindOf(got.error()), ErrorKind::kOutsideProject) << c.path;
    } else {
      ASSERT_TRUE(got.has_value()) << c.path << ": " << got.error().Message();
      EXPECT_EQ(*got, c.want) << c.path;
    }
  }
  auto blank = resolveProjectPath("/home/me/proj", " ", "/home/me/proj");
  ASSERT_FALSE(blank.has_value());
  EXPECT_EQ(KindOf(blank.error()), ErrorKind::kRequired);
}

}  // namespace
}  // namespace kestrova
