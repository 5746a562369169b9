/*
 * Scans real folder trees and checks which files come out, in what order, with what metadata, and
 * which notices the scan gives on the way. The fixture collects the notices through the diagnostic
 * sink. Some tests also use that sink to change the tree in the middle of a scan: a name that is
 * not UTF-8 sets off a notice at a known point, and the sink then removes or replaces a folder or
 * file. Tests that need links, pipes, permission bits or such names are skipped where the system
 * lacks them.
 */
#include "scan/scanner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/diagnostics.h"
#include "platform/path.h"
#include "config/defaults.h"
#include "platform/file.h"
#include "platform/file_digest.h"
#include "support/file_system_skips.h"
#include "support/fixture_files.h"
#include "support/isolated_home.h"
#include "support/named_pipe.h"

namespace kestrova {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Keeps the scan's order, so comparing with ElementsAre checks the order too.
std::vector<std::string> RelPaths(const ScanResult& result) {
  std::vector<std::string> paths;
  for (const auto& file : result.Files) paths.push_back(file.RelPath);
  return paths;
}

class ScannerTest : public testing::IsolatedHomeTest {
 protected:
  void SetUp() override {
    IsolatedHomeTest::SetUp();
    root_ = PathIn("project");
    ASSERT_TRUE(platform::MakeDirs(root_).has_value());
    // The line is copied, since the view may not outlive the call. The sink captures the fixture,
    // which is why TearDown takes it out again before the fixture is destroyed.
    SetDiagnosticSink([this](std::string_view line) { diagnostics_.emplace_back(line); });
  }
  void TearDown() override {
    SetDiagnosticSink(nullptr);
    IsolatedHomeTest::TearDown();
  }

  // Goes through FromConfig like a real project, with the default lists. Tests then change single
  // fields of the result.
  Rules DefaultRules() const {
    ProjectConfig cfg;
    cfg.Name = "demo";
    cfg.Root = root_;
    cfg.IncludeExt = DefaultIncludeExts();
    cfg.ExcludeDirs = DefaultExcludeDirs();
    cfg.MaxFileMB = 50;
    return FromConfig(cfg);
  }

  std::string Write(std::string_view rel, std::string_view content = "x") {
    return WriteFile(path::Join("project", rel), content);
  }

  // With no previous files given, every file found needs a hash.
  Result<ScanResult> Scan(const Rules& rules, const FileMetaMap& previous = {}) {
    return ProjectFiles(previous, rules);
  }

  std::string root_;
  std::vector<std::string> diagnostics_;
};

TEST_F(ScannerTest, ListsSelectedFilesDepthFirstInByteOrder) {
  for (const char* rel :
       {"z.go", "a.go", "B.go", "sub/x.go", "sub/deeper/y.py", "sub.go", "README.md", ".gitignore",
        "cfg/.GITIGNORE", "Makefile", "notes.txt", "node_modules/lib/index.js", ".git/HEAD.json",
        ".tmp-build/gen.go", "Build/out.go", "tmpfiles/kept.go"}) {
    Write(rel);
  }
  const auto result = Scan(DefaultRules());
  ASSERT_TRUE(result.has_value()) << result.error().Message();
  // Names are compared folder by folder, not as whole paths. "sub" comes before "sub.go", so its
  // files come first, although "." sorts before "/" in a plain comparison of the full paths.
  // Capitals come before small letters, which puts "README.md" ahead of "a.go".
  EXPECT_THAT(RelPaths(*result),
              ElementsAre(".gitignore", "B.go", "Makefile", "README.md", "a.go", "cfg/.GITIGNORE",
                          "sub/deeper/y.py", "sub/x.go", "sub.go", "tmpfiles/kept.go", "z.go"));
  const Candidate& first = result->Files.front();
  EXPECT_EQ(first.AbsPath, root_ + "/.gitignore");
  EXPECT_EQ(result->Files[6].AbsPath, root_ + "/sub/deeper/y.py");
  EXPECT_EQ(first.Size, 1);
  EXPECT_TRUE(first.NeedsHash);
  EXPECT_THAT(diagnostics_, IsEmpty());
}

// A backslash is a name character on POSIX and a separator on Windows: the scan reports the
// path as the system's own rules clean it.
TEST_F(ScannerTest, RootIsCleanedAndBackslashIsWhatTheSystemMakesOfIt) {
  Write("dir\\name.go");
  Write("sub/a.go");
  Rules rules = DefaultRules();
  // Cleans to the project folder itself; the absolute path checked below must show none of the
  // detour.
  rules.Root = root_ + "/./sub/../";
  const auto result = Scan(rules);
  ASSERT_TRUE(result.has_value()) << result.error().Message();
  EXPECT_THAT(RelPaths(*result), ElementsAre(path::Clean("dir\\name.go"), "sub/a.go"));
  EXPECT_EQ(result->Files[1].AbsPath, root_ + "/sub/a.go");
}

TEST_F(ScannerTest, ExcludePatternsMatchNamesAndRelativePaths) {
  for (const char* rel : {"secret.txt.go", "a/secret.go", "build/app.js", "build/a/b.js",
                          "src/build/app.js", "keep.js", "run.LOG.js", "key\\backup.js"}) {
    Write(rel);
  }
  Rules rules = DefaultRules();
  // The folder rules are emptied so that only the file patterns can leave out what lies in build.
  rules.ExcludeDirs.clear();
  rules.ExcludeDirGlobs.clear();
  // A backslash is part of a file name here, and a star takes it like any other character.
  rules.ExcludeFileGlobs = {"secret*", "build/*", "*.log.js", "*backup.js"};
  const auto result = Scan(rules);
  ASSERT_TRUE(result.has_value()) << result.error().Message();
  EXPECT_THAT(RelPaths(*result), ElementsAre("keep.js", "src/build/app.js"));
}

TEST_F(ScannerTest, SizeLimitSparesDatabaseFiles) {
  Write("exact.go", std::string(10, 'a'));
  Write("over.go", std::string(11, 'a'));
  Write("big.sqlite", std::string(11, 'a'));
  Write("app.db-wal", std::string(11, 'a'));
  Write("dropped.db-wal", std::string(11, 'a'));
  Rules rules = DefaultRules();
  // Set directly in bytes, as the project setting counts in megabytes. The limit is inclusive: 10
  // bytes pass and 11 do not.
  rules.MaxFileBytes = 10;
  rules.ExcludeFileGlobs = {"dropped.*"};
  // If the list held this extension, app.db-wal would no longer show that a file can be selected
  // for being a database companion. The exclude pattern still takes out dropped.db-wal, whatever
  // its kind.
  ASSERT_FALSE(rules.IncludeExt.contains(".db-wal"));
  const auto result = Scan(rules);
  ASSERT_TRUE(result.has_value()) << result.error().Message();
  EXPECT_THAT(RelPaths(*result), ElementsAre("app.db-wal", "big.sqlite", "exact.go"));
}

TEST_F(ScannerTest, SizesBeyondFourGigabytesCompareAsSixtyFourBits) {
  // 2 GiB is one more than the largest signed 32-bit number, so a narrowed size would turn
  // negative. The file is far over the limit of 50 MB and passes only as a database. limit.go is
  // exactly 50 times 1024 times 1024 bytes and just fits.
  testing::ResizeFile(root_ + "/data.sqlite", uint64_t{2} << 30);
  testing::ResizeFile(root_ + "/huge.go", uint64_t{5} << 30);
  testing::ResizeFile(root_ + "/limit.go", 52428800);
  const auto result = Scan(DefaultRules());
  ASSERT_TRUE(result.has_value()) << result.error().Message();
  ASSERT_THAT(RelPaths(*result), ElementsAre("data.sqlite", "limit.go"));
  EXPECT_EQ(result->Files[0].Size, int64_t{2} << 30);
}

TEST_F(ScannerTest, NeedsHashOnlyWhenSizeOrTimeMoved) {
  for (const char* rel : {"same.go", "grown.go", "touched.go", "new.go", "shifted.go"}) {
    Write(rel, "content");
  }
  const auto first = Scan(DefaultRules());
  ASSERT_TRUE(first.has_value()) << first.error().Message();
  FileMetaMap previous;
  for (const auto& file : first->Files) {
    // The record repeats the size and time of the first scan; the changes below then make four of
    // the five files differ from it, each in its own way.
    previous[file.RelPath] = FileMeta{file.RelPath, file.Size, file.ModTime, std::string(64, '0')};
  }
  previous.erase("new.go");
  previous["grown.go"].Size += 1;
  Timestamp& touched = previous["touched.go"].ModTime;
  // One nanosecond is enough to count as changed.
  touched = Timestamp::FromUnix(touched.unixSeconds, touched.nanos + 1);
  // The same instant written another way.
  Timestamp& shifted = previous["shifted.go"].ModTime;
  // One second less and a thousand million nanoseconds more is the same moment. FromUnix has to
  // carry the excess over, or the file would be hashed again for nothing.
  shifted = Timestamp::FromUnix(shifted.unixSeconds - 1, shifted.nanos + 1000000000);

  const auto second = Scan(DefaultRules(), previous);
  ASSERT_TRUE(second.has_value()) << second.error().Message();
  std::map<std::string, bool> needsHash;
  for (const auto& file : second->Files) needsHash[file.RelPath] = file.NeedsHash;
  EXPECT_EQ(needsHash, (std::map<std::string, bool>{{"grown.go", true},
                                                    {"new.go", true},
                                                    {"same.go", false},
                                                    {"shifted.go", false},
                                                    {"touched.go", true}}));
  for (const auto& file : second->Files) {
    // The difference of the two addresses is the file's index. This works because the loop
    // variable is a reference into the vector, and both scans list the same files in the same
    // order.
    EXPECT_EQ(file.ModTime, first->Files[&file - &second->Files[0]].ModTime);
  }
}

// The three links are one to the project folder itself, which would never end if entered, one to a
// file inside it, and one to a folder outside it. None may appear, even where its name has a
// selected extension.
TEST_F(ScannerTest, LinksAreNeverFollowedByTheTraversal) {
  KESTROVA_SKIP_WITHOUT_SYMLINKS();
  Write("a.go", "hello");
  Write("outside/target.go", "outside");
  testing::MakeLink(".", root_ + "/loop");
  testing::MakeLink("a.go", root_ + "/alias.go");
  testing::MakeLink(PathIn("outside"), root_ + "/linked.go");
  const auto result = Scan(DefaultRules());
  ASSERT_TRUE(result.has_value()) << result.error().Message();
  EXPECT_THAT(RelPaths(*result), ElementsAre("a.go", "outside/target.go"));
}

// The link is selected by its own name, alias.go. The link to the project folder is not entered
// even with this setting on.
TEST_F(ScannerTest, FollowSymlinksTakesLinksAsFilesWithTheirOwnMetadata) {
  KESTROVA_SKIP_WITHOUT_SYMLINKS();
  Write("real.md", "the target's content");
  testing::MakeLink("real.md", root_ + "/alias.go");
  testing::MakeLink(".", root_ + "/loop");
  Rules rules = DefaultRules();
  rules.FollowSymlinks = true;
  const auto result = Scan(rules);
  ASSERT_TRUE(result.has_value()) << result.error().Message();
  ASSERT_THAT(RelPaths(*result), ElementsAre("alias.go", "real.md"));
  // The link's own size: the length of the text it holds.
  EXPECT_EQ(result->Files[0].Size, static_cast<int64_t>(std::string("real.md").size()));
  // Its content is read through it.
  const auto viaLink = platform::FileSHA256(result->Files[0].AbsPath);
  ASSERT_TRUE(viaLink.has_value()) << viaLink.error().Message();
  EXPECT_EQ(*viaLink, *platform::FileSHA256(result->Files[1].AbsPath));
}

// One link of each kind, with "fine.go" to show that a link to a regular file still gets through.
TEST_F(ScannerTest, FollowedLinksToNoRegularFileAreSkippedWithANotice) {
  KESTROVA_SKIP_WITHOUT_NAMED_PIPES();
  KESTROVA_SKIP_WITHOUT_SYMLINKS();
  Write("real.md", "content");
  Write("dir/inner.go");
  testing::MakeNamedPipe(root_ + "/pipe");
  for (const auto& [link, target] : std::vector<std::pair<std::string, std::string>>{
           {"dangling.go", "missing.md"},
           {"circle.go", "circle.go"},
           {"folder.go", "dir"},
           {"pipe-link.go", "pipe"},
           {"fine.go", "real.md"}}) {
    testing::MakeLink(target, root_ + "/" + link);
  }
  Rules rules = DefaultRules();
  rules.FollowSymlinks = true;
  const auto result = Scan(rules);
  ASSERT_TRUE(result.has_value()) << result.error().Message();
  EXPECT_THAT(RelPaths(*result), ElementsAre("dir/inner.go", "fine.go", "real.md"));
  // The notices follow the order of the names, not the order in which the links were made. A link
  // to itself cannot be resolved and is reported like one whose target is missing. The pipe itself
  // gives no notice, since its name has no selected extension.
  EXPECT_THAT(diagnostics_, ElementsAre("scan skip dangling-link path=\"circle.go\"",
                                        "scan skip dangling-link path=\"dangling.go\"",
                                        "scan skip link-to-folder path=\"folder.go\"",
                                        "scan skip special-file path=\"pipe-link.go\""));
}

// The text in large.go, "large.txt", is nine characters long and would pass the limit of 10. Only
// the 11 bytes of the target explain why the link is left out.
TEST_F(ScannerTest, AFollowedLinkMeetsTheSizeLimitWithItsTargetsSize) {
  KESTROVA_SKIP_WITHOUT_SYMLINKS();
  Write("small.md", std::string(10, 's'));
  Write("large.txt", std::string(11, 'l'));
  testing::MakeLink("small.md", root_ + "/small.go");
  testing::MakeLink("large.txt", root_ + "/large.go");
  Rules rules = DefaultRules();
  rules.FollowSymlinks = true;
  rules.MaxFileBytes = 10;
  const auto result = Scan(rules);
  ASSERT_TRUE(result.has_value()) << result.error().Message();
  ASSERT_THAT(RelPaths(*result), ElementsAre("small.go", "small.md"));
  EXPECT_TRUE(result->Files[0].IsLink);
  EXPECT_FALSE(result->Files[1].IsLink);
}

// The link is not followed even as the starting point. The result is an empty list without an
// error, unlike a root that does not exist.
TEST_F(ScannerTest, RootThatIsALinkYieldsNoFiles) {
  KESTROVA_SKIP_WITHOUT_SYMLINKS();
  Write("a.go");
  const std::string link = PathIn("project-link");
  testing::MakeLink(root_, link);
  Rules rules = DefaultRules();
  rules.Root = link;
  const auto result = Scan(rules);
  ASSERT_TRUE(result.has_value()) << result.error().Message();
  EXPECT_THAT(result->Files, IsEmpty());
}

TEST_F(ScannerTest, MissingRootFailsWithNotFound) {
  Write("file.go");
  // The second path goes through a regular file. The system may report that differently from a
  // missing name, but the caller has to see "not found" for both.
  for (const std::string& missing : {PathIn("absent"), root_ + "/file.go/sub"}) {
    Rules rules = DefaultRules();
    rules.Root = missing;
    const auto result = Scan(rules);
    ASSERT_FALSE(result.has_value()) << missing;
    EXPECT_TRUE(result.error().IsNotExist()) << result.error().Message();
    EXPECT_THAT(result.error().Message(), StartsWith("lstat " + missing + ": "));
  }
}

// What changes between the listing of "sub" and the moment the scan comes to one of its
// entries, and what the scan then finds.
struct ChangedEntryCase {
  const char* name;
  const char* entry;  // relative to the project folder
  const char* becomes;  // "gone", "file", "folder", "link-to-folder" or "link-to-file"
  // The complete result in scan order.
  std::vector<std::string> found;
};

// ScannerTest already derives from the test base class, so only the parameter interface is added.
// TestWithParam would bring in that base a second time.
class ChangedEntryTest : public ScannerTest,
                         public ::testing::WithParamInterface<ChangedEntryCase> {};

TEST_P(ChangedEntryTest, IsLeftOutWithANoticeAndTheScanGoesOn) {
  KESTROVA_SKIP_WITHOUT_BYTE_NAMES();
  if (std::string_view(GetParam().becomes).starts_with("link-")) {
    KESTROVA_SKIP_WITHOUT_SYMLINKS();
  }
  // "sub" is listed whole before its entries are visited; the notice for the name that is not
  // UTF-8, met first, is the moment to change one of the others.
  Write("a.go");
  // Sorts before b.go, inner and z.go, so its notice comes while all of them are still to be
  // visited.
  Write("sub/a\xff.go");
  Write("sub/b.go", "b");
  Write("sub/inner/c.go");
  Write("sub/z.go");
  // These have the same names as the files that get replaced. If the scan followed a new link,
  // they would turn up as sub/b.go or sub/inner/c.go.
  WriteFile("outside/b.go", "outside");
  WriteFile("outside/c.go", "outside");
  const ChangedEntryCase& change = GetParam();
  const std::string entry = path::Join(root_, change.entry);
  bool changed = false;
  SetDiagnosticSink([&](std::string_view line) {
    diagnostics_.emplace_back(line);
    // Only the first notice changes the tree. The notice about the changed entry comes through the
    // same sink and is just recorded.
    if (std::exchange(changed, true)) return;
    ASSERT_TRUE(platform::RemoveAll(entry).has_value());
    const std::string becomes = change.becomes;
    if (becomes == "file") Write(change.entry, "now a file");
    if (becomes == "folder") {
      // Makes the entry a folder that itself holds a folder named like a source file, so nothing
      // below it may be taken for a file.
      ASSERT_TRUE(platform::MakeDirs(path::Join(entry, "d.go")).has_value());
    }
    if (becomes == "link-to-folder") testing::MakeLink(PathIn("outside"), entry);
    if (becomes == "link-to-file") testing::MakeLink(PathIn("outside/b.go"), entry);
  });
  const auto result = Scan(DefaultRules());
  ASSERT_TRUE(result.has_value()) << result.error().Message();
  EXPECT_EQ(RelPaths(*result), change.found);
  // Exactly two notices: the one that set off the change and the one for the changed entry.
  // Whatever the entry became, it is reported as vanished.
  EXPECT_THAT(diagnostics_, ElementsAre("scan skip invalid-utf8 path=\"sub/a\\xff.go\"",
                                        "scan skip vanished path=\"" + std::string(change.entry) +
                                            "\""));
}

// Each expected list lacks the changed entry only; sub/z.go, which comes after it, shows that the
// scan went on. The last argument uses the case name as the test name, so it may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    BetweenListingAndOpening, ChangedEntryTest,
    ::testing::Values(
        ChangedEntryCase{"FolderRemoved", "sub/inner", "gone", {"a.go", "sub/b.go", "sub/z.go"}},
        ChangedEntryCase{"FolderNowAFile", "sub/inner", "file", {"a.go", "sub/b.go", "sub/z.go"}},
        ChangedEntryCase{"FolderNowALink", "sub/inner", "link-to-folder",
                         {"a.go", "sub/b.go", "sub/z.go"}},
        ChangedEntryCase{"FileRemoved", "sub/b.go", "gone", {"a.go", "sub/inner/c.go", "sub/z.go"}},
        ChangedEntryCase{"FileNowAFolder", "sub/b.go", "folder",
                         {"a.go", "sub/inner/c.go", "sub/z.go"}},
        ChangedEntryCase{"FileNowALink", "sub/b.go", "link-to-file",
                         {"a.go", "sub/inner/c.go", "sub/z.go"}}),
    [](const ::testing::TestParamInfo<ChangedEntryCase>& info) { return info.param.name; });

// Folders this deep are not all held open while the walk is below them, so the walk opens them
// again on its way back.
constexpr int kDeepLevels = 40;

// For 3 levels this gives "d1/d2/d3".
std::string DeepFolder(int levels) {
  std::string rel;
  for (int level = 1; level <= levels; ++level) rel = path::Join(rel, "d" + std::to_string(level));
  return rel;
}

TEST_F(ScannerTest, DeepTreesAreWalkedWhole) {
  std::vector<std::string> expected;
  for (int level = 1; level <= kDeepLevels; ++level) {
    const std::string folder = DeepFolder(level);
    Write(path::Join(folder, "a.go"));
    Write(path::Join(folder, "z.go"));
    // The a.go files are met on the way down, from level 1 to 40. The z.go files follow on the way
    // back, deepest first, which makes 80 files.
    expected.push_back(folder + "/a.go");
  }
  // Depth first: a folder's "d<n>" comes between its "a.go" and its "z.go".
  for (int level = kDeepLevels; level >= 1; --level) {
    expected.push_back(DeepFolder(level) + "/z.go");
  }
  const auto result = Scan(DefaultRules());
  ASSERT_TRUE(result.has_value()) << result.error().Message();
  EXPECT_EQ(RelPaths(*result), expected);
  EXPECT_THAT(diagnostics_, IsEmpty());
}

TEST_F(ScannerTest, AFolderReplacedWhileTheWalkIsDeepBelowItIsLeftThere) {
  KESTROVA_SKIP_WITHOUT_BYTE_NAMES();
  KESTROVA_SKIP_WITHOUT_RENAMING_OPEN_FOLDERS();
  // While the walk is at the bottom, "d1/d2" is renamed away and another folder of that name,
  // with the same entries, takes its place. The walk, coming back, must not take the new
  // folder's entries for the rest of the old one's.
  const std::string bottom = DeepFolder(kDeepLevels);
  // Met first in the deepest folder, so the swap happens while b.go beside it and the z.go files
  // above are still to come.
  Write(path::Join(bottom, "a\xff.go"));
  Write(path::Join(bottom, "b.go"));
  Write("d1/d2/z.go", "old");
  Write("d1/z.go");
  bool swapped = false;
  SetDiagnosticSink([&](std::string_view line) {
    diagnostics_.emplace_back(line);
    if (std::exchange(swapped, true)) return;
    // The old folder moves out of the project with everything below it, including the folder the
    // walk is in.
    ASSERT_TRUE(platform::Rename(root_ + "/d1/d2", PathIn("old-d2")).has_value());
    Write("d1/d2/z.go", "new");
  });
  const auto result = Scan(DefaultRules());
  ASSERT_TRUE(result.has_value()) << result.error().Message();
  // b.go is still found, since the walk is already inside the old folder. The z.go of d1/d2 is
  // missing in both its old and its new form, and the walk carries on with the rest of d1.
  EXPECT_THAT(RelPaths(*result), ElementsAre(bottom + "/b.go", "d1/z.go"));
  ASSERT_EQ(diagnostics_.size(), 2u);
  EXPECT_EQ(diagnostics_[1], "scan skip vanished path=\"d1/d2\"");
}

TEST_F(ScannerTest, FolderWithoutReadPermissionFailsTheWholeScan) {
  KESTROVA_SKIP_WITHOUT_PERMISSION_BITS();
  Write("a.go");
  Write("sub/locked/b.go");
  const std::string locked = root_ + "/sub/locked";
  ASSERT_TRUE(platform::Chmod(locked, 0).has_value());
  // Some processes, such as those of the root user, can read a folder with no permission bits set,
  // and the scan could not fail for them.
  const bool privileged = platform::ReadDir(locked).has_value();
  if (privileged) {
    // The skip returns at once, so the permissions are given back first for the clean-up to be
    // able to remove the folder.
    ASSERT_TRUE(platform::Chmod(locked, 0755).has_value());
    GTEST_SKIP() << "this process reads folders whatever their permission bits";
  }
  const auto result = Scan(DefaultRules());
  // Restored before the checks, because a failed ASSERT would return and leave the folder locked.
  EXPECT_TRUE(platform::Chmod(locked, 0755).has_value());
  // Unlike an entry that vanishes, a folder that cannot be read makes the scan fail, and a.go is
  // not reported either. A result that silently lacked the folder would look as if its files had
  // been deleted.
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().Code(), std::errc::permission_denied);
  EXPECT_THAT(result.error().Message(), StartsWith("open " + locked + ": "));
}

TEST_F(ScannerTest, NamesThatAreNotUtf8AreSkippedWithANotice) {
  KESTROVA_SKIP_WITHOUT_BYTE_NAMES();
  Write("good.go");
  Write("bad\xff.go");
  Write("dir\xfe/inside.go");
  Write("ignored\xff.txt");
  Write("node_modules\xff/x.go");
  const auto result = Scan(DefaultRules());
  ASSERT_TRUE(result.has_value()) << result.error().Message();
  EXPECT_THAT(RelPaths(*result), ElementsAre("good.go"));
  // "ignored\xff.txt" gives no notice because its extension would not be selected anyway. A folder
  // is reported once, with no line for the files inside. "node_modules\xff" is not the excluded
  // name, so it is reported too.
  EXPECT_THAT(diagnostics_, ElementsAre("scan skip invalid-utf8 path=\"bad\\xff.go\"",
                                        "scan skip invalid-utf8 path=\"dir\\xfe\"",
                                        "scan skip invalid-utf8 path=\"node_modules\\xff\""));
}

TEST_F(ScannerTest, SpecialFilesAreSkippedWithANotice) {
  KESTROVA_SKIP_WITHOUT_NAMED_PIPES();
  Write("a.go");
  testing::MakeNamedPipe(root_ + "/pipe.go");
  testing::MakeNamedPipe(root_ + "/other-pipe");
  const auto result = Scan(DefaultRules());
  ASSERT_TRUE(result.has_value()) << result.error().Message();
  EXPECT_THAT(RelPaths(*result), ElementsAre("a.go"));
  // Only pipe.go is reported, since the rules would have selected its name; "other-pipe" is passed
  // over in silence.
  EXPECT_THAT(diagnostics_, ElementsAre("scan skip special-file path=\"pipe.go\""));
}

}  // namespace
}  // namespace kestrova
