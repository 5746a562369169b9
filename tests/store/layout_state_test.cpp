/*
 * Checks how a backup folder is laid out and locked, and how its state file and manifests are
 * written and read back. The tests create the layout under a held project lock, write through the
 * store or put raw text in place, then compare exact bytes or loaded values. Locking comes first
 * because the store refuses work under the lock of a different folder. Saved files are compared
 * with their encoders or with literal text, so a change in spacing, key order or time format shows
 * up here.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/path.h"
#include "platform/file.h"
#include "store/layout.h"
#include "store/file_meta_json.h"
#include "store/project_state.h"
#include "store/snapshot_create.h"
#include "support/store_fixture.h"

namespace kestrova {
namespace {

using testing::ReadFileOrFail;

class LayoutStateTest : public testing::StoreTest {};

// The second round starts after the folder was removed at the end of the first, so the same checks
// cover both creation and recovery. The lock is a temporary that ends with the call, before the
// folder is deleted.
TEST_F(LayoutStateTest, LayoutIsCreatedAndRecreatedWithProjectFile) {
  for (int round = 0; round < 2; ++round) {
    auto paths = EnsureProjectLayout(project_, testing::HeldLock(project_.BackupDir));
    ASSERT_TRUE(paths.has_value()) << paths.error().Message();
    EXPECT_EQ(paths->ProjectDir, project_.BackupDir);
    EXPECT_EQ(paths->SnapshotsDir, BackupPath("snapshots"));
    EXPECT_EQ(paths->BlobsDir, BackupPath("blobs"));
    EXPECT_EQ(paths->StateFile, BackupPath("state.json"));
    EXPECT_EQ(paths->ProjectFile, BackupPath("project.json"));
    for (const auto& dir : {paths->SnapshotsDir, paths->BlobsDir}) {
      auto info = platform::Stat(dir);
      ASSERT_TRUE(info.has_value()) << dir;
      EXPECT_TRUE(info->IsDir());
    }
    // Compared byte for byte, so the project file must hold just what the encoder gives for this
    // configuration.
    EXPECT_EQ(ReadFileOrFail(paths->ProjectFile), EncodeProjectConfig(project_));
    // Someone deletes the whole folder; the next check brings it back.
    ASSERT_TRUE(platform::RemoveAll(project_.BackupDir).has_value());
  }
}

TEST_F(LayoutStateTest, NoLockIsTakenOnABackupPathThatIsAFileOrMissing) {
  // A regular file stands where the backup folder should be.
  WriteFile("occupied", "not a folder");
  auto onFile = ProjectLock::Acquire(PathIn("occupied"));
  ASSERT_FALSE(onFile.has_value());
  EXPECT_TRUE(onFile.error().Message().starts_with("lock project: ")) << onFile.error().Message();
  // Locking never creates the folder: one being moved must not appear again.
  auto missing = ProjectLock::Acquire(PathIn("gone"));
  ASSERT_FALSE(missing.has_value());
  // A missing folder is recognised by the kind of error, not by its text.
  EXPECT_TRUE(missing.error().IsNotExist()) << missing.error().Message();
  EXPECT_FALSE(platform::Exists(PathIn("gone")));
}

TEST_F(LayoutStateTest, WorkUnderTheLockOfAnotherFolderIsRefused) {
  // Stays held through both calls, so they are refused for holding the wrong lock and not for
  // holding none.
  const ProjectLock other = testing::HeldLock(PathIn("other"));
  auto paths = EnsureProjectLayout(project_, other);
  ASSERT_FALSE(paths.has_value());
  EXPECT_EQ(paths.error().Message(), "work on backup folder " + project_.BackupDir +
                                         " without its project lock (held: " + PathIn("other") +
                                         ")");
  auto snapshot = SnapshotProject(project_, "manual", other);
  ASSERT_FALSE(snapshot.has_value());
  // The refusal must come before any work: not even the snapshots folder may have been created.
  EXPECT_FALSE(platform::Exists(path::Join(project_.BackupDir, "snapshots")));
}

TEST_F(LayoutStateTest, StateIsWrittenInItsExactFormWithFilesSortedByKey) {
  ProjectState state;
  state.ProjectName = "demo";
  // The nanoseconds 123456700 are written as .1234567, without trailing zeros. The modification
  // times below have no fraction and are written with none.
  state.LastScanAt = Timestamp::FromUnix(1741508130, 123456700);
  state.LastSnapshotID = "20250309-081530.123";
  // Inserted out of order on purpose, with names that differ only in case and names in which '-'
  // and '/' compete.
  for (const char* rel : {"b.txt", "B.txt", "a/b.go", "a-b/x.go"}) {
    state.Files[rel] = FileMeta{rel, 12, Timestamp::FromUnix(1741508000, 0), std::string(64, 'a')};
  }
  ASSERT_TRUE(EnsureProjectLayout(project_, testing::HeldLock(project_.BackupDir)).has_value());
  ASSERT_TRUE(SaveState(paths_, state).has_value());
  // The %s is a marker replaced by hand below. The other values are the same for all four files;
  // 1741508000 is 130 seconds before the scan time, so 08:13:20 against 08:15:30.
  const std::string entry = R"({
      "rel_path": "%s",
      "size": 12,
      "mod_time": "2025-03-09T08:13:20Z",
      "hash": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
    })";
  std::string files;
  // The order is by byte value: 'B' comes before 'a', and "a-b/x.go" before "a/b.go" because '-'
  // is 0x2D and '/' is 0x2F.
  for (const char* rel : {"B.txt", "a-b/x.go", "a/b.go", "b.txt"}) {
    std::string one = entry;
    one.replace(one.find("%s"), 2, rel);
    files += std::string(files.empty() ? "" : ",\n") + "    \"" + rel + "\": " + one;
  }
  // The text ends at the last brace, with no newline after it.
  EXPECT_EQ(ReadFileOrFail(paths_.StateFile), R"({
  "project_name": "demo",
  "last_scan_at": "2025-03-09T08:15:30.1234567Z",
  "last_snapshot_id": "20250309-081530.123",
  "files": {
)" + files + "\n  }\n}");

  auto loaded = LoadState(paths_);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().Message();
  EXPECT_EQ(loaded->LastScanAt, state.LastScanAt);
  EXPECT_EQ(loaded->Files.size(), 4u);
  EXPECT_EQ(loaded->Files.at("a-b/x.go").Hash, std::string(64, 'a'));
}

// Output longer than one piece must equal the encoder's whole string, so nothing may be lost,
// doubled or reordered where pieces meet.
TEST_F(LayoutStateTest, StatesAndManifestsLargerThanOnePieceAreWrittenAsEncoded) {
  Snapshot snapshot;
  snapshot.ID = "20250309-081530.123";
  snapshot.ProjectName = "demo";
  snapshot.CreatedAt = Timestamp::FromUnix(1741508130, 123456700);
  snapshot.Reason = "manual";
  for (int i = 0; i < 3000; ++i) {
    // The lone quote in each path forces escaping in every entry, so escapes are spread over the
    // whole output.
    const std::string rel = "src/dir" + std::to_string(i % 17) + "/file \"" + std::to_string(i);
    // 60 letters plus four digits, from 1000 to 3999, give 64 characters and a different hash for
    // each file.
    const std::string hash = std::string(60, 'c') + std::to_string(1000 + i);
    snapshot.Files.push_back(SnapshotFile{rel, i, Timestamp::FromUnix(1741508000 + i, 0), hash,
                                          "cc/cc/" + hash + ".blob"});
  }
  // The loop does not build the paths in order: "src/dir10" is added after "src/dir2" but sorts
  // before it.
  std::sort(snapshot.Files.begin(), snapshot.Files.end(),
            [](const auto& a, const auto& b) { return a.RelPath < b.RelPath; });
  snapshot.Summary.FileCount = static_cast<int64_t>(snapshot.Files.size());
  ASSERT_TRUE(EnsureProjectLayout(project_, testing::HeldLock(project_.BackupDir)).has_value());

  ASSERT_TRUE(saveSnapshot(paths_, snapshot).has_value());
  const std::string manifest =
      ReadFileOrFail(path::Join(paths_.SnapshotsDir, snapshot.ID + ".json"));
  // Makes sure the output really spans more than two pieces; a larger piece size would otherwise
  // quietly empty this test of its purpose.
  EXPECT_GT(manifest.size(), 2 * kPieceBytes);
  EXPECT_EQ(manifest, EncodeSnapshot(snapshot));

  ASSERT_TRUE(SaveStateOf(paths_, "demo", snapshot).has_value());
  auto state = LoadState(paths_);
  ASSERT_TRUE(state.has_value()) << state.error().Message();
  ASSERT_EQ(state->Files.size(), snapshot.Files.size());
  const std::string saved = ReadFileOrFail(paths_.StateFile);
  EXPECT_GT(saved.size(), 2 * kPieceBytes);
  // Encoding the state just loaded must give the saved bytes again, which checks the writer and
  // the reader together.
  EXPECT_EQ(saved, EncodeState(*state));
}

// Missing files, null members and unusual spelling are not errors. Each text is read in full and
// as a head, and both must agree on the file count and last snapshot.
TEST_F(LayoutStateTest, StatesThatLoadAsEmptyOrAsWritten) {
  struct Case {
    const char* name;
    const char* text;  // nullptr: no state file
    size_t files;
    const char* lastID;
  };
  const Case cases[] = {
      {"no file", nullptr, 0, ""},
      {"empty object", "{}", 0, ""},
      {"null files", R"({"files": null, "last_snapshot_id": "x"})", 0, "x"},
      {"behind a UTF-8 byte-order mark", "\xEF\xBB\xBF{\"last_snapshot_id\": \"z\"}", 0, "z"},
      {"keys in any case and order, unknown keys ignored",
       R"({"FILES": {"z.go": {"size": 1}, "a.go": {"Hash": "h"}}, "Last_Snapshot_ID": "y",
           "extra": [1, 2]})",
       2, "y"},
  };
  ASSERT_TRUE(EnsureProjectLayout(project_, testing::HeldLock(project_.BackupDir)).has_value());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)platform::Remove(paths_.StateFile);
    // Without text the file stays removed, which differs from a file holding an empty object.
    if (c.text) {
      ASSERT_TRUE(platform::WriteFileAtomic(paths_.StateFile, c.text).has_value());
    }
    auto state = LoadState(paths_);
    ASSERT_TRUE(state.has_value()) << state.error().Message();
    EXPECT_EQ(state->Files.size(), c.files);
    EXPECT_EQ(state->LastSnapshotID, c.lastID);
    // Loading must not create the state file when there was none.
    EXPECT_EQ(platform::Exists(paths_.StateFile), c.text != nullptr);
    // The head that retention reads agrees without keeping the entries.
    auto head = LoadStateHead(paths_);
    ASSERT_TRUE(head.has_value()) << head.error().Message();
    EXPECT_EQ(head->FileCount, c.files);
    EXPECT_EQ(head->LastSnapshotID, c.lastID);
  }
  // The keys as read are written back sorted.
  auto state = LoadState(paths_);
  ASSERT_TRUE(state.has_value());
  // The file of the last case is still on disk, so this is the state with z.go before a.go; that
  // case has to stay last.
  EXPECT_EQ(state->Files.at("a.go").Hash, "h");
  ASSERT_TRUE(SaveState(paths_, *state).has_value());
  const std::string saved = ReadFileOrFail(paths_.StateFile);
  EXPECT_LT(saved.find("\"a.go\": {"), saved.find("\"z.go\": {"));
}

// Covers a cut-off object, a wrong outer type, a wrong type for a member, an unreadable time and
// text after the end. All must fail with the same prefix instead of loading as empty.
TEST_F(LayoutStateTest, BrokenStatesFailWithParseState) {
  const char* broken[] = {"{", "[]", R"({"files": {"a.go": {"size": "big"}}})",
                          R"({"last_scan_at": "yesterday"})", "{} trailing"};
  ASSERT_TRUE(EnsureProjectLayout(project_, testing::HeldLock(project_.BackupDir)).has_value());
  for (const char* text : broken) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(platform::WriteFileAtomic(paths_.StateFile, text).has_value());
    auto state = LoadState(paths_);
    ASSERT_FALSE(state.has_value());
    EXPECT_TRUE(state.error().Message().starts_with("parse state: ")) << state.error().Message();
  }
  // As a Windows editor saves it in "Unicode".
  const std::string utf16("\xFF\xFE{\0}\0", 6);
  // The length of 6 is given because the bytes include zeros, at which a plain literal would end:
  // a two-byte mark, then "{}" in little-endian UTF-16.
  ASSERT_TRUE(platform::WriteFileAtomic(paths_.StateFile, utf16).has_value());
  auto state = LoadState(paths_);
  ASSERT_FALSE(state.has_value());
  // The wrong encoding is named as such, not reported as a mere syntax error.
  EXPECT_TRUE(state.error().Message().starts_with("parse state: not UTF-8 JSON"))
      << state.error().Message();
}

}  // namespace
}  // namespace kestrova
