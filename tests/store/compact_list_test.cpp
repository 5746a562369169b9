/*
 * Checks the compact list format from both ends: a list is encoded, compressed and given as a
 * base, DiffAgainstBase compares it with the current list, and ApplyDelta must rebuild the current
 * list from the result. The digest ties a base to its delta, so tests also cover what goes into it
 * and what happens when it does not match. The base has to be in byte order of its paths. Headers
 * and bodies are also read back directly, without compression.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>

#include "store/compact_list.h"
#include "store/zstd_codec.h"

namespace kestrova {
namespace {

// The time follows from the size: size 1 gives second 1'700'000'001 and 5 nanoseconds. Entries
// with different sizes therefore differ in time too, while a changed hash alone leaves both as
// they were. The last field, the blob path, stays empty.
SnapshotFile entry(std::string path, int64_t size, std::string hash) {
  return SnapshotFile{std::move(path), size, Timestamp::FromUnix(1'700'000'000 + size, 5),
                      std::move(hash), ""};
}

// The compressed body of a full list of `files`, as a base holds it.
std::string Frame(const std::vector<SnapshotFile>& files) {
  return ZstdCompress(EncodeFullBody(files, {})).value();
}

TEST(CompactListTest, DeltaTurnsTheBaseIntoTheList) {
  const std::string h1(64, '1');
  const std::string h2(64, '2');
  struct Case {
    const char* name;
    std::vector<SnapshotFile> base;
    std::vector<SnapshotFile> current;
    size_t set;
    size_t removed;
  };
  // The last two numbers are the expected sizes of Set and Remove. In "interleaved" b, d and f are
  // new and e goes from size 5 to 6, which makes four set; a is gone, which makes one removed; c
  // is equal on both sides and appears in neither.
  const Case cases[] = {
      {"no base", {}, {entry("a", 1, h1), entry("b", 2, h2)}, 2, 0},
      {"unchanged", {entry("a", 1, h1)}, {entry("a", 1, h1)}, 0, 0},
      {"all gone", {entry("a", 1, h1), entry("b", 2, h2)}, {}, 0, 2},
      {"changed content", {entry("a", 1, h1)}, {entry("a", 1, h2)}, 1, 0},
      {"interleaved",
       {entry("a", 1, h1), entry("c", 3, h1), entry("e", 5, h1)},
       {entry("b", 2, h2), entry("c", 3, h1), entry("d", 4, h2), entry("e", 6, h1), entry("f", 1, h1)},
       4, 1},
      // A hyphen sorts before a slash: byte order, as lists are kept.
      {"byte order", {entry("a-b/x", 1, h1), entry("a/b", 1, h1)}, {entry("a-b/x", 1, h1), entry("a/b", 2, h1)}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto diffed = DiffAgainstBase(Frame(c.base), ListDigest(c.base).value(), c.current);
    ASSERT_TRUE(diffed.has_value()) << diffed.error().Message();
    const ListDelta& delta = *diffed;
    EXPECT_EQ(delta.Set.size(), c.set);
    EXPECT_EQ(delta.Remove.size(), c.removed);
    // The counts alone would accept a delta with the wrong entries; rebuilding the list compares
    // every field.
    EXPECT_EQ(ApplyDelta(c.base, delta), c.current);
  }
}

TEST(CompactListTest, ALargeBaseIsReadInRunsWhateverItsPathsHold) {
  // Several runs of entries, paths with the characters that delimit them.
  std::vector<SnapshotFile> base;
  // The number is padded to five digits so that the order of creation is also byte order;
  // unpadded, 10 would sort before 9 and the base would be refused.
  for (int i = 0; i < 5000; ++i) {
    base.push_back(entry(fmt::format("src/{:05}/odd \"],[{{\\ name {}.go", i, i), i,
                         std::string(64, "0123456789abcdef"[i % 16])));
  }
  std::vector<SnapshotFile> current;
  for (size_t i = 0; i < base.size(); ++i) {
    // Drops 0, 97, 194 and so on up to 4947, which is 97 times 51, hence the 52 removals expected
    // below. Entry 0 is dropped before the size change is reached, although 101 divides it too.
    if (i % 97 == 0) continue;  // deleted
    current.push_back(base[i]);
    if (i % 101 == 0) current.back().Size += 1;  // changed
  }
  const std::string frame = Frame(base);
  // Guards the premise of the test: with a body of 524288 bytes or less the base might no longer
  // span several runs.
  ASSERT_GT(EncodeFullBody(base, {}).size(), 2u * 256 * 1024);
  auto diffed = DiffAgainstBase(frame, ListDigest(base).value(), current);
  ASSERT_TRUE(diffed.has_value()) << diffed.error().Message();
  EXPECT_EQ(diffed->Remove.size(), 52u);
  EXPECT_EQ(ApplyDelta(base, *diffed), current);
  // A base cut short or damaged is an error, not a shorter list.
  for (const std::string& bad : {frame.substr(0, frame.size() / 2), frame.substr(0, frame.size() - 4)}) {
    EXPECT_FALSE(DiffAgainstBase(bad, ListDigest(base).value(), current).has_value());
  }
}

TEST(CompactListTest, ABaseThatDoesNotMatchItsDigestGivesNoDelta) {
  const std::vector<SnapshotFile> base = {entry("a", 1, std::string(64, '1'))};
  // The digest given for this list is its own, so the order of the entries is what gets it
  // refused.
  const std::vector<SnapshotFile> unordered = {entry("b", 1, std::string(64, '1')),
                                               entry("a", 1, std::string(64, '1'))};
  // Base and current list are equal, so the digest is the one thing that can fail.
  auto wrong = DiffAgainstBase(Frame(base), std::string(64, '0'), base);
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().Message(), "base list does not match its digest");
  auto outOfOrder =
      DiffAgainstBase(Frame(unordered), ListDigest(unordered).value(), base);
  ASSERT_FALSE(outOfOrder.has_value());
  EXPECT_EQ(outOfOrder.error().Message(), "parse list: base list out of order");
}

TEST(CompactListTest, BodiesAndHeaderReadBackAsWritten) {
  const std::vector<SnapshotFile> files = {entry("src/\"q\".go", 3, std::string(64, 'a')),
                                           entry("z\xc3\xa9.txt", 0, std::string(64, 'b'))};
  auto full = DecodeListBody(EncodeFullBody(files, {"gone.go"}), false);
  ASSERT_TRUE(full.has_value()) << full.error().Message();
  ASSERT_EQ(full->Files.size(), 2u);
  EXPECT_EQ(full->Files[0].RelPath, files[0].RelPath);
  EXPECT_EQ(full->Files[0].ModTime, files[0].ModTime);
  // The blob path follows from the digest.
  EXPECT_EQ(full->Files[1].BlobPath, "bb/bb/" + std::string(64, 'b') + ".blob");
  EXPECT_EQ(full->Deleted, std::vector<std::string>{"gone.go"});

  // ID and time describe the same moment: 1741508130 is 2025-03-09 08:15:30 UTC, and 42000000
  // nanoseconds are the .042 at the end.
  ListHeader header{"20250309-081530.042", "demo", "/p", Timestamp::FromUnix(1741508130, 42000000),
                    "manual\nwith a line feed", SnapshotSummary{2, 1, 1, 0}, true,
                    "20250309-081000.000", std::string(64, 'c')};
  const std::string line = EncodeListHeader(header);
  // The first line feed must be the last character, so the one inside the reason has to be written
  // escaped.
  ASSERT_EQ(line.find('\n'), line.size() - 1) << "one line whatever the reason holds";
  auto decoded = DecodeListHeader(std::string_view(line).substr(0, line.size() - 1));
  // Two layers: the outer one holds an error, the inner one is empty when the line is not a header
  // of this format.
  ASSERT_TRUE(decoded.has_value() && decoded->has_value());
  EXPECT_EQ((*decoded)->Head(), header.Head());
  EXPECT_EQ((*decoded)->Base, header.Base);
  EXPECT_TRUE((*decoded)->Delta);

  auto plain = DecodeListHeader("{");
  ASSERT_TRUE(plain.has_value());
  EXPECT_FALSE(plain->has_value()) << "a format 1 manifest's first line";
  // A delta without a base could not be applied to anything, so it is an error and not an empty
  // result.
  auto baseless = DecodeListHeader(R"({"format":2,"id":"x","list":"delta","list_sha256":""})");
  ASSERT_FALSE(baseless.has_value());
  auto unknown = DecodeListHeader(R"({"format":3,"id":"x","list":"full"})");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_NE(unknown.error().Message().find("unknown list format 3"), std::string::npos);
}

TEST(CompactListTest, DigestDependsOnEveryField) {
  const std::vector<SnapshotFile> files = {entry("a", 1, std::string(64, '1'))};
  auto digest = ListDigest(files);
  ASSERT_TRUE(digest.has_value());
  // Each change touches one field of a fresh copy, so a digest that ignored that field would come
  // out equal and fail the test.
  for (auto change : std::vector<std::function<void(SnapshotFile&)>>{
           [](SnapshotFile& f) { f.RelPath = "b"; }, [](SnapshotFile& f) { f.Size = 2; },
           [](SnapshotFile& f) { f.ModTime.nanos = 6; },
           [](SnapshotFile& f) { f.Hash[0] = '2'; }}) {
    std::vector<SnapshotFile> other = files;
    change(other[0]);
    EXPECT_NE(ListDigest(other).value(), *digest);
  }
  // The blob path is not part of the list: it follows from the digest.
  std::vector<SnapshotFile> withBlob = files;
  withBlob[0].BlobPath = "11/11/x.blob";
  EXPECT_EQ(ListDigest(withBlob).value(), *digest);
}

}  // namespace
}  // namespace kestrova
