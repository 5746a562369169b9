// Telling a mass loss from work: the thresholds, and the version before one found over real
// snapshots (files deleted, files emptied, a branch switch that replaces them).

#include "watch/loss_guard.h"

#include <gtest/gtest.h>

#include "service/service_fixture.h"
#include "store/catalogue.h"

namespace kestrova {
namespace {

using testing::Files;

TEST(LossGuardTest, ThresholdsNeedEnoughFilesAShareAndFewNewOnes) {
  struct Case {
    int64_t before, lost, added;
    bool mass;
  };
  const Case cases[] = {
      {1500, 1204, 0, true},     // rm -rf src
      {20, 10, 0, true},         // half of a small project
      {20, 9, 0, false},         // too few files to tell
      {20000, 6000, 0, true},    // 30 % of a large one
      {20000, 5999, 0, false},   // just below: everyday deletions of a large tree
      {1000, 400, 100, true},    // a few files appeared beside the loss
      {1000, 400, 101, false},   // a branch switch: most deleted files have new ones
      {1000, 900, 900, false},   // a moved folder
      {0, 0, 10, false},         // the first version
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsMassLoss(c.before, c.lost, c.added), c.mass)
        << c.before << " " << c.lost << " " << c.added;
  }
}

class FindMassLossTest : public testing::ServiceTest {
 protected:
  // A project of `count` files with some content, backed up once; its first version's ID.
  std::string Project(int count) {
    Files files;
    for (int i = 0; i < count; ++i) files.push_back({Name(i), "content " + std::to_string(i)});
    Add("web", Tree("web", files));
    return SnapshotNow().ID;
  }
  static std::string Name(int i) { return "src/f" + std::to_string(100 + i) + ".go"; }
  Snapshot SnapshotNow() {
    auto made = service->Snapshot("web", "manual");
    EXPECT_TRUE(made.has_value()) << made.error().Message();
    return made ? made->front() : Snapshot{};
  }
  Result<std::optional<LossKept>> Check(const Snapshot& now) {
    return FindMassLoss(PathIn("CodeBackups/web"), now);
  }
};

TEST_F(FindMassLossTest, DeletedAndEmptiedFilesKeepTheVersionBefore) {
  const std::string first = Project(20);
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(platform::RemoveAll(PathIn("web/" + Name(i))).has_value());
  for (int i = 6; i < 12; ++i) WriteFile("web/" + Name(i), "");
  auto loss = Check(SnapshotNow());
  ASSERT_TRUE(loss.has_value()) << loss.error().Message();
  ASSERT_TRUE(loss->has_value());
  EXPECT_EQ((*loss)->KeptID, first);
  EXPECT_EQ((*loss)->Lost, 12);
  EXPECT_EQ((*loss)->FilesBefore, 20);
}

TEST_F(FindMassLossTest, FilesReplacedOrAlreadyEmptyAreNoLoss) {
  Project(20);
  WriteFile("web/src/empty.go", "");
  SnapshotNow();  // an empty file from the start is nothing lost
  // A branch switch: as many files gone as new ones in their place.
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(platform::RemoveAll(PathIn("web/" + Name(i))).has_value());
  for (int i = 0; i < 12; ++i) WriteFile("web/src/other" + std::to_string(i) + ".go", "y");
  auto loss = Check(SnapshotNow());
  ASSERT_TRUE(loss.has_value()) << loss.error().Message();
  EXPECT_FALSE(loss->has_value());
}

}  // namespace
}  // namespace kestrova
