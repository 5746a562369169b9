// Migration between the repository formats, both ways, and verification of either.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>

#include "platform/path.h"
#include "platform/file.h"
#include "restore/restore.h"
#include "retention/retention.h"
#include "store/blob_read.h"
#include "store/blob_store.h"
#include "store/catalogue.h"
#include "store/compact_snapshot.h"
#include "store/migrate_format.h"
#include "store/verify.h"
#include "support/store_fixture.h"

namespace kestrova {
namespace {

using testing::DigestOf;
using testing::ReadFileOrFail;
using Contents = std::map<std::string, std::string>;

// Snapshots of a project that changes between them, with the contents each one holds.
class MigrateVerifyTest : public testing::FormatStoreTest {
 protected:
  // Leaves six snapshots: one of 60 small files and a 200 KiB one, then five that each change one
  // source file and add a new one. The third of these also erases a file, so lists must cope with
  // changes, additions and removals.
  void SetUp() override {
    FormatStoreTest::SetUp();
    for (int i = 0; i < 60; ++i) Set(fmt::format("src/f{:02}.go", i), fmt::format("file {}", i));
    Set("docs/big.md", std::string(200 * 1024, 'd'));
    Take();
    for (int round = 0; round < 5; ++round) {
      Set(fmt::format("src/f{:02}.go", round), fmt::format("round {}", round));
      Set(fmt::format("new{}.txt", round), std::string(5000, static_cast<char>('a' + round)));
      // Erase only touches the project on disk, so the expected contents have to be updated by
      // hand; Set does both.
      if (round == 2) {
        Erase("src/f59.go");
        current_.erase("src/f59.go");
      }
      Take();
    }
  }

  void Set(const std::string& rel, const std::string& content) {
    Put(rel, content);
    current_[rel] = content;
  }

  // Keeps both vectors in step: contents_[i] is a copy of what the project held when snapshots_[i]
  // was taken.
  void Take() {
    snapshots_.push_back(MustSnapshot());
    contents_.push_back(current_);
  }

  // The lock ends with this function, so the next snapshot or verification can take it again.
  Status Migrate(RepoFormat target) {
    TRY_ASSIGN(const ProjectLock lock, ProjectLock::Acquire(project_.BackupDir));
    return MigrateRepoFormat(lock, paths_, target);
  }

  // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value. A
  // failed verification gives an empty report, with the failure already recorded.
  VerifyReport Verify() {
    auto lock = ProjectLock::Acquire(project_.BackupDir);
    EXPECT_TRUE(lock.has_value());
    auto report = VerifyBackups(*lock, project_.BackupDir);
    EXPECT_TRUE(report.has_value()) << report.error().Message();
    return report ? *report : VerifyReport{};
  }

  // Every snapshot reads back as taken and restores its files byte for byte.
  void ExpectEverySnapshotRestores() {
    const auto manifests = Manifests();
    // Both sides must have the same length and order, since manifests, snapshots and contents are
    // matched by index.
    ASSERT_EQ(manifests.size(), snapshots_.size());
    for (size_t i = 0; i < snapshots_.size(); ++i) {
      SCOPED_TRACE(snapshots_[i].ID);
      auto loaded = LoadSnapshot(manifests[i]);
      ASSERT_TRUE(loaded.has_value()) << loaded.error().Message();
      EXPECT_EQ(*loaded, snapshots_[i]);
      // Each restore gets a new folder. Files left from an earlier one could otherwise hide a file
      // that was not restored.
      const std::string target = PathIn(fmt::format("restored-{}", ++restores_));
      auto applied = restore::Apply(*loaded, restore::Options{.ProjectRoot = project_.Root,
                                                              .BackupDir = project_.BackupDir,
                                                              .Destination = target},
                                    testing::HeldLock(project_.BackupDir));
      ASSERT_TRUE(applied.has_value()) << applied.error().Message();
      Contents restored;
      for (const std::string& rel : testing::FilesBelow(target)) {
        restored[rel] = ReadFileOrFail(path::Join(target, rel));
      }
      // Comparing whole maps catches missing and extra files as well as changed bytes.
      EXPECT_EQ(restored, contents_[i]);
    }
  }

  size_t FilesEndingIn(std::string_view ext) {
    size_t n = 0;
    for (const auto& blob : BlobFiles()) n += blob.ends_with(ext);
    return n;
  }

  Contents current_;
  std::vector<Snapshot> snapshots_;
  std::vector<Contents> contents_;
  int restores_ = 0;
};

// Goes to the other format and back again, so each run covers both directions, starting from
// snapshots written in its own format.
TEST_P(MigrateVerifyTest, MigrationBothWaysKeepsEverySnapshot) {
  const RepoFormat other =
      GetParam() == RepoFormat::kPlain ? RepoFormat::kCompact : RepoFormat::kPlain;
  ExpectEverySnapshotRestores();
  for (const RepoFormat target : {other, GetParam()}) {
    SCOPED_TRACE(static_cast<int>(target));
    ASSERT_TRUE(Migrate(target).has_value());
    // The folder's recorded format must change along with the files, because later snapshots
    // follow it.
    EXPECT_EQ(ReadRepoFormat(project_.BackupDir).value(), target);
    const bool compact = target == RepoFormat::kCompact;
    for (const auto& manifest : Manifests()) {
      EXPECT_EQ(ReadFileOrFail(manifest).starts_with("{\"format\":2,"), compact) << manifest;
    }
    // The large, repetitive file is compressed in format 2; format 1 holds raw blobs only.
    EXPECT_EQ(FilesEndingIn(kCompressedBlobExt) > 0, compact);
    ExpectEverySnapshotRestores();
    EXPECT_TRUE(Verify().Sound());
    // Migrating again changes nothing.
    ASSERT_TRUE(Migrate(target).has_value());
    ExpectEverySnapshotRestores();
  }
  // Snapshots go on in the folder's format after the round trip.
  Set("after.txt", "after");
  // The seventh snapshot is taken on top of migrated lists, and all seven must then restore.
  Take();
  ExpectEverySnapshotRestores();
}

// Plain manifests need no base, so a list kept only for the sake of deltas has no use after the
// migration and must be gone.
TEST_P(MigrateVerifyTest, MigrationToPlainDropsHiddenBases) {
  // Brings both runs to the compact format, the one with deltas; for the run that starts there
  // nothing changes.
  ASSERT_TRUE(Migrate(RepoFormat::kCompact).has_value());
  // Removing the oldest snapshots leaves a full list hidden while deltas need it.
  ASSERT_TRUE(retention::DeleteSnapshot(project_, snapshots_[0].ID, testing::HeldLock(project_.BackupDir))
                  .has_value());
  // The expectations drop the same snapshot, or every later index would be compared with the wrong
  // manifest.
  snapshots_.erase(snapshots_.begin());
  contents_.erase(contents_.begin());
  ASSERT_TRUE(Migrate(RepoFormat::kPlain).has_value());
  // A hidden list does not end in .json, so any other name here would be a base left behind.
  for (const auto& name : testing::FilesBelow(paths_.SnapshotsDir)) {
    EXPECT_TRUE(name.ends_with(".json")) << name;
  }
  EXPECT_EQ(FilesEndingIn(kCompressedBlobExt), 0u);
  ExpectEverySnapshotRestores();
}

TEST_P(MigrateVerifyTest, VerifyNamesDamageAndTheSnapshotsItTouches) {
  EXPECT_TRUE(Verify().Sound());
  // The file that holds a blob, whichever way it is stored.
  const auto blobPath = [&](const std::string& rel) {
    // Searches the newest snapshot, which holds all three files needed below. An unknown path
    // gives an empty string.
    for (const auto& f : snapshots_.back().Files) {
      if (f.RelPath == rel) return FindBlobFile(path::Join(paths_.BlobsDir, f.BlobPath)).value().path;
    }
    return std::string();
  };
  // A blob gone, one holding other bytes, a compressed one cut short (raw in format 1), and the
  // list of the newest snapshot damaged.
  const std::string gone = blobPath("new4.txt");
  const std::string changed = blobPath("src/f10.go");
  const std::string big = blobPath("docs/big.md");
  ASSERT_TRUE(platform::Remove(gone).has_value());
  // The blob still exists and can be read; only its content no longer fits the hash it is stored
  // under.
  ASSERT_TRUE(platform::WriteFileAtomic(changed, "other bytes").has_value());
  const std::string bigBytes = ReadFileOrFail(big);
  ASSERT_TRUE(platform::WriteFileAtomic(big, bigBytes.substr(0, bigBytes.size() - 10)).has_value());
  // Cutting the end damages the list in either format: plain JSON loses its closing part, a
  // compact list the end of its compressed body.
  std::string newest = ReadFileOrFail(Manifests().back());
  newest.resize(newest.size() - 8);
  ASSERT_TRUE(platform::WriteFileAtomic(Manifests().back(), newest).has_value());

  const VerifyReport report = Verify();
  EXPECT_FALSE(report.Sound());
  // Only the newest list is reported. In the compact format the older ones must not depend on it.
  ASSERT_EQ(report.Lists.size(), 1u);
  EXPECT_EQ(report.Lists[0].SnapshotID, snapshots_.back().ID);
  std::map<std::string, std::vector<std::string>> touched;
  for (const DamagedBlob& blob : report.Blobs) touched[blob.Hash] = blob.Snapshots;
  std::vector<std::string> allButNewest;
  // Stops one short of the end: five of the six IDs, in the order they were taken.
  for (size_t i = 0; i + 1 < snapshots_.size(); ++i) allButNewest.push_back(snapshots_[i].ID);
  // The newest list is unreadable, so only the others are named.
  EXPECT_EQ(touched[DigestOf(current_["src/f10.go"])], allButNewest);
  // Blobs are reported under the hash of their original content, not of the damaged bytes. A blob
  // missing from the report would give an empty list here and fail the comparison.
  EXPECT_EQ(touched[DigestOf(current_["docs/big.md"])], allButNewest);
  EXPECT_EQ(report.Blobs.size(), 2u) << "new4.txt is named only by the unreadable list";
}

// Runs every test above once for each format the snapshots are first written in.
INSTANTIATE_TEST_SUITE_P(Formats, MigrateVerifyTest,
                         ::testing::Values(RepoFormat::kPlain, RepoFormat::kCompact),
                         testing::FormatName);

}  // namespace
}  // namespace kestrova
