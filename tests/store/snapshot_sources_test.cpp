// What a snapshot meets when it reads the files of a scan: links followed to their targets,
// files that vanish or turn into pipes after the scan, and errors that still stop it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "platform/path.h"
#include "platform/file.h"
#include "project/rules.h"
#include "store/blob_store.h"
#include "store/project_state.h"
#include "store/snapshot_create.h"
#include "support/file_system_skips.h"
#include "support/fixture_files.h"
#include "support/named_pipe.h"
#include "support/pipe_guard.h"
#include "support/store_fixture.h"

namespace kestrova {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;
using testing::DigestOf;
using testing::ReadFileOrFail;

// The scan meets this name last (0xff sorts after every other byte) and reports it, since it
// is not UTF-8: the moment between the scan and the reads.
constexpr const char* kLastScanned = "\xff-last.go";

// Lets a test change the project at one exact moment, after the scan has listed the files and
// before they are read. BetweenScanAndRead adds a file whose name the scan reports last, and the
// diagnostic sink runs the stored change when that report arrives. The other lines are collected
// as notices. This works only because the sink is called before the reads begin.
class SnapshotSourcesTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    SetDiagnosticSink([this](std::string_view line) {
      std::function<void()> change;
      {
        const std::lock_guard lock(mu_);
        if (line.starts_with("scan skip invalid-utf8")) {
          // Taking the change out leaves nothing behind, so a later scan that reports the same
          // name does not run it twice.
          change = std::exchange(afterScan_, nullptr);
        } else {
          // The scan's own report is not kept, so the expected notices name only files that were
          // skipped while being read.
          notices_.emplace_back(line);
        }
      }
      // Runs after the lock is released: a change that led to another diagnostic would otherwise
      // wait for a mutex its own thread holds.
      if (change) change();
    });
  }
  void TearDown() override {
    // The sink holds a pointer to this fixture, so it is taken away before the fixture is torn
    // down.
    SetDiagnosticSink(nullptr);
    StoreTest::TearDown();
  }

  // Runs `change` once, when the next scan has listed every file and before any is read.
  void BetweenScanAndRead(std::function<void()> change) {
    // The file stays in the project but never appears in a snapshot, as the scan skips its name.
    // Call this directly before the snapshot meant to meet the change, because the next scan uses
    // it up.
    Put(kLastScanned, "");
    const std::lock_guard lock(mu_);
    afterScan_ = std::move(change);
  }

  std::vector<std::string> Notices() {
    // The copy is made under the lock, since the sink may add lines from another thread.
    const std::lock_guard lock(mu_);
    return notices_;
  }

  static std::vector<std::string> RelPaths(const Snapshot& s) {
    std::vector<std::string> out;
    for (const auto& f : s.Files) out.push_back(f.RelPath);
    return out;
  }

 private:
  std::mutex mu_;
  std::function<void()> afterScan_;
  std::vector<std::string> notices_;
};

TEST_F(SnapshotSourcesTest, AFollowedLinkIsRecordedWithItsOwnSizeAndTimeAndNotReadAgain) {
  KESTROVA_SKIP_WITHOUT_SYMLINKS();
  project_.FollowSymlinks = true;
  Put("target.md", "the target's content");
  testing::MakeLink("target.md", ProjectPath("alias.go"));
  // Lstat describes the link itself; its time is the one the snapshot has to record.
  const auto link = platform::Lstat(ProjectPath("alias.go"));
  ASSERT_TRUE(link.has_value());

  const Snapshot first = MustSnapshot();
  ASSERT_THAT(RelPaths(first), ElementsAre("alias.go", "target.md"));
  const SnapshotFile& alias = first.Files[0];
  // A link's size is the length of the path it holds: 9 bytes for "target.md", while the blob
  // holds the 20 bytes of the target's content. Size and blob length therefore differ for links.
  EXPECT_EQ(alias.Size, static_cast<int64_t>(std::string("target.md").size()));
  EXPECT_EQ(alias.ModTime, link->modTime);
  EXPECT_EQ(alias.Hash, DigestOf("the target's content"));
  EXPECT_EQ(ReadFileOrFail(path::Join(paths_.BlobsDir, alias.BlobPath)), "the target's content");

  auto state = LoadState(paths_);
  ASSERT_TRUE(state.has_value()) << state.error().Message();
  EXPECT_EQ(state->Files.at("alias.go").Size, alias.Size);
  EXPECT_EQ(state->Files.at("alias.go").ModTime, link->modTime);
  // The next scan finds the link as recorded, so nothing is read again.
  const auto scan = ProjectFiles(state->Files, FromConfig(normalizedProject(project_)));
  ASSERT_TRUE(scan.has_value()) << scan.error().Message();
  for (const Candidate& candidate : scan->Files) {
    EXPECT_FALSE(candidate.NeedsHash) << candidate.RelPath;
  }
  const auto second = AutoSnapshotProject(project_, "periodic-scan", testing::HeldLock(project_.BackupDir));
  ASSERT_FALSE(second.has_value());
  EXPECT_TRUE(second.error().Is(ErrNoChanges)) << second.error().Message();
}

TEST_F(SnapshotSourcesTest, AFileThatVanishesAfterTheScanIsLeftOutAsIfDeletedBefore) {
  KESTROVA_SKIP_WITHOUT_BYTE_NAMES();
  Put("keep.go", "kept");
  Put("changed.go", "first");
  MustSnapshot();
  // The state knows changed.go from the first snapshot but has never seen new.go, so losing both
  // gives one deletion and no trace of the other.
  Put("changed.go", "second");
  Put("new.go", "new");
  BetweenScanAndRead([this] {
    Erase("changed.go");
    Erase("new.go");
  });

  const auto snapshot = SnapshotProject(project_, "manual", testing::HeldLock(project_.BackupDir));
  ASSERT_TRUE(snapshot.has_value()) << snapshot.error().Message();
  EXPECT_THAT(RelPaths(*snapshot), ElementsAre("keep.go"));
  EXPECT_THAT(snapshot->Deleted, ElementsAre("changed.go"));
  EXPECT_EQ(snapshot->Summary.FileCount, 1);
  EXPECT_EQ(snapshot->Summary.AddedCount, 0);
  // Neither file counts as changed or added, although the scan had listed both as such: the
  // counters follow what could be read.
  EXPECT_EQ(snapshot->Summary.ChangedCount, 0);
  EXPECT_EQ(snapshot->Summary.DeletedCount, 1);
  // The order of the two notices is left open, so the test does not depend on the order of the
  // reads.
  EXPECT_THAT(Notices(), UnorderedElementsAre("snapshot skip vanished path=\"changed.go\"",
                                              "snapshot skip vanished path=\"new.go\""));
  auto state = LoadState(paths_);
  ASSERT_TRUE(state.has_value()) << state.error().Message();
  EXPECT_EQ(state->LastSnapshotID, snapshot->ID);
  // Only keep.go remains. A leftover entry for changed.go would be counted as deleted again by the
  // next snapshot.
  EXPECT_EQ(state->Files.size(), 1u);
}

TEST_F(SnapshotSourcesTest, ATargetTurnedIntoAPipeAfterTheScanIsSkippedWithoutWaiting) {
  KESTROVA_SKIP_WITHOUT_BYTE_NAMES();
  KESTROVA_SKIP_WITHOUT_NAMED_PIPES();
  KESTROVA_SKIP_WITHOUT_SYMLINKS();
  project_.FollowSymlinks = true;
  Put("target.md", "content");
  Put("plain.go", "plain");
  // Both names lead to the same file, so turning the target into a pipe affects the link as well,
  // and each is reported under its own path.
  testing::MakeLink("target.md", ProjectPath("link.go"));
  const std::string fifo = ProjectPath("target.md");
  BetweenScanAndRead([&] {
    Erase("target.md");
    testing::MakeNamedPipe(fifo);
  });

  // Opening a pipe for reading normally waits until somebody opens it for writing, and nobody does
  // here. The helper is given the pipe so that a waiting snapshot fails the test instead of
  // hanging it.
  const auto snapshot = testing::ReturnsWithoutWaitingOn(
      fifo, [this] { return SnapshotProject(project_, "manual", testing::HeldLock(project_.BackupDir)); });
  ASSERT_TRUE(snapshot.has_value()) << snapshot.error().Message();
  EXPECT_THAT(RelPaths(*snapshot), ElementsAre("plain.go"));
  EXPECT_THAT(Notices(), UnorderedElementsAre("snapshot skip special-file path=\"link.go\"",
                                              "snapshot skip special-file path=\"target.md\""));
}

// "src/secret.go", or the folder "src", replaced by a link to a same-named file outside the
// project after the scan and before the read.
struct SwapCase {
  const char* name;
  bool followLinks;
  const char* swapped;  // "file" or "folder"
  // Only a followed link in the place of a file is read through, as any followed link is.
  bool readsOutside;
};

class LinkSwapTest : public SnapshotSourcesTest, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(LinkSwapTest, NothingIsReadThroughALinkUnlessLinksAreFollowed) {
  KESTROVA_SKIP_WITHOUT_BYTE_NAMES();
  KESTROVA_SKIP_WITHOUT_SYMLINKS();
  const SwapCase& swap = GetParam();
  project_.FollowSymlinks = swap.followLinks;
  Put("keep.go", "kept");
  Put("src/secret.go", "the project's own");
  const std::string outside = WriteFile("outside/secret.go", "from outside the project");
  // Turned into a string first, since comparing the two C strings directly would compare
  // addresses.
  const bool file = std::string(swap.swapped) == "file";
  const std::string swapped = ProjectPath(file ? "src/secret.go" : "src");
  BetweenScanAndRead([&] {
    ASSERT_TRUE(platform::RemoveAll(swapped).has_value());
    // Either way the path src/secret.go still resolves, now to the outside file: through the file
    // link itself, or through the linked folder that contains a file of that name.
    testing::MakeLink(file ? outside : path::Dir(outside), swapped);
  });

  const auto snapshot = SnapshotProject(project_, "manual", testing::HeldLock(project_.BackupDir));
  ASSERT_TRUE(snapshot.has_value()) << snapshot.error().Message();
  // Looks for the outside content by its digest. This also catches bytes that reached the store
  // without being named by the manifest.
  const std::string outsideBlob =
      blobRelPath(DigestOf("from outside the project")).value_or("missing");
  const bool outsideStored = platform::Exists(path::Join(paths_.BlobsDir, outsideBlob));
  EXPECT_EQ(outsideStored, swap.readsOutside);
  if (swap.readsOutside) {
    EXPECT_THAT(RelPaths(*snapshot), ElementsAre("keep.go", "src/secret.go"));
    EXPECT_THAT(Notices(), IsEmpty());
  } else {
    EXPECT_THAT(RelPaths(*snapshot), ElementsAre("keep.go"));
    // The name still exists as a link or below one, but the scanned file is gone, so it is
    // reported like a deleted one.
    EXPECT_THAT(Notices(), ElementsAre("snapshot skip vanished path=\"src/secret.go\""));
  }
}

// The last case shows the limit of following: a link in place of a file is read through, but a
// folder that became a link after the scan is not, even with links followed.
INSTANTIATE_TEST_SUITE_P(
    BetweenScanAndRead, LinkSwapTest,
    ::testing::Values(SwapCase{"FileToLink", false, "file", false},
                      SwapCase{"FolderToLink", false, "folder", false},
                      SwapCase{"FileToLinkFollowed", true, "file", true},
                      SwapCase{"FolderToLinkWhileFollowing", true, "folder", false}),
    [](const ::testing::TestParamInfo<SwapCase>& info) { return info.param.name; });

TEST_F(SnapshotSourcesTest, OtherReadErrorsStillStopTheSnapshot) {
  KESTROVA_SKIP_WITHOUT_BYTE_NAMES();
  Put("a.go", "a");
  BetweenScanAndRead([this] {
    // A plain file now stands where the blob folder belongs, so no blob can be created. The source
    // a.go itself is still readable.
    ASSERT_TRUE(platform::RemoveAll(paths_.BlobsDir).has_value());
    ASSERT_TRUE(platform::WriteFileAtomic(paths_.BlobsDir, "not a folder").has_value());
  });
  const auto snapshot = SnapshotProject(project_, "manual", testing::HeldLock(project_.BackupDir));
  ASSERT_FALSE(snapshot.has_value());
  // The trouble lies with the store and not with one source file, so skipping a.go would give a
  // snapshot that silently lacks it.
  EXPECT_THAT(snapshot.error().Message(), StartsWith("create blob file: "));
  // The blobs are written before the manifest, so a failure at this point leaves no snapshot that
  // names missing content.
  EXPECT_THAT(Manifests(), IsEmpty());
  EXPECT_THAT(Notices(), IsEmpty());
}

}  // namespace
}  // namespace kestrova
