// What a restore does to the target folder beyond copying contents: it never writes or
// deletes through a folder that is a symbolic link, keeps permission bits, and writes names
// of any length.

#include <gtest/gtest.h>

#include <string>

#include "platform/path.h"
#include "platform/file.h"
#include "restore/restore.h"
#include "store/snapshot_create.h"
#include "support/file_system_skips.h"
#include "support/fixture_files.h"
#include "support/store_fixture.h"

namespace kestrova {
namespace {

using testing::ReadFileOrFail;

// One file sits at each depth: keep.go at the root, sub/b.go one folder down, sub/deep/c.go two
// down. A test can replace either folder by a link and still have files outside it that must come
// back.
class RestoreTargetTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    Put("keep.go", "keep");
    Put("sub/b.go", "b");
    Put("sub/deep/c.go", "c");
    snapshot_ = MustSnapshot();
  }

  // File and Destination stay unset, which means the whole snapshot restored in place; tests set
  // either one on the returned copy.
  restore::Options Whole() const {
    restore::Options options;
    options.ProjectRoot = project_.Root;
    options.BackupDir = project_.BackupDir;
    return options;
  }

  // Replaces the project's folder `rel` by a link to a folder outside the project that
  // holds files of the same names.
  void LinkOutside(const std::string& rel) {
    // The folder has to go first to free its name for the link.
    ASSERT_TRUE(platform::RemoveAll(ProjectPath(rel)).has_value());
    // Both names sit at the top of the outside folder, so a write through a linked sub would hit
    // b.go and one through a linked sub/deep would hit c.go.
    WriteFile("outside/b.go", "outside b");
    WriteFile("outside/c.go", "outside c");
    testing::MakeLink(PathIn("outside"), ProjectPath(rel));
  }

  void ExpectOutsideUntouched() {
    // The listing shows files added or removed, such as a stray deep/c.go; the contents below show
    // files overwritten in place.
    EXPECT_EQ(testing::FilesBelow(PathIn("outside")),
              (std::vector<std::string>{"b.go", "c.go"}));
    EXPECT_EQ(ReadFileOrFail(PathIn("outside/b.go")), "outside b");
    EXPECT_EQ(ReadFileOrFail(PathIn("outside/c.go")), "outside c");
  }

  // The permission bits this process's umask gives a new file.
  unsigned NewFileMode() {
    const std::string probe = PathIn("probe");
    // Asking for 0666 leaves it to the umask to clear bits: with umask 022 the result is 0644.
    EXPECT_TRUE(platform::File::CreateNew(probe, 0666).has_value());
    auto info = platform::Stat(probe);
    EXPECT_TRUE(platform::Remove(probe).has_value());
    return info ? info->mode : 0;
  }

  unsigned ModeOf(const std::string& file) {
    auto info = platform::Stat(file);
    EXPECT_TRUE(info.has_value()) << file;
    return info ? info->mode : 0;
  }

  Snapshot snapshot_;
};

TEST_F(RestoreTargetTest, AFolderThatIsALinkIsNeverWrittenThroughAndTheRestGoesOn) {
  KESTROVA_SKIP_WITHOUT_SYMLINKS();
  const struct {
    const char* linked;
    std::vector<std::string> refused;
  } cases[] = {
      {"sub", {"sub/b.go", "sub/deep/c.go"}},
      {"sub/deep", {"sub/deep/c.go"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linked);
    ASSERT_TRUE(platform::RemoveAll(PathIn("outside")).has_value());
    // The first round leaves sub as a link. It must go so that Put makes a real folder again,
    // which the second round needs as the parent of its sub/deep link.
    ASSERT_TRUE(platform::RemoveAll(ProjectPath("sub")).has_value());
    Put("sub/b.go", "edited");
    LinkOutside(c.linked);
    // The size differs from that of the recorded "keep", so the restore cannot take this file for
    // unchanged.
    Put("keep.go", "edited");

    auto whole = restore::Apply(snapshot_, Whole(), testing::HeldLock(project_.BackupDir));
    ASSERT_FALSE(whole.has_value());
    std::string quoted;
    for (const std::string& rel : c.refused) {
      quoted += (quoted.empty() ? "\"" : ", \"") + ProjectPath(rel) + "\"";
    }
    EXPECT_EQ(whole.error().Message(),
              std::to_string(c.refused.size()) +
                  (c.refused.size() == 1 ? " file" : " files") +
                  " not restored, a folder on the path is a symbolic link: " + quoted);
    EXPECT_EQ(ReadFileOrFail(ProjectPath("keep.go")), "keep");  // the others are restored
    ExpectOutsideUntouched();
    // Lstat reports the link itself, where Stat would follow it; the restore must not have put a
    // real folder in its place.
    auto link = platform::Lstat(ProjectPath(c.linked));
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->kind, platform::FileKind::kSymlink);

    restore::Options one = Whole();
    // For sub this is sub/deep/c.go, which lies two levels below the link, so a check of the
    // direct parent alone would miss it.
    one.File = c.refused.back();
    auto single = restore::Apply(snapshot_, one, testing::HeldLock(project_.BackupDir));
    ASSERT_FALSE(single.has_value());
    EXPECT_EQ(single.error().Message(),
              "1 file not restored, a folder on the path is a symbolic link: \"" +
                  ProjectPath(c.refused.back()) + "\"");
    ExpectOutsideUntouched();
  }
}

TEST_F(RestoreTargetTest, ChosenFilesAndDeletionsNeverGoThroughALink) {
  KESTROVA_SKIP_WITHOUT_SYMLINKS();
  LinkOutside("sub");
  Put("keep.go", "edited");
  // sub/c.go is not in the snapshot, but through the link it names outside/c.go, so a deletion
  // that followed the link would find a file to remove. Both refusals come back in one error, and
  // keep.go is written all the same.
  auto restored = restore::RestoreFiles(snapshot_, project_.BackupDir, project_.Root, {"keep.go", "sub/b.go"}, {"sub/c.go"}, testing::HeldLock(project_.BackupDir));
  ASSERT_FALSE(restored.has_value());
  EXPECT_EQ(restored.error().Message(),
            "1 file not restored, a folder on the path is a symbolic link: \"" +
                ProjectPath("sub/b.go") +
                "\"; 1 extra file not deleted, a folder on the path is a symbolic link: \"" +
                ProjectPath("sub/c.go") + "\"");
  EXPECT_EQ(ReadFileOrFail(ProjectPath("keep.go")), "keep");
  ExpectOutsideUntouched();
}

// Both 0755 and 0600 differ from the 0644 a new file gets under umask 022, so a target replaced
// without its old bits would show.
TEST_F(RestoreTargetTest, ExistingFilesKeepTheirModeAndNewOnesGetTheUmasksMode) {
  KESTROVA_SKIP_WITHOUT_PERMISSION_BITS();
  const struct {
    const char* rel;
    unsigned mode;  // set before the restore; 0: the file is missing
  } cases[] = {{"keep.go", 0755}, {"sub/b.go", 0600}, {"sub/deep/c.go", 0}};
  for (const auto& c : cases) {
    if (c.mode == 0) {
      Erase(c.rel);
    } else {
      Put(c.rel, "edited");
      ASSERT_TRUE(platform::Chmod(ProjectPath(c.rel), c.mode).has_value());
    }
  }
  auto restored = restore::Apply(snapshot_, Whole(), testing::HeldLock(project_.BackupDir));
  ASSERT_TRUE(restored.has_value()) << restored.error().Message();
  const unsigned fresh = NewFileMode();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rel);
    EXPECT_EQ(ModeOf(ProjectPath(c.rel)), c.mode == 0 ? fresh : c.mode);
  }
  // The mode would also match had the file been left alone; the content shows it was rewritten.
  EXPECT_EQ(ReadFileOrFail(ProjectPath("sub/b.go")), "b");
}

// A temporary name made by adding a suffix to a 255-byte name would exceed the limit, so a restore
// that worked that way would fail here.
TEST_F(RestoreTargetTest, NamesAtTheLengthLimitAreRestored) {
  const std::string name = std::string(252, 'n') + ".go";  // 255 bytes, the longest allowed
  Put("sub/" + name, "long");
  snapshot_ = MustSnapshot();
  Put("sub/" + name, "edited");
  auto restored = restore::Apply(snapshot_, Whole(), testing::HeldLock(project_.BackupDir));
  ASSERT_TRUE(restored.has_value()) << restored.error().Message();
  EXPECT_EQ(ReadFileOrFail(ProjectPath("sub/" + name)), "long");
  auto elsewhere = restore::Apply(snapshot_, [&] {
    auto options = Whole();
    options.Destination = PathIn("copy");
    return options;
  }(), testing::HeldLock(project_.BackupDir));
  ASSERT_TRUE(elsewhere.has_value()) << elsewhere.error().Message();
  EXPECT_EQ(ReadFileOrFail(PathIn("copy/sub/" + name)), "long");
  EXPECT_TRUE(TempFiles(project_.Root).empty());
}

}  // namespace
}  // namespace kestrova
