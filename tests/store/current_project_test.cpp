// Locking the backup folder that the configuration names now, starting from an older copy of
// the project: which folder ends up locked, which folders are created, and when it gives up.

#include "store/current_project.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/path.h"
#include "platform/file.h"
#include "support/isolated_home.h"

namespace kestrova {
namespace {

class CurrentProjectTest : public testing::IsolatedHomeTest {
 protected:
  ProjectConfig At(std::string_view relative) const {
    ProjectConfig project;
    project.Name = "web";
    project.Root = PathIn("web");
    project.BackupDir = PathIn(relative);
    return project;
  }
  void MakeDir(std::string_view relative) const {
    ASSERT_TRUE(platform::MakeDirs(PathIn(relative)).has_value());
  }
};

TEST_F(CurrentProjectTest, LocksTheFolderConfiguredNowAndCreatesOnlyThat) {
  const struct {
    const char* what;
    const char* seen;        // the older copy's folder
    const char* existing;    // a folder on disk before, or none
    const char* configured;  // the folder configured now, or none (project gone)
    std::optional<std::string> locked;
    std::vector<std::string> absent;  // folders that must not exist afterwards
    int creatingLookups;  // questions that may create a folder
  } cases[] = {
      {"unchanged", "a", "a", "a", "a", {}, 0},
      {"moved away: followed, the old place not created", "a", "b", "b", "b", {"a"}, 1},
      {"moved while the old place exists again for someone else", "a", "a", "b", "b", {}, 1},
      {"first snapshot: the configured folder is created", "a", nullptr, "a", "a", {}, 1},
      {"gone, folder missing: nothing created", "a", nullptr, nullptr, std::nullopt, {"a"}, 1},
      {"gone, folder present", "a", "a", nullptr, std::nullopt, {}, 0},
      {"a record without a folder", "", nullptr, "a", "a", {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(platform::RemoveAll(PathIn("a")).has_value());
    ASSERT_TRUE(platform::RemoveAll(PathIn("b")).has_value());
    if (c.existing != nullptr) MakeDir(c.existing);
    std::optional<ProjectConfig> configured;
    if (c.configured != nullptr) configured = At(c.configured);
    int creatingLookups = 0;
    const ProjectLookup lookup{
        .current = [&](std::string_view) -> ProjectLookup::Answer { return configured; },
        .currentWithFolder = [&](std::string_view, const OperationControl&)
            -> ProjectLookup::Answer {
          ++creatingLookups;
          if (configured) TRY(platform::MakeDirs(configured->BackupDir));
          return configured;
        }};
    ProjectConfig seen = At(c.seen);
    if (std::string_view(c.seen).empty()) seen.BackupDir.clear();

    auto locked = LockCurrentProject(seen, lookup);
    ASSERT_TRUE(locked.has_value()) << locked.error().Message();
    ASSERT_EQ(locked->has_value(), c.locked.has_value());
    if (c.locked) {
      EXPECT_EQ((*locked)->project.BackupDir, PathIn(*c.locked));
    }
    for (const std::string& absent : c.absent) EXPECT_FALSE(platform::Exists(PathIn(absent)));
    EXPECT_EQ(creatingLookups, c.creatingLookups);
  }
}

TEST_F(CurrentProjectTest, AFolderThatNeverStaysIsReportedInsteadOfChasedForever) {
  int lookups = 0;
  const ProjectLookup lookup{
      .current = [](std::string_view) -> ProjectLookup::Answer { return std::nullopt; },
      .currentWithFolder = [&](std::string_view, const OperationControl&)
          -> ProjectLookup::Answer {
        ++lookups;
        return At("vanishing");  // named, but never there
      }};
  auto locked = LockCurrentProject(At("a"), lookup);
  ASSERT_FALSE(locked.has_value());
  EXPECT_EQ(locked.error().Message(), "backup directory keeps moving: " + PathIn("vanishing"));
  EXPECT_EQ(lookups, 8);
}

}  // namespace
}  // namespace kestrova
