/*
 * Fills the snapshots folder with hand-made files and checks what the catalogue functions make of
 * it. ListSnapshots and SnapshotStats run over the same folder in each case, so the list, the
 * count and the newest ID have to agree. LoadSnapshot is then tried on single manifests, sound and
 * broken, with errors told apart by their prefix and, for absent files, by IsNotExist.
 */
#include <gtest/gtest.h>

#include "platform/path.h"
#include "platform/file.h"
#include "store/catalogue.h"
#include "support/store_fixture.h"

namespace kestrova {
namespace {

class CatalogueTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // The layout includes the snapshots folder, so a test that needs it gone has to remove it
    // itself.
    ASSERT_TRUE(EnsureProjectLayout(project_, testing::HeldLock(project_.BackupDir)).has_value());
  }
  // The default text holds no id, so the listing cases also show that LatestID comes from the file
  // name: zzz.json gives "zzz".
  void Manifest(const std::string& name, std::string_view text = "{}") {
    WriteFile(path::Join("backup/snapshots", name), text);
  }
};

TEST_F(CatalogueTest, OnlyManifestFilesAreListedAndCounted) {
  struct Case {
    const char* name;
    std::vector<std::string> files, dirs;
    std::vector<std::string> listed;
    const char* newest;
  };
  // In the third case the names to be left out all sort after 20250101-000000.000.json, so letting
  // one in would change the newest ID as well as the count.
  const Case cases[] = {
      {"empty", {}, {}, {}, ""},
      {"ascending order", {"20250102-000000.000.json", "20250101-000000.000.json"}, {},
       {"20250101-000000.000.json", "20250102-000000.000.json"}, "20250102-000000.000"},
      {"folder, other extensions, capitals and temporary files are not manifests",
       {"20250101-000000.000.json", "notes.txt", "20250103-000000.000.JSON",
        "20250104-000000.000.json.kestrova-tmp-12-0abc"},
       {"20250105-000000.000.json"},
       {"20250101-000000.000.json"}, "20250101-000000.000"},
      {"a stray zzz.json counts as the newest", {"20250101-000000.000.json", "zzz.json"}, {},
       {"20250101-000000.000.json", "zzz.json"}, "zzz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Names left over from the case before would be listed and counted too.
    ASSERT_TRUE(platform::RemoveAll(paths_.SnapshotsDir).has_value());
    ASSERT_TRUE(platform::MakeDirs(paths_.SnapshotsDir).has_value());
    for (const auto& f : c.files) Manifest(f);
    for (const auto& d : c.dirs) {
      ASSERT_TRUE(platform::MakeDirs(path::Join(paths_.SnapshotsDir, d)).has_value());
    }
    auto listed = ListSnapshots(paths_.ProjectDir);
    ASSERT_TRUE(listed.has_value()) << listed.error().Message();
    std::vector<std::string> want;
    for (const auto& name : c.listed) want.push_back(path::Join(paths_.SnapshotsDir, name));
    EXPECT_EQ(*listed, want);
    auto stats = SnapshotStats(paths_.ProjectDir);
    ASSERT_TRUE(stats.has_value());
    EXPECT_EQ(stats->Count, static_cast<int64_t>(c.listed.size()));
    EXPECT_EQ(stats->LatestID, c.newest);
  }
}

TEST_F(CatalogueTest, MissingSnapshotsFolderFailsListingAndCounting) {
  ASSERT_TRUE(platform::RemoveAll(paths_.SnapshotsDir).has_value());
  auto listed = ListSnapshots(paths_.ProjectDir);
  ASSERT_FALSE(listed.has_value());
  EXPECT_TRUE(listed.error().Message().starts_with("read snapshots dir: "));
  // The cause must survive the added prefix, so that callers can still tell a missing folder from
  // other failures.
  EXPECT_TRUE(listed.error().IsNotExist());
  auto stats = SnapshotStats(paths_.ProjectDir);
  ASSERT_FALSE(stats.has_value());
  EXPECT_TRUE(stats.error().Message().starts_with("read snapshots dir: "));
}

TEST_F(CatalogueTest, LoadSnapshotReportsReadAndParseFailures) {
  // The ID inside differs from the file name, which shows that LoadSnapshot takes it from the
  // JSON.
  Manifest("good.json", R"({"id": "other-than-the-name", "files": []})");
  // Well-formed JSON with a size of the wrong type; cut.json stops inside an array instead. Both
  // have to end as parse errors.
  Manifest("bad.json", R"({"id": "x", "files": [{"size": "nine"}]})");
  Manifest("cut.json", R"({"id": "x", "files": [)");
  // The three leading bytes are a UTF-8 byte order mark, which must be skipped and not fail the
  // parse.
  Manifest("marked.json", "\xEF\xBB\xBF{\"id\": \"marked\", \"files\": []}");
  auto good = LoadSnapshot(path::Join(paths_.SnapshotsDir, "good.json"));
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(good->ID, "other-than-the-name");
  auto marked = LoadSnapshot(path::Join(paths_.SnapshotsDir, "marked.json"));
  ASSERT_TRUE(marked.has_value()) << marked.error().Message();
  EXPECT_EQ(marked->ID, "marked");
  for (const char* name : {"bad.json", "cut.json"}) {
    auto bad = LoadSnapshot(path::Join(paths_.SnapshotsDir, name));
    ASSERT_FALSE(bad.has_value());
    EXPECT_TRUE(bad.error().Message().starts_with("parse snapshot: ")) << bad.error().Message();
  }
  auto missing = LoadSnapshot(path::Join(paths_.SnapshotsDir, "missing.json"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().Message().starts_with("read snapshot: "));
  EXPECT_TRUE(missing.error().IsNotExist());
}

}  // namespace
}  // namespace kestrova
