// Replacing files through a temporary file: names of any length, and the permission bits a
// file already has.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/file.h"
#include "platform/file_system_traits.h"
#include "support/isolated_home.h"

namespace kestrova::platform {
namespace {

class FileWriteTest : public testing::IsolatedHomeTest {};

TEST_F(FileWriteTest, TemporaryNamesAreShortAndMarked) {
  const std::string first = TempName();
  const std::string second = TempName();
  EXPECT_NE(first, second);
  EXPECT_EQ(first.size(), second.size());
  // File systems commonly allow 255 bytes for a name, so a temporary name has to stay short
  // whatever file it stands in for.
  EXPECT_LE(first.size(), 32u);
  EXPECT_TRUE(IsTempName(first));
  const std::string longName = std::string(255, 'x');
  // A sibling keeps the folder but not the name. Adding a mark to a name of 255 characters would
  // make it too long to create.
  EXPECT_EQ(path::Dir(TempSibling(path::Join("/some/folder", longName))), "/some/folder");
  EXPECT_TRUE(IsTempName(path::Base(TempSibling(path::Join("/some/folder", longName)))));
}

TEST_F(FileWriteTest, AFileWithTheLongestNameIsReplacedWholeWithNothingLeftBeside) {
  const std::string file = PathIn(std::string(255, 'n'));
  ASSERT_TRUE(WriteFileAtomic(file, "first").has_value());
  // The file exists by now, so this call replaces it, and the durable variant has to cope with the
  // longest name as well.
  ASSERT_TRUE(WriteFileDurable(file, "second").has_value());
  EXPECT_EQ(testing::ReadFileOrFail(file), "second");
  auto entries = ReadDir(Home());
  ASSERT_TRUE(entries.has_value());
  // A temporary file left behind would show up in this listing under its marked name.
  for (const DirEntry& entry : *entries) EXPECT_FALSE(IsTempName(entry.name)) << entry.name;
}

TEST_F(FileWriteTest, AFileWrittenInPiecesReplacesTheOldOneOnlyWhenEveryPieceWasWritten) {
  const std::string file = PathIn("state.json");
  ASSERT_TRUE(WriteFileAtomic(file, "old").has_value());
  // Builds a producer that hands its text over piece by piece. TRY passes a failed write on at
  // once. With failHalfway it gives up after "one " was already accepted, so there is partial
  // output to throw away.
  const auto pieces = [](bool failHalfway) {
    return [failHalfway](const PieceWriter& write) -> Status {
      TRY(write("one "));
      if (failHalfway) return Fail("stopped");
      return write("two");
    };
  };
  const Status failed = WriteFileAtomicFrom(file, pieces(true));
  ASSERT_FALSE(failed.has_value());
  // The producer's error comes back unchanged, with no prefix added.
  EXPECT_EQ(failed.error().Message(), "stopped");
  EXPECT_EQ(testing::ReadFileOrFail(file), "old");
  ASSERT_TRUE(WriteFileAtomicFrom(file, pieces(false)).has_value());
  EXPECT_EQ(testing::ReadFileOrFail(file), "one two");
  auto entries = ReadDir(Home());
  ASSERT_TRUE(entries.has_value());
  // Covers both runs: neither the stopped write nor the finished one may leave its temporary file.
  for (const DirEntry& entry : *entries) EXPECT_FALSE(IsTempName(entry.name)) << entry.name;
}

TEST_F(FileWriteTest, AReplacedFileKeepsItsModeAndANewOneGetsTheGivenModeUnderTheUmask) {
  // The umask of the test run is not known, so the expected mode is read from a file created with
  // the same 0644. A umask of 022 leaves 0644, while 077 leaves 0600.
  const std::string probe = PathIn("probe");
  ASSERT_TRUE(File::CreateNew(probe, 0644).has_value());
  auto expected = Stat(probe);
  ASSERT_TRUE(expected.has_value());
  const std::string file = PathIn("data.json");
  ASSERT_TRUE(WriteFileAtomic(file, "{}", 0644).has_value());
  auto created = Stat(file);
  ASSERT_TRUE(created.has_value());
  EXPECT_EQ(created->mode, expected->mode);
  // Where only a read-only attribute is kept, the modes it can tell apart.
  const std::vector<unsigned> modes =
      EnforcesPermissionBits() ? std::vector<unsigned>{0600, 0755, 0444} : std::vector<unsigned>{0444, 0644};
  for (const unsigned mode : modes) {
    SCOPED_TRACE(mode);
    // The mode is set first and the file then replaced with 0644 as the argument. A file at 0600
    // must stay at 0600, so the argument counts only for new files. With 0444 the replacement must
    // succeed although the file itself is read-only.
    ASSERT_TRUE(Chmod(file, mode).has_value());
    ASSERT_TRUE(WriteFileAtomic(file, "{\"a\": 1}", 0644).has_value());
    auto info = Stat(file);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->mode, mode);
  }
}

TEST_F(FileWriteTest, FlushesReachFoldersAndFilesAndNameWhatIsMissing) {
  const std::string file = WriteFile("tree/sub/data.bin", "content");
  // The path may name a folder or a file; both must be accepted.
  for (const std::string& path : {PathIn("tree"), file}) {
    const Status synced = SyncFileSystem(path);
    EXPECT_TRUE(synced.has_value()) << path << ": " << synced.error().Message();
  }
  EXPECT_TRUE(SyncDir(PathIn("tree/sub")).has_value());
  // A flush of something that is not there must fail with a not-exist error, so that a caller does
  // not take it for data safely stored.
  for (const Status& missing : {SyncFileSystem(PathIn("missing")), SyncDir(PathIn("missing"))}) {
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().IsNotExist()) << missing.error().Message();
  }
}

}  // namespace
}  // namespace kestrova::platform
