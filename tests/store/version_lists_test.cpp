// Every version read once with only the entries asked for, in both repository formats.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/file.h"
#include "store/catalogue.h"
#include "store/version_lists.h"
#include "support/store_fixture.h"

namespace kestrova {
namespace {

// Four snapshots of one project: a.go is 4 bytes long in the first, 5 in the second, gone from the
// third and 6 in the last. The lib files stay forty throughout, with f01.go only changing its
// content in the third, so a filtered list is easy to tell from a full one.
class VersionListsTest : public testing::FormatStoreTest {
 protected:
  void SetUp() override {
    FormatStoreTest::SetUp();
    for (int i = 0; i < 40; ++i) Put(fmt::format("lib/f{:02}.go", i), fmt::format("// {:0>60}\n", i));
    Put("a.go", "one\n");
    ids_.push_back(MustSnapshot().ID);
    Put("a.go", "two!\n");
    ids_.push_back(MustSnapshot().ID);
    Erase("a.go");
    Put("lib/f01.go", "// changed\n");
    ids_.push_back(MustSnapshot().ID);
    Put("a.go", "three\n");
    ids_.push_back(MustSnapshot().ID);
  }

  // The size of a.go in each version read (-1: absent), after `between` ran after each.
  Result<std::vector<int64_t>> Sizes(const std::function<void(size_t)>& between = {}) {
    std::vector<int64_t> sizes;
    const OperationControl none;
    ProgressMeter meter(none);
    TRY(ForEachVersionList(
        project_.BackupDir, [](std::string_view path) { return path == "a.go"; },
        [&](const VersionList& version) {
          EXPECT_LE(version.files->size(), 1u);
          // A version whose filtered list is empty adds -1, while a version that is not visited
          // adds nothing; the tests rely on that difference.
          sizes.push_back(version.files->empty() ? -1 : version.files->front().Size);
          if (between) between(sizes.size() - 1);
          return Ok();
        },
        meter));
    return sizes;
  }

  // In the order the snapshots were taken, oldest first, so ids_[1] belongs to the version where
  // a.go holds "two!".
  std::vector<std::string> ids_;
};

TEST_P(VersionListsTest, EachVersionHoldsTheKeptEntriesOfItsList) {
  auto sizes = Sizes();
  ASSERT_TRUE(sizes.has_value()) << sizes.error().Message();
  EXPECT_EQ(*sizes, (std::vector<int64_t>{4, 5, -1, 6}));
}

TEST_P(VersionListsTest, AVersionRemovedWhileReadingIsLeftOut) {
  auto sizes = Sizes([&](size_t read) {
    // Index 2 is the version without a.go. It is deleted during the first visit, so its -1 is
    // missing from the expected sizes.
    if (read == 0) ASSERT_TRUE(platform::Remove(Manifests()[2]).has_value());
  });
  ASSERT_TRUE(sizes.has_value()) << sizes.error().Message();
  EXPECT_EQ(*sizes, (std::vector<int64_t>{4, 5, 6}));
}

TEST_P(VersionListsTest, ADamagedVersionFailsNamingIt) {
  const std::string damaged = Manifests()[1];
  // The JSON stops in the middle, so the manifest is still there but cannot be parsed.
  ASSERT_TRUE(platform::WriteFileAtomic(damaged, "{\"format\":2,\"id\":").has_value());
  auto sizes = Sizes();
  ASSERT_FALSE(sizes.has_value());
  EXPECT_NE(sizes.error().Message().find("load snapshot " + ids_[1]), std::string::npos)
      << sizes.error().Message();
}

TEST_P(VersionListsTest, ChosenVersionsAreReadOldestFirst) {
  std::vector<std::string> read;
  const OperationControl none;
  ProgressMeter meter(none);
  const auto visit = [&](const VersionList& version) {
    read.push_back(version.head.ID);
    // Forty lib files and a.go make 41 entries; the third version lacks a.go and has 40.
    EXPECT_EQ(version.files->size(), 41u - (version.head.ID == ids_[2] ? 1 : 0));
    return Ok();
  };
  const auto all = [](std::string_view) { return true; };
  // The IDs go in newest first, so the expected order cannot simply be that of the argument.
  ASSERT_TRUE(ForEachVersionListOf(project_.BackupDir, {ids_[3], ids_[2]}, all, visit, meter));
  EXPECT_EQ(read, (std::vector<std::string>{ids_[2], ids_[3]}));
  // One known ID does not make up for an unknown one: the call as a whole must report ErrNotFound.
  auto missing = ForEachVersionListOf(project_.BackupDir, {ids_[0], "20000101-000000.000"}, all,
                                      visit, meter);
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().Is(ErrNotFound));
}

INSTANTIATE_TEST_SUITE_P(Formats, VersionListsTest,
                         ::testing::Values(RepoFormat::kPlain, RepoFormat::kCompact),
                         testing::FormatName);

}  // namespace
}  // namespace kestrova
