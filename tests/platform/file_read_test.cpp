// Reading an open file: in order, at offsets, and both mixed.

#include <gtest/gtest.h>

#include <string>

#include "platform/file.h"
#include "support/isolated_home.h"

namespace kestrova::platform {
namespace {

class FileReadTest : public testing::IsolatedHomeTest {};

// Makes a single Read and returns just the bytes it delivered, so a short read shows up as a
// shorter string. A failure is recorded and gives an empty one.
std::string ReadSome(File& file, size_t size) {
  std::string data(size, '\0');
  auto got = file.Read(data.data(), size);
  EXPECT_TRUE(got.has_value());
  data.resize(got.value_or(0));
  return data;
}

// Like ReadSome, but the offset is counted from the start of the file.
std::string ReadSomeAt(File& file, size_t size, int64_t offset) {
  std::string data(size, '\0');
  auto got = file.ReadAt(data.data(), size, offset);
  EXPECT_TRUE(got.has_value());
  data.resize(got.value_or(0));
  return data;
}

TEST_F(FileReadTest, AReadAtAnOffsetLeavesThePositionOfReadsAlone) {
  auto file = File::OpenRead(WriteFile("data", "0123456789"));
  ASSERT_TRUE(file.has_value()) << file.error().Message();
  EXPECT_EQ(ReadSome(*file, 3), "012");
  // The first read left the position at 3. This one takes bytes 6 to 9, and the next plain read
  // must still go on at 3.
  EXPECT_EQ(ReadSomeAt(*file, 4, 6), "6789");
  EXPECT_EQ(ReadSome(*file, 3), "345");
  EXPECT_EQ(ReadSomeAt(*file, 4, 8), "89");  // short at the end
  EXPECT_EQ(ReadSomeAt(*file, 4, 10), "");   // nothing past it
  EXPECT_EQ(ReadSomeAt(*file, 4, 1000), "");
  ASSERT_TRUE(file->Seek(9).has_value());
  EXPECT_EQ(ReadSome(*file, 4), "9");
  // At the end of the file a read succeeds with zero bytes; it is not an error.
  EXPECT_EQ(ReadSome(*file, 4), "");
}

TEST_F(FileReadTest, AFileCreatedWithoutWritePermissionIsStillWrittenThroughItsHandle) {
  // The mode restricts later opens, not the handle that creates the file, so the write below must
  // work.
  auto file = File::CreateNew(PathIn("kept"), 0444);
  ASSERT_TRUE(file.has_value()) << file.error().Message();
  ASSERT_TRUE(file->Write("content").has_value());
  ASSERT_TRUE(file->Close().has_value());
  EXPECT_EQ(testing::ReadFileOrFail(PathIn("kept")), "content");
  // 0200 is the owner's write bit, which must still be off after the write and the close.
  EXPECT_EQ(PermissionBits(PathIn("kept")).value_or(0) & 0200, 0u);
  EXPECT_FALSE(File::CreateNew(PathIn("kept"), 0644).has_value());  // it exists
}

}  // namespace
}  // namespace kestrova::platform
