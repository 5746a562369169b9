// What Windows does its own way: it refuses to rename over, or remove, a file that another
// program holds open without sharing its removal (replacing waits a while for it to let go,
// then says the file is in use); folders held by a DirHandle stay where they are; read-only
// files; devices and pipes.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "platform/path.h"
#include "platform/dir_handle.h"
#include "platform/file.h"
#include "platform/file_system_traits.h"
#include "platform/windows/wide_text.h"
#include "support/isolated_home.h"

namespace kestrova::platform {
namespace {

// The file at `path` held open as an editor or a virus scanner holds it: shared for reading
// only.
class HeldByAnotherProgram {
 public:
  // The file must already exist, because OPEN_EXISTING creates nothing. Leaving FILE_SHARE_DELETE
  // out of the share mode is what makes Windows refuse to rename over or remove the file while the
  // handle is open.
  explicit HeldByAnotherProgram(const std::string& path)
      : handle_(CreateFileW(windows::SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, 0, nullptr)) {
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null. A constructor cannot use
    // ASSERT_NE, which returns from the function, so a failed open is recorded and the test runs
    // on.
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << path;
  }
  // A copy would close the same handle a second time.
  HeldByAnotherProgram(const HeldByAnotherProgram&) = delete;
  HeldByAnotherProgram& operator=(const HeldByAnotherProgram&) = delete;
  ~HeldByAnotherProgram() { Release(); }
  // Resetting the handle makes a second call do nothing, so a test may let go early and the
  // destructor still runs without closing twice.
  void Release() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

class WindowsFileRulesTest : public testing::IsolatedHomeTest {};

TEST_F(WindowsFileRulesTest, AReplaceWaitsForAHolderThatLetsGoSoon) {
  const std::string file = PathIn("state.json");
  ASSERT_TRUE(WriteFileAtomic(file, "old").has_value());
  HeldByAnotherProgram holder(file);
  // Declared after the holder, so it is destroyed first: its destructor joins the thread before
  // the holder's destructor looks at the handle.
  std::jthread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    holder.Release();
  });
  // The write starts while the file is held, so it has to keep trying past the 300 ms above
  // instead of giving up at the first refusal.
  const Status written = WriteFileDurable(file, "new");
  ASSERT_TRUE(written.has_value()) << written.error().Message();
  EXPECT_EQ(testing::ReadFileOrFail(file), "new");
}

TEST_F(WindowsFileRulesTest, AReplaceOfAFileHeldThroughoutSaysItIsInUseAndLeavesItWhole) {
  const std::string file = PathIn("state.json");
  ASSERT_TRUE(WriteFileAtomic(file, "old").has_value());
  HeldByAnotherProgram holder(file);
  const Status written = WriteFileAtomic(file, "new");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().Code(), std::errc::device_or_resource_busy);
  EXPECT_NE(written.error().Message().find("in use"), std::string::npos)
      << written.error().Message();
  holder.Release();
  EXPECT_EQ(testing::ReadFileOrFail(file), "old");
  // The failed replace must also clear up after itself: no temporary file may stay behind next to
  // the target.
  auto entries = ReadDir(Home());
  ASSERT_TRUE(entries.has_value());
  for (const DirEntry& entry : *entries) EXPECT_FALSE(IsTempName(entry.name)) << entry.name;
}

TEST_F(WindowsFileRulesTest, OurOwnOpenFilesNeverBlockAReplaceOrARemoval) {
  if (!FreesNamesOfOpenFiles()) {
    GTEST_SKIP() << "this system keeps the name of an open file taken until it is closed";
  }
  const std::string file = PathIn("log.txt");
  ASSERT_TRUE(WriteFileAtomic(file, "old").has_value());
  auto reader = File::OpenRead(file);
  ASSERT_TRUE(reader.has_value());
  auto appender = File::OpenAppend(file, 0644);
  ASSERT_TRUE(appender.has_value());
  // The reader and the appender are both still open here, so the replace has to take the name away
  // from a file this process is using.
  ASSERT_TRUE(WriteFileAtomic(file, "new").has_value());
  EXPECT_EQ(testing::ReadFileOrFail(file), "new");
  // This handle is on the new file and stays open through the removal, which tests Remove against
  // an open file too.
  auto again = File::OpenRead(file);
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(Remove(file).has_value());
}

TEST_F(WindowsFileRulesTest, AFolderHeldOpenStaysInPlace) {
  ASSERT_TRUE(MakeDirs(PathIn("root/sub")).has_value());
  auto root = DirHandle::OpenExact(PathIn("root"));
  ASSERT_TRUE(root.has_value()) << root.error().Message();
  // Kept in an optional so that this one handle can be dropped while the root's stays open. The
  // second rename then shows that the handle on the folder itself was the obstacle, not the one on
  // its parent.
  std::optional<DirHandle> sub(root->Descend("sub", false).value());
  const Status moved = Rename(PathIn("root/sub"), PathIn("root/moved"));
  ASSERT_FALSE(moved.has_value());
  EXPECT_EQ(moved.error().Code(), std::errc::device_or_resource_busy) << moved.error().Message();
  sub.reset();
  EXPECT_TRUE(Rename(PathIn("root/sub"), PathIn("root/moved")).has_value());
}

TEST_F(WindowsFileRulesTest, AReadOnlyFileIsReplacedAndRemovedAsOnPosix) {
  const std::string file = PathIn("kept.txt");
  ASSERT_TRUE(WriteFileAtomic(file, "old", 0444).has_value());
  EXPECT_EQ(PermissionBits(file).value_or(0), 0444u);
  // No mode is passed, so the 0444 checked below comes from the file being replaced.
  ASSERT_TRUE(WriteFileAtomic(file, "new").has_value());
  EXPECT_EQ(testing::ReadFileOrFail(file), "new");
  EXPECT_EQ(PermissionBits(file).value_or(0), 0444u);  // a rewrite keeps it read-only

  auto root = DirHandle::OpenExact(Home());
  ASSERT_TRUE(root.has_value());
  auto created = root->CreateNew("next.txt", 0644);
  ASSERT_TRUE(created.has_value()) << created.error().Message();
  // Closed first, so that the rename below deals only with the read-only target and not with an
  // open source.
  ASSERT_TRUE(created->Close().has_value());
  ASSERT_TRUE(root->Rename("next.txt", "kept.txt").has_value());
  // The file now under this name was created with 0644. Without this the removal would not meet a
  // read-only file.
  ASSERT_TRUE(Chmod(file, 0444).has_value());
  ASSERT_TRUE(root->RemoveFile("kept.txt").has_value());
  EXPECT_FALSE(Exists(file));
}

// Reading a device or a pipe could block forever or mean nothing: only files on a disk open.
TEST_F(WindowsFileRulesTest, DevicesAndPipesAreNoRegularFiles) {
  // The process id keeps test processes running at the same time from claiming the same pipe name.
  const std::string pipe = "//./pipe/kestrova-test-" + std::to_string(GetCurrentProcessId());
  // An outbound pipe is one that a client may open for reading, so the refusal has to come from
  // the check for a regular file and not from missing access rights. The server has to stay open
  // until the loop is done, or the name would no longer exist.
  const HANDLE server = CreateNamedPipeW(windows::SystemPath(pipe).c_str(), PIPE_ACCESS_OUTBOUND,
                                         PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  for (const std::string& path : {std::string("NUL"), pipe}) {
    auto opened = File::OpenReadRegular(path);
    ASSERT_FALSE(opened.has_value()) << path;
    EXPECT_TRUE(opened.error().Is(ErrNotRegularFile)) << opened.error().Message();
  }
  CloseHandle(server);
}

}  // namespace
}  // namespace kestrova::platform
