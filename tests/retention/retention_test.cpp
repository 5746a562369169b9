/*
 * Runs pruning, deletion and blob collection on a real project folder and judges them by what is
 * left on disk. The fixture takes five snapshots. A test then adds or damages files, calls into
 * retention with a held lock on the backup folder, and compares the remaining manifests, blob
 * files and state file with the snapshots kept in memory. Errors are checked along with what the
 * failed call left behind, since a failure may come before or after manifests have been removed.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

#include "platform/path.h"
#include "platform/file.h"
#include "platform/file_system_traits.h"
#include "retention/orphan_blobs.h"
#include "retention/retention.h"
#include "store/catalogue.h"
#include "store/project_state.h"
#include "store/snapshot_create.h"
#include "support/store_fixture.h"

namespace kestrova {
namespace {

using testing::ReadFileOrFail;

// Five snapshots; each holds "shared.go" and a version of "v.go" that only it has.
class RetentionTest : public testing::StoreTest {
 protected:
  // Index 0 is the oldest snapshot and index 4 the newest. shared.go is written once, so the five
  // snapshots hold six distinct contents in all: one shared and five versions of v.go.
  void SetUp() override {
    StoreTest::SetUp();
    Put("shared.go", "shared");
    for (int i = 0; i < 5; ++i) {
      Put("v.go", fmt::format("version {}", i));
      snapshots_.push_back(MustSnapshot());
    }
  }

  // The ID is the manifest's file name less its last five characters, the length of ".json". The
  // order is that of Manifests(), which the tests compare with IDs() given oldest first.
  std::vector<std::string> RemainingIDs() {
    std::vector<std::string> ids;
    for (const auto& manifest : Manifests()) {
      const std::string name = path::Base(manifest);
      ids.push_back(name.substr(0, name.size() - 5));
    }
    return ids;
  }

  // The order of the indexes is kept, so they have to be given oldest first to match
  // RemainingIDs().
  std::vector<std::string> IDs(const std::vector<int>& which) {
    std::vector<std::string> ids;
    for (int i : which) ids.push_back(snapshots_[i].ID);
    return ids;
  }

  // The blobs that the given snapshots name, as files below "blobs".
  std::vector<std::string> BlobsOf(const std::vector<std::string>& ids) {
    // The set drops the repeats, as every snapshot names the blob of shared.go, and leaves the
    // paths sorted, so the result compares directly with BlobFiles().
    std::set<std::string> blobs;
    for (const auto& s : snapshots_) {
      if (std::find(ids.begin(), ids.end(), s.ID) == ids.end()) continue;
      for (const auto& f : s.Files) blobs.insert(f.BlobPath);
    }
    return {blobs.begin(), blobs.end()};
  }

  // Equal sizes together with a lookup of each path show that both hold the same files. The lookup
  // throws for a path that is absent, which also fails the test. A failed ASSERT here returns from
  // this helper only, and the calling test goes on.
  void ExpectStateDescribes(const Snapshot& s) {
    auto state = LoadState(paths_);
    ASSERT_TRUE(state.has_value()) << state.error().Message();
    EXPECT_EQ(state->LastSnapshotID, s.ID);
    EXPECT_EQ(state->LastScanAt, s.CreatedAt);
    ASSERT_EQ(state->Files.size(), s.Files.size());
    for (const auto& f : s.Files) EXPECT_EQ(state->Files.at(f.RelPath).Hash, f.Hash);
  }

  // Not changed after SetUp, so a test can still look up the ID and the blob paths of a snapshot
  // whose manifest it has removed.
  std::vector<Snapshot> snapshots_;
};

TEST_F(RetentionTest, PruningKeepsTheNewestAndSparesPinsWhenAsked) {
  struct Case {
    const char* name;
    int64_t keep;
    bool respectPinned;
    std::vector<int> pinned;
    int64_t removed;
    std::vector<int> remaining;
    bool sweepsStrays;  // walks the blobs folder, or looks only at what the removed named
  };
  // With keep 2 and snapshot 1 pinned, 0, 2 and 3 go while 1 and 4 stay: the pin takes up one of
  // the two places. When pins are ignored, the same call keeps 3 and 4. The rows that respect pins
  // are the ones that expect the stray file to survive.
  const Case cases[] = {
      {"nothing beyond the keep count", 10, false, {}, 0, {0, 1, 2, 3, 4}, true},
      {"three oldest removed", 2, false, {}, 3, {3, 4}, true},
      {"a pin survives and does not count", 2, true, {1}, 3, {1, 4}, false},
      {"pins ignored for manual cleanup", 2, false, {1}, 3, {3, 4}, true},
      {"all pinned: nothing removed, no collection", 1, true, {0, 1, 2, 3, 4}, 0,
       {0, 1, 2, 3, 4}, false},
      {"negative keep counts as zero", -3, false, {}, 5, {}, true},
  };
  // Paths and blob bytes are taken before the first case runs, because the cases delete them.
  // manifests[i] belongs to snapshots_[i].
  const auto manifests = Manifests();
  std::map<std::string, std::string> blobs;
  for (const auto& blob : BlobFiles()) {
    blobs[blob] = ReadFileOrFail(path::Join(paths_.BlobsDir, blob));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same five snapshots and an orphan left by someone.
    for (size_t i = 0; i < snapshots_.size(); ++i) {
      ASSERT_TRUE(platform::WriteFileAtomic(manifests[i], EncodeSnapshot(snapshots_[i])));
    }
    // Clearing the blobs and the state keeps one case from passing on what the previous one left;
    // the state checked below cannot be an old one.
    ASSERT_TRUE(platform::RemoveAll(paths_.BlobsDir).has_value());
    ASSERT_TRUE(platform::Remove(paths_.StateFile).has_value());
    for (const auto& [blob, bytes] : blobs) WriteFile(path::Join("backup/blobs", blob), bytes);
    // No manifest names this file, so whether it survives tells a walk of the whole blobs folder
    // from a look at the removed snapshots' blobs.
    WriteFile("backup/blobs/Thumbs.db", "stray");

    // A copy, so that the pins of one case do not carry over into the next.
    ProjectConfig project = project_;
    for (int i : c.pinned) project.PinnedSnapshots.push_back(snapshots_[i].ID);
    auto removed = retention::PruneSnapshots(project, c.keep, c.respectPinned, testing::HeldLock(project.BackupDir));
    ASSERT_TRUE(removed.has_value()) << removed.error().Message();
    EXPECT_EQ(*removed, c.removed);
    EXPECT_EQ(RemainingIDs(), IDs(c.remaining));
    // With nothing left there is no last index to read, so the emptied project has checks of its
    // own: no last snapshot, no files, and no blobs folder.
    if (c.remaining.empty()) {
      auto state = LoadState(paths_);
      ASSERT_TRUE(state.has_value());
      EXPECT_EQ(state->LastSnapshotID, "");
      EXPECT_TRUE(state->Files.empty());
      // Looks at the raw text, because the empty list has to be written as an object and the
      // loaded map does not show how it was written.
      EXPECT_NE(ReadFileOrFail(paths_.StateFile).find("\"files\": {}"), std::string::npos);
      EXPECT_FALSE(platform::Exists(paths_.BlobsDir));
    } else {
      // The state has to describe the newest snapshot that stays, which for {1, 4} is snapshot 4.
      ExpectStateDescribes(snapshots_[c.remaining.back()]);
    }
    // For {3, 4} these are three blobs: the shared one and two versions of v.go. The stray name is
    // appended at the end, hence the sort before comparing.
    std::vector<std::string> expected = BlobsOf(IDs(c.remaining));
    if (!c.sweepsStrays) expected.push_back("Thumbs.db");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(BlobFiles(), expected);
  }
}

// Keep 0 removes all five snapshots and their blobs. Both files still on disk must then count as
// added and be stored again; a state that still listed them would make them look unchanged, with
// no blob behind them.
TEST_F(RetentionTest, EmptiedProjectGetsAFullSnapshotNext) {
  auto removed = retention::PruneSnapshots(project_, 0, false, testing::HeldLock(project_.BackupDir));
  ASSERT_TRUE(removed.has_value()) << removed.error().Message();
  EXPECT_EQ(*removed, 5);
  auto next = AutoSnapshotProject(project_, "fsnotify", testing::HeldLock(project_.BackupDir));
  ASSERT_TRUE(next.has_value()) << next.error().Message();
  EXPECT_EQ(next->Summary.AddedCount, 2);
  EXPECT_EQ(BlobFiles().size(), 2u);
}

// Here the keep count and the pins come from the project's settings instead of arguments.
// Snapshots 1, 2 and 3 go; the pinned 0 and the newest stay.
TEST_F(RetentionTest, ApplyUsesTheKeepCountAndSparesPins) {
  project_.KeepRecent = 2;
  project_.PinnedSnapshots = {snapshots_[0].ID};
  auto removed = retention::Apply(project_, testing::HeldLock(project_.BackupDir));
  ASSERT_TRUE(removed.has_value()) << removed.error().Message();
  EXPECT_EQ(*removed, 3);
  EXPECT_EQ(RemainingIDs(), IDs({0, 4}));
}

TEST_F(RetentionTest, DeletingTheNewestMakesTheStateDescribeThePreviousOne) {
  ASSERT_TRUE(retention::DeleteSnapshot(project_, snapshots_[4].ID, testing::HeldLock(project_.BackupDir)).has_value());
  EXPECT_EQ(RemainingIDs(), IDs({0, 1, 2, 3}));
  ExpectStateDescribes(snapshots_[3]);
  EXPECT_EQ(BlobFiles(), BlobsOf(IDs({0, 1, 2, 3})));
  // The next snapshot reports the difference against snapshot 3.
  const Snapshot next = MustSnapshot();
  // v.go on disk still reads "version 4" while the state now holds the hash of "version 3";
  // shared.go matches, so one file has changed.
  EXPECT_EQ(next.Summary.ChangedCount, 1);
}

TEST_F(RetentionTest, DeletingAnUnknownSnapshotChangesNothing) {
  const std::string state = ReadFileOrFail(paths_.StateFile);
  const auto blobs = BlobFiles();
  WriteFile("backup/blobs/ab/orphan", "would be collected");
  auto deleted = retention::DeleteSnapshot(project_, "20990101-000000.000", testing::HeldLock(project_.BackupDir));
  ASSERT_FALSE(deleted.has_value());
  EXPECT_EQ(deleted.error().Message(), "snapshot \"20990101-000000.000\" not found");
  EXPECT_EQ(RemainingIDs(), IDs({0, 1, 2, 3, 4}));
  EXPECT_EQ(ReadFileOrFail(paths_.StateFile), state);
  // The one extra file is the orphan written above: a deletion that finds no snapshot does not go
  // on to collect blobs.
  EXPECT_EQ(BlobFiles().size(), blobs.size() + 1);
}

// Both calls have to fail before they remove a manifest, and neither may replace the broken file
// with a new state.
TEST_F(RetentionTest, BrokenStateStopsPruningAndDeletion) {
  ASSERT_TRUE(platform::WriteFileAtomic(paths_.StateFile, "not json").has_value());
  auto pruned = retention::PruneSnapshots(project_, 1, false, testing::HeldLock(project_.BackupDir));
  ASSERT_FALSE(pruned.has_value());
  EXPECT_TRUE(pruned.error().Message().starts_with("parse state: "));
  auto deleted = retention::DeleteSnapshot(project_, snapshots_[0].ID, testing::HeldLock(project_.BackupDir));
  ASSERT_FALSE(deleted.has_value());
  EXPECT_TRUE(deleted.error().Message().starts_with("parse state: "));
  EXPECT_EQ(RemainingIDs(), IDs({0, 1, 2, 3, 4}));
  EXPECT_EQ(ReadFileOrFail(paths_.StateFile), "not json");
}

TEST_F(RetentionTest, UnreadableManifestBlocksOrphanCollectionEntirely) {
  const auto blobs = BlobFiles();
  WriteFile("backup/blobs/zz/orphan.blob", "unreferenced");
  // Index 2 is the oldest of the three manifests that keep 3 spares, so the prune does not remove
  // it and has to read it for its blob references.
  ASSERT_TRUE(platform::WriteFileAtomic(Manifests()[2], "{\"files\": [{").has_value());
  auto pruned = retention::PruneSnapshots(project_, 3, false, testing::HeldLock(project_.BackupDir));
  ASSERT_FALSE(pruned.has_value());
  // Manifests() is listed afresh here. With the two oldest gone, the broken manifest that was at
  // index 2 is now at index 0. Searching backwards from position 0 makes this a test for the start
  // of the message.
  EXPECT_EQ(pruned.error().Message().rfind(
                "load snapshot " + path::Base(Manifests()[0]) + ": parse snapshot: ", 0),
            0u)
      << pruned.error().Message();
  // The two oldest manifests went, yet no blob did: the reference set was incomplete.
  EXPECT_EQ(RemainingIDs(), IDs({2, 3, 4}));
  EXPECT_EQ(BlobFiles().size(), blobs.size() + 1);
}

// Keep 10 removes no snapshot, so the clean-up has to happen even when the prune itself has
// nothing to do. Unfinished files lie at four places in the backup folder. Folders that are empty,
// or become so, go too, while a foreign file beside the manifests stays.
TEST_F(RetentionTest, CollectionRemovesLeftoversOfInterruptedWrites) {
  WriteFile("backup/blobs/incoming.kestrova-tmp-1-a", "half a blob");
  WriteFile("backup/blobs/12/34/" + std::string(64, '1') + ".blob.kestrova-tmp-1-b", "x");
  WriteFile("backup/snapshots/20250101-000000.000.json.kestrova-tmp-1-c", "{");
  WriteFile("backup/state.json.kestrova-tmp-1-d", "{");
  WriteFile("backup/snapshots/notes.txt", "someone's notes");
  ASSERT_TRUE(platform::MakeDirs(BackupPath("blobs/empty/deeper")).has_value());
  auto pruned = retention::PruneSnapshots(project_, 10, false, testing::HeldLock(project_.BackupDir));
  ASSERT_TRUE(pruned.has_value()) << pruned.error().Message();
  EXPECT_TRUE(TempFiles(project_.BackupDir).empty());
  EXPECT_FALSE(platform::Exists(BackupPath("blobs/empty")));
  EXPECT_FALSE(platform::Exists(BackupPath("blobs/12")));
  EXPECT_TRUE(platform::Exists(BackupPath("snapshots/notes.txt")));
  EXPECT_EQ(BlobFiles(), BlobsOf(IDs({0, 1, 2, 3, 4})));
}

TEST_F(RetentionTest, TheAutomaticPruneLooksOnlyAtTheBlobsItsRemovalsNamed) {
  // What a crashed snapshot left, and a list naming a file outside the blobs folder.
  const std::string leftover = "backup/blobs/ab/cd/ab" + std::string(62, 'c') + ".blob";
  WriteFile(leftover, "never listed");
  WriteFile("victim.txt", "not a blob");
  const std::string oldest = ReadFileOrFail(Manifests()[0]);
  // Files[1] is v.go, which comes after shared.go, so this blob belongs to the first snapshot
  // alone.
  const std::string blobPath = snapshots_[0].Files[1].BlobPath;
  ASSERT_NE(oldest.find(blobPath), std::string::npos);
  std::string hostile = oldest;
  // Read from backup/blobs, two steps up lead to the folder that holds backup, which is where
  // victim.txt lies. A collector that joined the path unchecked would delete it.
  hostile.replace(hostile.find(blobPath), blobPath.size(), "../../victim.txt");
  ASSERT_TRUE(platform::WriteFileAtomic(Manifests()[0], hostile).has_value());
  WriteFile("backup/blobs/incoming.kestrova-tmp-1-a", "half a blob");

  // Respecting pins selects the narrow collection, although nothing is pinned here. Snapshots 0
  // and 1 are removed.
  auto pruned = retention::PruneSnapshots(project_, 3, true, testing::HeldLock(project_.BackupDir));
  ASSERT_TRUE(pruned.has_value()) << pruned.error().Message();
  EXPECT_EQ(RemainingIDs(), IDs({2, 3, 4}));
  // The second snapshot's own version of v.go went, with the folders it leaves empty; the
  // first one's, which the altered list no longer names, the victim and the leftover stay.
  EXPECT_TRUE(platform::Exists(BackupPath("blobs/" + snapshots_[0].Files[1].BlobPath)));
  EXPECT_FALSE(platform::Exists(BackupPath("blobs/" + snapshots_[1].Files[1].BlobPath)));
  EXPECT_FALSE(platform::Exists(BackupPath("blobs/" + path::Dir(snapshots_[1].Files[1].BlobPath))));
  EXPECT_EQ(ReadFileOrFail(PathIn("victim.txt")), "not a blob");
  EXPECT_TRUE(platform::Exists(PathIn(leftover)));
  // Unfinished files go in this mode as well, although the complete leftover blob stays.
  EXPECT_TRUE(TempFiles(project_.BackupDir).empty());

  // An explicit cleanup walks the whole blobs folder.
  ASSERT_TRUE(retention::PruneSnapshots(project_, 3, false, testing::HeldLock(project_.BackupDir))
                  .has_value());
  // This second call finds only three snapshots and removes none, yet it sweeps up the leftover
  // and the first snapshot's version of v.go.
  EXPECT_EQ(BlobFiles(), BlobsOf(IDs({2, 3, 4})));
  EXPECT_FALSE(platform::Exists(PathIn(leftover)));
  EXPECT_EQ(ReadFileOrFail(PathIn("victim.txt")), "not a blob");
}

TEST_F(RetentionTest, AFailedRemovalNamesTheBlobFile) {
  if (!platform::LimitsWholePathLength()) {
    GTEST_SKIP() << "this system removes files by paths of any length";
  }
  // A blob whose full path is too long to remove while its folder can still be listed: the
  // folder gets its long name only after the file is in it.
  std::string dir = BackupPath("blobs");
  // Grows the path to about 3800 characters in names of at most 200, since a single name has a
  // limit of its own. From 3700 characters the last step adds a slash and 99 more, which gives
  // exactly 3800.
  while (dir.size() + 1 < 3800) {
    dir = path::Join(dir, std::string(std::min<size_t>(200, 3800 - dir.size() - 1), 'd'));
  }
  const std::string shortName = path::Join(dir, "s");
  // The folder's path comes to 4050 characters. The blob inside adds a slash and 200 more, 4251 in
  // all, which is over Linux's 4096, whereas under the short name it was about 4003 and could be
  // written.
  const std::string longName = path::Join(dir, std::string(4050 - dir.size() - 1, 's'));
  const std::string blob(200, 'b');
  ASSERT_TRUE(platform::MakeDirs(shortName).has_value());
  ASSERT_TRUE(platform::WriteFileAtomic(path::Join(shortName, blob), "orphan").has_value());
  ASSERT_TRUE(platform::Rename(shortName, longName).has_value());

  auto pruned = retention::PruneSnapshots(project_, 10, false, testing::HeldLock(project_.BackupDir));
  // Comes before the checks, because a failed ASSERT returns at once and would leave a tree that
  // the clean-up cannot remove.
  ASSERT_TRUE(platform::Rename(longName, shortName).has_value());  // removable again
  ASSERT_FALSE(pruned.has_value());
  const std::string message = pruned.error().Message();
  EXPECT_NE(message.find("remove orphan blob " + blob + ": remove "), std::string::npos)
      << message.substr(0, 120);
}

}  // namespace
}  // namespace kestrova
