// Restores of a chosen selection of many files, and the index their paths are looked up in.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/file.h"
#include "restore/restore.h"
#include "restore/snapshot_index.h"
#include "support/store_fixture.h"

namespace kestrova {
namespace {

using testing::FilesBelow;
using testing::ReadFileOrFail;
using Strings = std::vector<std::string>;

// Names a selection must carry through unchanged: blanks at either end, other scripts, a
// backslash (an ordinary character here), characters that mean something to a shell or a
// format string.
const char* const kOddNames[] = {
    " lead.go", "trail .go", "sp ace/in folder.go", "ü/中文 名.go", "back\\slash.go",
    "per%cent{}#.go",  "-dash.go",  "..dots.go",         "dir.go/x.go",
};

class RestoreSelectionTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    for (int i = 0; i < 2000; ++i) {
      Put(fmt::format("d{}/f{}.go", i % 40, i), fmt::format("file {}", i));
    }
    for (const char* odd : kOddNames) Put(odd, std::string("odd ") + odd);
    snapshot_ = MustSnapshot();
    ASSERT_EQ(snapshot_.Files.size(), 2000 + std::size(kOddNames));
  }

  Status RestoreChosen(const Strings& paths, const std::string& dest) const {
    return restore::RestoreFiles(snapshot_, project_.BackupDir, dest, paths, {}, testing::HeldLock(project_.BackupDir));
  }

  Snapshot snapshot_;
};

TEST_F(RestoreSelectionTest, ManyChosenFilesAreExactlyThoseAWholeRestoreWrites) {
  // Every third file and every odd name, in an order other than the manifest's; a few
  // spelled as a person might type them.
  Strings chosen;
  std::set<std::string> expected;
  for (size_t i = 0; i < snapshot_.Files.size(); ++i) {
    const std::string& rel = snapshot_.Files[i].RelPath;
    const bool odd = std::find(std::begin(kOddNames), std::end(kOddNames), rel) !=
                     std::end(kOddNames);
    if (!odd && i % 3 != 0) continue;
    chosen.push_back(i % 300 == 0 ? "./" + rel : rel);
    expected.insert(rel);
  }
  std::reverse(chosen.begin(), chosen.end());
  chosen.push_back(snapshot_.Files[0].RelPath);  // chosen twice: written once, the same

  const std::string selectionDir = PathIn("chosen");
  const auto restored = RestoreChosen(chosen, selectionDir);
  ASSERT_TRUE(restored.has_value()) << restored.error().Message();

  restore::Options whole;
  whole.ProjectRoot = project_.Root;
  whole.BackupDir = project_.BackupDir;
  whole.Destination = PathIn("whole");
  const auto all = restore::Apply(snapshot_, whole, testing::HeldLock(project_.BackupDir));
  ASSERT_TRUE(all.has_value()) << all.error().Message();

  EXPECT_EQ(FilesBelow(selectionDir), Strings(expected.begin(), expected.end()));
  for (const std::string& rel : expected) {
    EXPECT_EQ(ReadFileOrFail(path::Join(selectionDir, rel)),
              ReadFileOrFail(path::Join(whole.Destination, rel)))
        << rel;
  }
  EXPECT_EQ(ReadFileOrFail(path::Join(selectionDir, " lead.go")), "odd  lead.go");
}

TEST_F(RestoreSelectionTest, AMissingPathAmongManyFailsBeforeAnyFileIsWritten) {
  Strings chosen;
  for (const SnapshotFile& file : snapshot_.Files) chosen.push_back(file.RelPath);
  chosen.insert(chosen.begin() + 1000, "d1/missing.go");
  chosen.push_back("lead.go");  // only " lead.go" is in the snapshot
  const auto restored = RestoreChosen(chosen, PathIn("out"));
  ASSERT_FALSE(restored.has_value());
  EXPECT_EQ(restored.error().Message(),
            "restore d1/missing.go: file \"d1/missing.go\" not found in snapshot");
  EXPECT_TRUE(restored.error().Is(ErrNotFound));
  EXPECT_FALSE(platform::Exists(PathIn("out")));
}

TEST(SnapshotIndexTest, FindsWhatTheWalkOfTheManifestFinds) {
  Snapshot snapshot;
  for (const char* rel : {"src/app.go", " lead.go", "back\\slash.go", "src/app.go", "a/b/c.go"}) {
    snapshot.Files.push_back(SnapshotFile{.RelPath = rel});
  }
  const restore::SnapshotIndex index(snapshot);
  const struct {
    std::string requested;
    int entry;  // index into snapshot.Files, -1 for none
  } cases[] = {
      {"src/app.go", 0},  // the first of two equal entries
      {"./src/app.go", 0},
      {"src//app.go", 0},
      {"src/x/../app.go", 0},
      {"SRC/app.go", -1},
      {" lead.go", 1},
      {"lead.go", -1},
      // A name on POSIX, two elements on Windows.
      {"back\\slash.go", path::Clean("a\\b") == "a\\b" ? 2 : -1},
      {"a/b/c.go/", 4},
      {"a/b", -1},
      {"", -1},
      {" ", -1},
      {"/src/app.go", -1},
      {"../src/app.go", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.requested + "\"");
    const SnapshotFile* want = c.entry < 0 ? nullptr : &snapshot.Files[c.entry];
    EXPECT_EQ(index.Find(c.requested), want);
    EXPECT_EQ(restore::findSnapshotFile(snapshot, c.requested), want);
    const auto requested = index.Requested(c.requested);
    ASSERT_EQ(requested.has_value(), want != nullptr);
    if (!requested) {
      EXPECT_EQ(requested.error().Message(),
                restore::requestedFile(snapshot, c.requested).error().Message());
    }
  }
}

}  // namespace
}  // namespace kestrova
