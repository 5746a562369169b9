// Pruning and deletion in both repository formats; in format 2, chains of deltas pruned at
// every position keep what the snapshots left need.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "platform/path.h"
#include "platform/file.h"
#include "retention/retention.h"
#include "platform/folder_tree.h"
#include "store/blob_store.h"
#include "store/catalogue.h"
#include "store/compact_snapshot.h"
#include "support/backup_check.h"
#include "support/store_fixture.h"

namespace kestrova {
namespace {

// Six snapshots of a hundred files, each changing "v.go"; in format 2 a full list, deltas, a
// new full list when they grow, and deltas again.
class FormatRetentionTest : public testing::FormatStoreTest {
 protected:
  void SetUp() override {
    FormatStoreTest::SetUp();
    for (int i = 0; i < 100; ++i) Put(fmt::format("f{:03}.go", i), fmt::format("file {}", i));
    for (int i = 0; i < 6; ++i) {
      Put("v.go", fmt::format("version {}", i) + std::string(3000, 'v'));
      snapshots_.push_back(MustSnapshot());
    }
    saved_ = PathIn("saved");
    ASSERT_TRUE(platform::CopyTree(project_.BackupDir, saved_).has_value());
  }

  // The backup folder as SetUp left it.
  void Reset() {
    ASSERT_TRUE(platform::RemoveAll(project_.BackupDir).has_value());
    ASSERT_TRUE(platform::CopyTree(saved_, project_.BackupDir).has_value());
  }

  std::vector<std::string> IDs(const std::vector<int>& which) const {
    std::vector<std::string> ids;
    for (int i : which) ids.push_back(snapshots_[i].ID);
    return ids;
  }

  std::vector<std::string> RemainingIDs() const {
    std::vector<std::string> ids;
    for (const auto& manifest : Manifests()) {
      const std::string name = path::Base(manifest);
      ids.push_back(name.substr(0, name.size() - 5));
    }
    return ids;
  }

  // Every snapshot left reads back as taken, every blob it names holds its content, and no
  // other blob remains.
  void ExpectSoundAndCollected(const std::vector<int>& remaining) {
    ASSERT_EQ(RemainingIDs(), IDs(remaining));
    std::set<std::string> named;
    for (int i : remaining) {
      auto loaded = LoadSnapshotByID(project_.BackupDir, snapshots_[i].ID);
      ASSERT_TRUE(loaded.has_value()) << loaded.error().Message();
      EXPECT_EQ(*loaded, snapshots_[i]);
      for (const auto& f : loaded->Files) named.insert(f.BlobPath);
    }
    EXPECT_EQ(testing::CheckBackupFolder(project_.BackupDir), std::vector<std::string>{});
    std::set<std::string> stored;
    for (std::string blob : BlobFiles()) {
      if (blob.ends_with(kCompressedBlobExt)) {
        blob.resize(blob.size() - kCompressedBlobExt.size());
        blob += kRawBlobExt;
      }
      stored.insert(blob);
    }
    EXPECT_EQ(stored, named);
  }

  std::vector<std::string> HiddenBases() const {
    std::vector<std::string> hidden;
    for (const auto& name : testing::FilesBelow(paths_.SnapshotsDir)) {
      if (name.ends_with(".base")) hidden.push_back(name.substr(0, name.size() - 5));
    }
    return hidden;
  }

  std::vector<Snapshot> snapshots_;
  std::string saved_;
};

TEST_P(FormatRetentionTest, PruningKeepsWhatIsLeftWhole) {
  struct Case {
    const char* name;
    int64_t keep;
    bool respectPinned;
    std::vector<int> pinned;
    std::vector<int> remaining;
  };
  const Case cases[] = {
      {"nothing beyond the keep count", 10, false, {}, {0, 1, 2, 3, 4, 5}},
      {"oldest removed", 5, false, {}, {1, 2, 3, 4, 5}},
      {"all but one", 1, false, {}, {5}},
      {"a pinned one kept, counted", 3, true, {1}, {1, 4, 5}},
      {"pins kept beyond the count", 1, true, {1, 3}, {1, 3}},
      {"everything", 0, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    ProjectConfig project = project_;
    for (int i : c.pinned) project.PinnedSnapshots.push_back(snapshots_[i].ID);
    auto removed = retention::PruneSnapshots(project, c.keep, c.respectPinned,
                                              testing::HeldLock(project_.BackupDir));
    ASSERT_TRUE(removed.has_value()) << removed.error().Message();
    ExpectSoundAndCollected(c.remaining);
  }
}

TEST_P(FormatRetentionTest, DeletingAnySnapshotLeavesTheOthersWhole) {
  if (GetParam() == RepoFormat::kCompact) {
    // The chain holds deltas and more than one full list, so deletions meet bases.
    int fulls = 0;
    for (const auto& manifest : Manifests()) fulls += !ReadListHeader(manifest).value()->Delta;
    ASSERT_GE(fulls, 2);
    ASSERT_LE(fulls, 4);
  }
  for (size_t i = 0; i < snapshots_.size(); ++i) {
    SCOPED_TRACE(i);
    Reset();
    ASSERT_TRUE(retention::DeleteSnapshot(project_, snapshots_[i].ID, testing::HeldLock(project_.BackupDir))
                    .has_value());
    std::vector<int> remaining;
    for (int j = 0; j < static_cast<int>(snapshots_.size()); ++j) {
      if (j != static_cast<int>(i)) remaining.push_back(j);
    }
    ExpectSoundAndCollected(remaining);
    // A base stays hidden exactly while a delta left needs it.
    std::set<std::string> needed;
    for (const auto& manifest : Manifests()) {
      auto header = ReadListHeader(manifest);
      ASSERT_TRUE(header.has_value());
      if (*header && (*header)->Delta) needed.insert((*header)->Base);
    }
    for (const std::string& hidden : HiddenBases()) EXPECT_TRUE(needed.contains(hidden)) << hidden;
  }
  Reset();
  // Deleting one after another down to none leaves no hidden base behind.
  for (const Snapshot& s : snapshots_) {
    ASSERT_TRUE(retention::DeleteSnapshot(project_, s.ID, testing::HeldLock(project_.BackupDir))
                    .has_value());
  }
  EXPECT_EQ(HiddenBases(), std::vector<std::string>{});
  EXPECT_EQ(BlobFiles(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatRetentionTest,
                         ::testing::Values(RepoFormat::kPlain, RepoFormat::kCompact),
                         testing::FormatName);

}  // namespace
}  // namespace kestrova
