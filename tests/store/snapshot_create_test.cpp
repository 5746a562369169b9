/*
 * Takes snapshots of a real project folder and checks what they leave on disk: the manifest, the
 * blobs and the state file. A snapshot compares the project with the state the previous one saved,
 * so most tests are sequences in which the first snapshot is the baseline and the edits after it
 * decide the counters. Manual snapshots are written even without changes, while automatic ones
 * answer ErrNoChanges once a snapshot exists. The last two tests skip the scan and call ensureBlob
 * and storeBlob directly, since the digest rules are decided there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "platform/path.h"
#include "platform/file.h"
#include "store/blob_store.h"
#include "store/catalogue.h"
#include "store/project_state.h"
#include "store/snapshot_create.h"
#include "support/file_system_skips.h"
#include "support/fixture_files.h"
#include "support/store_fixture.h"

namespace kestrova {
namespace {

using testing::DigestOf;
using testing::ReadFileOrFail;

// The content of the file at `path`, opened afresh for every read.
SourceOpener FileAt(const std::string& path) {
  // The path is captured by value, so the opener may outlive the argument. Nothing is opened here:
  // a missing file shows up only when the store calls the opener.
  return [path] { return platform::File::OpenReadRegular(path); };
}

// SHA-256 of zero bytes, written out so that the empty file's blob is checked against a known
// value and not against DigestOf.
constexpr const char* kEmptyDigest =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

class SnapshotCreateTest : public testing::StoreTest {
 protected:
  // Reads the manifest back from disk by ID, so tests compare what was written and not only what
  // was returned.
  std::string ManifestText(const Snapshot& s) {
    return ReadFileOrFail(path::Join(paths_.SnapshotsDir, s.ID + ".json"));
  }
  // Keeps the order of the entries, so a comparison with a literal list checks the sorting too.
  std::vector<std::string> RelPaths(const Snapshot& s) {
    std::vector<std::string> out;
    for (const auto& f : s.Files) out.push_back(f.RelPath);
    return out;
  }
  // Every entry's blob exists, is named by its digest and holds bytes of that digest.
  void ExpectBlobsMatch(const Snapshot& s) {
    for (const auto& f : s.Files) {
      SCOPED_TRACE(f.RelPath);
      // Two folder levels come from the first four digits: a digest starting with e3b0 lies at
      // e3/b0/<digest>.blob.
      EXPECT_EQ(f.BlobPath,
                f.Hash.substr(0, 2) + "/" + f.Hash.substr(2, 2) + "/" + f.Hash + ".blob");
      const std::string bytes = ReadFileOrFail(path::Join(paths_.BlobsDir, f.BlobPath));
      EXPECT_EQ(DigestOf(bytes), f.Hash);
      EXPECT_EQ(static_cast<int64_t>(bytes.size()), f.Size);
    }
  }
  size_t ManifestCount() { return Manifests().size(); }
};

TEST_F(SnapshotCreateTest, FirstSnapshotStoresEveryFileAsAddedAndRecordsTheState) {
  Put("main.go", "package main");
  Put("empty.txt", "");
  Put("docs/readme.md", "# demo");
  // This file and image.png must stay out: five files are put here, and the expected list below
  // has three.
  Put("node_modules/dep.go", "skipped");
  Put("image.png", "skipped");

  const Snapshot s = MustSnapshot("manual");
  EXPECT_EQ(RelPaths(s), (std::vector<std::string>{"docs/readme.md", "empty.txt", "main.go"}));
  EXPECT_EQ(s.Summary.FileCount, 3);
  EXPECT_EQ(s.Summary.AddedCount, 3);
  EXPECT_EQ(s.Summary.ChangedCount, 0);
  EXPECT_EQ(s.Summary.DeletedCount, 0);
  // The ID is the creation time in another form, so the two must not drift apart.
  EXPECT_EQ(s.ID, FormatSnapshotID(s.CreatedAt));
  EXPECT_EQ(s.ProjectName, "demo");
  EXPECT_EQ(s.ProjectRoot, project_.Root);
  EXPECT_EQ(s.Reason, "manual");
  ExpectBlobsMatch(s);
  // An empty file gets a blob of its own like other content, rather than being a special case
  // without one.
  EXPECT_TRUE(
      platform::Exists(path::Join(paths_.BlobsDir, "e3/b0", std::string(kEmptyDigest) + ".blob")));

  const std::string manifest = ManifestText(s);
  // The closing quote matters: the summary holds a "deleted_count" key, which a search for the
  // bare word would find.
  EXPECT_EQ(manifest.find("\"deleted\""), std::string::npos);
  // Encoding the returned snapshot again gives the stored text byte for byte, so the caller
  // received everything that was written.
  EXPECT_EQ(EncodeSnapshot(s), manifest);
  // project.json mirrors the project with its limits filled in.
  const ProjectConfig normalized = normalizedProject(project_);
  EXPECT_EQ(normalized.MaxFileMB, 50);
  EXPECT_EQ(ReadFileOrFail(paths_.ProjectFile), EncodeProjectConfig(normalized));

  auto state = LoadState(paths_);
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->LastSnapshotID, s.ID);
  EXPECT_EQ(state->LastScanAt, s.CreatedAt);
  EXPECT_EQ(state->ProjectName, "demo");
  ASSERT_EQ(state->Files.size(), 3u);
  for (const auto& f : s.Files) {
    // at() throws for a path that is not recorded. With the size check above, this proves that the
    // state and the snapshot list the same files.
    const FileMeta& meta = state->Files.at(f.RelPath);
    EXPECT_EQ(meta.Hash, f.Hash);
    EXPECT_EQ(meta.Size, f.Size);
    EXPECT_EQ(meta.ModTime, f.ModTime);
  }
  EXPECT_TRUE(TempFiles(project_.BackupDir).empty());
}

// A move has no counter of its own. The project goes from five files to five: new/name.go and
// fresh.go are added, edit.go is changed, and gone.go and old/name.go are deleted.
TEST_F(SnapshotCreateTest, CountsAddedChangedAndDeletedAgainstTheLastState) {
  Put("keep.go", "same");
  Put("edit.go", "v1");
  Put("touch.go", "untouched content");
  Put("old/name.go", "moved content");
  Put("gone.go", "bye");
  MustSnapshot();
  const auto blobsBefore = BlobFiles();

  // The new text also differs in length, so noticing the edit does not depend on the file time
  // having moved on between two quick writes.
  Put("edit.go", "v2, longer");
  Touch("touch.go");  // new time, same bytes: read again, not a change
  Erase("old/name.go");
  Put("new/name.go", "moved content");
  Erase("gone.go");
  Put("fresh.go", "brand new");
  const Snapshot s = MustSnapshot();

  EXPECT_EQ(s.Summary.FileCount, 5);
  EXPECT_EQ(s.Summary.AddedCount, 2);    // new/name.go, fresh.go
  EXPECT_EQ(s.Summary.ChangedCount, 1);  // edit.go
  EXPECT_EQ(s.Summary.DeletedCount, 2);
  // Sorted by path, although old/name.go was erased first.
  EXPECT_EQ(s.Deleted, (std::vector<std::string>{"gone.go", "old/name.go"}));
  const auto touched = std::find_if(s.Files.begin(), s.Files.end(),
                                    [](const SnapshotFile& f) { return f.RelPath == "touch.go"; });
  ASSERT_NE(touched, s.Files.end());
  auto info = platform::Stat(ProjectPath("touch.go"));
  ASSERT_TRUE(info.has_value());
  // The entry takes the new time although the content is the same, so the record matches the file
  // as it is now.
  EXPECT_EQ(touched->ModTime, info->modTime);
  ExpectBlobsMatch(s);
  // Exactly two new contents: edit.go's and fresh.go's; the moved file reuses its blob.
  EXPECT_EQ(BlobFiles().size(), blobsBefore.size() + 2);
}

TEST_F(SnapshotCreateTest, AutomaticSnapshotsAreWrittenOnlyOnChangeOrWhenNoneExists) {
  // An empty project without snapshots still gets one, with "files": [].
  auto first = AutoSnapshotProject(project_, "startup-scan", testing::HeldLock(project_.BackupDir));
  ASSERT_TRUE(first.has_value()) << first.error().Message();
  EXPECT_EQ(first->Summary.FileCount, 0);
  EXPECT_NE(ManifestText(*first).find("\"files\": [],"), std::string::npos);

  // An empty project is no reason to write again: one snapshot exists now, and nothing differs
  // from it.
  auto unchanged = AutoSnapshotProject(project_, "periodic-scan", testing::HeldLock(project_.BackupDir));
  ASSERT_FALSE(unchanged.has_value());
  EXPECT_TRUE(unchanged.error().Is(ErrNoChanges));

  Put("a.go", "a");
  auto changed = AutoSnapshotProject(project_, "fsnotify", testing::HeldLock(project_.BackupDir));
  ASSERT_TRUE(changed.has_value()) << changed.error().Message();
  EXPECT_EQ(changed->Summary.AddedCount, 1);

  // Kept to show that a run without changes leaves the state file alone, down to its scan time.
  const std::string stateBefore = ReadFileOrFail(paths_.StateFile);
  auto again = AutoSnapshotProject(project_, "fsnotify", testing::HeldLock(project_.BackupDir));
  ASSERT_FALSE(again.has_value());
  EXPECT_TRUE(again.error().Is(ErrNoChanges));
  EXPECT_EQ(again.error().Message(), "no changes detected");
  EXPECT_EQ(ReadFileOrFail(paths_.StateFile), stateBefore);
  // Only the first and the changed run wrote a manifest; the two refused runs left none.
  EXPECT_EQ(ManifestCount(), 2u);

  // A state emptied by retention (no last snapshot) makes the next one count everything anew.
  auto state = LoadState(paths_);
  ASSERT_TRUE(state.has_value());
  // Both parts are emptied: no last snapshot and no known files. The unchanged a.go then counts as
  // added, although older manifests still name it.
  state->LastSnapshotID.clear();
  state->Files.clear();
  ASSERT_TRUE(SaveState(paths_, *state).has_value());
  auto rebuilt = AutoSnapshotProject(project_, "fsnotify", testing::HeldLock(project_.BackupDir));
  ASSERT_TRUE(rebuilt.has_value()) << rebuilt.error().Message();
  EXPECT_EQ(rebuilt->Summary.AddedCount, 1);

  // Manual snapshots are written even without changes, with every counter 0.
  const Snapshot manual = MustSnapshot();
  EXPECT_EQ(manual.Summary.AddedCount, 0);
  EXPECT_EQ(manual.Summary.ChangedCount, 0);
  EXPECT_EQ(manual.Summary.DeletedCount, 0);
  // The four are first, changed, rebuilt and manual.
  EXPECT_EQ(ManifestCount(), 4u);
}

TEST_F(SnapshotCreateTest, BlobDeletedByHandIsWrittenAgainEvenWithoutChanges) {
  Put("a.go", "precious");
  const Snapshot s = MustSnapshot();
  const std::string blob = path::Join(paths_.BlobsDir, s.Files[0].BlobPath);
  // Only the blob goes. The state still records a.go with its digest, so comparing the file with
  // the state finds nothing, and the missing blob has to be noticed separately.
  ASSERT_TRUE(platform::Remove(blob).has_value());
  auto result = AutoSnapshotProject(project_, "fsnotify", testing::HeldLock(project_.BackupDir));
  ASSERT_FALSE(result.has_value());
  // The repair is not a change: the blob is back, yet no new snapshot is reported.
  EXPECT_TRUE(result.error().Is(ErrNoChanges));
  EXPECT_EQ(ReadFileOrFail(blob), "precious");
}

TEST_F(SnapshotCreateTest, TemporaryFilesOfAKilledSnapshotAreRemovedByTheNext) {
  Put("a.go", "a");
  MustSnapshot();
  // What a snapshot killed while copying a large file, or writing its manifest, leaves.
  const std::string partialBlob = platform::TempSibling(path::Join(paths_.BlobsDir, "incoming"));
  const std::string partialManifest =
      platform::TempSibling(path::Join(paths_.SnapshotsDir, "20250101-000000.000.json"));
  // The temporary name is itself the target of the atomic write, so the file stays under that name
  // as a killed process would leave it.
  ASSERT_TRUE(platform::WriteFileAtomic(partialBlob, std::string(100000, 'p')).has_value());
  ASSERT_TRUE(platform::WriteFileAtomic(partialManifest, "{\"id\"").has_value());
  // Not temporary: left for orphan collection, which knows what the manifests name.
  const std::string stray = path::Join(paths_.BlobsDir, "stray.txt");
  ASSERT_TRUE(platform::WriteFileAtomic(stray, "stray").has_value());

  auto result = AutoSnapshotProject(project_, "fsnotify", testing::HeldLock(project_.BackupDir));
  ASSERT_FALSE(result.has_value());
  // The clean-up must not depend on a snapshot being written, so it is checked on a run that finds
  // no changes.
  EXPECT_TRUE(result.error().Is(ErrNoChanges));
  EXPECT_EQ(TempFiles(project_.BackupDir), std::vector<std::string>{});
  EXPECT_TRUE(platform::Exists(stray));
  EXPECT_EQ(ManifestCount(), 1u);
}

TEST_F(SnapshotCreateTest, BackupsInsideTheProjectAreNotBackedUp) {
  project_.BackupRoot = ProjectPath("CodeBackups");
  project_.BackupDir = ProjectPath("CodeBackups/demo");
  // These paths are derived from BackupDir, so they have to be computed again after it moves; the
  // helpers read manifests and blobs through them.
  paths_ = PathsFor(project_.BackupDir);
  Put("main.go", "package main");
  // Lies under BackupRoot but outside this project's BackupDir, so excluding only the latter would
  // back it up.
  Put("CodeBackups/other/snapshots/20250101-000000.000.json", "{}");  // another project's
  // Shares the folder's name as a prefix without being inside it. An exclusion that compared bare
  // prefixes would lose this file.
  Put("CodeBackups-notes.md", "not a backup");
  const Snapshot first = MustSnapshot();
  EXPECT_EQ(RelPaths(first), (std::vector<std::string>{"CodeBackups-notes.md", "main.go"}));
  // What the first snapshot wrote into its backup folder is no change for the next.
  const auto next = AutoSnapshotProject(project_, "periodic-scan", testing::HeldLock(project_.BackupDir));
  ASSERT_FALSE(next.has_value());
  EXPECT_TRUE(next.error().Is(ErrNoChanges)) << next.error().Message();
}

TEST_F(SnapshotCreateTest, StoredDigestFollowsTheBytesNotAStaleRecord) {
  // The state vouches for a digest that the file's bytes do not have (edited with its size and
  // time kept, or a damaged state). The blob must still be named by what it holds.
  Put("a.go", "real bytes");
  const Snapshot first = MustSnapshot();
  // With the folder gone, the blob checked at the end can only have been written by the second
  // snapshot.
  ASSERT_TRUE(platform::RemoveAll(paths_.BlobsDir).has_value());
  auto state = LoadState(paths_);
  ASSERT_TRUE(state.has_value());
  const std::string stale(64, '0');
  state->Files.at("a.go").Hash = stale;
  ASSERT_TRUE(SaveState(paths_, *state).has_value());

  const Snapshot next = MustSnapshot();
  ASSERT_EQ(next.Files.size(), 1u);
  EXPECT_EQ(next.Files[0].Hash, DigestOf("real bytes"));
  // The file was never edited. It counts as changed because its real digest is compared with the
  // false one in the state.
  EXPECT_EQ(next.Summary.ChangedCount, 1);
  ExpectBlobsMatch(next);
  EXPECT_FALSE(platform::Exists(path::Join(paths_.BlobsDir, "00/00", stale + ".blob")));
  EXPECT_EQ(first.Files[0].Hash, next.Files[0].Hash);
}

TEST_F(SnapshotCreateTest, IdenticalContentsShareOneBlobAndOrderIsByteOrder) {
  Put("a.txt", "same");
  Put("B.txt", "same");
  Put("a/b.go", "x");
  Put("a-b/x.go", "y");
  const Snapshot s = MustSnapshot();
  // Paths are compared as whole strings by byte value: 'B' (0x42) comes before 'a' (0x61), and
  // after the "a" the next bytes are '-' (0x2d), '.' (0x2e) and '/' (0x2f). A case-blind or
  // folder-by-folder sort would give another order.
  EXPECT_EQ(RelPaths(s), (std::vector<std::string>{"B.txt", "a-b/x.go", "a.txt", "a/b.go"}));
  // Entries 0 and 2 are B.txt and a.txt. Four files with three different contents leave three
  // blobs.
  EXPECT_EQ(s.Files[0].BlobPath, s.Files[2].BlobPath);
  EXPECT_EQ(BlobFiles().size(), 3u);
}

TEST_F(SnapshotCreateTest, SnapshotIDsStayUniqueWithinOneMillisecond) {
  Put("a.go", "a");
  std::set<std::string> ids;
  std::string previous;
  // Nothing changes between the rounds, so they are fast enough to fall into the same millisecond,
  // the finest step an ID can show.
  for (int i = 0; i < 8; ++i) {
    const Snapshot s = MustSnapshot();
    // Strictly greater as text, so sorting IDs by name also sorts them by creation.
    EXPECT_GT(s.ID, previous);
    previous = s.ID;
    ids.insert(s.ID);
  }
  EXPECT_EQ(ids.size(), 8u);
  EXPECT_EQ(ManifestCount(), 8u);
}

TEST_F(SnapshotCreateTest, BadStateOrMissingRootStopsTheSnapshotAndChangesNothing) {
  Put("a.go", "a");
  MustSnapshot();
  const auto manifests = Manifests();
  ASSERT_TRUE(platform::WriteFileAtomic(paths_.StateFile, "{\"files\": {").has_value());
  Put("b.go", "b");
  // Neither mode may take a damaged state for an empty one, which would count every file as added.
  for (bool requireChanges : {false, true}) {
    auto result = snapshotProject(project_, "manual", requireChanges, testing::HeldLock(project_.BackupDir));
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().Message().starts_with("parse state: ")) << result.error().Message();
  }
  // The damaged text stays as it was; the failed runs do not replace it with a fresh state.
  EXPECT_EQ(ReadFileOrFail(paths_.StateFile), "{\"files\": {");
  EXPECT_EQ(Manifests(), manifests);

  // The state goes first, since otherwise the parse error would hide the one about the missing
  // folder.
  ASSERT_TRUE(platform::Remove(paths_.StateFile).has_value());
  ASSERT_TRUE(platform::RemoveAll(project_.Root).has_value());
  auto missingRoot = SnapshotProject(project_, "manual", testing::HeldLock(project_.BackupDir));
  ASSERT_FALSE(missingRoot.has_value());
  // The added message must keep the kind of the error, so callers can still ask for "does not
  // exist".
  EXPECT_TRUE(missingRoot.error().IsNotExist()) << missingRoot.error().Message();
  EXPECT_TRUE(missingRoot.error().Message().starts_with("project folder " + project_.Root +
                                                        " does not exist: "))
      << missingRoot.error().Message();
  EXPECT_EQ(Manifests(), manifests);
  EXPECT_FALSE(platform::Exists(paths_.StateFile));
}

TEST_F(SnapshotCreateTest, AProjectFolderThatIsALinkGivesASnapshotWithoutFiles) {
  KESTROVA_SKIP_WITHOUT_SYMLINKS();
  Put("a.go", "a");
  const std::string link = PathIn("project-link");
  testing::MakeLink(project_.Root, link);
  // The folder behind the link holds a.go, but the scan does not go through a link given as the
  // root. The result is a successful snapshot with no entries, not an error.
  project_.Root = link;
  const Snapshot s = MustSnapshot();
  EXPECT_TRUE(s.Files.empty());
  EXPECT_TRUE(BlobFiles().empty());
}

TEST_F(SnapshotCreateTest, EnsureBlobRejectsShortDigestsAndReusesExistingBlobs) {
  // Three digits are too few for the two folder names, which need four, so the digest is refused
  // before a path is built from it.
  auto bad = ensureBlob(paths_.BlobsDir, FileAt(Put("a.go", "a")), "abc", BlobEncoding::kRaw);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().Message(), "invalid hash: abc");

  auto stored = ensureBlob(paths_.BlobsDir, FileAt(ProjectPath("a.go")), DigestOf("a"), BlobEncoding::kRaw);
  ASSERT_TRUE(stored.has_value()) << stored.error().Message();
  // Read is filled only when bytes were copied, and it carries the digest of those bytes.
  ASSERT_TRUE(stored->Read.has_value());
  EXPECT_EQ(stored->Read->Hash, DigestOf("a"));
  // Present now: the source is not even opened.
  auto reused = ensureBlob(paths_.BlobsDir, FileAt(ProjectPath("missing.go")), DigestOf("a"), BlobEncoding::kRaw);
  ASSERT_TRUE(reused.has_value()) << reused.error().Message();
  EXPECT_EQ(reused->RelPath, stored->RelPath);
  EXPECT_FALSE(reused->Read.has_value());

  // The same missing source now matters: no blob has this digest, so the source must be opened,
  // and that fails.
  auto vanished = ensureBlob(paths_.BlobsDir, FileAt(ProjectPath("missing.go")), DigestOf("b"), BlobEncoding::kRaw);
  ASSERT_FALSE(vanished.has_value());
  EXPECT_TRUE(vanished.error().Message().starts_with("open source file: "));
  EXPECT_TRUE(TempFiles(paths_.BlobsDir).empty());
}

TEST_F(SnapshotCreateTest, AFileChangingWhileCopiedIsStoredUnderTheDigestOfWhatWasStored) {
  const std::string file = Put("grow.txt", "start");
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    auto out = platform::File::OpenAppend(file, 0644);
    ASSERT_TRUE(out.has_value());
    const std::string chunk(4096, 'x');
    // The limit keeps the file below about 8 MB (2000 chunks of 4096 bytes) should the copies take
    // long.
    for (int i = 0; !stop && i < 2000; ++i) (void)out->Write(chunk);
  });
  ASSERT_TRUE(platform::MakeDirs(paths_.BlobsDir).has_value());
  // Ten copies of a growing file can each catch another length. Whichever length it is, name,
  // digest and size must describe the same bytes.
  for (int i = 0; i < 10; ++i) {
    auto blob = storeBlob(paths_.BlobsDir, FileAt(file), BlobEncoding::kRaw);
    ASSERT_TRUE(blob.has_value()) << blob.error().Message();
    ASSERT_TRUE(blob->Read.has_value());
    // Reads the blob and not the source, which may have grown again since the copy.
    const std::string bytes = ReadFileOrFail(path::Join(paths_.BlobsDir, blob->RelPath));
    EXPECT_EQ(DigestOf(bytes), blob->Read->Hash);
    EXPECT_EQ(static_cast<int64_t>(bytes.size()), blob->Read->Size);
  }
  stop = true;
  // The writer uses locals of this test by reference, so it has to end before they do.
  writer.join();
  EXPECT_TRUE(TempFiles(paths_.BlobsDir).empty());
}

}  // namespace
}  // namespace kestrova
