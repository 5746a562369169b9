/*
 * Takes a snapshot of a small project, then changes the project, the blobs or the snapshot in
 * memory and checks what restore::Apply makes of it. Each test starts from Whole() or OneFile(),
 * adjusts the options if needed and passes Apply a lock on the backup folder. Apply returns a
 * preview of the targets to create, overwrite and delete, also when it has carried the restore
 * out, so tests compare that list with the files on disk. Failing cases look at the disk again to
 * show that the check came before the first write.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "platform/path.h"
#include "platform/file.h"
#include "project/rules.h"
#include "restore/restore.h"
#include "restore/restore_steps.h"
#include "store/project_lock.h"
#include "store/snapshot_create.h"
#include "support/store_fixture.h"

namespace kestrova {
namespace {

using testing::FilesBelow;
using testing::ReadFileOrFail;

class RestoreTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    Put("src/app.go", "package app");
    Put("README.md", "# demo");
    Put("big.txt", big_);
    snapshot_ = MustSnapshot();
  }

  // Without a Destination the targets lie in the project itself; OneFile() narrows these same
  // options to a single path.
  restore::Options Whole() const {
    restore::Options options;
    options.ProjectRoot = project_.Root;
    options.BackupDir = project_.BackupDir;
    return options;
  }
  restore::Options OneFile(std::string file) const {
    restore::Options options = Whole();
    options.File = std::move(file);
    return options;
  }

  // Larger than the copy buffer, with no repeating period that would hide a misplaced piece.
  const std::string big_ = [] {
    std::string s;
    // Yields "0,7919,15838," and so on up to at least 700,000 bytes; i stops near 71,400, where
    // the product is about 565 million and still fits a 32-bit int.
    for (int i = 0; s.size() < 700'000; ++i) s += std::to_string(i * 7919) + ",";
    return s;
  }();
  Snapshot snapshot_;
};

TEST_F(RestoreTest, SingleFileIsFoundUnderAnySpellingOfItsPath) {
  for (const char* spelling : {"src/app.go", "./src/app.go", "src//app.go", "src/x/../app.go"}) {
    SCOPED_TRACE(spelling);
    // The previous round restored the file, so it is edited again to give each spelling something
    // to overwrite.
    Put("src/app.go", "edited");
    auto preview = restore::Apply(snapshot_, OneFile(spelling), testing::HeldLock(project_.BackupDir));
    ASSERT_TRUE(preview.has_value()) << preview.error().Message();
    EXPECT_EQ(preview->Overwrite, std::vector<std::string>{ProjectPath("src/app.go")});
    EXPECT_TRUE(preview->Create.empty());
    EXPECT_EQ(ReadFileOrFail(ProjectPath("src/app.go")), "package app");
  }
  // The lookup is case-sensitive and gives null when nothing matches.
  EXPECT_EQ(restore::findSnapshotFile(snapshot_, "SRC/app.go"), nullptr);
}

TEST_F(RestoreTest, SingleFileToADestinationWritesExactlyThatFile) {
  // This path neither exists nor ends in a slash, so it is taken as the name of the file itself,
  // and elsewhere/copy is created for it.
  const std::string target = PathIn("elsewhere/copy/app.go.orig");
  auto preview = restore::Apply(snapshot_, [&] {
    auto options = OneFile("src/app.go");
    options.Destination = target;
    return options;
  }(), testing::HeldLock(project_.BackupDir));
  ASSERT_TRUE(preview.has_value()) << preview.error().Message();
  EXPECT_EQ(preview->Create, std::vector<std::string>{target});
  EXPECT_TRUE(preview->Overwrite.empty());
  EXPECT_EQ(ReadFileOrFail(target), "package app");
  EXPECT_EQ(FilesBelow(PathIn("elsewhere")), std::vector<std::string>{"copy/app.go.orig"});
}

TEST_F(RestoreTest, FileMissingFromTheSnapshotIsReportedAndNothingWritten) {
  Erase("src/app.go");
  auto preview = restore::Apply(snapshot_, OneFile("src/none.go"), testing::HeldLock(project_.BackupDir));
  ASSERT_FALSE(preview.has_value());
  EXPECT_EQ(preview.error().Message(), "file \"src/none.go\" not found in snapshot");
  EXPECT_FALSE(platform::Exists(ProjectPath("src/app.go")));
}

TEST_F(RestoreTest, WholeProjectIntoANewFolderCreatesEverything) {
  const std::string dest = PathIn("fresh/restore");
  auto options = Whole();
  options.Destination = dest;
  options.DeleteExtra = true;
  options.Rules = FromConfig(normalizedProject(project_));
  auto preview = restore::Apply(snapshot_, options, testing::HeldLock(project_.BackupDir));
  ASSERT_TRUE(preview.has_value()) << preview.error().Message();
  EXPECT_EQ(preview->Create,
            (std::vector<std::string>{path::Join(dest, "README.md"), path::Join(dest, "big.txt"),
                                      path::Join(dest, "src/app.go")}));
  EXPECT_TRUE(preview->Overwrite.empty());
  EXPECT_TRUE(preview->Delete.empty());
  EXPECT_EQ(ReadFileOrFail(path::Join(dest, "big.txt")), big_);
  EXPECT_EQ(ReadFileOrFail(path::Join(dest, "src/app.go")), "package app");
  EXPECT_TRUE(TempFiles(dest).empty());
}

TEST_F(RestoreTest, DeleteExtraInPlaceRemovesOnlyWhatTheRulesWouldBackUp) {
  // Of these three only added.go passes the rules: node_modules is an excluded folder and .png is
  // not a chosen extension. A snapshot leaves the other two out, so a restore that deleted them
  // could never bring them back.
  Put("added.go", "new since the snapshot");
  Put("node_modules/lib.go", "excluded folder");
  Put("photo.png", "other extension");
  ASSERT_TRUE(platform::MakeDirs(ProjectPath("empty/dir")).has_value());
  Put("README.md", "edited");

  auto options = Whole();
  options.DeleteExtra = true;
  options.Rules = FromConfig(normalizedProject(project_));
  options.PreviewOnly = true;
  auto preview = restore::Apply(snapshot_, options, testing::HeldLock(project_.BackupDir));
  ASSERT_TRUE(preview.has_value()) << preview.error().Message();
  EXPECT_EQ(preview->Delete, std::vector<std::string>{ProjectPath("added.go")});
  // All three snapshot files exist, and the preview counts them although only README.md was
  // changed.
  EXPECT_EQ(preview->Overwrite.size(), 3u);
  // A preview writes nothing.
  EXPECT_TRUE(platform::Exists(ProjectPath("added.go")));
  EXPECT_EQ(ReadFileOrFail(ProjectPath("README.md")), "edited");

  options.PreviewOnly = false;
  auto applied = restore::Apply(snapshot_, options, testing::HeldLock(project_.BackupDir));
  ASSERT_TRUE(applied.has_value()) << applied.error().Message();
  EXPECT_EQ(applied->Delete, preview->Delete);
  EXPECT_EQ(FilesBelow(project_.Root),
            (std::vector<std::string>{"README.md", "big.txt", "node_modules/lib.go", "photo.png",
                                      "src/app.go"}));
  EXPECT_TRUE(platform::Exists(ProjectPath("empty/dir")));
  EXPECT_EQ(ReadFileOrFail(ProjectPath("README.md")), "# demo");
}

TEST_F(RestoreTest, DeleteExtraWithoutRulesFailsBeforeWriting) {
  Put("README.md", "edited");
  auto options = Whole();
  options.DeleteExtra = true;
  auto preview = restore::Apply(snapshot_, options, testing::HeldLock(project_.BackupDir));
  ASSERT_FALSE(preview.has_value());
  EXPECT_EQ(preview.error().Message(), "restore rules are required when deleting extra files");
  EXPECT_EQ(ReadFileOrFail(ProjectPath("README.md")), "edited");
}

// README.md comes first and its blob is intact, so a restore that opened each blob just before
// writing its file would already have replaced README.md when it met the missing one.
TEST_F(RestoreTest, MissingBlobFailsTheRestoreBeforeAnyFileIsWritten) {
  Put("README.md", "edited");
  Put("src/app.go", "edited");
  const auto app = restore::findSnapshotFile(snapshot_, "src/app.go");
  ASSERT_NE(app, nullptr);
  const std::string blob = path::Join(paths_.BlobsDir, app->BlobPath);
  ASSERT_TRUE(platform::Remove(blob).has_value());
  auto preview = restore::Apply(snapshot_, Whole(), testing::HeldLock(project_.BackupDir));
  ASSERT_FALSE(preview.has_value());
  EXPECT_TRUE(preview.error().Message().starts_with("read blob " + blob + ": "))
      << preview.error().Message();
  EXPECT_TRUE(preview.error().IsNotExist());
  EXPECT_EQ(ReadFileOrFail(ProjectPath("README.md")), "edited");  // comes before src/app.go
  EXPECT_EQ(ReadFileOrFail(ProjectPath("src/app.go")), "edited");
  EXPECT_TRUE(TempFiles(project_.Root).empty());
}

TEST_F(RestoreTest, ARestoreWaitsForTheProjectLockAndThenFindsEveryBlobFirst) {
  Put("README.md", "edited");
  Put("src/app.go", "edited");
  std::optional<ProjectLock> retention;
  {
    auto lock = ProjectLock::Acquire(project_.BackupDir);
    ASSERT_TRUE(lock.has_value()) << lock.error().Message();
    retention.emplace(std::move(*lock));
  }
  Result<restore::Preview> restored = Fail("not run");
  // The thread writes the result through a reference; the test reads it only after join(), so the
  // two never touch it at once.
  std::thread restorer([&] { restored = restore::Apply(snapshot_, Whole(), testing::HeldLock(project_.BackupDir)); });
  // While the lock is held, as by a cleanup, a blob the restore needs goes away.
  const auto app = restore::findSnapshotFile(snapshot_, "src/app.go");
  ASSERT_NE(app, nullptr);
  // The blob goes while the lock is still held, so a restore that looked for blobs before taking
  // the lock could find this one and miss its loss.
  ASSERT_TRUE(platform::Remove(path::Join(paths_.BlobsDir, app->BlobPath)).has_value());
  // The release must come before join(): the other way round, this thread would wait for the
  // restorer and the restorer for the lock.
  retention.reset();
  restorer.join();
  ASSERT_FALSE(restored.has_value());
  EXPECT_TRUE(restored.error().Message().starts_with("read blob ")) << restored.error().Message();
  EXPECT_EQ(ReadFileOrFail(ProjectPath("README.md")), "edited");
  EXPECT_EQ(ReadFileOrFail(ProjectPath("src/app.go")), "edited");
}

// A trailing slash marks a folder even if it does not exist yet; an existing folder counts as one
// with or without the slash. The file then keeps the last part of its path, app.go.
TEST_F(RestoreTest, SingleFileToAFolderDestinationLandsInItUnderItsName) {
  ASSERT_TRUE(platform::MakeDirs(PathIn("existing")).has_value());
  const struct {
    std::string destination, written;
  } cases[] = {
      {PathIn("new/folder") + "/", PathIn("new/folder/app.go")},
      {PathIn("existing"), PathIn("existing/app.go")},
      {PathIn("existing") + "/", PathIn("existing/app.go")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    // The last two cases write the same file; left in place, it would be listed under Overwrite
    // instead of Create in the third.
    ASSERT_TRUE(platform::RemoveAll(c.written).has_value());
    auto options = OneFile("src/app.go");
    options.Destination = c.destination;
    auto preview = restore::Apply(snapshot_, options, testing::HeldLock(project_.BackupDir));
    ASSERT_TRUE(preview.has_value()) << preview.error().Message();
    EXPECT_EQ(preview->Create, std::vector<std::string>{c.written});
    EXPECT_EQ(ReadFileOrFail(c.written), "package app");
  }
}

TEST_F(RestoreTest, HostileManifestPathsAreRefusedWithNothingWritten) {
  WriteFile("backup/secret.txt", "not a blob");
  struct Case {
    const char* name;
    std::string relPath, blobPath, message;
    // Empty means the same message as for the whole restore. The exception is src/../../evil.go:
    // the request cleans to ../evil.go, which does not equal the text stored in the entry, so the
    // lookup fails before the path is judged.
    std::string singleMessage;  // when the request finds no entry at all
  };
  // A valid blob path leaves the file path as the only thing to refuse; the blob cases use fine.go
  // for the same reason.
  const std::string goodBlob = snapshot_.Files[0].BlobPath;
  const Case cases[] = {
      {"parent of the target", "../evil.go", goodBlob, "unsafe path in snapshot: \"../evil.go\""},
      {"climbs out after cleaning", "src/../../evil.go", goodBlob,
       "unsafe path in snapshot: \"src/../../evil.go\"",
       "file \"src/../../evil.go\" not found in snapshot"},
      {"absolute", "/tmp/evil.go", goodBlob, "unsafe path in snapshot: \"/tmp/evil.go\""},
      {"the target itself", ".", goodBlob, "unsafe path in snapshot: \".\""},
      {"blob outside the blobs folder", "fine.go", "../secret.txt",
       "unsafe blob path in snapshot: \"../secret.txt\""},
      {"absolute blob", "fine.go", "/etc/hostname",
       "unsafe blob path in snapshot: \"/etc/hostname\""},
  };
  // This folder is two levels deep and not created, so ../evil.go would land in dest. One check
  // that dest is absent then covers that escape and ordinary writes alike.
  const std::string dest = PathIn("dest/inner");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Snapshot hostile = snapshot_;
    hostile.Files.insert(hostile.Files.begin(),
                         SnapshotFile{c.relPath, 3, {}, std::string(64, 'a'), c.blobPath});
    auto options = Whole();
    options.Destination = dest;
    auto whole = restore::Apply(hostile, options, testing::HeldLock(project_.BackupDir));
    ASSERT_FALSE(whole.has_value());
    EXPECT_EQ(whole.error().Message(), c.message);
    auto single = restore::Apply(hostile, [&] {
      auto o = OneFile(c.relPath);
      // ProjectRoot is set rather than Destination, because a destination would name the output
      // file itself, while here the entry's own path has to decide the target.
      o.ProjectRoot = dest;
      return o;
    }(), testing::HeldLock(project_.BackupDir));
    ASSERT_FALSE(single.has_value());
    EXPECT_EQ(single.error().Message(), c.singleMessage.empty() ? c.message : c.singleMessage);
  }
  EXPECT_FALSE(platform::Exists(PathIn("dest")));
  EXPECT_FALSE(platform::Exists("/tmp/evil.go"));
  EXPECT_FALSE(platform::Exists(PathIn("evil.go")));
}

}  // namespace
}  // namespace kestrova
