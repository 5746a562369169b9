// A file's history, the search across versions and comparisons, over one fixture history in
// both repository formats: a file added, changed, deleted and re-created, one renamed, one
// changed later, and enough other files that format 2 writes deltas.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "service/error_kinds.h"
#include "service_fixture.h"
#include "store/catalogue.h"
#include "store/compact_snapshot.h"

namespace kestrova {
namespace {

using testing::Files;

// Five versions of one project, v0 to v4, with their ids in ids_ in the order they were taken. The
// tables in the tests name a version by its index there, so any change to the steps in SetUp
// shifts the expected sizes, spans and counts.
class HistoryTest : public testing::ServiceTest, public ::testing::WithParamInterface<int64_t> {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    Files files = {{"a.go", "one\n"}, {"keep.md", "k1\n"}, {"old_name.go", "renamed content\n"}};
    for (int i = 0; i < 60; ++i) {
      // Each file is 96 bytes long: 15 for the text before the number, 80 for the padded number
      // and 1 for the line break. The number also gives every file content of its own.
      files.emplace_back(fmt::format("lib/f{:02}.go", i), fmt::format("package lib // {:0>80}\n", i));
    }
    root_ = Tree("proj", files);
    auto added = service->AddProject({.Name = "app", .Root = root_, .Format = GetParam()});
    ASSERT_TRUE(added.has_value()) << added.error().Message();
    Take();                                        // v0
    Put("a.go", "two\n22\n");
    Put("new.c", "int main;\n");
    Take();                                        // v1
    Erase("a.go");
    // A rename leaves the content alone, so new_name.go in v2 has the bytes that old_name.go had
    // in v1.
    ASSERT_TRUE(platform::Rename(path::Join(root_, "old_name.go"),
                                 path::Join(root_, "new_name.go")).has_value());
    Take();                                        // v2
    Put("keep.md", "k2 longer\n");
    Take();                                        // v3
    Put("a.go", "three\n");
    Take();                                        // v4
  }

  // Writes a file with a time later than any before, so that every change is seen.
  void Put(const std::string& rel, std::string_view content) {
    WriteFile(path::Join("proj", rel), content);
    ASSERT_TRUE(platform::SetModTime(path::Join(root_, rel), Timestamp{clock_++, 0}).has_value());
  }
  void Erase(const std::string& rel) {
    ASSERT_TRUE(platform::Remove(path::Join(root_, rel)).has_value());
  }
  // Takes the next version and appends its id, so the n-th call fills ids_[n - 1].
  void Take() {
    auto taken = service->Snapshot("app", "manual");
    ASSERT_TRUE(taken.has_value()) << taken.error().Message();
    ids_.push_back(taken->front().ID);
  }

  std::string root_;
  std::vector<std::string> ids_;
  // Seconds for the next modification time. Each use moves it on by one, so no two writes share a
  // time.
  int64_t clock_ = 1'700'000'000;
};

// One expected row of a history: version is an index into ids_, and size is 0 where the file was
// deleted.
struct VersionRow {
  int version;
  FileChange change;
  int64_t size;
};

TEST_P(HistoryTest, EveryVersionInWhichTheContentDiffersNewestFirst) {
  struct Case {
    std::string path;
    std::vector<VersionRow> rows;
    bool existsNow;
  };
  // a.go has 4 bytes in v0 and 7 in v1, is gone in v2 and returns with 6 in v4. v3 gives no row,
  // as nothing changed for the file there, and the return is kRecreated rather than kAdded because
  // older versions knew the path. A rename shows as a deletion under one name and an addition
  // under the other. A path no version holds is not an error, just an empty history.
  const std::vector<Case> cases = {
      {"a.go",
       {{4, FileChange::kRecreated, 6},
        {2, FileChange::kDeleted, 0},
        {1, FileChange::kChanged, 7},
        {0, FileChange::kAdded, 4}},
       true},
      {"old_name.go", {{2, FileChange::kDeleted, 0}, {0, FileChange::kAdded, 16}}, false},
      {"new_name.go", {{2, FileChange::kAdded, 16}}, true},
      {"keep.md", {{3, FileChange::kChanged, 10}, {0, FileChange::kAdded, 3}}, true},
      {"lib/f07.go", {{0, FileChange::kAdded, 96}}, true},
      {"never.go", {}, false},
  };
  for (const Case& c : cases) {
    auto history = service->History("app", c.path);
    ASSERT_TRUE(history.has_value()) << c.path << ": " << history.error().Message();
    EXPECT_EQ(history->Path, c.path);
    EXPECT_EQ(history->ExistsNow, c.existsNow) << c.path;
    ASSERT_EQ(history->Versions.size(), c.rows.size()) << c.path;
    for (size_t i = 0; i < c.rows.size(); ++i) {
      const FileVersion& got = history->Versions[i];
      EXPECT_EQ(got.SnapshotID, ids_[c.rows[i].version]) << c.path << " row " << i;
      EXPECT_EQ(got.Change, c.rows[i].change) << c.path << " row " << i;
      EXPECT_EQ(got.Size, c.rows[i].size) << c.path << " row " << i;
      // The digest is empty for a deletion and only then, since there is no content to name.
      EXPECT_EQ(got.Hash.empty(), c.rows[i].change == FileChange::kDeleted) << c.path;
      EXPECT_EQ(got.Reason, "manual");
    }
  }
  // The renamed file keeps its content: its digest is the old name's.
  auto before = service->History("app", "old_name.go");
  auto after = service->History("app", "new_name.go");
  ASSERT_TRUE(before && after);
  // Rows run newest first, so back() is old_name.go as added in v0, and front() is the single row
  // of new_name.go.
  EXPECT_EQ(before->Versions.back().Hash, after->Versions.front().Hash);
}

TEST_P(HistoryTest, SearchFindsPathsOfEveryVersionWithTheirSpan) {
  // first and last are indexes into ids_. versions counts the versions that hold the path, which
  // can be fewer than the span between the two.
  struct Row {
    std::string path;
    int first;
    int last;
    int64_t versions;
    bool inNewest;
    bool existsNow;
  };
  struct Case {
    std::string pattern;
    std::vector<Row> rows;
  };
  // a.go spans v0 to v4 but is missing from v2 and v3, so it counts 3 versions, not 5. A pattern
  // without wildcards matches any part of a path and ignores case, as NAME does; the others are
  // matched as globs. Finding nothing gives an empty list, not an error.
  const std::vector<Case> cases = {
      {"NAME", {{"new_name.go", 2, 4, 3, true, true}, {"old_name.go", 0, 1, 2, false, false}}},
      {"a.go", {{"a.go", 0, 4, 3, true, true}}},
      {"*.c", {{"new.c", 1, 4, 4, true, true}}},
      {"lib/f0[0-1].*", {{"lib/f00.go", 0, 4, 5, true, true}, {"lib/f01.go", 0, 4, 5, true, true}}},
      {"nothing-like-this", {}},
  };
  for (const Case& c : cases) {
    auto found = service->FindFiles("app", c.pattern);
    ASSERT_TRUE(found.has_value()) << c.pattern << ": " << found.error().Message();
    ASSERT_EQ(found->size(), c.rows.size()) << c.pattern;
    for (size_t i = 0; i < c.rows.size(); ++i) {
      const FoundFile& got = (*found)[i];
      const Row& want = c.rows[i];
      EXPECT_EQ(got.Path, want.path) << c.pattern;
      EXPECT_EQ(got.FirstID, ids_[want.first]) << want.path;
      EXPECT_EQ(got.LastID, ids_[want.last]) << want.path;
      EXPECT_EQ(got.Versions, want.versions) << want.path;
      EXPECT_EQ(got.InNewest, want.inNewest) << want.path;
      EXPECT_EQ(got.ExistsNow, want.existsNow) << want.path;
    }
  }
}

TEST_P(HistoryTest, ComparesTwoVersionsOrAVersionWithTheFolder) {
  struct Row {
    std::string path;
    FileChange change;
    int64_t oldSize;
    int64_t newSize;
  };
  struct Case {
    int from;
    int to;  // -1: the folder now
    std::vector<std::string> paths;
    std::vector<Row> rows;
  };
  // The folder now: a.go changed, keep.md deleted, x.go added, lib/f03.go touched only.
  Put("a.go", "three!\n");
  Erase("keep.md");
  Put("x.go", "package x\n");
  // Only the time changes here. The file must not show up in any comparison with the folder, since
  // its content is the same.
  ASSERT_TRUE(platform::SetModTime(path::Join(root_, "lib/f03.go"), Timestamp{clock_++, 0}));
  // Only the two ends count, not what lies between. From v0 to v2, a.go is deleted with its old
  // size of 4, although v1 had 7 bytes. Going back from v2 to v0 it is kAdded, not kRecreated. A
  // version compared with itself gives no rows. An entry in Paths may be a folder: lib adds
  // nothing, as f03.go was merely touched.
  const std::vector<Case> cases = {
      {0, 2, {},
       {{"a.go", FileChange::kDeleted, 4, 0},
        {"new.c", FileChange::kAdded, 0, 10},
        {"new_name.go", FileChange::kAdded, 0, 16},
        {"old_name.go", FileChange::kDeleted, 16, 0}}},
      {2, 0, {"a.go"}, {{"a.go", FileChange::kAdded, 0, 4}}},
      {1, 3, {}, {{"a.go", FileChange::kDeleted, 7, 0}, {"keep.md", FileChange::kChanged, 3, 10},
                  {"new_name.go", FileChange::kAdded, 0, 16}, {"old_name.go", FileChange::kDeleted, 16, 0}}},
      {3, 3, {}, {}},
      {4, -1, {},
       {{"a.go", FileChange::kChanged, 6, 7},
        {"keep.md", FileChange::kDeleted, 10, 0},
        {"x.go", FileChange::kAdded, 0, 10}}},
      {4, -1, {"lib", "x.go"}, {{"x.go", FileChange::kAdded, 0, 10}}},
  };
  for (const Case& c : cases) {
    const std::string label = fmt::format("v{} -> v{}", c.from, c.to);
    // An empty To stands for the folder as it is now. Lines is off, so the rows carry no hunks,
    // which the loop checks as well.
    auto compared = service->Compare({.Project = "app",
                                      .From = ids_[c.from],
                                      .To = c.to < 0 ? std::string() : ids_[c.to],
                                      .Paths = c.paths,
                                      .Lines = false});
    ASSERT_TRUE(compared.has_value()) << label << ": " << compared.error().Message();
    ASSERT_EQ(compared->Files.size(), c.rows.size()) << label;
    for (size_t i = 0; i < c.rows.size(); ++i) {
      const FileDifference& got = compared->Files[i];
      EXPECT_EQ(got.Path, c.rows[i].path) << label;
      EXPECT_EQ(got.Change, c.rows[i].change) << label << " " << got.Path;
      EXPECT_EQ(got.OldSize, c.rows[i].oldSize) << label << " " << got.Path;
      EXPECT_EQ(got.NewSize, c.rows[i].newSize) << label << " " << got.Path;
      EXPECT_TRUE(got.Hunks.empty());
    }
  }
}

TEST_P(HistoryTest, LineDifferencesOfAVersionAndOfTheFolder) {
  // Lines is not given here, and the hunks come all the same: line differences are the default.
  auto versions = service->Compare({.Project = "app", .From = ids_[0], .To = ids_[1],
                                    .Paths = {"a.go"}});
  ASSERT_TRUE(versions.has_value()) << versions.error().Message();
  ASSERT_EQ(versions->Files.size(), 1u);
  const FileDifference& a = versions->Files[0];
  EXPECT_EQ(a.Content, ContentKind::kText);
  ASSERT_EQ(a.Hunks.size(), 1u);
  // The numbers are the line's place in the old and in the new text, with -1 on the side that does
  // not have it. Both new lines replace "one", so they are 1 and 2 of the new text.
  const std::vector<DiffLine> lines = {{'-', 1, -1, "one", false},
                                       {'+', -1, 1, "two", false},
                                       {'+', -1, 2, "22", false}};
  EXPECT_EQ(a.Hunks[0].Lines, lines);
  Put("a.go", "three\nfour");
  auto folder = service->Compare({.Project = "app", .From = ids_[4], .Paths = {"a.go"}});
  ASSERT_TRUE(folder.has_value()) << folder.error().Message();
  ASSERT_EQ(folder->Files.size(), 1u);
  ASSERT_EQ(folder->Files[0].Hunks.size(), 1u);
  // "three" is unchanged and appears as context, numbered on both sides. The last field is true
  // for "four" because the text ends without a line break.
  const std::vector<DiffLine> now = {{' ', 1, 1, "three", false}, {'+', -1, 2, "four", true}};
  EXPECT_EQ(folder->Files[0].Hunks[0].Lines, now);
}

TEST_P(HistoryTest, ContentKindsAndEncodingsOfComparedFiles) {
  Put("gbk.c", "// \xc4\xe3\xba\xc3\n");                    // GBK
  // The length is given because the data holds a zero byte, at which a plain C string would end.
  Put("data.map", std::string("\x01\x00\x02", 3));
  // Exactly at the limit in the version and one byte over it in the folder: one side above the
  // limit is enough for kTooLarge.
  Put("big.md", std::string(kMaxLineDiffBytes, 'b'));
  // The first set of contents becomes a version of its own; the second set stays in the folder and
  // is what that version is compared with.
  Take();
  Put("gbk.c", "// \xc4\xe3\xba\xc3\n// \xca\xc0\xbd\xe7\n");  // 你好, 世界
  Put("data.map", std::string("\x01\x00\x03", 3));
  Put("big.md", std::string(kMaxLineDiffBytes + 1, 'b'));
  Put("utf8.md", "中文\n");
  auto compared = service->Compare({.Project = "app", .From = ids_.back()});
  ASSERT_TRUE(compared.has_value()) << compared.error().Message();
  struct Row {
    std::string path;
    ContentKind content;
    TextEncoding newEncoding;
    std::vector<std::string> added;
  };
  // Rows come in path order. Files that are too large or binary have no hunks and report kUtf8.
  // The GBK text is reported as GB18030, which includes GBK, and its lines arrive as UTF-8; its
  // first line is unchanged, so only the second counts as added. utf8.md is new, so its whole text
  // does.
  const std::vector<Row> rows = {
      {"big.md", ContentKind::kTooLarge, TextEncoding::kUtf8, {}},
      {"data.map", ContentKind::kBinary, TextEncoding::kUtf8, {}},
      {"gbk.c", ContentKind::kText, TextEncoding::kGb18030, {"// 世界"}},
      {"utf8.md", ContentKind::kText, TextEncoding::kUtf8, {"中文"}},
  };
  ASSERT_EQ(compared->Files.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const FileDifference& got = compared->Files[i];
    EXPECT_EQ(got.Path, rows[i].path);
    EXPECT_EQ(got.Content, rows[i].content) << got.Path;
    EXPECT_EQ(got.NewEncoding, rows[i].newEncoding) << got.Path;
    std::vector<std::string> added;
    for (const DiffHunk& hunk : got.Hunks) {
      for (const DiffLine& line : hunk.Lines) {
        // Context and removed lines are passed over, leaving the added text to compare.
        if (line.Origin == '+') added.push_back(line.Text);
      }
    }
    EXPECT_EQ(added, rows[i].added) << got.Path;
  }
}

TEST_P(HistoryTest, AVersionWhoseBaseWasDeletedIsStillRead) {
  // Format 2 keeps a deleted snapshot as a hidden base while deltas need it.
  if (GetParam() == 2) {
    size_t deltas = 0;
    const auto files = ListSnapshots(PathIn("CodeBackups/app"));
    ASSERT_TRUE(files.has_value());
    for (const std::string& file : *files) {
      auto header = ReadListHeader(file);
      // Two checks in one: the read has to succeed, and it has to have found a header.
      ASSERT_TRUE(header && *header);
      if ((*header)->Delta) ++deltas;
    }
    // Without deltas, deleting v0 below would take no base away from any other version and the
    // test would prove nothing for format 2.
    EXPECT_GE(deltas, 3u) << "the fixture is meant to exercise deltas";
  }
  ASSERT_TRUE(service->DeleteSnapshot("app", ids_[0]).has_value());
  auto history = service->History("app", "a.go");
  ASSERT_TRUE(history.has_value()) << history.error().Message();
  // With v0 gone, the rows left for a.go are v4, v2 and v1. v1 is now the oldest version that
  // holds the file, so its row turns from kChanged into kAdded.
  ASSERT_EQ(history->Versions.size(), 3u);
  EXPECT_EQ(history->Versions.back().SnapshotID, ids_[1]);
  EXPECT_EQ(history->Versions.back().Change, FileChange::kAdded);
}

TEST_P(HistoryTest, BadInputIsRefusedWithItsKind) {
  struct Case {
    std::string label;
    Error error;
    ErrorKind kind;
  };
  // A call that succeeds by mistake becomes the error "no error", so it fails the comparison of
  // kinds below and is named there by its label.
  const auto errorOf = [](const auto& result) { return result ? Error("no error") : result.error(); };
  // A path that leads out of the project and an absolute one get the same kind, for a history as
  // for the Paths of a comparison. Blank input is kRequired, while an unknown project or version
  // is kNotFound.
  const std::vector<Case> cases = {
      {"history outside", errorOf(service->History("app", "../etc/passwd")), ErrorKind::kOutsideProject},
      {"history absolute", errorOf(service->History("app", "/etc/passwd")), ErrorKind::kOutsideProject},
      {"history blank", errorOf(service->History("app", "  ")), ErrorKind::kRequired},
      {"history project", errorOf(service->History("nope", "a.go")), ErrorKind::kNotFound},
      {"find blank", errorOf(service->FindFiles("app", "")), ErrorKind::kRequired},
      {"compare snapshot",
       errorOf(service->Compare({.Project = "app", .From = "20000101-000000.000"})),
       ErrorKind::kNotFound},
      {"compare path", errorOf(service->Compare({.Project = "app", .From = ids_[0], .Paths = {".."}})),
       ErrorKind::kOutsideProject},
  };
  for (const Case& c : cases) EXPECT_EQ(KindOf(c.error), c.kind) << c.label << ": " << c.error.Message();
}

TEST_P(HistoryTest, StopsOnRequest) {
  std::stop_source stop;
  // The stop is requested before the calls begin, so the result does not depend on timing. Both
  // calls have to give ErrStopped, not a partial list.
  stop.request_stop();
  auto history = service->History("app", "a.go", {.stop = stop.get_token()});
  ASSERT_FALSE(history.has_value());
  EXPECT_TRUE(history.error().Is(ErrStopped));
  auto found = service->FindFiles("app", "a", {.stop = stop.get_token()});
  ASSERT_FALSE(found.has_value());
  EXPECT_TRUE(found.error().Is(ErrStopped));
}

// The format numbers become the words Plain and Compact in the test names, so a failure shows
// which format it belongs to.
INSTANTIATE_TEST_SUITE_P(Formats, HistoryTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int64_t>& info) {
                           return info.param == 1 ? std::string("Plain") : std::string("Compact");
                         });

}  // namespace
}  // namespace kestrova
