// Snapshots of both repository formats read back through the one reader; format 2's deltas,
// new full lists, compressed blobs and damage.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/path.h"
#include "platform/file.h"
#include "store/blob_read.h"
#include "store/catalogue.h"
#include "store/compact_snapshot.h"
#include "store/project_state.h"
#include "store/snapshot_create.h"
#include "support/store_fixture.h"

namespace kestrova {
namespace {

using testing::ReadFileOrFail;

class FormatSnapshotTest : public testing::FormatStoreTest {
 protected:
  // Gives nullopt both when the header cannot be read, which also fails the test, and when the
  // reader finds no header. Callers that dereference the result therefore need a compact manifest.
  std::optional<ListHeader> HeaderOf(const Snapshot& snapshot) {
    auto header = ReadListHeader(BackupPath("snapshots/" + snapshot.ID + ".json"));
    EXPECT_TRUE(header.has_value()) << header.error().Message();
    return header ? *header : std::nullopt;
  }
};

// Takes four snapshots: two files, one changed and one added, one erased, and nothing changed.
// Each must load equal to the value returned when it was taken, and its head must agree with the
// full list.
TEST_P(FormatSnapshotTest, EverySnapshotReadsBackAsTaken) {
  Put("a.go", "package a");
  Put("dir/b.md", std::string(5000, 'b'));
  std::vector<Snapshot> taken = {MustSnapshot()};
  Put("a.go", "package a // changed");
  Put("c.txt", "new");
  taken.push_back(MustSnapshot());
  Erase("dir/b.md");
  taken.push_back(MustSnapshot("界面手动快照"));
  taken.push_back(MustSnapshot());  // nothing changed
  const auto manifests = Manifests();
  // Guards the indexing below, and shows that a snapshot without changes still leaves a manifest
  // of its own.
  ASSERT_EQ(manifests.size(), taken.size());
  for (size_t i = 0; i < taken.size(); ++i) {
    SCOPED_TRACE(i);
    auto loaded = LoadSnapshot(manifests[i]);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().Message();
    EXPECT_EQ(*loaded, taken[i]);
    auto head = LoadSnapshotHead(manifests[i]);
    ASSERT_TRUE(head.has_value()) << head.error().Message();
    EXPECT_EQ(*head, (SnapshotHead{taken[i].ID, taken[i].ProjectName, taken[i].CreatedAt,
                                   taken[i].Reason, taken[i].Summary}));
    const bool compact = ReadFileOrFail(manifests[i]).starts_with("{\"format\":2,");
    EXPECT_EQ(compact, GetParam() == RepoFormat::kCompact);
  }
  if (GetParam() == RepoFormat::kCompact) {
    // The first is a full list; a list this small is cheaper whole than as changes.
    for (const Snapshot& s : taken) EXPECT_FALSE(HeaderOf(s)->Delta);
  }
  // The compressible file's content comes back from whichever blob holds it.
  const SnapshotFile& b = taken[0].Files[1];
  auto blob = FindBlobFile(path::Join(paths_.BlobsDir, b.BlobPath));
  ASSERT_TRUE(blob.has_value());
  // 5000 equal bytes shrink well, so the compact format keeps this blob compressed while the plain
  // one keeps it raw.
  EXPECT_EQ(blob->compressed, GetParam() == RepoFormat::kCompact);
  std::string content;
  ASSERT_TRUE(CopyBlobContent(*blob, [&](std::string_view piece) {
                content.append(piece);
                return Ok();
              }, {}).has_value());
  EXPECT_EQ(content, std::string(5000, 'b'));
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatSnapshotTest,
                         ::testing::Values(RepoFormat::kPlain, RepoFormat::kCompact),
                         testing::FormatName);

class CompactSnapshotTest : public testing::StoreTest {
 protected:
  // The format is recorded before the first snapshot, because these tests depend on full lists,
  // deltas and compressed blobs. The folder has to exist before the format can be written into it.
  void SetUp() override {
    StoreTest::SetUp();
    ASSERT_TRUE(platform::MakeDirs(project_.BackupDir).has_value());
    ASSERT_TRUE(WriteRepoFormat(project_.BackupDir, RepoFormat::kCompact).has_value());
    // Enough files for a few deltas to stay below half of the full list.
    for (int i = 0; i < kFiles; ++i) Put(fmt::format("f{:03}.go", i), fmt::format("file {}", i));
  }

  // Names run from f000.go to f099.go. One changed file is then a hundredth of the list, far below
  // the half at which a new full list is due.
  static constexpr int kFiles = 100;

  std::string FileOf(const Snapshot& s) { return BackupPath("snapshots/" + s.ID + ".json"); }

  // Changes a byte of the compressed body, or of the header line when `header`.
  void Damage(const Snapshot& s, bool header) {
    std::string text = ReadFileOrFail(FileOf(s));
    // The header is the first line, and the compressed body starts right after its newline.
    const size_t body = text.find('\n') + 1;
    // The key has 11 characters and the quote, colon and quote after it 3 more, so an offset of 20
    // lands on the seventh character of the digest. Otherwise the byte in the middle of the body
    // is taken.
    const size_t at = header ? text.find("list_sha256") + 20 : body + (text.size() - body) / 2;
    // The byte is sure to change: a '0' becomes '1' and anything else becomes '0'. Both are hex
    // digits, so a damaged digest still has the form of one and the header stays readable.
    text[at] = text[at] == '0' ? '1' : '0';
    ASSERT_TRUE(platform::WriteFileAtomic(FileOf(s), text).has_value());
  }
};

// Follows the base through four snapshots: a full list, a delta on it, a full list again once
// every entry differs, and a delta on that newer list.
TEST_F(CompactSnapshotTest, ANewFullListFollowsWhenDeltasGrowPastHalfOfIt) {
  const Snapshot first = MustSnapshot();
  const Snapshot small = [&] {
    Put("f000.go", "changed");
    return MustSnapshot();
  }();
  for (int i = 0; i < kFiles; ++i) Put(fmt::format("f{:03}.go", i), fmt::format("rewritten {}", i));
  const Snapshot large = MustSnapshot();
  const Snapshot after = MustSnapshot();
  auto header = [&](const Snapshot& s) { return ReadListHeader(FileOf(s)).value().value(); };
  EXPECT_EQ(header(small).Base, first.ID);
  EXPECT_FALSE(header(large).Delta) << "every entry changed: a delta would outgrow the list";
  // Later deltas build on the newest full list, not on the first one.
  EXPECT_EQ(header(after).Base, large.ID);
}

// Both later snapshots build directly on the base and not on each other. That is why damage to the
// middle one leaves the last readable, while damage to the base fails all three.
TEST_F(CompactSnapshotTest, DamageIsNamedAndStaysWithTheSnapshotsItTouches) {
  const Snapshot base = MustSnapshot();
  Put("f001.go", "one");
  const Snapshot delta = MustSnapshot();
  Put("f002.go", "two");
  const Snapshot other = MustSnapshot();

  struct Case {
    const char* name;
    const Snapshot* damaged;
    bool header;
    // Holds addresses of the three snapshots above. The loop below goes over the same objects, so
    // comparing pointers is enough to find them.
    std::vector<const Snapshot*> failing;
    std::string message;
  };
  // A changed body already fails to decompress. A changed digest lets the body decompress and is
  // only noticed when the two are compared, hence the different message.
  const Case cases[] = {
      {"a delta's body", &delta, false, {&delta}, "decompress"},
      {"a delta's digest", &delta, true, {&delta}, "does not match its digest"},
      {"the base's body", &base, false, {&base, &delta, &other}, "decompress"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Kept so that the file can be put back byte for byte; each case must start with only its own
    // damage.
    const std::string intact = ReadFileOrFail(FileOf(*c.damaged));
    Damage(*c.damaged, c.header);
    for (const Snapshot* s : {&base, &delta, &other}) {
      auto loaded = LoadSnapshot(FileOf(*s));
      const bool fails = std::find(c.failing.begin(), c.failing.end(), s) != c.failing.end();
      // Has to stop the test on a mismatch, since the branches below read either the error or the
      // value.
      ASSERT_EQ(loaded.has_value(), !fails) << s->ID;
      if (fails) {
        EXPECT_NE(loaded.error().Message().find(c.message), std::string::npos)
            << loaded.error().Message();
      } else {
        EXPECT_EQ(*loaded, *s);
      }
      // The list shows every snapshot from its header, damaged or not.
      EXPECT_TRUE(LoadSnapshotHead(FileOf(*s)).has_value());
    }
    // A damaged base does not stop the next snapshot: it writes a full list of its own.
    const Snapshot next = MustSnapshot();
    auto loaded = LoadSnapshot(FileOf(next));
    ASSERT_TRUE(loaded.has_value()) << loaded.error().Message();
    // The extra snapshot is removed before the next case, which expects just the three original
    // ones on disk.
    ASSERT_TRUE(platform::Remove(FileOf(next)).has_value());
    ASSERT_TRUE(platform::WriteFileAtomic(FileOf(*c.damaged), intact).has_value());
  }
}

TEST_F(CompactSnapshotTest, ATruncatedCompressedBlobFailsItsReadClearly) {
  Put("big.txt", std::string(100000, 'x'));
  const Snapshot s = MustSnapshot();
  const SnapshotFile* big = nullptr;
  for (const auto& f : s.Files) {
    if (f.RelPath == "big.txt") big = &f;
  }
  ASSERT_NE(big, nullptr);
  auto blob = FindBlobFile(path::Join(paths_.BlobsDir, big->BlobPath));
  // The blob must be compressed for this test to mean anything: half of a raw blob would never
  // reach the decompressor.
  ASSERT_TRUE(blob.has_value() && blob->compressed);
  const std::string bytes = ReadFileOrFail(blob->path);
  ASSERT_TRUE(platform::WriteFileAtomic(blob->path, bytes.substr(0, bytes.size() / 2)).has_value());
  std::string content;
  auto copied = CopyBlobContent(*blob, [&](std::string_view piece) {
    content.append(piece);
    return Ok();
  }, {.readContext = "read blob"});
  ASSERT_FALSE(copied.has_value());
  // The caller's context comes first, then the step that failed, then the reason.
  EXPECT_EQ(copied.error().Message(), "read blob: decompress: compressed data cut short");
}

}  // namespace
}  // namespace kestrova
