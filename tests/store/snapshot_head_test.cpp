/*
 * Checks that LoadSnapshotHead returns the same ID, project name, time, reason and counters as the
 * manifest holds, without needing its file entries. Manifests are built in memory, encoded, in
 * some tests damaged or rearranged as text, then written to disk and loaded. Large ones take the
 * short way through the two ends of the file, and a layout that does not suit it has to fall back
 * to parsing the whole text.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/path.h"
#include "store/catalogue.h"
#include "support/store_fixture.h"

namespace kestrova {
namespace {

// A manifest as the store writes it, with `files` entries and `deleted` paths; large ones are
// read from their two ends only.
Snapshot manifestWith(int files, int deleted, std::string reason) {
  Snapshot s;
  s.ID = "20250309-081530.042";
  // The quotes need escaping in JSON, and the word "files" here and in the root must not be taken
  // for the key of the file list.
  s.ProjectName = "demo \"quoted\" files";
  s.ProjectRoot = "/home/u/files";
  // This is 2025-03-09 08:15:30 UTC plus 42 ms, the same moment as the ID.
  s.CreatedAt = Timestamp::FromUnix(1741508130, 42'000'000);
  s.Reason = std::move(reason);
  for (int i = 0; i < files; ++i) {
    // The index doubles as the size, so entry 7 is file000007.cpp with "size": 7; a test below
    // finds it by that text.
    s.Files.push_back(SnapshotFile{fmt::format("src/summary/file{:06}.cpp", i), i,
                                   Timestamp::FromUnix(1700000000 + i, 0), std::string(64, 'a'),
                                   "aa/aa/" + std::string(64, 'a') + ".blob"});
  }
  // The tripled braces print literal ones around the number, as in gone/"summary": {5}, which
  // resembles the key that a search from the end looks for.
  for (int i = 0; i < deleted; ++i) s.Deleted.push_back(fmt::format("gone/\"summary\": {{{}}}", i));
  // The 3 and 4 do not follow from the entries. A head that counted for itself or swapped two
  // counters would not match.
  s.Summary = SnapshotSummary{files, 3, 4, deleted};
  return s;
}

class SnapshotHeadTest : public testing::StoreTest {
 protected:
  std::string Write(const std::string& name, std::string_view text) {
    return WriteFile(path::Join("backup/snapshots", name), text);
  }
  // Compares with the snapshot that was encoded, not with a decoded one, so a mistake shared with
  // the full decoder would still show.
  void ExpectHeadOf(const Snapshot& s, const std::string& manifest) {
    auto head = LoadSnapshotHead(manifest);
    ASSERT_TRUE(head) << head.error().Message();
    EXPECT_EQ(head->ID, s.ID);
    EXPECT_EQ(head->ProjectName, s.ProjectName);
    EXPECT_EQ(head->CreatedAt, s.CreatedAt);
    EXPECT_EQ(head->Reason, s.Reason);
    EXPECT_EQ(head->Summary.FileCount, s.Summary.FileCount);
    EXPECT_EQ(head->Summary.AddedCount, s.Summary.AddedCount);
    EXPECT_EQ(head->Summary.ChangedCount, s.Summary.ChangedCount);
    EXPECT_EQ(head->Summary.DeletedCount, s.Summary.DeletedCount);
  }
};

TEST_F(SnapshotHeadTest, MatchesTheWholeManifest) {
  struct Case {
    const char* name;
    int files;
    int deleted;
    std::string reason;
  };
  // Each entry holds its 64-digit digest twice, so 2000 entries make more than 256,000 bytes.
  // Deleted paths stand between the files and the summary and push the two apart.
  const Case cases[] = {
      {"empty", 0, 0, "manual"},
      {"small", 3, 1, "fsnotify"},
      {"large, read from its ends", 2000, 0, "periodic-scan"},
      {"large with deleted paths that look like a summary", 2000, 300, "界面手动快照"},
      {"a reason that looks like the files key", 2000, 0, "\"files\": [ {"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Snapshot s = manifestWith(c.files, c.deleted, c.reason);
    ExpectHeadOf(s, Write("m.json", EncodeSnapshot(s)));
  }
}

TEST_F(SnapshotHeadTest, OtherLayoutsAreParsedWhole) {
  const Snapshot s = manifestWith(2000, 0, "manual");
  // Holds the whole manifest; only the text from the first '[' to the last ']' is used below. That
  // is exactly the file list, because without deleted paths there is no other array.
  const std::string files = EncodeSnapshot(s);
  // The summary first and the files last: no summary at the end to find.
  const std::string summaryFirst = fmt::format(
      R"({{"SUMMARY": {{"file_count": 2000, "added_count": 3, "changed_count": 4, "deleted_count": 0}},
 "id": "{}", "project_name": {}, "created_at": "2025-03-09T08:15:30.042Z", "reason": "manual",
 "files": {}}})",
      s.ID, "\"demo \\\"quoted\\\" files\"",
      files.substr(files.find('['), files.rfind(']') + 1 - files.find('[')));
  // Proves first that the rearranged text is a valid manifest, so a failure after this lies with
  // the head reader.
  auto parsedWhole = DecodeSnapshot(summaryFirst);
  ASSERT_TRUE(parsedWhole) << parsedWhole.error().Message();
  ExpectHeadOf(s, Write("reordered.json", summaryFirst));
}

TEST_F(SnapshotHeadTest, FileEntriesOfALargeManifestAreNotDecoded) {
  const Snapshot big = manifestWith(2000, 0, "manual");
  std::string brokenEntry = EncodeSnapshot(big);
  // Replaces exactly the ten characters of "size": 7, in one entry. The comma keeps 70 or 700 from
  // matching.
  brokenEntry.replace(brokenEntry.find("\"size\": 7,"), 10, "\"size\": \"x\",");
  const std::string manifest = Write("m.json", brokenEntry);
  // The full decoder refuses the same file, so a good head shows that the broken entry was passed
  // over.
  ASSERT_FALSE(LoadSnapshot(manifest));
  ExpectHeadOf(big, manifest);
}

TEST_F(SnapshotHeadTest, UnreadableManifestsFail) {
  const Snapshot big = manifestWith(2000, 0, "manual");
  std::string cutShort = EncodeSnapshot(big);
  // The summary is a little over 110 bytes long, so this removes all of it and the end of the last
  // file entry.
  cutShort.resize(cutShort.size() - 200);
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"not JSON", "garbage"},
      {"cut short", cutShort},
      {"wrong type in the head", R"({"id": 5, "files": []})"},
      {"wrong type in the summary", R"({"id": "x", "files": [], "summary": {"file_count": "1"}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto head = LoadSnapshotHead(Write("bad.json", c.text));
    ASSERT_FALSE(head);
    EXPECT_TRUE(head.error().Message().starts_with("parse snapshot: ")) << head.error().Message();
  }
  // A file that cannot be read is told apart from one that cannot be parsed, by its prefix and by
  // its error kind.
  auto missing = LoadSnapshotHead(path::Join(paths_.SnapshotsDir, "missing.json"));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().Message().starts_with("read snapshot: "));
  EXPECT_TRUE(missing.error().IsNotExist());
}

}  // namespace
}  // namespace kestrova
