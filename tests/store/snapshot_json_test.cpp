/*
 * Fixes the JSON text of a manifest and what may be read back from it, working on strings without
 * touching the disk. EncodeSnapshot must give one exact form, while DecodeSnapshot also accepts
 * keys in other letter cases, unknown keys and times with an offset. ReadBlobPaths takes a shorter
 * way to the blob paths alone, so it is held to the full decoder's results and refusals.
 */
#include <gtest/gtest.h>

#include "store/snapshot.h"

namespace kestrova {
namespace {

Snapshot Sample() {
  Snapshot s;
  s.ID = "20250309-081530.042";
  s.ProjectName = "demo";
  s.ProjectRoot = "/home/u/demo";
  s.CreatedAt = Timestamp::FromUnix(1741508130, 42000000);
  s.Reason = "界面手动快照";
  // The time is 130 s before the creation time, thus 08:13:20, and its 5 ns force all nine
  // decimals to be written.
  s.Files = {{"B.txt", 3, Timestamp::FromUnix(1741508000, 5), std::string(64, 'b'),
              "bb/bb/" + std::string(64, 'b') + ".blob"}};
  s.Deleted = {"gone.go"};
  s.Summary = {1, 1, 0, 1};
  return s;
}

TEST(SnapshotJsonTest, ManifestHasItsExactForm) {
  const std::string b64(64, 'b');
  // Line breaks and indentation inside the raw string are part of the expected text, so
  // reformatting it breaks the test. It is interrupted twice to insert the digest.
  EXPECT_EQ(EncodeSnapshot(Sample()), R"({
  "id": "20250309-081530.042",
  "project_name": "demo",
  "project_root": "/home/u/demo",
  "created_at": "2025-03-09T08:15:30.042Z",
  "reason": "界面手动快照",
  "files": [
    {
      "rel_path": "B.txt",
      "size": 3,
      "mod_time": "2025-03-09T08:13:20.000000005Z",
      "hash": ")" + b64 + R"(",
      "blob_path": "bb/bb/)" + b64 + R"(.blob"
    }
  ],
  "deleted": [
    "gone.go"
  ],
  "summary": {
    "file_count": 1,
    "added_count": 1,
    "changed_count": 0,
    "deleted_count": 1
  }
})");
}

TEST(SnapshotJsonTest, EmptyFilesAreAnEmptyArrayAndNoDeletedKey) {
  Snapshot s = Sample();
  s.Files.clear();
  s.Deleted.clear();
  s.Summary = {};
  const std::string text = EncodeSnapshot(s);
  // The summary follows the empty list directly, which leaves no room for a deleted key between
  // them.
  EXPECT_NE(text.find("\n  \"files\": [],\n  \"summary\": {"), std::string::npos) << text;
  EXPECT_EQ(text.find("deleted\":"), std::string::npos);
  // The text ends at the closing brace, without a final line break.
  EXPECT_NE(text.back(), '\n');
}

TEST(SnapshotJsonTest, DecodeReadsWhatEncodeWroteAndToleratesOtherSpellings) {
  auto decoded = DecodeSnapshot(EncodeSnapshot(Sample()));
  ASSERT_TRUE(decoded.has_value()) << decoded.error().Message();
  EXPECT_EQ(decoded->ID, "20250309-081530.042");
  EXPECT_EQ(decoded->CreatedAt, Sample().CreatedAt);
  ASSERT_EQ(decoded->Files.size(), 1u);
  EXPECT_EQ(decoded->Files[0].ModTime, Timestamp::FromUnix(1741508000, 5));
  EXPECT_EQ(decoded->Files[0].BlobPath, Sample().Files[0].BlobPath);
  EXPECT_EQ(decoded->Deleted, std::vector<std::string>{"gone.go"});
  EXPECT_EQ(decoded->Summary.DeletedCount, 1);

  // Unknown keys are skipped whatever they hold, here an object and a null, and absent ones such
  // as the summary are no error.
  auto other = DecodeSnapshot(
      R"({"ID": "x", "Files": [{"Rel_Path": "a", "BLOB_PATH": "p", "more": {}}], "x": null,
          "created_at": "2025-03-09T09:15:30+01:00"})");
  ASSERT_TRUE(other.has_value()) << other.error().Message();
  EXPECT_EQ(other->ID, "x");
  ASSERT_EQ(other->Files.size(), 1u);
  EXPECT_EQ(other->Files[0].RelPath, "a");
  EXPECT_EQ(other->Files[0].BlobPath, "p");
  // 09:15:30 at +01:00 is 08:15:30 UTC; the offset must be applied, not dropped.
  EXPECT_EQ(other->CreatedAt, Timestamp::FromUnix(1741508130, 0));
}

TEST(SnapshotJsonTest, BlobPathReaderAgreesWithTheFullDecoder) {
  const char* texts[] = {
      R"({"files": [{"blob_path": "a/b/c.blob"}, {"Blob_Path": " x "}, {"size": 1}]})",
      R"({"summary": {}, "files": null})",
      R"({"files": [], "deleted": ["q"]})",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::vector<std::string> fast;
    // Each view is copied into a string at once. For the first text the calls must give
    // "a/b/c.blob", " x " with its spaces, and an empty string for the entry without a path.
    ASSERT_TRUE(ReadBlobPaths(text, [&](std::string_view p) { fast.emplace_back(p); }));
    auto full = DecodeSnapshot(text);
    ASSERT_TRUE(full.has_value());
    std::vector<std::string> decoded;
    for (const auto& f : full->Files) decoded.push_back(f.BlobPath);
    EXPECT_EQ(fast, decoded);
  }
  // An unfinished list, a number as a path, an array at the top, and a second object after the
  // first.
  const char* broken[] = {"{\"files\": [", R"({"files": [{"blob_path": 7}]})", "[]", "{}{}"};
  for (const char* text : broken) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ReadBlobPaths(text, [](std::string_view) {}));
    EXPECT_FALSE(DecodeSnapshot(text));
  }
}

}  // namespace
}  // namespace kestrova
