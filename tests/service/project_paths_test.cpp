// Paths given for a project's files, as the versions hold them.

#include <gtest/gtest.h>

#include "platform/path.h"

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
  // Absolute paths in the system's own form: "/..." on POSIX, "C:/..." on Windows.
  const std::string drive = path::IsAbs("/home") ? "" : "C:";
  const std::vector<Case> cases = {
      {"src/a.c", "", "src/a.c"},
      {"./src//a.c", drive + "/elsewhere", "src/a.c"},
      {"a.c", drive + "/home/me/proj/src", "src/a.c"},
      {"../lib/b.c", drive + "/home/me/proj/src", "lib/b.c"},
      {"a.c", drive + "/home/me/proj", "a.c"},
      {drive + "/home/me/proj/src/a.c", drive + "/tmp", "src/a.c"},
      {drive + "/home/me/project2/a.c", "", ""},
      {drive + "/home/me/proj", "", ""},
      {"../../x", drive + "/home/me/proj/src", ""},
      {"..", "", ""},
      {drive + "/etc/passwd", drive + "/home/me/proj", ""},
  };
  for (const Case& c : cases) {
    auto got = resolveProjectPath(drive + "/home/me/proj", c.path, c.currentDir);
    if (c.want.empty()) {
      ASSERT_FALSE(got.has_value()) << c.path << " gave " << *got;
      EXPECT_EQ(KindOf(got.error()), ErrorKind::kOutsideProject) << c.path;
    } else {
      ASSERT_TRUE(got.has_value()) << c.path << ": " << got.error().Message();
      EXPECT_EQ(*got, c.want) << c.path;
    }
  }
  auto blank = resolveProjectPath(drive + "/home/me/proj", " ", drive + "/home/me/proj");
  ASSERT_FALSE(blank.has_value());
  EXPECT_EQ(KindOf(blank.error()), ErrorKind::kRequired);
}

}  // namespace
}  // namespace kestrova
